/*
 * Remembers the breaks chosen for a paragraph, keyed by a copy of the inputs that led to them. A
 * lookup walks the entries in order and compares each with the placement through `read_by`; a miss
 * computes the breaks and stores them under `Inputs::of`. These two functions must cover the same
 * fields, or a lookup could return breaks made for other inputs. One mutex guards the entries and
 * the hit count.
 */
#include "compose/break_memo.h"

#include <algorithm>
#include <span>

namespace vt::compose {

namespace {

// Spacing has no comparison of its own: a field added to it must be added here too.
static_assert(sizeof(breaker::Spacing) == 120, "compare the new field of breaker::Spacing in same_spacing");

bool same_spacing(const breaker::Spacing& a, const breaker::Spacing& b) {
  return a.hang_size == b.hang_size && a.word_space == b.word_space && a.letter_space == b.letter_space &&
         a.glyph_scale == b.glyph_scale && a.hyphen_penalty == b.hyphen_penalty &&
         a.ragged_stretch == b.ragged_stretch && a.hyph_zone == b.hyph_zone && a.hyph_limit == b.hyph_limit &&
         a.justified == b.justified && a.hang_punctuation == b.hang_punctuation &&
         a.korean_char_breaks == b.korean_char_breaks && a.kinsoku_type == b.kinsoku_type;
}

// Clamped so that a start past the end gives an empty tail: `from` 12 with 10 glyphs becomes 10.
std::size_t start_of(const prep::PlacementWidths& w) { return std::min(w.from, w.para.glyphs.size()); }

std::optional<std::pair<std::uint32_t, double>> drop_cap_of(const prep::PlacementWidths& w) {
  if (!w.para.drop_cap) return std::nullopt;
  return std::pair{w.para.drop_cap->lines, prep::drop_cap_indent(*w.para.drop_cap)};
}

}  // namespace

// Only glyphs and hyphenation flags from the start onwards are copied, so placements that begin at
// different offsets match when their tails are equal. The flags are clamped separately because
// their vector may be shorter than the glyphs.
BreakMemo::Inputs BreakMemo::Inputs::of(const prep::PlacementWidths& w) {
  const std::size_t from = start_of(w);
  return Inputs{.glyphs = std::vector(w.para.glyphs.begin() + static_cast<std::ptrdiff_t>(from), w.para.glyphs.end()),
                .hyph = std::vector(w.para.hyph.begin() + static_cast<std::ptrdiff_t>(std::min(from, w.para.hyph.size())),
                                    w.para.hyph.end()),
                .spacing = w.para.spacing,
                .props = w.para.props,
                .tabs = w.para.tabs,
                .drop_cap = drop_cap_of(w),
                .measure_x0 = w.measure.x0,
                .measure_width = w.measure.width(),
                .intervals = std::vector(w.intervals.begin(), w.intervals.end()),
                .first = w.first,
                .drop_cap_indent = w.drop_cap_indent};
}

// Doubles are compared exactly: a tiny difference only costs a new computation, never a wrong
// answer. The four-iterator `std::equal` also checks that the flag tails have equal length.
bool BreakMemo::Inputs::read_by(const prep::PlacementWidths& w) const {
  const std::size_t from = start_of(w);
  const std::span<const shape::Glyph> g = std::span(w.para.glyphs).subspan(from);
  const auto h = w.para.hyph.begin() + static_cast<std::ptrdiff_t>(std::min(from, w.para.hyph.size()));
  // The cheap fields first: most entries differ in their glyph count or first line.
  return glyphs.size() == g.size() && first == w.first && measure_width == w.measure.width() &&
         measure_x0 == w.measure.x0 && drop_cap_indent == w.drop_cap_indent && drop_cap == drop_cap_of(w) &&
         std::ranges::equal(intervals, w.intervals) && std::equal(hyph.begin(), hyph.end(), h, w.para.hyph.end()) &&
         same_spacing(spacing, w.para.spacing) && tabs == w.para.tabs && props == w.para.props &&
         std::ranges::equal(glyphs, g);
}

std::vector<breaker::Break> BreakMemo::breaks(const prep::PlacementWidths& w) {
  {
    const std::lock_guard guard(lock_);
    // After entries at width 200, a lookup at 180 empties the memo, and going back to 200 starts
    // afresh.
    if (!entries_.empty() && !(entries_.front().first.measure_width == w.measure.width())) entries_.clear();
    for (const auto& [key, found] : entries_) {
      if (key.read_by(w)) {
        ++hits_;
        return found;
      }
    }
  }
  // Runs without the lock so that other threads can look up meanwhile. Two threads missing on
  // equal inputs may both compute and store them; the lookup then stops at the first.
  std::vector<breaker::Break> out = prep::choose_paragraph_breaks(w);
  const std::lock_guard guard(lock_);
  entries_.emplace_back(Inputs::of(w), out);
  return out;
}

// The count runs over the memo's whole life, as dropping entries for a new width does not reset
// it.
std::size_t BreakMemo::hits() const {
  const std::lock_guard guard(lock_);
  return hits_;
}

std::size_t BreakMemo::size() const {
  const std::lock_guard guard(lock_);
  return entries_.size();
}

}  // namespace vt::compose
