#pragma once
// Auto-sizing text frames: after an edit, the frames whose settings ask for it are refitted to
// their text by composing their stories at trial sizes. Only the last frame of a thread is
// resized; sizes are in the frame's own coordinates (see `resize`). This module links the
// composer; the engine core reaches it through its `autosize` seam.
//
// Trials compose directly, not through the session's cache and not on a worker, so that a fault
// reaches the command's rollback instead of leaving a frame wrongly sized.

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/frame_record.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "geom/rect.h"

namespace vt::engine::autosize {

/// Trial sizes, and every length read from the settings, are held to 0 … this.
inline constexpr double k_max_size = 10000;
/// Size changes below this are no change.
inline constexpr double k_tolerance = 0.01;
/// Bisections of a search stop after this many trials.
inline constexpr int k_max_bisections = 24;
/// Refitting stops after this many passes.
inline constexpr int k_max_passes = 3;

/// Composes a story into the frame records given, with the options given.
using Composer = std::function<compose::ComposedStory(const doc::Document&, const doc::Story&,
                                                      std::span<const compose::FrameSpec>,
                                                      const compose::cache::ComposeOptions&)>;

/// A composition of the story in the document's own frames, made by the same `Composer`, that
/// trials may start inside; null to compose every trial whole.
using BaseOf = std::function<compose::SharedComposition(const doc::Document&, doc::StoryId)>;

struct Candidate {
  doc::ItemId frame;
  doc::StoryId story;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

/// The auto-sizing text frames of the document's spreads, then of its parent spreads, groups
/// depth first. With an earlier value of the same document, a frame is dropped only when nothing
/// that could change its size changed: the same style sheets and story values, equal frames of the
/// story's thread, and equal words of the composition cache for the story (`story_words`).
[[nodiscard]] std::vector<Candidate> candidates(const doc::Document& document, const doc::Document* earlier);

/// `candidates`, walking only the spreads it has not seen: each spread value's auto-sizing frames
/// are kept with the spread itself, held, so that a kept list always describes the very value it
/// was found in (a held value is copied before anyone changes it). An edit that leaves both spread
/// lists as they were (typing) reads none of them. The frames of unchanged spreads still pass the
/// same test against `earlier`, so a story, style sheet or other document value changed elsewhere
/// keeps them; that test is made once per story, not once per frame of it. It keeps the spreads
/// of the last document it was asked about, and callers may share it across threads. A changed
/// spread that stands where a kept one stood is compared with it item by item: a top-level item
/// that is the very one kept there keeps its frames, and only the others are walked, so a paste
/// onto a full spread walks what was pasted. A spread that held no frames is compared by the parts
/// of its item list the edit changed (`ChunkList::any_changed`): restacking one item of a full
/// spread walks the items of the chunks it changed, whatever the spread holds.
class FrameIndex {
 public:
  [[nodiscard]] std::vector<Candidate> candidates(const doc::Document& document, const doc::Document* earlier);
  /// Spreads looked into so far, for tests of what the index spares.
  [[nodiscard]] std::size_t walked() const;
  /// Top-level items walked so far, likewise.
  [[nodiscard]] std::size_t items_walked() const;

  /// The auto-sizing frames of one spread, with the top-level place of the item holding each.
  struct Frames {
    std::vector<Candidate> frames;
    std::vector<std::size_t> tops;
  };

 private:
  struct List {
    base::Shared<doc::SpreadList> spreads;
    /// The auto-sizing frames of each spread of `spreads`, in the same order.
    std::vector<Frames> frames;
  };
  /// Whether `kept` changed.
  bool refresh(List& kept, const base::Shared<doc::SpreadList>& now);

  mutable std::mutex lock_;
  List spreads_, parents_;
  /// The frames of `spreads_`, then of `parents_`, in order.
  std::vector<Candidate> all_;
  std::size_t walked_ = 0;
  std::size_t items_walked_ = 0;
};

/// The frame's fitted rectangle in its own coordinates; none when it is not to change or cannot be
/// measured. With `base`, a trial of a story in several frames starts inside the base composition
/// where the frame's text begins, as the trial size changes nothing before it.
[[nodiscard]] std::optional<geom::Rect> fitted(const doc::Document& document, doc::ItemId frame,
                                               doc::StoryId story, const Composer& compose,
                                               const BaseOf& base = {});

/// Refits the candidates, at most `k_max_passes` times, each pass only those the previous changed.
/// Whether any frame changed.
bool fit(doc::Document& document, std::span<const Candidate> candidates, const Composer& compose,
         const BaseOf& base = {});

/// The base compositions of `fitted`, kept by a composition cache of their own (trials store
/// nothing): after a keystroke the base is composed from inside the previous one.
[[nodiscard]] BaseOf base_cache(Composer compose);

/// The session's after-edit step: the candidates of `current` against `base` fitted on a copy,
/// which is returned when a frame changed; trials start inside `base_cache` compositions.
[[nodiscard]] std::function<std::optional<doc::Document>(const doc::Document& current, const doc::Document* base)>
autosize_seam(Composer compose);

}  // namespace vt::engine::autosize
