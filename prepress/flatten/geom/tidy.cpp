/*
 * Turns the polyline contours of a region back into closed paths of lines and cubics. `outline`
 * drives the work: for each contour it collects the points, has `recover_curves` match runs of
 * them to input curves, drops the contour if it is too thin, and lets `tidy_segments` merge what
 * is left. These steps consult the `Tidy` index, which `keeping` builds once and which is read
 * without change afterwards. Contours must use the same coordinates as the indexed paths, since
 * points are matched by small distances.
 */
#include "prepress/flatten/geom/tidy.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <numeric>

namespace vt::prepress::flatten::geom {

namespace {

using ::vt::geom::CubicBez;
using ::vt::geom::Point;
using ::vt::geom::Vec2;

// Orders NaN and signed zeros too, so the sorts and binary searches have a consistent order for
// whatever doubles they get.
bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

// Each control must project between the chord's ends and lie within `tol` of its line; `d` has
// unit length, so the cross product is that distance. A chord shorter than 1e-12 has no usable
// direction, so the controls are measured from `a` instead.
bool controls_on_chord(Point a, Point c1, Point c2, Point b, double tol) {
  double len = (b - a).hypot();
  if (len < 1e-12) return a.distance(c1) <= tol && a.distance(c2) <= tol;
  Vec2 d = (b - a) / len;
  for (Point c : {c1, c2}) {
    double proj = (c - a).dot(d);
    if (proj < -tol || proj > len + tol || std::fabs((c - a).cross(d)) > tol) return false;
  }
  return true;
}

// Grows with the size of the coordinates: at (500, 20) it is 501 * 1e-6 = 0.000501. The added 1
// keeps it at 1e-6 at the origin.
double point_tolerance(Point p) { return (std::max(std::fabs(p.x), std::fabs(p.y)) + 1.0) * 1e-6; }

// Returns the first candidate long enough to have a direction, as a unit vector. If none is, the x
// axis stands in, so callers never divide by zero.
Vec2 first_usable(std::initializer_list<Vec2> candidates) {
  for (Vec2 v : candidates) {
    double len = v.hypot();
    if (len > 1e-12 && std::isfinite(len)) return v / len;
  }
  return {1.0, 0.0};
}

// Judges the joint at `cur.p0`. The limits allow a turn of about 1.1 degrees; the dot product is
// needed because a reversal of 180 degrees also has a cross product near zero.
bool removable(const Tidy& tidy, const Seg& prev, const Seg& cur) {
  if (prev.straight != cur.straight) return false;
  if (tidy.is_kept(cur.p0, point_tolerance(cur.p0))) return false;
  // A line has p2 equal to p3, and a curve may have a control on its end, so the tangent falls
  // back to ever farther points.
  Vec2 out = first_usable({prev.p3 - prev.p2, prev.p3 - prev.p1, prev.p3 - prev.p0});
  Vec2 in = first_usable({cur.p1 - cur.p0, cur.p2 - cur.p0, cur.p3 - cur.p0});
  return out.dot(in) > 0.9998 && std::fabs(out.cross(in)) < 0.02;
}

// The upper edges are excluded, but the margin of the stored boxes keeps a curve's own ends
// inside.
bool box_holds(const ::vt::geom::Rect& r, Point p) { return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1; }

// The part of `c` between parameters ta and tb, running from ta to tb.
CubicBez part(const CubicBez& c, double ta, double tb) {
  // Cuts with ordered parameters and then reverses: ta = 0.7 and tb = 0.3 give the stretch from
  // 0.3 to 0.7, run backwards.
  CubicBez p = c.subsegment(std::min(ta, tb), std::max(ta, tb));
  return tb < ta ? p.reversed() : p;
}

Seg line_seg(Point a, Point b) { return {a, a, b, b, true}; }

// Whether the arc of `c` between ta and tb stays within `tol` of the chord from a to b: a run of
// points near a curve that loops or passes one place twice does not follow it between them.
bool arc_follows_chord(const CubicBez& c, double ta, double tb, Point a, Point b, double tol) {
  ::vt::geom::Line chord{a, b};
  // From ta = 0.2 to tb = 0.6 the samples are at t = 0.3, 0.4 and 0.5.
  for (double f : {0.25, 0.5, 0.75})
    if (chord.nearest(c.eval(ta + (tb - ta) * f)).distance_sq > tol * tol) return false;
  return true;
}

// The ends are set to the contour's own points, so neighbouring segments still meet exactly;
// `straight` is then worked out afresh for the changed cubic.
Seg curve_seg(const CubicBez& c, Point a, Point b) {
  Seg s = to_seg(::vt::geom::PathSeg(CubicBez{a, c.p1, c.p2, b}));
  return s;
}

double dist_sq_to(const CubicBez& c, Point p) { return c.nearest(p, 1e-12).distance_sq; }

// The nearest point of `c` to `p` found by Newton's method from `t`, where a run of flattened
// points walks along the curve; the exact search where that lands farther than `tol_sq`.
::vt::geom::Nearest nearest_from(const CubicBez& c, Point p, double t, double tol_sq) {
  for (int k = 0; k < 8; ++k) {
    Vec2 d = c.eval(t) - p, d1 = c.deriv(t), d2 = c.deriv2(t);
    // `g` is half the slope of the squared distance and `h` is half its second derivative. Where
    // `h` is not positive, a step could lead to a farthest point, so the loop stops.
    double g = d.dot(d1), h = d1.dot(d1) + d.dot(d2);
    if (!(h > 0.0)) break;
    double next = std::clamp(t - g / h, 0.0, 1.0);
    bool done = std::fabs(next - t) < 1e-12;
    t = next;
    if (done) break;
  }
  double dist = c.eval(t).distance_squared(p);
  // A hit within tolerance is taken even if another branch of the curve is nearer, which keeps a
  // walk on its own branch where the curve crosses itself.
  if (dist <= tol_sq) return {dist, t};
  return c.nearest(p, 1e-12);
}

}  // namespace

Seg to_seg(const ::vt::geom::PathSeg& seg) noexcept {
  if (const auto* l = seg.as_line()) return line_seg(l->p0, l->p1);
  if (const auto* q = seg.as_quad()) {
    CubicBez c = q->raise();
    return {c.p0, c.p1, c.p2, c.p3, controls_on_chord(c.p0, c.p1, c.p2, c.p3, 1e-9)};
  }
  const CubicBez& c = *seg.as_cubic();
  double tol = ((c.p3 - c.p0).hypot() + 1.0) * 1e-9;
  return {c.p0, c.p1, c.p2, c.p3, controls_on_chord(c.p0, c.p1, c.p2, c.p3, tol)};
}

Tidy Tidy::keeping(std::span<const ::vt::geom::BezPath> paths) {
  Tidy t;
  for (const auto& path : paths) {
    path.for_each_segment([&](const ::vt::geom::PathSeg& ps) {
      Seg s = to_seg(ps);
      // Recording just the start of each segment covers every vertex because the paths are closed:
      // the end of one segment is the start of another.
      t.points_.push_back(s.p0);
      if (!s.straight) t.curves_.push_back({s.cubic().bounding_box().inflate(1e-6, 1e-6), s.cubic()});
    });
  }
  std::stable_sort(t.points_.begin(), t.points_.end(), [](Point a, Point b) { return total_less(a.x, b.x); });
  // `curves_` stays in input order; `order_` lists its indices by left box edge, so positions from
  // `curves_around` must go through `order_`.
  t.order_.resize(t.curves_.size());
  std::iota(t.order_.begin(), t.order_.end(), std::size_t{0});
  std::stable_sort(t.order_.begin(), t.order_.end(),
                   [&](std::size_t a, std::size_t b) { return total_less(t.curves_[a].box.x0, t.curves_[b].box.x0); });
  for (const Curve& c : t.curves_) t.max_width_ = std::max(t.max_width_, c.box.width());
  return t;
}

// Two binary searches: `hi` is the first box starting right of x, and the lower bound is the first
// starting at x - max_width or later. With boxes starting at 0, 5 and 8, a greatest width of 5 and
// x = 7, the result is [1, 2). A box containing x cannot start farther left, but one in the range
// may end before x, so callers still test the box.
std::pair<std::size_t, std::size_t> Tidy::curves_around(double x) const noexcept {
  auto x0 = [&](std::size_t pos) { return curves_[order_[pos]].box.x0; };
  std::size_t hi = 0, count = order_.size();
  {
    std::size_t lo_b = 0, hi_b = count;
    while (lo_b < hi_b) {
      std::size_t mid = (lo_b + hi_b) / 2;
      if (!total_less(x, x0(mid))) lo_b = mid + 1;
      else hi_b = mid;
    }
    hi = lo_b;
  }
  double from = x - max_width_;
  std::size_t lo_b = 0, hi_b = hi;
  while (lo_b < hi_b) {
    std::size_t mid = (lo_b + hi_b) / 2;
    if (total_less(x0(mid), from)) lo_b = mid + 1;
    else hi_b = mid;
  }
  return {lo_b, hi};
}

bool Tidy::is_kept(Point j, double tolerance) const noexcept {
  // Points are sorted by x alone, so the search finds the start of the x window and the scan
  // compares y for each point in it.
  auto it = std::lower_bound(points_.begin(), points_.end(), j.x - tolerance,
                             [](Point p, double x) { return total_less(p.x, x); });
  for (; it != points_.end() && it->x <= j.x + tolerance; ++it)
    if (std::fabs(it->y - j.y) <= tolerance) return true;
  return false;
}

std::vector<Seg> tidy_segments(const Tidy& tidy, std::vector<Seg> segs) {
  // 3. Tiny segments go.
  double scale = 0.0;
  for (const Seg& s : segs) scale = std::max(scale, (s.p3 - s.p0).hypot());
  // With a longest chord of 1000 the limit is 1e-6; for small contours it stays at 1e-9.
  double tol2 = std::max(scale * 1e-9, 1e-9);
  std::erase_if(segs, [&](const Seg& s) {
    double x0 = std::min({s.p0.x, s.p1.x, s.p2.x, s.p3.x}), x1 = std::max({s.p0.x, s.p1.x, s.p2.x, s.p3.x});
    double y0 = std::min({s.p0.y, s.p1.y, s.p2.y, s.p3.y}), y1 = std::max({s.p0.y, s.p1.y, s.p2.y, s.p3.y});
    // The extent includes the controls, so a loop whose ends coincide is not taken for a tiny
    // segment.
    return (x1 - x0) + (y1 - y0) <= tol2;
  });
  if (segs.empty()) return segs;
  // 4. Start at a joint that stays, so that no run wraps past the start.
  std::size_t n = segs.size();
  if (n >= 2) {
    // Joint k lies between segment k and the one before it, cyclically. If every joint is
    // removable the order stays as it is, and the joint at the start remains.
    for (std::size_t k = 0; k < n; ++k) {
      if (!removable(tidy, segs[(k + n - 1) % n], segs[k])) {
        std::rotate(segs.begin(), segs.begin() + static_cast<std::ptrdiff_t>(k), segs.end());
        break;
      }
    }
  }
  // 5. Runs across removable joints become one segment where they lie on one line or one curve.
  std::vector<Seg> merged;
  // `run` stands for the original segments from `start` to j - 1, merged so far.
  Seg run = segs[0];
  std::size_t start = 0;
  for (std::size_t j = 1; j < n; ++j) {
    bool extended = false;
    if (removable(tidy, segs[j - 1], segs[j])) {
      Point a = run.p0, b = segs[j].p3;
      double tol3 = (std::max({std::fabs(a.x), std::fabs(b.x), std::fabs(a.y), std::fabs(b.y)}) + 1.0) * 1e-6;
      if (run.straight) {
        double len = (b - a).hypot();
        if (len >= 1e-12) {
          Vec2 d = (b - a) / len;
          bool on_line = true;
          // All original ends since `start` are tested against the new line, so that many small
          // turns, each allowed by `removable`, cannot add up to a flattened bend.
          for (std::size_t k = start; k <= j && on_line; ++k) on_line = std::fabs((segs[k].p3 - a).cross(d)) <= tol3;
          if (on_line) {
            run = line_seg(a, b);
            extended = true;
          }
        }
      } else {
        // A box holding both ends also covers the smaller x, so its curve is within this range.
        auto [lo, hi] = tidy.curves_around(std::min(a.x, b.x));
        for (std::size_t pos = lo; pos < hi && !extended; ++pos) {
          const Tidy::Curve& c = tidy.curves()[tidy.order()[pos]];
          if (!box_holds(c.box, a) || !box_holds(c.box, b)) continue;
          auto na = c.cubic.nearest(a, 1e-12), nb = c.cubic.nearest(b, 1e-12);
          // Ends that map to the same parameter leave no part of the curve to put between them.
          if (na.distance_sq > tol3 * tol3 || nb.distance_sq > tol3 * tol3 || std::fabs(na.t - nb.t) < 1e-12) continue;
          bool on_curve = true;
          // The middle of each original piece must lie within ten times `tol3` of the curve, as
          // the squared limit has a factor of 100.
          for (std::size_t k = start; k <= j && on_curve; ++k)
            on_curve = dist_sq_to(c.cubic, segs[k].cubic().eval(0.5)) <= 100.0 * tol3 * tol3;
          if (!on_curve) continue;
          // The part must also lie along the run, not take the other way round a loop.
          CubicBez p = part(c.cubic, na.t, nb.t);
          bool along = true;
          for (double f : {0.25, 0.5, 0.75}) {
            Point q = p.eval(f);
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t k = start; k <= j; ++k) best = std::min(best, segs[k].cubic().nearest(q, 1e-12).distance_sq);
            along = along && best <= 100.0 * tol3 * tol3;
          }
          if (along) {
            run = {a, p.p1, p.p2, b, false};
            extended = true;
          }
        }
      }
    }
    // The segment could not join, so the finished run is stored and a new one starts here. The
    // last run is stored after the loop.
    if (!extended) {
      merged.push_back(run);
      run = segs[j];
      start = j;
    }
  }
  merged.push_back(run);
  return merged;
}

// Works greedily: from each point it takes the input curve that the most consecutive pieces
// follow, and writes a plain line where none fits.
std::vector<Seg> recover_curves(const Tidy& tidy, std::span<const Point> points, double tolerance) {
  std::vector<Seg> out;
  std::size_t n = points.size();
  if (n < 2) return out;
  // Start at an input vertex where there is one, so that a run does not wrap past the start.
  std::size_t first = 0;
  if (!tidy.curves().empty()) {
    for (std::size_t k = 0; k < n; ++k) {
      if (tidy.is_kept(points[k], point_tolerance(points[k]))) {
        first = k;
        break;
      }
    }
  }
  // Indices wrap, so at(n) is the starting point again and the last piece closes the contour.
  auto at = [&](std::size_t k) { return points[(first + k) % n]; };
  double tol_sq = tolerance * tolerance;
  for (std::size_t i = 0; i < n;) {
    Point a = at(i);
    std::size_t best_len = 0;
    const Tidy::Curve* best = nullptr;
    double best_ta = 0.0, best_tb = 0.0;
    // Shifting x by the tolerance also finds curves that begin slightly right of `a`.
    auto [lo, hi] = tidy.curves_around(a.x + tolerance);
    for (std::size_t pos = lo; pos < hi; ++pos) {
      const Tidy::Curve& c = tidy.curves()[tidy.order()[pos]];
      const auto& r = c.box;
      if (a.x < r.x0 - tolerance || a.x > r.x1 + tolerance || a.y < r.y0 - tolerance || a.y > r.y1 + tolerance) continue;
      auto na = c.cubic.nearest(a, 1e-12);
      if (na.distance_sq > tol_sq) continue;
      double prev = na.t;
      int direction = 0;
      std::size_t j = i;
      ::vt::geom::Rect near = r.inflate(tolerance, tolerance);
      while (j < n) {
        Point q = at(j + 1);
        if (q.x < near.x0 || q.x > near.x1 || q.y < near.y0 || q.y > near.y1) break;
        // Searching from the previous parameter keeps the walk on one branch of the curve.
        auto nq = nearest_from(c.cubic, q, prev, tol_sq);
        if (nq.distance_sq > tol_sq) break;
        // The chord's midpoint must be near the curve, and the next test asks the reverse, that
        // the arc is near the chord. Near endpoints alone would not show that the piece follows
        // the curve.
        if (nearest_from(c.cubic, at(j).midpoint(q), 0.5 * (prev + nq.t), tol_sq).distance_sq > tol_sq) break;
        if (!arc_follows_chord(c.cubic, prev, nq.t, at(j), q, tolerance)) break;
        double d = nq.t - prev;
        int s = d > 1e-12 ? 1 : (d < -1e-12 ? -1 : 0);
        // Parameters must keep moving one way: 0.2, 0.35, 0.5 and then 0.4 ends the run at 0.5.
        if (s == 0 || (direction != 0 && s != direction)) break;
        direction = s;
        prev = nq.t;
        ++j;
        // The vertex is taken as the run's end but not passed, so input vertices remain segment
        // ends.
        if (tidy.is_kept(q, point_tolerance(q))) break;
      }
      if (j - i > best_len) {
        best_len = j - i;
        best = &c;
        best_ta = na.t;
        best_tb = prev;
      }
    }
    if (best != nullptr) {
      CubicBez p = part(best->cubic, best_ta, best_tb);
      Seg s = curve_seg(p, a, at(i + best_len));
      // A single piece that comes out straight is written as a plain line below. Either way at
      // least one piece is used up, so the loop ends.
      if (best_len >= 2 || !s.straight) {
        out.push_back(s);
        i += best_len;
        continue;
      }
    }
    out.push_back(line_seg(a, at(i + 1)));
    ++i;
  }
  return out;
}

::vt::geom::BezPath outline(const Tidy& tidy, std::span<const ::vt::geom::BezPath> group, double min_thickness,
                            double tolerance) {
  ::vt::geom::BezPath result;
  for (const auto& contour : group) {
    std::vector<Point> points;
    for (const auto& el : contour.elements())
      if (el.kind == ::vt::geom::PathElKind::move_to || el.kind == ::vt::geom::PathElKind::line_to) points.push_back(el.p[0]);
    // A contour that repeats its first point at the end would otherwise get a closing piece of
    // zero length.
    if (points.size() >= 2 && points.back() == points.front()) points.pop_back();
    std::vector<Seg> segs;
    if (tidy.curves().empty()) {
      for (std::size_t k = 0; k < points.size(); ++k) segs.push_back(line_seg(points[k], points[(k + 1) % points.size()]));
    } else {
      segs = recover_curves(tidy, points, tolerance);
    }
    // Sliver drop: 2|A|/L is the mean width of a thin strip.
    ::vt::geom::BezPath shape;
    for (const Seg& s : segs) shape.push_segment(s.straight ? ::vt::geom::PathSeg(::vt::geom::Line{s.p0, s.p3}) : ::vt::geom::PathSeg(s.cubic()));
    shape.close_path();
    double area = shape.area(), length = shape.arclen(1e-6);
    // A strip of 100 by 0.02 has area 2 and length 200.04, a mean width just under 0.02. The
    // negated comparison also skips a zero or NaN length before the division.
    if (!(length > 0.0) || 2.0 * std::fabs(area) / length < min_thickness) continue;
    segs = tidy_segments(tidy, std::move(segs));
    if (segs.empty()) continue;
    // Later starting points are implied by the previous end, so the gap left by a removed tiny
    // segment is taken up by the next one.
    result.move_to(segs[0].p0);
    for (const Seg& s : segs) {
      if (s.straight) result.line_to(s.p3);
      else result.curve_to(s.p1, s.p2, s.p3);
    }
    result.close_path();
  }
  return result;
}

}  // namespace vt::prepress::flatten::geom
