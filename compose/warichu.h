#pragma once
// Warichu: a run of characters set as two or more small lines stacked inside the height of one
// text line. `place` rewrites the runs of a line already laid out; the lines of a run are split so
// that the widest is as narrow as it can be.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vt::compose {
struct PlacedGlyph;
struct RunStyle;
}  // namespace vt::compose

namespace vt::compose::warichu {

/// Lines a run is split into at most.
inline constexpr std::size_t k_max_lines = 16;
/// A run of more glyphs is set as one line: the split's work grows with the square of the count.
inline constexpr std::size_t k_max_split_glyphs = 1024;

/// The glyph has story text and a style of the table that has warichu on.
[[nodiscard]] bool is_warichu(const PlacedGlyph& glyph, std::span<const RunStyle> styles) noexcept;

/// Sets every warichu run of a placed line (glyphs in visual order) and moves the glyphs after each
/// run; returns how much the line's content width changed. Runs with a right-to-left or
/// tate-chu-yoko glyph are left alone. `x_offsets` holds each glyph's offset from its pen position
/// (`x` less the offset is where its advance starts), scaled with the run's glyphs.
double place(std::vector<PlacedGlyph>& glyphs, std::span<double> x_offsets, std::span<const RunStyle> styles);

/// How `widths` (one per glyph, in order) is cut into `lines` lines: the number of glyphs on each.
/// The first line holds at least `first_min` glyphs, the last at least `last_min`, every other at
/// least one (each minimum no more than the count); the widest line is as narrow as possible, and
/// of the splits that tie the one with the shortest first line (then second, …) wins. Empty when no
/// split meets the minimums or a width is not finite.
[[nodiscard]] std::vector<std::size_t> split(std::span<const double> widths, std::size_t lines, std::size_t first_min,
                                             std::size_t last_min);

}  // namespace vt::compose::warichu
