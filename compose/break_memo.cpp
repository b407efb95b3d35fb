#include "compose/break_memo.h"

#include <algorithm>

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

}  // namespace

BreakMemo::Inputs BreakMemo::Inputs::of(const prep::PlacementWidths& w) {
  const std::size_t from = std::min(w.from, w.para.glyphs.size());
  Inputs in{.glyphs = std::vector(w.para.glyphs.begin() + static_cast<std::ptrdiff_t>(from), w.para.glyphs.end()),
            .hyph = std::vector(w.para.hyph.begin() + static_cast<std::ptrdiff_t>(std::min(from, w.para.hyph.size())),
                                w.para.hyph.end()),
            .spacing = w.para.spacing,
            .props = w.para.props,
            .tabs = w.para.tabs,
            .drop_cap = std::nullopt,
            .measure_x0 = w.measure.x0,
            .measure_width = w.measure.width(),
            .intervals = std::vector(w.intervals.begin(), w.intervals.end()),
            .first = w.first,
            .drop_cap_indent = w.drop_cap_indent};
  if (w.para.drop_cap) in.drop_cap = std::pair{w.para.drop_cap->lines, prep::drop_cap_indent(*w.para.drop_cap)};
  return in;
}

bool operator==(const BreakMemo::Inputs& a, const BreakMemo::Inputs& b) {
  // The cheap fields first: most entries differ in their glyph count or first line.
  return a.glyphs.size() == b.glyphs.size() && a.first == b.first && a.measure_width == b.measure_width &&
         a.measure_x0 == b.measure_x0 && a.drop_cap_indent == b.drop_cap_indent && a.drop_cap == b.drop_cap &&
         a.intervals == b.intervals && a.hyph == b.hyph && same_spacing(a.spacing, b.spacing) && a.tabs == b.tabs &&
         a.props == b.props && a.glyphs == b.glyphs;
}

std::vector<breaker::Break> BreakMemo::breaks(const prep::PlacementWidths& w) {
  Inputs in = Inputs::of(w);
  {
    const std::lock_guard guard(lock_);
    if (!entries_.empty() && !(entries_.front().first.measure_width == in.measure_width)) entries_.clear();
    for (const auto& [key, found] : entries_) {
      if (key == in) {
        ++hits_;
        return found;
      }
    }
  }
  std::vector<breaker::Break> out = prep::choose_paragraph_breaks(w);
  const std::lock_guard guard(lock_);
  entries_.emplace_back(std::move(in), out);
  return out;
}

std::size_t BreakMemo::hits() const {
  const std::lock_guard guard(lock_);
  return hits_;
}

std::size_t BreakMemo::size() const {
  const std::lock_guard guard(lock_);
  return entries_.size();
}

}  // namespace vt::compose
