#pragma once
// The fixed rules line layout applies wherever it asks them: which glyphs of a line take
// justification and letter spacing, which glyph's size rules the line, which tab stops a tab sees,
// where balanced lines end, which obstacles touch a line and where a drop cap ends.
// Sizes and positions compare by the IEEE total order where a largest one is chosen, so a NaN
// never makes the choice depend on the order of the list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "compose/composed.h"
#include "compose/shape.h"
#include "compose/wrap.h"
#include "doc/tab_stops.h"

namespace vt::compose {

/// Takes part in word-space justification: a justify space that is not fixed.
[[nodiscard]] bool justifiable(const shape::Glyph& g) noexcept;
/// Takes part in letter spacing: outside Japanese spacing, and not fixed or allowing a break after.
[[nodiscard]] bool takes_letter_spacing(const shape::Glyph& g) noexcept;
/// The glyphs of a line that take letter spacing, by index from the line's first glyph.
[[nodiscard]] std::vector<std::size_t> letter_spacing_glyphs(std::span<const shape::Glyph> line);

/// The glyph whose size rules the line: the largest size, the last of equal ones; none when empty.
[[nodiscard]] std::optional<std::size_t> governing_glyph(std::span<const shape::Glyph> line) noexcept;

/// The tab stops a tab at pen position `x` sees, by index into the list.
struct TabSplit {
  /// Stops with position > x, in list order.
  std::vector<std::size_t> right;
  /// Of the stops at or left of x, the one with the greatest position (the last on ties).
  std::optional<std::size_t> previous;
  friend bool operator==(const TabSplit&, const TabSplit&) = default;
};
[[nodiscard]] TabSplit split_tab_stops(std::span<const doc::TabStop> stops, double x);

/// The largest finite bottom (baseline + descent) of the lines from column `first_column` on,
/// starting from `from`; non-finite bottoms are ignored.
[[nodiscard]] double balance_end(std::span<const Line> lines, std::uint32_t first_column, double from) noexcept;

/// The obstacles that limit the free slots of a line starting at text position `line_start`.
[[nodiscard]] std::vector<const wrap::Exclusion*> line_exclusions(std::span<const wrap::Exclusion> exclusions,
                                                                  std::uint64_t line_start);

/// The byte offset where a drop cap of `chars` characters ends in the paragraph's text: the end of
/// that many characters moved on to the next grapheme-cluster boundary (story marks are clusters of
/// their own), so a cap never splits a cluster. Past the text's characters: the text's size.
[[nodiscard]] std::size_t drop_cap_end(std::string_view para_text, std::size_t chars);

}  // namespace vt::compose
