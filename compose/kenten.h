#pragma once
// Emphasis-mark settings of one run style. The run style of the marks themselves is interned
// separately; `style` names it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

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
  /// Distance from the glyph's em box, points.
  double distance = 0;
  /// The run style index of the marks.
  std::uint32_t style = 0;
  /// 0 above or right of the text, 1 below or left.
  std::uint8_t position = 0;
  /// 0 centred on the glyph, 1 at its start.
  std::uint8_t alignment = 0;
  friend bool operator==(const KentenMark&, const KentenMark&) = default;
};

}  // namespace vt::compose::kenten
