#pragma once
// Vertical measures of a line for line placement: its metrics, the CJK reference for the leading
// models, and a glyph's extents in vertical text. Points, positive upwards from the baseline except
// the descent, which is positive downwards.

#include <cstddef>
#include <optional>
#include <span>

#include "compose/shape.h"
#include "doc/cjk_settings.h"

namespace vt::fonts {
class ScopedFonts;
}
namespace vt::doc {
struct CharProps;
}

namespace vt::compose {

struct LineMetrics {
  double typo_ascent = 0;
  double cap_height = 0;
  double x_height = 0;
  double em_top = 0;
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  friend bool operator==(const LineMetrics&, const LineMetrics&) = default;
};

/// The glyph of largest size (a total order on the value; the last of equals); none when empty.
[[nodiscard]] std::optional<std::size_t> reference_glyph(std::span<const shape::Glyph> glyphs);

/// The metrics of a line. An empty line measures the glyph at `first` of the paragraph when there
/// is one, else the face of `first_char` at `size`, with `leading`. List-label glyphs never set the
/// typographic ascent or em-box top.
[[nodiscard]] LineMetrics line_metrics(std::span<const shape::Glyph> line, std::span<const shape::Glyph> para,
                                       std::size_t first, const fonts::ScopedFonts& fonts,
                                       const doc::CharProps& first_char, double size, double leading);

struct CjkReference {
  doc::LeadingModel kind = doc::LeadingModel::roman;
  /// Points below the baseline (y downwards) of the reference's em-box line.
  double offset = 0;
  friend bool operator==(const CjkReference&, const CjkReference&) = default;
};
[[nodiscard]] CjkReference cjk_line_reference(std::span<const shape::Glyph> line);

/// The vertical shift (y downwards) that aligns `g` to the line's reference glyph by its character
/// alignment: the declared em box (0.88 / −0.12 em without one) or the ICF box.
[[nodiscard]] double cjk_alignment_shift(const shape::Glyph& g, const shape::Glyph& reference);

struct GlyphExtents {
  double ascent = 0;
  double descent = 0;
  double scale = 0;
  friend bool operator==(const GlyphExtents&, const GlyphExtents&) = default;
};
/// For vertical text: the face's ascent and descent at the glyph's vertical scale.
[[nodiscard]] GlyphExtents glyph_extents(const shape::Glyph& g);

}  // namespace vt::compose
