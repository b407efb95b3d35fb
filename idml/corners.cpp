/*
 * Names the anchors of a path by the quadrant of the bounds each lies in, so the names hold
 * whichever anchor comes first and whichever way the path runs. Where the quadrants cannot tell
 * four corners apart, it falls back to a fixed clockwise order.
 */
#include "idml/corners.h"

#include <algorithm>

namespace vt::idml {

std::array<std::string_view, 4> corner_names(const geom::PathData& path) {
  // 1.
  constexpr std::array<std::string_view, 4> k_default{"TopLeft", "TopRight", "BottomRight", "BottomLeft"};
  // 2.
  if (path.subpaths.size() != 1 || path.subpaths[0].anchors.size() != 4) return k_default;
  const auto bounds = path.bounds();
  if (!bounds) return k_default;
  const double cx = (bounds->x0 + bounds->x1) / 2.0, cy = (bounds->y0 + bounds->y1) / 2.0;
  std::array<std::string_view, 4> names{};
  for (std::size_t i = 0; i < 4; ++i) {
    const geom::Point p = path.subpaths[0].anchors[i].point;
    // Both tests are strict, so an anchor on a centre line counts as right or bottom. A diamond
    // with anchors at (5,0), (10,5), (5,10) and (0,5) gets BottomRight twice and so ends with the
    // default names.
    const bool left = p.x < cx, top = p.y < cy;
    names[i] = top ? (left ? "TopLeft" : "TopRight") : (left ? "BottomLeft" : "BottomRight");
  }
  // 3.
  for (std::size_t i = 0; i < 4; ++i)
    if (std::find(names.begin() + std::ptrdiff_t(i) + 1, names.end(), names[i]) != names.end()) return k_default;
  return names;
}

}  // namespace vt::idml
