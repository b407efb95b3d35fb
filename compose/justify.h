#pragma once
// Justification and glyph spacing: the paragraph's line-breaking settings, the desired spacing and
// break classes put into the shaped glyphs, the spreading of a line's slack over word spaces,
// letters and glyph scales, the spacing class of a line, and tab advances. Word and letter spacing
// are measured in the glyphs' space widths, glyph scaling in the glyphs' own widths.

#include <cstddef>
#include <cstdint>
#include <span>

#include "compose/breaker.h"
#include "compose/shape.h"
#include "doc/tab_stops.h"

namespace vt::doc {
struct ParaProps;
struct OpticalMargin;
}  // namespace vt::doc

namespace vt::compose::justify {

using shape::Glyph;

/// The breaker's and justifier's settings of a paragraph set in `size` points.
[[nodiscard]] breaker::Spacing spacing_for(const doc::ParaProps& p, const doc::OpticalMargin& story_margin,
                                           double size);

/// Hanging characters, ideographic spaces, break classes from the CJK rules, and the desired word
/// and letter spacing and glyph scaling, over a paragraph's glyphs.
void apply_desired_spacing(std::span<Glyph> glyphs, const doc::ParaProps& p);

/// Spreads `slack` (positive stretches, negative shrinks) over the listed word spaces, then letter
/// spacing, then glyph scaling, adding to `extra` and setting `scale` (factors of each glyph's
/// advance). What no capacity takes stays: a stretched line gives it to its word spaces (or, without
/// any, its letters); a shrunk line stays overfull. Returns the signed length absorbed. `extra` and
/// `scale` hold one entry per glyph and word-space indices lie in the line, else base::Fault.
double distribute(std::span<const Glyph> line, std::span<const std::size_t> word_spaces,
                  const breaker::Spacing& spacing, std::span<double> extra, std::span<double> scale, double slack);

/// 0 when the word-space ratio lies within the paragraph's limits (±1e−6), else 1, 2 or 3 by how far
/// outside: under 1.1 times, under 1.25 times, beyond.
[[nodiscard]] std::uint8_t spacing_class(double ratio, double word_space_min, double word_space_max) noexcept;

/// The advance of a tab at `pen` whose following glyphs start at `after`: to the next stop beyond
/// pen + 0.01 (or the left indent before it), else to the next multiple of 36 points.
[[nodiscard]] double tab_advance(std::span<const doc::TabStop> stops, std::span<const Glyph> glyphs,
                                 std::size_t after, double left_indent, double pen);

}  // namespace vt::compose::justify
