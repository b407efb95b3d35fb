#include "geom/stroke_style.h"

#include <cmath>
#include <numbers>

#include "geom/offset.h"
#include "geom/stroke.h"

namespace vt::geom::stroke_style {
namespace {

constexpr std::size_t k_max_samples = std::size_t{1} << 20;

StrokeStyle pen(double width, Join join, Cap cap) {
  StrokeStyle s;
  s.width = width;
  s.join = join;
  s.start_cap = s.end_cap = cap;
  s.miter_limit = 4.0;
  return s;
}

}  // namespace

std::vector<Sample> samples(const BezPath& path, double spacing) {
  std::vector<Sample> out;
  // A spacing of 0 or less would never move on; a non-finite one has no next sample.
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return out;
  double u = 0.0;
  for (const PathSeg& seg : path.segments()) {
    double len = seg.arclen(0.001);
    if (len < 1e-9) continue;
    while (u <= len) {
      if (out.size() >= k_max_samples) return out;
      double t = seg.inv_arclen(u, 0.001);
      Vec2 d = seg.deriv(t);
      double dl = d.hypot();
      if (dl > 1e-12) out.push_back({seg.eval(t), d / dl});
      u += spacing;
    }
    u -= len;
  }
  return out;
}

BezPath offset_path(const BezPath& path, double distance, double tolerance) {
  // 1. Too small to move.
  if (std::abs(distance) < 1e-9) return path;
  BezPath out;
  for (const PathSeg& seg : path.segments()) {
    // 2. Each segment as a cubic; one that goes nowhere from its start is skipped.
    CubicBez c = seg.to_cubic();
    if (c.p3.distance(c.p0) < 1e-9 && c.p1.distance(c.p0) < 1e-9) continue;
    // 3. The kernel offsets along (−ty, tx), to the right of travel on the page; negate.
    auto pieces = offset_cubic(c, -distance, tolerance);
    if (pieces.empty()) continue;
    // 4. The first piece starts with a move; later ones join with a line.
    if (out.is_empty()) out.move_to(pieces.front().p0);
    else out.line_to(pieces.front().p0);
    for (const auto& p : pieces) out.curve_to(p.p1, p.p2, p.p3);
  }
  return out;
}

BezPath wavy(const BezPath& path, double weight, double tolerance) {
  auto pts = samples(path, std::fmax(4.0 * weight, 2.0) / 16.0);
  BezPath line;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    double a = 0.33 * weight * std::sin(2.0 * std::numbers::pi * static_cast<double>(k % 16) / 16.0);
    Point p = pts[k].point + pts[k].tangent.turn_90() * a;
    if (k == 0) line.move_to(p);
    else line.line_to(p);
  }
  return stroke(line, pen(weight / 3.0, Join::round, Cap::round), tolerance);
}

BezPath hashed(const BezPath& path, double weight, double tolerance) {
  BezPath marks;
  for (const auto& s : samples(path, std::fmax(0.6 * weight, 1.0))) {
    Vec2 across = Vec2{s.tangent.y, -s.tangent.x} * (weight / 2.0);
    marks.move_to(s.point + across);
    marks.line_to(s.point - across);
  }
  return stroke(marks, pen(std::fmax(0.18 * weight, 0.25), Join::round, Cap::butt), tolerance);
}

BezPath stripes(const BezPath& path, std::span<const Band> bands, double weight, double tolerance) {
  BezPath out;
  for (const Band& b : bands) {
    if (!(b.width > 0.0)) continue;
    BezPath centre = offset_path(path, weight * (0.5 - b.start - b.width / 2.0), tolerance);
    out.extend(stroke(centre, pen(weight * b.width, Join::miter, Cap::butt), tolerance));
  }
  return out;
}

}  // namespace vt::geom::stroke_style
