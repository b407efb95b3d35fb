#pragma once
// Emphasis marks (kenten): one small mark beside each emphasized character of a placed line. The
// style table builds a `KentenMark` and the marks' own run style for every formatting with marks
// on; `annotate` shapes, places and appends the marks once a line is placed, so the renderer draws
// them like any other glyph.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/face.h"

namespace vt::doc {
struct CharProps;
}
namespace vt::fonts {
class ScopedFonts;
}

namespace vt::compose {
struct PlacedGlyph;
struct RunStyle;
}  // namespace vt::compose

namespace vt::compose::kenten {

struct KentenMark {
  /// The mark text.
  std::string mark;
  /// (family, style) of a custom mark's own font; none to use the base glyph's face.
  std::optional<std::pair<std::string, std::string>> font;
  /// Points, 0.1 … 1296.
  double size = 0;
  /// 0.01 … 10.
  double x_scale = 1;
  double y_scale = 1;
  /// Distance from the glyph's em box, points, −1296 … 1296.
  double distance = 0;
  /// The run style index of the marks.
  std::uint32_t style = 0;
  /// 0 above or right of the text, 1 below or left.
  std::uint8_t position = 0;
  /// 0 centred on the glyph, 1 at its start.
  std::uint8_t alignment = 0;

  /// The settings of a formatting with marks on; `mark_style` is the index of the marks' own style.
  [[nodiscard]] static KentenMark of(const doc::CharProps& props, std::uint32_t mark_style);
  friend bool operator==(const KentenMark&, const KentenMark&) = default;
};

/// The marks' size: the set size when positive and finite, else half the text size (6 when that is
/// not finite), limited to 0.1 … 1296 points.
[[nodiscard]] double mark_size(const doc::CharProps& props) noexcept;

/// The marks' own formatting: the emphasized text's with the mark size and paints, and without
/// rules, marks, warichu, skew, shatai, ruby or tag.
[[nodiscard]] doc::CharProps mark_props(const doc::CharProps& props);

/// The mark text shaped in `face` and laid out from x = 0, each glyph at `line_offset` (its base
/// glyph's) with no text of its own.
[[nodiscard]] std::vector<PlacedGlyph> shape_mark(fonts::FaceRef face, std::string_view text, const KentenMark& mark,
                                                  std::uint64_t line_offset);

/// Appends the marks of one placed line to its glyphs. `fallback` (the document's glyph fallback)
/// lets a mark the chosen face lacks come from another face.
void annotate(const fonts::ScopedFonts& fonts, std::span<const RunStyle> styles, std::vector<PlacedGlyph>& glyphs,
              bool fallback);

}  // namespace vt::compose::kenten
