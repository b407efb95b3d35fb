/*
 * Reads a path by replaying its elements with two points, the current one and the subpath's start,
 * because an element holds no start of its own. One shared walk turns elements into segments for
 * iteration, box, area, winding and length; a flag chooses whether open subpaths are closed, as
 * filling needs. Flattening replays the elements itself, since it emits moves and closes too, and
 * cuts curves into lines by their second derivative. Arcs become cubics by splitting the sweep
 * until the error fits, and ellipses are built on them.
 */
#include "geom/bezpath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.h"

namespace vt::geom {

std::optional<Point> PathEl::end_point() const noexcept {
  switch (kind) {
    case PathElKind::move_to:
    case PathElKind::line_to: return p[0];
    case PathElKind::quad_to: return p[1];
    case PathElKind::curve_to: return p[2];
    case PathElKind::close_path: break;
  }
  return std::nullopt;
}

// [SECTION] Building and walking

void BezPath::push_segment(const PathSeg& seg) {
  Point s = seg.start();
  std::optional<Point> last;
  // After a close `last` stays empty, so a move is written even if the segment starts where the
  // closed subpath did. The match below is exact: a start off by one rounding error opens a new
  // subpath.
  if (!els_.empty() && els_.back().kind != PathElKind::close_path) last = els_.back().end_point();
  if (!last || *last != s) move_to(s);
  if (auto* l = seg.as_line()) line_to(l->p1);
  else if (auto* q = seg.as_quad()) quad_to(q->p1, q->p2);
  else if (auto* c = seg.as_cubic()) curve_to(c->p1, c->p2, c->p3);
}

void BezPath::extend(const BezPath& other) { els_.insert(els_.end(), other.els_.begin(), other.els_.end()); }

namespace {

// Walks the segments, a close yielding its line when the point is elsewhere; with `close_open`,
// an open subpath's implied closing line is yielded too (for filling).
template <class F>
void walk(const std::vector<PathEl>& els, bool close_open, const F& f) {
  Point start{}, cur{};
  bool open = false;  // a subpath with at least one segment and no close yet
  // Runs at each move and once after the loop, the two places where an open subpath can end. Move
  // (0, 0), line (10, 0), line (10, 10) gives two segments, and with `close_open` a third back to
  // (0, 0). A close clears `open`, so its line is not yielded twice.
  auto finish = [&] {
    if (open && close_open && cur != start) f(PathSeg(Line{cur, start}));
    open = false;
  };
  for (const auto& el : els) {
    switch (el.kind) {
      case PathElKind::move_to:
        finish();
        start = cur = el.p[0];
        break;
      case PathElKind::line_to:
        f(PathSeg(Line{cur, el.p[0]}));
        cur = el.p[0];
        open = true;
        break;
      case PathElKind::quad_to:
        f(PathSeg(QuadBez{cur, el.p[0], el.p[1]}));
        cur = el.p[1];
        open = true;
        break;
      case PathElKind::curve_to:
        f(PathSeg(CubicBez{cur, el.p[0], el.p[1], el.p[2]}));
        cur = el.p[2];
        open = true;
        break;
      case PathElKind::close_path:
        if (cur != start) f(PathSeg(Line{cur, start}));
        cur = start;
        open = false;
        break;
    }
  }
  finish();
}

}  // namespace

void BezPath::for_each_segment(const std::function<void(const PathSeg&)>& f) const { walk(els_, false, f); }

std::vector<PathSeg> BezPath::segments() const {
  std::vector<PathSeg> out;
  walk(els_, false, [&](const PathSeg& s) { out.push_back(s); });
  return out;
}

// [SECTION] Measures

std::optional<Rect> BezPath::bounding_box() const {
  std::optional<Rect> r;
  walk(els_, false, [&](const PathSeg& s) { r = r ? r->union_with(s.bounding_box()) : s.bounding_box(); });
  return r;
}

double BezPath::area() const {
  double a = 0.0;
  // The segments' signed areas add up to the enclosed area only around a closed loop, hence
  // `close_open`; the winding count needs the same.
  walk(els_, true, [&](const PathSeg& s) { a += s.signed_area(); });
  return a;
}

int BezPath::winding(Point p) const {
  int w = 0;
  walk(els_, true, [&](const PathSeg& s) { w += s.winding(p); });
  return w;
}

double BezPath::arclen(double accuracy) const {
  std::size_t n = 0;
  walk(els_, false, [&](const PathSeg&) { ++n; });
  // The segments are counted first so that their errors together stay within the accuracy: 0.01
  // over four segments allows 0.0025 for each.
  double per = n > 0 ? accuracy / static_cast<double>(n) : accuracy;
  double len = 0.0;
  walk(els_, false, [&](const PathSeg& s) { len += s.arclen(per); });
  return len;
}

bool BezPath::is_finite() const noexcept {
  for (const auto& el : els_) {
    // Only the points the kind uses are tested; the other slots carry no meaning.
    int n = el.kind == PathElKind::close_path ? 0 : el.kind == PathElKind::quad_to ? 2 : el.kind == PathElKind::curve_to ? 3 : 1;
    for (int i = 0; i < n; ++i)
      if (!el.p[i].is_finite()) return false;
  }
  return true;
}

// [SECTION] Transforms

void BezPath::apply_affine(const Affine& m) noexcept {
  for (auto& el : els_)
    for (auto& p : el.p) p = m * p;
}

BezPath BezPath::transformed(const Affine& m) const {
  BezPath out = *this;
  out.apply_affine(m);
  return out;
}

BezPath BezPath::reversed() const {
  struct Sub {
    std::size_t first, last;  // element range [first, last)
    bool closed;
  };
  std::vector<Sub> subs;
  for (std::size_t i = 0; i < els_.size();) {
    // Starting past i gives every range at least one element, so the loop advances even when the
    // path does not begin with a move.
    std::size_t j = i + 1;
    while (j < els_.size() && els_[j].kind != PathElKind::move_to) ++j;
    subs.push_back({i, j, false});
    i = j;
  }
  BezPath out;
  out.reserve(els_.size());
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    // The points where each drawing element starts, the subpath's move first.
    std::vector<std::size_t> draws;
    Point start = els_[it->first].kind == PathElKind::move_to ? els_[it->first].p[0] : Point{};
    bool closed = false;
    for (std::size_t k = it->first; k < it->last; ++k) {
      if (els_[k].kind == PathElKind::close_path) { closed = true; break; }
      if (els_[k].kind != PathElKind::move_to) draws.push_back(k);
    }
    // An element's start is the end of the drawing element before it, or the move for the first.
    // `draws` holds no close, so the end point exists. Move A, line B, line C, close thus becomes
    // move C, line B, line A, close.
    auto start_of = [&](std::size_t d) { return d == 0 ? start : *els_[draws[d - 1]].end_point(); };
    out.move_to(draws.empty() ? start : *els_[draws.back()].end_point());
    for (std::size_t d = draws.size(); d-- > 0;) {
      const PathEl& el = els_[draws[d]];
      Point to = start_of(d);
      if (el.kind == PathElKind::line_to) out.line_to(to);
      else if (el.kind == PathElKind::quad_to) out.quad_to(el.p[0], to);
      else out.curve_to(el.p[1], el.p[0], to);
    }
    if (closed) out.close_path();
  }
  return out;
}

// [SECTION] Flattening

namespace {

double usable_tolerance(double tolerance) { return std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.25; }

constexpr int k_max_flatten_lines = 1 << 16;

int lines_for(double bend, double tolerance) {
  // A polyline of n equal parameter steps stays within |B''|max / (8 n²) of the curve.
  double n = std::ceil(std::sqrt(bend / (8.0 * tolerance)));
  // A straight or degenerate curve has a bend of 0 and still needs one line, hence the lower
  // bound.
  return std::clamp(base::sat_cast<int>(n), 1, k_max_flatten_lines);
}

}  // namespace

void flatten_segment(const PathSeg& seg, double tolerance, std::vector<Point>& out) {
  tolerance = usable_tolerance(tolerance);
  int n = 1;
  // The bend is the greatest length of the second derivative: constant for a quadratic, linear in
  // t for a cubic, whose maximum is therefore at one of its ends. Quadratic (0, 0), (50, 100),
  // (100, 0) has bend 400; at tolerance 0.5 that is sqrt(400 / 4) = 10 lines.
  if (auto* q = seg.as_quad()) n = lines_for(2.0 * ((q->p0 - q->p1) + (q->p2 - q->p1)).hypot(), tolerance);
  else if (auto* c = seg.as_cubic())
    n = lines_for(6.0 * std::fmax(((c->p0 - c->p1) + (c->p2 - c->p1)).hypot(), ((c->p1 - c->p2) + (c->p3 - c->p2)).hypot()),
                  tolerance);
  // The cuts must stay at t = i/n: the boolean engine derives each vertex's source parameter from
  // that spacing.
  for (int i = 1; i < n; ++i) out.push_back(seg.eval(static_cast<double>(i) / n));
  out.push_back(seg.end());
}

void flatten(const BezPath& path, double tolerance, const std::function<void(const PathEl&)>& sink) {
  std::vector<Point> pts;
  Point start{}, cur{};
  bool started = false;  // a move was given for the current subpath
  for (const auto& el : path.elements()) {
    if (el.kind == PathElKind::move_to) {
      start = cur = el.p[0];
      sink(el);
      started = true;
      continue;
    }
    if (el.kind == PathElKind::close_path) {
      // A close with no subpath begun, such as a second close in a row, is dropped.
      if (started) sink(el);
      cur = start;
      started = false;  // drawing after a close starts again from the subpath's start
      continue;
    }
    if (!started) {
      // Writes out the implied move, so the sink never gets a line without one. Move A, line B,
      // close, line C comes out as move A, line B, close, move A, line C.
      sink(PathEl::move_to(cur));
      started = true;
    }
    PathSeg seg = el.kind == PathElKind::line_to  ? PathSeg(Line{cur, el.p[0]})
                  : el.kind == PathElKind::quad_to ? PathSeg(QuadBez{cur, el.p[0], el.p[1]})
                                                   : PathSeg(CubicBez{cur, el.p[0], el.p[1], el.p[2]});
    pts.clear();
    flatten_segment(seg, tolerance, pts);
    for (Point p : pts) sink(PathEl::line_to(p));
    cur = seg.end();
  }
}

BezPath flattened(const BezPath& path, double tolerance) {
  BezPath out;
  flatten(path, tolerance, [&](const PathEl& el) { out.push(el); });
  return out;
}

// [SECTION] Arcs, circles, rectangles

Point Arc::point_at(double angle) const noexcept {
  // `angle` is the ellipse's parameter, not the direction seen from the center: radii (2, 1) at
  // π/4 give about (1.41, 0.71), which lies at 27 degrees.
  Vec2 local{radii.x * std::cos(angle), radii.y * std::sin(angle)};
  double s = std::sin(x_rotation), c = std::cos(x_rotation);
  return center + Vec2{c * local.x - s * local.y, s * local.x + c * local.y};
}

std::vector<CubicBez> Arc::to_cubics(double tolerance) const {
  std::vector<CubicBez> out;
  if (!(sweep_angle != 0.0) || !std::isfinite(sweep_angle) || !std::isfinite(start_angle) || !radii.is_finite() ||
      !center.is_finite() || !std::isfinite(x_rotation))
    return out;
  double tol = tolerance > 0.0 ? tolerance : 1e-9;
  double r = std::fmax(std::abs(radii.x), std::abs(radii.y));
  // Radial error of a cubic through the ends of an arc of angle φ with handles 4/3·tan(φ/4):
  // r · 2/27 · sin⁶(φ/4) / cos²(φ/4), at most; an ellipse errs no more than its larger circle.
  auto error = [r](double phi) {
    double s = std::sin(phi / 4.0), c = std::cos(phi / 4.0);
    return r * (2.0 / 27.0) * std::pow(s, 6) / (c * c);
  };
  double sweep = std::abs(sweep_angle);
  // Starts with pieces of at most a quarter turn. The 1e-12 absorbs rounding in the division, so a
  // full turn gives 4 pieces and not 5.
  int n = std::max(1, base::sat_cast<int>(std::ceil(sweep / (std::numbers::pi / 2) - 1e-12)));
  // A full circle of radius 100 at tolerance 0.01 errs by about 0.027 with 4 pieces and 0.007 with
  // 5, so it takes 5. Doubling from 64 on keeps the search short for tiny tolerances.
  constexpr int k_max_pieces = 1 << 16;
  while (n < k_max_pieces && error(sweep / n) > tol) n = n < 64 ? n + 1 : n * 2;
  // A very long sweep can start above the cap, and the last doubling can pass it.
  n = std::min(n, k_max_pieces);
  double step = sweep_angle / n;
  double k = 4.0 / 3.0 * std::tan(step / 4.0);
  double s = std::sin(x_rotation), c = std::cos(x_rotation);
  auto tangent = [&](double a) {
    // The derivative of `point_at` by angle. Scaled by k it gives the handles; a negative sweep
    // makes k negative, which turns them to the direction of travel.
    Vec2 local{-radii.x * std::sin(a), radii.y * std::cos(a)};
    return Vec2{c * local.x - s * local.y, s * local.x + c * local.y};
  };
  out.reserve(static_cast<std::size_t>(n));
  Point p0 = point_at(start_angle);
  for (int i = 0; i < n; ++i) {
    // The last piece ends at the exact sum rather than at an accumulated step, so the arc ends at
    // `point_at(start_angle + sweep_angle)`.
    double a0 = start_angle + step * i, a1 = i + 1 == n ? start_angle + sweep_angle : a0 + step;
    Point p3 = point_at(a1);
    out.push_back({p0, p0 + tangent(a0) * k, p3 - tangent(a1) * k, p3});
    p0 = p3;
  }
  return out;
}

void Arc::append_to(BezPath& path, double tolerance, bool with_move) const {
  Point s = point_at(start_angle);
  std::optional<Point> last;
  if (!path.is_empty() && path.elements().back().kind != PathElKind::close_path) last = path.elements().back().end_point();
  if (with_move || !last) path.move_to(s);
  else if (*last != s) path.line_to(s);
  // Each cubic's p0 can be left out: the first is s, the later ones are the end before them. A
  // sweep of 0 adds no curve, leaving just the move or line above.
  for (const auto& cb : to_cubics(tolerance)) path.curve_to(cb.p1, cb.p2, cb.p3);
}

BezPath circle(Point center, double radius, double tolerance) {
  return ellipse({center.x - radius, center.y - radius, center.x + radius, center.y + radius}, tolerance);
}

BezPath ellipse(const Rect& r, double tolerance) {
  BezPath out;
  Arc arc{r.center(), {0.5 * r.width(), 0.5 * r.height()}, 0.0, 2.0 * std::numbers::pi, 0.0};
  auto cubics = arc.to_cubics(tolerance);
  // A rectangle with non-finite coordinates ends here, as an empty path.
  if (cubics.empty()) return out;
  // End exactly where it began, so the close adds no sliver of a line.
  cubics.back().p3 = cubics.front().p0;
  out.move_to(cubics.front().p0);
  for (const auto& cb : cubics) out.curve_to(cb.p1, cb.p2, cb.p3);
  out.close_path();
  return out;
}

BezPath rect_path(const Rect& r) {
  BezPath out;
  out.move_to({r.x0, r.y0});
  out.line_to({r.x1, r.y0});
  out.line_to({r.x1, r.y1});
  out.line_to({r.x0, r.y1});
  // The close itself draws the fourth side, from (x0, y1) back to (x0, y0).
  out.close_path();
  return out;
}

}  // namespace vt::geom
