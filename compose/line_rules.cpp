/*
 * Answers separate questions about a line's glyphs, tab stops, obstacles and drop cap, each from
 * its arguments alone. Results that select items are indices or pointers into the caller's own
 * lists, so they hold only while those lists stay unchanged.
 */
#include "compose/line_rules.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "base/utf8.h"
#include "doc/story_marks.h"

namespace vt::compose {

bool justifiable(const shape::Glyph& g) noexcept { return g.is_justify_space() && !g.fixed; }

bool takes_letter_spacing(const shape::Glyph& g) noexcept {
  return !g.in_mojikumi && (!g.fixed || g.break_class != 0);
}

std::vector<std::size_t> letter_spacing_glyphs(std::span<const shape::Glyph> line) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (takes_letter_spacing(line[i])) out.push_back(i);
  return out;
}

std::optional<std::size_t> governing_glyph(std::span<const shape::Glyph> line) noexcept {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (!best || std::strong_order(line[i].size, line[*best].size) >= 0) best = i;
  return best;
}

TabSplit split_tab_stops(std::span<const doc::TabStop> stops, double x) {
  TabSplit out;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const double p = stops[i].position;
    // A NaN position fails both comparisons and lands in neither part; a NaN x leaves the whole
    // split empty.
    if (p > x) {
      out.right.push_back(i);
    } else if (p <= x) {
      if (!out.previous || std::strong_order(p, stops[*out.previous].position) >= 0) out.previous = i;
    }
  }
  return out;
}

double balance_end(std::span<const Line> lines, std::uint32_t first_column, double from) noexcept {
  double end = from;
  for (const Line& l : lines) {
    if (l.column < first_column) continue;
    const double bottom = l.baseline + l.descent;
    // The negated comparison lets the first finite bottom replace a NaN start value, which a plain
    // greater-than would keep.
    if (std::isfinite(bottom) && !(bottom <= end)) end = bottom;
  }
  return end;
}

std::vector<const wrap::Exclusion*> line_exclusions(std::span<const wrap::Exclusion> exclusions,
                                                    std::uint64_t line_start) {
  // Points into the caller's storage, which must outlive the result.
  std::vector<const wrap::Exclusion*> out;
  for (const wrap::Exclusion& e : exclusions)
    if (e.wraps_line(line_start)) out.push_back(&e);
  return out;
}

std::size_t drop_cap_end(std::string_view para_text, std::size_t chars) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < chars && end < para_text.size(); ++i) end += base::utf8::decode(para_text, end).length;
  if (end >= para_text.size()) return para_text.size();
  const std::vector<std::size_t> bounds = doc::grapheme_boundaries(para_text);
  // An end already on a boundary stays. One character of an "e" followed by a two-byte combining
  // accent ends at byte 1 and moves on to 3.
  return *std::lower_bound(bounds.begin(), bounds.end(), end);
}

}  // namespace vt::compose
