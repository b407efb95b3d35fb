#pragma once
// An expression of the math notation typeset at a size into boxes of positioned elements with
// fixed proportions of the size, and written as a self-contained SVG picture. Glyphs are measured
// in the built-in serif faces, falling back to the built-in sans face for what they lack.
//
// A box keeps its children as references with offsets rather than copies of their elements, so
// that moving a box costs one offset and a chain nested a million levels deep lays out in linear
// time; every walk over boxes keeps an explicit stack.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/math/node.h"
#include "fonts/face.h"

namespace vt::engine::math {

/// Coordinates in points, y downwards; a box's origin is the left end of its baseline.
struct TextElem {
  std::string text;
  double x = 0, y = 0, size = 0;
  bool italic = false;
};
struct RectElem {
  double x = 0, y = 0, width = 0, height = 0;
};
struct PolyElem {
  std::vector<std::pair<double, double>> points;
  double stroke = 0;
};
using Elem = std::variant<TextElem, RectElem, PolyElem>;

/// The three faces the typesetter measures and writes with.
struct Fonts {
  fonts::SharedFace serif, serif_italic, sans;

  /// The built-in "Source Serif 4" Regular and Italic and "Source Sans 3" Regular, made once.
  [[nodiscard]] static const Fonts& built_in();
  /// The serif face of that slant when it maps the character, else the sans face.
  [[nodiscard]] const fonts::FontFace& face(char32_t c, bool italic) const;
  [[nodiscard]] double advance(char32_t c, bool italic, double size) const;
  /// The sum of the characters' advances at `size`.
  [[nodiscard]] double width(std::string_view text, bool italic, double size) const;
};

struct BoxId {
  std::uint32_t value = 0;
};
/// A child box placed in its parent at an offset.
struct Child {
  BoxId box;
  double dx = 0, dy = 0;
};
struct MBox {
  std::vector<std::variant<Elem, Child>> parts;
  double width = 0, height = 0, depth = 0;
};

/// The boxes of one layout.
class Boxes {
 public:
  BoxId add(MBox b);
  [[nodiscard]] MBox& operator[](BoxId id) { return boxes_[id.value]; }
  [[nodiscard]] const MBox& operator[](BoxId id) const { return boxes_[id.value]; }
  /// Every element of the box in drawing order, moved by the offsets of the boxes around it.
  [[nodiscard]] std::vector<Elem> elements(BoxId root) const;

 private:
  std::vector<MBox> boxes_;
};

/// One text element at the origin: the text's advance wide, 0.72 of the size above the baseline
/// and 0.22 below.
[[nodiscard]] MBox text_box(const Fonts& f, std::string text, bool italic, double size);
/// Boxes left to right, each after the previous one's end and its own gap.
[[nodiscard]] MBox hbox(const std::vector<std::pair<BoxId, double>>& parts, const Boxes& boxes);

/// The tree laid out at `size`; the root's box.
[[nodiscard]] BoxId lay_out(const Node& root, double size, const Fonts& f, Boxes& boxes);

struct Picture {
  std::string svg;
  double width = 0, height = 0;
};
/// Parses, lays out and writes; never fails.
[[nodiscard]] Picture to_svg(std::string_view text, double size);
[[nodiscard]] Picture to_svg(std::string_view text, double size, const Fonts& f);

}  // namespace vt::engine::math
