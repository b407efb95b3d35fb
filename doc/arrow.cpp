#include "doc/arrow.h"

#include <cmath>
#include <initializer_list>

#include "base/numeric.h"
#include "geom/affine.h"

namespace vt::doc::arrow {

namespace {

constexpr double k_accuracy = 0.001;

struct Head {
  geom::BezPath shape;  // local frame: tip at the origin, +x pointing out of the path
  bool stroked = false;
  double trim = 0.0;  // points
};

geom::BezPath polyline(std::initializer_list<geom::Point> points, double w, bool closed) {
  geom::BezPath p;
  bool first = true;
  for (geom::Point q : points) {
    const geom::Point scaled{q.x * w, q.y * w};
    if (first) p.move_to(scaled);
    else p.line_to(scaled);
    first = false;
  }
  if (closed) p.close_path();
  return p;
}

geom::BezPath curved(double w) {
  const auto at = [w](double x, double y) { return geom::Point{x * w, y * w}; };
  geom::BezPath p;
  p.move_to(at(0, 0));
  p.quad_to(at(-2.2, 0.6), at(-5, 2.8));
  p.quad_to(at(-3.8, 1), at(-3.6, 0));
  p.quad_to(at(-3.8, -1), at(-5, -2.8));
  p.quad_to(at(-2.2, -0.6), at(0, 0));
  p.close_path();
  return p;
}

Head head(Arrowhead kind, double w) {
  using A = Arrowhead;
  const auto square = [w] { return polyline({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, w, true); };
  switch (kind) {
    case A::simple_wide: return {polyline({{-3, 3.6}, {-0.5, 0}, {-3, -3.6}}, w, false), true, 0.5 * w};
    case A::simple: return {polyline({{-4, 2.5}, {-0.5, 0}, {-4, -2.5}}, w, false), true, 0.5 * w};
    case A::triangle: return {polyline({{0, 0}, {-4.5, 2}, {-4.5, -2}}, w, true), false, 4 * w};
    case A::triangle_wide: return {polyline({{0, 0}, {-4.5, 3.2}, {-4.5, -3.2}}, w, true), false, 4 * w};
    case A::barbed: return {polyline({{0, 0}, {-5, 2.6}, {-3.4, 0}, {-5, -2.6}}, w, true), false, 3.4 * w};
    case A::curved: return {curved(w), false, 3.6 * w};
    // The circle's tolerance is in points, whatever the weight.
    case A::circle: return {geom::circle({0, 0}, 2.2 * w, 0.01), true, 2.2 * w};
    case A::circle_solid: return {geom::circle({0, 0}, 2.2 * w, 0.01), false, 0.0};
    case A::square: return {square(), true, 2 * w};
    case A::square_solid: return {square(), false, 0.0};
    case A::bar: return {polyline({{-0.5, -3}, {0.5, -3}, {0.5, 3}, {-0.5, 3}}, w, true), false, 0.0};
    case A::none: break;
  }
  return {};
}

// The unit direction out of the path at one end of `seg`.
geom::Vec2 outward(const geom::PathSeg& seg, bool at_start) {
  geom::Vec2 d = seg.deriv(at_start ? 0.0 : 1.0);
  if (d.hypot() < 1e-9) d = seg.end() - seg.start();
  if (at_start) d = geom::Vec2{-d.x, -d.y};
  const double len = d.hypot();
  if (len < 1e-12) return {1.0, 0.0};
  return d / len;
}

// Steps 4 to 7 for one end: place the shape, then shorten the segment under it.
void place(Arrowhead kind, double w, bool at_start, geom::PathSeg& seg, std::vector<ArrowShape>& shapes) {
  Head h = head(kind, w);
  const geom::Point tip = at_start ? seg.start() : seg.end();
  const geom::Vec2 d = outward(seg, at_start);
  const geom::Affine place{d.x, d.y, -d.y, d.x, tip.x, tip.y};
  shapes.push_back({h.stroked, 0.9 * w, h.shape.transformed(place)});
  if (!(h.trim > 0.0)) return;
  const double length = seg.arclen(k_accuracy);
  if (!(length >= 1e-9)) return;
  // At most nine tenths of the one segment go.
  const double cut = base::min_num(h.trim, 0.9 * length);
  if (at_start) seg = seg.subsegment(seg.inv_arclen(cut, k_accuracy), 1.0);
  else seg = seg.subsegment(0.0, seg.inv_arclen(length - cut, k_accuracy));
}

}  // namespace

std::optional<ArrowedPath> apply(const geom::BezPath& path, const Stroke& stroke, bool closed) {
  // 1. Nothing to do.
  if (closed || (stroke.start == Arrowhead::none && stroke.end == Arrowhead::none)) return std::nullopt;
  std::vector<geom::PathSeg> segs = path.segments();
  if (segs.empty()) return std::nullopt;
  // 2. The floored weight (NaN counts as 0.5).
  const double w = base::max_num(stroke.weight, 0.5);
  // 3. The start first; a one-segment path's end sees the segment as the start left it.
  ArrowedPath out;
  if (stroke.start != Arrowhead::none) place(stroke.start, w, true, segs.front(), out.shapes);
  if (stroke.end != Arrowhead::none) place(stroke.end, w, false, segs.back(), out.shapes);
  // 8. Rebuild, starting a subpath wherever the segments no longer meet.
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const geom::PathSeg& seg = segs[i];
    if (i == 0 || seg.start().distance(segs[i - 1].end()) > 1e-6) out.path.move_to(seg.start());
    if (const auto* l = seg.as_line()) out.path.line_to(l->p1);
    else if (const auto* q = seg.as_quad()) out.path.quad_to(q->p1, q->p2);
    else if (const auto* c = seg.as_cubic()) out.path.curve_to(c->p1, c->p2, c->p3);
  }
  return out;
}

}  // namespace vt::doc::arrow
