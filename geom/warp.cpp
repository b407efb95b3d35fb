#include "geom/warp.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace vt::geom::warp {

PathWarp::PathWarp(const BezPath& path, bool reversed) : reversed_(reversed) {
  for (const PathSeg& s : path.segments()) {
    double len = s.arclen(0.001);
    segs_.push_back({s, len});
    total_ += len;
  }
}

std::optional<WarpPosition> PathWarp::at(double s) const {
  // 1. Nothing to follow.
  if (segs_.empty()) return std::nullopt;
  // 2. Reverse, then clamp (a NaN distance reads as the start).
  if (reversed_) s = total_ - s;
  s = s > 0.0 ? std::fmin(s, total_) : 0.0;
  // 3. The segment holding s; a distance on a joint takes the earlier segment.
  std::size_t i = 0;
  for (; i + 1 < segs_.size(); ++i) {
    if (s <= segs_[i].length) break;
    s -= segs_[i].length;
  }
  const Measured& m = segs_[i];
  // 4–5. Point and tangent.
  double t = m.length <= 1e-9 ? 0.0 : m.seg.inv_arclen(std::fmin(s, m.length), 0.0001);
  Vec2 d = m.seg.deriv(t);
  double angle = std::atan2(d.y, d.x);
  if (reversed_) angle += std::numbers::pi;
  return WarpPosition{m.seg.eval(t), angle};
}

WarpNearest PathWarp::nearest_with_distance(Point p) const {
  double best = std::numeric_limits<double>::infinity();
  double position = 0.0, before = 0.0;
  for (const Measured& m : segs_) {
    Nearest n = m.seg.nearest(p, 0.000001);
    if (n.distance_sq < best) {
      best = n.distance_sq;
      position = before + m.seg.subsegment(0.0, n.t).arclen(0.0001);
    }
    before += m.length;
  }
  if (reversed_) position = total_ - position;
  return {position, std::sqrt(best)};
}

}  // namespace vt::geom::warp
