#pragma once
// Compositions of one story across document values that differ in the frames at the end of its
// thread: autoflow threading frames on (and the pages under them), the smart text reflow taking
// empty ones off with their pages. Each is what `compose::compose_story` gives, but starts inside
// the one before from where the frames begin to differ (`Resume::frames_from`), so a round that
// adds or removes a page composes the text from the last frame that is the same, not the whole
// story.
//
// Whether the one before may be started inside is decided every time from the two document values,
// both held, never from what the caller did between them: the same story but for its frame list,
// the same settings and document words of the composition cache's signature, equal frame records
// up to the first one that differs, and neither neighbours nor placements (which the records do not
// show). Anything else composes the story afresh.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "compose/composed.h"
#include "compose/frame_record.h"
#include "doc/document.h"

namespace vt::compose {
struct FrameMemo;
namespace cache {
class Cache;
}
}  // namespace vt::compose

namespace vt::engine::flow {

/// What the compositions cost.
struct Counts {
  /// Compositions made from the first paragraph, and those started inside the one before.
  std::uint32_t fresh = 0;
  std::uint32_t resumed = 0;
  /// Answers given again for a value equal in everything composition reads.
  std::uint32_t reused = 0;
  /// Paragraph placements the compositions made (a paragraph placed again after a rewind counts
  /// again); a story in one frame keeps no states and counts all its paragraphs.
  std::uint64_t paragraphs = 0;

  Counts& operator+=(const Counts& o) noexcept {
    fresh += o.fresh;
    resumed += o.resumed;
    reused += o.reused;
    paragraphs += o.paragraphs;
    return *this;
  }
};

/// Whether the composition cache's composition of the story, shown nowhere, is the one
/// `compose::compose_story` gives: neither composes neighbours or places frames anchored in other
/// stories, and the story reads no text variable or cross-reference (the cache hands those its
/// indexes, a direct composition does not).
[[nodiscard]] bool cache_composes_alike(const doc::Document& document, doc::StoryId story);

class StoryCompositions {
 public:
  /// With `start_inside` false every value composes afresh (what the started ones are checked
  /// against).
  explicit StoryCompositions(doc::StoryId story, bool start_inside = true)
      : story_(story), start_inside_(start_inside) {}

  /// Takes `composition` as the story's in `document`; the caller made it for this very value
  /// (a composition cache's answer for it, with `cache_composes_alike`).
  void seed(const doc::Document& document, compose::SharedComposition composition);
  /// The story composed in `document`, as `compose::compose_story` composes it.
  [[nodiscard]] compose::SharedComposition compose(const doc::Document& document);
  /// Hands the last composition to the cache with the value it was made for (`Cache::adopt`), when
  /// the cache composes that value alike: the keystroke after a reflow then starts inside the
  /// reflow's own final composition.
  void hand_over(compose::cache::Cache& cache) const;
  /// What the compositions cost so far; `also`, when given, takes each composition's cost too.
  void count_into(std::shared_ptr<Counts> also) { also_ = std::move(also); }
  [[nodiscard]] const Counts& counts() const noexcept { return counts_; }

 private:
  /// The records through their memo, lent the one before: a round reads again only the frames
  /// on spreads that changed.
  struct Last {
    doc::Document document;
    std::shared_ptr<const compose::FrameMemo> memo;
    compose::SharedComposition composition;
  };
  /// The first frame whose record differs from the last composition's, when the rest of what
  /// composition reads is the same; none when the last one cannot be started inside.
  [[nodiscard]] std::optional<std::size_t> same_until(const doc::Document& document,
                                                      std::span<const compose::FrameSpec> specs) const;

  doc::StoryId story_;
  bool start_inside_;
  std::optional<Last> last_;
  Counts counts_;
  std::shared_ptr<Counts> also_;
};

}  // namespace vt::engine::flow
