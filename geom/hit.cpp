/*
 * Answers whether a point lies in a path's fill, by winding number, or near its stroke, by
 * distance to the nearest segment.
 */
#include "geom/hit.h"

#include <cmath>
#include <limits>

namespace vt::geom {

bool hit::fill_contains(const BezPath& path, FillRule rule, Point p) {
  int w = path.winding(p);
  // A negative odd winding leaves a remainder of −1, which still counts as odd.
  return rule == FillRule::even_odd ? (w % 2) != 0 : w != 0;
}

bool hit::stroke_contains(const BezPath& path, double weight, double tolerance, Point p) {
  double m = weight / 2.0 + tolerance;
  // 1. Quick reject on the grown box, half-open.
  auto box = path.bounding_box();
  if (!box) return false;
  if (!(p.x >= box->x0 - m && p.x < box->x1 + m && p.y >= box->y0 - m && p.y < box->y1 + m)) return false;
  // 2–3. The nearest segment decides.
  double best = std::numeric_limits<double>::infinity();
  path.for_each_segment([&](const PathSeg& s) { best = std::fmin(best, s.nearest(p, 1e-6).distance_sq); });
  return std::sqrt(best) <= m;
}

}  // namespace vt::geom
