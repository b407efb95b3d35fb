/*
 * Builds basic shapes as single-subpath paths. Rectangles and ellipses first put their corners in
 * order, so a box given backwards still yields a clockwise outline. Polygons and stars share one
 * helper that places vertices around a centre and differ only in count and radius.
 */
#include "geom/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vt::geom {

namespace {
constexpr double k_deg = 0.017453292519943295;
// Handle length as a fraction of the radius that makes one cubic approximate a quarter circle.
constexpr double k_quarter = 0.5522847498307936;

PathData ring(std::size_t count, Point center, double rotation_deg, auto radius_of) {
  std::vector<Point> pts;
  pts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The quarter turn back puts vertex 0 at the top, and growing angles run clockwise because y
    // points down. Four vertices lie at -90, 0, 90 and 180 degrees: top, right, bottom, left.
    double theta = rotation_deg * k_deg - std::numbers::pi / 2 + static_cast<double>(i) * 2.0 * std::numbers::pi /
                                                                      static_cast<double>(count);
    double r = radius_of(i);
    pts.push_back({center.x + r * std::cos(theta), center.y + r * std::sin(theta)});
  }
  return PathData::single(SubPath::polyline(pts, true));
}
}  // namespace

// [SECTION] Shapes

namespace shapes {

PathData line(Point start, Point end) {
  const Point pts[] = {start, end};
  return PathData::single(SubPath::polyline(pts, false));
}

PathData rectangle(const Rect& r) {
  double x0 = std::fmin(r.x0, r.x1), x1 = std::fmax(r.x0, r.x1);
  double y0 = std::fmin(r.y0, r.y1), y1 = std::fmax(r.y0, r.y1);
  const Point pts[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return PathData::single(SubPath::polyline(pts, true));
}

PathData ellipse(const Rect& r) {
  double x0 = std::fmin(r.x0, r.x1), x1 = std::fmax(r.x0, r.x1);
  double y0 = std::fmin(r.y0, r.y1), y1 = std::fmax(r.y0, r.y1);
  double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1), rx = 0.5 * (x1 - x0), ry = 0.5 * (y1 - y0);
  double kx = k_quarter * rx, ky = k_quarter * ry;
  SubPath s;
  s.closed = true;
  // Each anchor lists its point, the handle towards the previous anchor and the one towards the
  // next.
  s.anchors = {
      {{cx - rx, cy}, {cx - rx, cy + ky}, {cx - rx, cy - ky}, AnchorKind::smooth},
      {{cx, cy - ry}, {cx - kx, cy - ry}, {cx + kx, cy - ry}, AnchorKind::smooth},
      {{cx + rx, cy}, {cx + rx, cy - ky}, {cx + rx, cy + ky}, AnchorKind::smooth},
      {{cx, cy + ry}, {cx + kx, cy + ry}, {cx - kx, cy + ry}, AnchorKind::smooth},
  };
  return PathData::single(std::move(s));
}

PathData polygon(std::uint32_t sides, Point center, double radius, double rotation_deg) {
  // The clamp also keeps the count in ring above 0, which it divides by.
  return ring(std::clamp<std::uint32_t>(sides, 3, k_max_polygon_sides), center, rotation_deg, [radius](std::size_t) { return radius; });
}

PathData star(std::uint32_t points, Point center, double outer_radius, double inner_radius, double rotation_deg) {
  const std::size_t p = std::clamp<std::uint32_t>(points, 2, k_max_polygon_sides);
  // Five points give ten vertices 36 degrees apart.
  return ring(2 * p, center, rotation_deg,
              [&](std::size_t i) { return i % 2 == 0 ? outer_radius : inner_radius; });
}

}  // namespace shapes

}  // namespace vt::geom
