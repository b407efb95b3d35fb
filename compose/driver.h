#pragma once
// The story composer: one story's paragraphs flowed through its frames and their columns. Breaks,
// tables, columns that a paragraph spans or splits and balanced columns act between paragraphs;
// preparation (`prep::prepare`) and line placement (`place::place_paragraph_lines`) do the rest,
// and `finish::finish` completes the result. Balancing composes again under a column-height limit
// found by bisection; every retry is paid from a budget, so composition ends.
//
// A broken invariant throws `base::Fault`; nothing is caught here.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/cursor.h"
#include "compose/frame_record.h"
#include "doc/story.h"

namespace vt::doc {
struct Document;
}
namespace vt::fonts {
class FontDb;
}

namespace vt::compose {

/// Balancing retries allowed per span paragraph, per split paragraph and for frame balancing.
inline constexpr std::uint64_t k_trial_budget_each = 20;

/// Per paragraph, whether tracked changes delete it whole.
[[nodiscard]] std::vector<bool> deleted_paras(const doc::Document& document, const doc::Story& story,
                                              std::span<const doc::ByteRange> ranges);

/// The break the character at `index` makes (column, frame, page, odd or even page), or none: at the
/// text end, off a character boundary, past the paragraphs, deleted or hidden by conditions.
[[nodiscard]] BreakKind visible_break(const doc::Document& document, const doc::Story& story, std::size_t para,
                                      std::size_t index);

/// `visible_break` for many characters of one story: the paragraph ranges are found once, so each
/// answer costs by the character asked about, not by the story. The story must outlive it unchanged.
class StoryBreaks {
 public:
  StoryBreaks(const doc::Document& document, const doc::Story& story);
  [[nodiscard]] BreakKind at(std::size_t para, std::size_t index) const;

 private:
  const doc::Document& document_;
  const doc::Story& story_;
  std::vector<doc::ByteRange> ranges_;
};

/// The break that ends the last paragraph before `para` that is not deleted; none without one.
[[nodiscard]] BreakKind previous_visible_break(const doc::Document& document, const doc::Story& story,
                                               std::span<const doc::ByteRange> ranges,
                                               const std::vector<bool>& deleted, std::size_t para);

/// The recompositions the balancing trials asked for, per kind, and what each kind may ask for.
struct TrialCounts {
  std::uint64_t span_retries = 0;
  std::uint64_t span_budget = 0;
  std::uint64_t split_retries = 0;
  std::uint64_t split_budget = 0;
};

/// Preparing ahead (`ComposeOptions::prepare_threads` above 1, in a composition without
/// `ComposeOptions::resume`) begins once the composition has prepared this many paragraphs
/// itself, so that short stories start no threads.
inline constexpr std::size_t k_ahead_after = 16;
/// Paragraphs are prepared ahead in batches from the one the composer reaches: the first this many
/// paragraphs, each later batch twice the last, at most `k_ahead_most`. A composition that stops
/// early (overset) prepared ahead at most as much again as it composed.
inline constexpr std::size_t k_ahead_first = 64;
inline constexpr std::size_t k_ahead_most = 1024;

/// Work done ahead of the composer: batches, the paragraphs prepared in them, and the runs shaped
/// whole that the composer found shaped (`served`) or shaped itself (`missed`).
struct AheadCounts {
  std::uint64_t batches = 0;
  std::uint64_t paragraphs = 0;
  std::uint64_t served = 0;
  std::uint64_t missed = 0;
};

/// The story composed into the frames with the fonts of `db` (in the document's font scope);
/// `counts`, when given, receives the trials' retries, `ahead` the work done ahead.
[[nodiscard]] ComposedStory compose_with_db(const doc::Document& document, const doc::Story& story,
                                            std::span<const FrameSpec> frames, const cache::ComposeOptions& options,
                                            fonts::FontDb& db, TrialCounts* counts = nullptr,
                                            AheadCounts* ahead = nullptr);
/// `compose_with_db` with `budget_each` in place of `k_trial_budget_each`, so that tests reach the
/// budgets' cut-off.
[[nodiscard]] ComposedStory compose_with_budget(const doc::Document& document, const doc::Story& story,
                                                std::span<const FrameSpec> frames,
                                                const cache::ComposeOptions& options, fonts::FontDb& db,
                                                std::uint64_t budget_each, TrialCounts* counts = nullptr,
                                                AheadCounts* ahead = nullptr);

}  // namespace vt::compose
