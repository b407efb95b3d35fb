#include "compose/column_measures.h"

#include <cmath>

namespace vt::compose {

TextExtent text_extent(std::span<const Line> lines) noexcept {
  TextExtent e;
  for (const Line& l : lines) {
    const double top = l.baseline - l.ascent;
    const double bottom = l.baseline + l.descent;
    if (!std::isfinite(top) || !std::isfinite(bottom)) continue;
    if (top < e.top) e.top = top;
    if (bottom > e.bottom) e.bottom = bottom;
  }
  return e;
}

bool crosses_gutter(const Line& line, double x) noexcept { return line.x0 < x && x < line.x1; }

bool usable(const geom::Rect& r) noexcept { return r.is_finite(); }

std::optional<geom::Rect> first_usable(std::span<const geom::Rect> rects) noexcept {
  for (const geom::Rect& r : rects)
    if (usable(r)) return r;
  return std::nullopt;
}

double leader_width(std::span<const std::pair<std::uint32_t, double>> pattern) noexcept {
  double w = 0;
  for (const auto& g : pattern) w += g.second;
  return w;
}

double label_width(std::span<const PlacedGlyph> label) noexcept {
  double w = 0;
  for (const PlacedGlyph& g : label) w += g.advance;
  return w;
}

}  // namespace vt::compose
