/*
 * Evaluates, cuts, measures and hit-tests lines, quadratics and cubics, with one wrapper that
 * passes each call to whichever kind it holds. Lines are solved directly. For curves, arc length
 * is the integral of speed, its inverse refines a parameter by Newton steps, and the nearest point
 * comes from the roots of a polynomial compared with both ends. Curve winding cuts the curve where
 * y turns and tests each piece against a rightward ray. Nothing is cached between calls, so
 * repeated arc-length queries integrate again.
 */
#include "geom/segment.h"

#include <algorithm>
#include <cmath>

#include "geom/poly_internal.h"

namespace vt::geom {
namespace {

// Parameters of a monotonic piece's crossing of y = py, by bisection on a curve whose y runs
// monotonically from y(a) to y(b).
template <class C>
double solve_y(const C& c, double a, double b, double py) noexcept {
  // The direction is read from the end values alone, so a range where y turns in between could
  // lead the bisection to the wrong half.
  bool rising = c.eval(b).y > c.eval(a).y;
  // Doubles just below 1 lie about 1.1e-16 apart, so the width test may never be met there; the
  // cap of 80 halvings ends the loop.
  for (int i = 0; i < 80 && b - a > 1e-17; ++i) {
    double m = 0.5 * (a + b);
    double y = c.eval(m).y;
    // On a rising piece a midpoint below py moves the lower end up; on a falling piece a midpoint
    // at or above py does the same.
    if ((y < py) == rising) a = m; else b = m;
  }
  return 0.5 * (a + b);
}

// Winding of a curve given its y-extrema: each y-monotonic piece counts +1 (running down the
// page) or −1 when a rightward ray from p crosses it, with the same half-open rule as lines so
// that pieces meeting at a point are counted once.
template <class C>
int winding_monotonic(const C& c, const double* cuts, int ncuts, Point p, double min_x) noexcept {
  // The cuts must be ascending and inside (0, 1), since each piece starts where the previous one
  // ended.
  int w = 0;
  double ta = 0.0;
  Point a = c.start();
  for (int i = 0; i <= ncuts; ++i) {
    double tb = i < ncuts ? cuts[i] : 1.0;
    // The last piece uses the stored end point, not eval(1), so a following segment that starts
    // there compares the very same y.
    Point b = i < ncuts ? c.eval(tb) : c.end();
    // With p.y = 5, pieces running 0 to 5 and 5 to 10 give 0 and +1, one crossing in total. A
    // curve that only touches the ray, 0 to 5 and back to 0, gives 0 twice.
    int dir = (a.y <= p.y && p.y < b.y) ? 1 : (b.y <= p.y && p.y < a.y) ? -1 : 0;
    if (dir != 0) {
      // Left of every control point the crossing must lie to the right, because a Bézier curve
      // stays within the hull of its control points; the bisection is then skipped.
      if (p.x < min_x || c.eval(solve_y(c, ta, tb, p.y)).x > p.x) w += dir;
    }
    ta = tb;
    a = b;
  }
  return w;
}

template <class C>
double inv_arclen_of(const C& c, double target, double accuracy) noexcept {
  // The negated comparisons also catch NaN: a NaN target ends here with 0, and a target at or past
  // the total length ends below with 1.
  if (!(target > 0.0)) return 0.0;
  double total = c.arclen(accuracy);
  if (!(target < total)) return 1.0;
  // Newton on s(t) − target from the linear guess, kept in a shrinking bracket; each step measures
  // only the arc between the previous and the new parameter.
  double lo = 0.0, hi = 1.0;
  double t = target / total;
  double s = c.subsegment(0.0, t).arclen(accuracy * 0.5);
  // The floor keeps an accuracy of 0 from demanding an exact match of two rounded lengths.
  double acc = std::max(accuracy, 1e-15);
  for (int i = 0; i < 64; ++i) {
    double err = s - target;
    if (std::abs(err) <= acc) break;
    // The bracket is tightened before the step, so the next parameter is always judged against the
    // newest bounds.
    if (err < 0.0) lo = t; else hi = t;
    double speed = c.deriv(t).hypot();
    // Speed is length per unit of t: at t = 0.5 with s = 5, target 4 and speed 10, the step gives
    // 0.5 - 1/10 = 0.4. Where the speed is 0, or the step leaves the bracket, the midpoint is
    // taken.
    double next = speed > 0.0 ? t - err / speed : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    // The arc is measured forwards in both cases and negated for a backward step, so s stays the
    // length from 0 to t.
    double step = next > t ? c.subsegment(t, next).arclen(acc * 0.25) : -c.subsegment(next, t).arclen(acc * 0.25);
    s += step;
    t = next;
    if (hi - lo < 1e-16) break;
  }
  return t;
}

template <class C>
Nearest nearest_from_roots(const C& c, Point p, const double* ts, std::size_t n) noexcept {
  // Both ends are candidates because the nearest point need not have a zero derivative there. The
  // roots may also be farthest points, which the comparison discards; on a tie the earlier
  // candidate stays.
  Nearest best{c.start().distance_squared(p), 0.0};
  double d1 = c.end().distance_squared(p);
  if (d1 < best.distance_sq) best = {d1, 1.0};
  for (std::size_t i = 0; i < n; ++i) {
    double d = c.eval(ts[i]).distance_squared(p);
    if (d < best.distance_sq) best = {d, ts[i]};
  }
  return best;
}

}  // namespace

// [SECTION] Line

std::pair<Line, Line> Line::subdivide() const noexcept {
  Point m = p0.midpoint(p1);
  return {{p0, m}, {m, p1}};
}

double Line::arclen(double) const noexcept { return p0.distance(p1); }

double Line::inv_arclen(double s, double) const noexcept {
  double len = arclen();
  // A line of zero length, a negative s and a NaN s all give 0, which also keeps the division
  // below from dividing by zero.
  if (!(len > 0.0) || !(s > 0.0)) return 0.0;
  return std::min(1.0, s / len);
}

Nearest Line::nearest(Point p, double) const noexcept {
  Vec2 d = p1 - p0;
  double len2 = d.hypot2();
  // Projects p on the line and clamps to its ends. From (0, 0) to (10, 0), p = (3, 4) gives t =
  // 30/100 = 0.3 and a squared distance of 16; p = (12, 4) is clamped to t = 1 and gives 20.
  double t = len2 > 0.0 ? std::clamp((p - p0).dot(d) / len2, 0.0, 1.0) : 0.0;
  return {eval(t).distance_squared(p), t};
}

int Line::winding(Point p) const noexcept {
  int dir = (p0.y <= p.y && p.y < p1.y) ? 1 : (p1.y <= p.y && p.y < p0.y) ? -1 : 0;
  if (dir == 0) return 0;
  if (p.x >= std::max(p0.x, p1.x)) return 0;
  if (p.x < std::min(p0.x, p1.x)) return dir;
  // A nonzero dir means the two y differ, so the division is defined. A point exactly on the line
  // is not counted.
  double x = p0.x + (p.y - p0.y) * (p1.x - p0.x) / (p1.y - p0.y);
  return x > p.x ? dir : 0;
}

// [SECTION] Quadratic

Point QuadBez::eval(double t) const noexcept {
  double mt = 1.0 - t;
  return {mt * mt * p0.x + 2.0 * mt * t * p1.x + t * t * p2.x, mt * mt * p0.y + 2.0 * mt * t * p1.y + t * t * p2.y};
}

QuadBez QuadBez::subsegment(double t0, double t1) const noexcept {
  Point a = eval(t0), c = eval(t1);
  // A quadratic's starting velocity is twice its first leg, so the middle control point lies half
  // the velocity, scaled to the shorter range, from the start.
  Point b = a + deriv(t0) * (0.5 * (t1 - t0));
  return {a, b, c};
}

std::pair<QuadBez, QuadBez> QuadBez::subdivide() const noexcept {
  Point a = p0.midpoint(p1), b = p1.midpoint(p2), m = a.midpoint(b);
  return {{p0, a, m}, {m, b, p2}};
}

Vec2 QuadBez::deriv(double t) const noexcept { return ((p1 - p0) * (1.0 - t) + (p2 - p1) * t) * 2.0; }

Line QuadBez::deriv_curve() const noexcept {
  return {Point{} + (p1 - p0) * 2.0, Point{} + (p2 - p1) * 2.0};
}

double QuadBez::arclen(double accuracy) const noexcept {
  return detail::integrate([this](double t) { return deriv(t).hypot(); }, 0.0, 1.0, accuracy);
}

double QuadBez::inv_arclen(double s, double accuracy) const noexcept { return inv_arclen_of(*this, s, accuracy); }

Nearest QuadBez::nearest(Point p, double) const noexcept {
  Vec2 a = (p0 - p1) + (p2 - p1);
  Vec2 b = (p1 - p0) * 2.0;
  Vec2 q = p0 - p;
  // Coefficients run from the constant term up: (B − p)·B' = 0 with B(t) = a·t² + b·t + p0 is a
  // cubic in t.
  auto r = detail::roots_in<3>({q.dot(b), b.dot(b) + 2.0 * q.dot(a), 3.0 * a.dot(b), 2.0 * a.dot(a)}, 0.0, 1.0);
  return nearest_from_roots(*this, p, r.t.data(), r.count);
}

Rect QuadBez::bounding_box() const noexcept {
  Rect r = Rect::from_points(p0, p2);
  // x'(t) = 0 at t = (p0 − p1) / (p0 − 2·p1 + p2), per axis.
  auto extend = [&](double a0, double a1, double a2, bool is_x) {
    double den = a0 - 2.0 * a1 + a2;
    // A zero denominator means this coordinate changes at a constant rate, so the end points
    // already bound it.
    if (den == 0.0) return;
    // For coordinates 0, 10, 0 this is -10 / -20 = 0.5, where the curve reaches 5; the box grows
    // to 5, not to the control point's 10.
    double t = (a0 - a1) / den;
    if (t > 0.0 && t < 1.0) {
      Point e = eval(t);
      r = is_x ? Rect{std::fmin(r.x0, e.x), r.y0, std::fmax(r.x1, e.x), r.y1}
               : Rect{r.x0, std::fmin(r.y0, e.y), r.x1, std::fmax(r.y1, e.y)};
    }
  };
  extend(p0.x, p1.x, p2.x, true);
  extend(p0.y, p1.y, p2.y, false);
  return r;
}

double QuadBez::signed_area() const noexcept { return raise().signed_area(); }

int QuadBez::winding(Point p) const noexcept {
  double lo = std::min({p0.y, p1.y, p2.y}), hi = std::max({p0.y, p1.y, p2.y});
  // A cheap rejection by the control points' extent; p.y equal to a limit passes on to the
  // half-open test.
  if (p.y < lo || p.y > hi || p.x >= std::max({p0.x, p1.x, p2.x})) return 0;
  double cuts[1];
  int n = 0;
  double den = p0.y - 2.0 * p1.y + p2.y;
  if (den != 0.0) {
    double t = (p0.y - p1.y) / den;
    if (t > 0.0 && t < 1.0) cuts[n++] = t;
  }
  return winding_monotonic(*this, cuts, n, p, std::min({p0.x, p1.x, p2.x}));
}

// [SECTION] Cubic

Point CubicBez::eval(double t) const noexcept {
  double mt = 1.0 - t;
  double a = mt * mt * mt, b = 3.0 * mt * mt * t, c = 3.0 * mt * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

CubicBez CubicBez::subsegment(double t0, double t1) const noexcept {
  Point a = eval(t0), d = eval(t1);
  // A cubic's end velocity is three times its end leg, so each handle is a third of the velocity
  // times the length of the range.
  double scale = (t1 - t0) * (1.0 / 3.0);
  return {a, a + deriv(t0) * scale, d - deriv(t1) * scale, d};
}

std::pair<CubicBez, CubicBez> CubicBez::split(double t) const noexcept {
  Point a = p0.lerp(p1, t), b = p1.lerp(p2, t), c = p2.lerp(p3, t);
  Point ab = a.lerp(b, t), bc = b.lerp(c, t);
  Point m = ab.lerp(bc, t);
  return {{p0, a, ab, m}, {m, bc, c, p3}};
}

std::pair<CubicBez, CubicBez> CubicBez::subdivide() const noexcept { return split(0.5); }

Vec2 CubicBez::deriv(double t) const noexcept {
  double mt = 1.0 - t;
  return ((p1 - p0) * (mt * mt) + (p2 - p1) * (2.0 * mt * t) + (p3 - p2) * (t * t)) * 3.0;
}

Vec2 CubicBez::deriv2(double t) const noexcept {
  Vec2 a = (p2 - p1) - (p1 - p0), b = (p3 - p2) - (p2 - p1);
  return (a * (1.0 - t) + b * t) * 6.0;
}

QuadBez CubicBez::deriv_curve() const noexcept {
  return {Point{} + (p1 - p0) * 3.0, Point{} + (p2 - p1) * 3.0, Point{} + (p3 - p2) * 3.0};
}

Vec2 CubicBez::unit_tangent(double t) const noexcept {
  Vec2 d = deriv(t);
  // The threshold is relative to the longest control leg, so the result does not depend on the
  // drawing's scale; 1e-24 on squares is 1e-12 on lengths.
  double scale = std::max({(p1 - p0).hypot2(), (p2 - p1).hypot2(), (p3 - p2).hypot2()});
  if (d.hypot2() > 1e-24 * scale) return d.normalize();
  // At the start p1 lies on p0, so the direction goes to p2, or to p3 when p2 lies there too. The
  // end mirrors this.
  if (t <= 0.0) return (p2.coincides(p0) ? p3 - p0 : p2 - p0).normalize();
  if (t >= 1.0) return (p1.coincides(p3) ? p3 - p0 : p3 - p1).normalize();
  // An interior cusp: the curve leaves in the direction of the second derivative.
  return deriv2(t).normalize();
}

double CubicBez::arclen(double accuracy) const noexcept {
  return detail::integrate([this](double t) { return deriv(t).hypot(); }, 0.0, 1.0, accuracy);
}

double CubicBez::inv_arclen(double s, double accuracy) const noexcept { return inv_arclen_of(*this, s, accuracy); }

Nearest CubicBez::nearest(Point p, double) const noexcept {
  // Power basis B(t) = a·t³ + b·t² + c·t + p0; the nearest point is where (B − p)·B' = 0, a quintic.
  Vec2 a = (p3 - p0) + (p1 - p2) * 3.0;
  Vec2 b = ((p2 - p1) - (p1 - p0)) * 3.0;
  Vec2 c = (p1 - p0) * 3.0;
  Vec2 q = p0 - p;
  // Constant term first, as in the quadratic case.
  auto r = detail::roots_in<5>({q.dot(c), c.dot(c) + 2.0 * q.dot(b), 3.0 * (b.dot(c) + q.dot(a)),
                                4.0 * a.dot(c) + 2.0 * b.dot(b), 5.0 * a.dot(b), 3.0 * a.dot(a)},
                               0.0, 1.0);
  return nearest_from_roots(*this, p, r.t.data(), r.count);
}

std::array<double, 4> CubicBez::extrema(int& count) const noexcept {
  std::array<double, 4> out{};
  count = 0;
  auto axis = [&](double a0, double a1, double a2, double a3) {
    // x'(t)/3 = (a1−a0)(1−t)² + 2(a2−a1)(1−t)t + (a3−a2)t², in power form.
    double d0 = a1 - a0, d1 = a2 - a1, d2 = a3 - a2;
    auto r = detail::quadratic_roots_unit(d0 - 2.0 * d1 + d2, 2.0 * (d1 - d0), d0);
    for (std::size_t i = 0; i < r.count; ++i) out[count++] = r.t[i];
  };
  axis(p0.x, p1.x, p2.x, p3.x);
  axis(p0.y, p1.y, p2.y, p3.y);
  // The x roots come before the y roots, so 0.2, 0.8 and 0.5 must be sorted to 0.2, 0.5, 0.8. A
  // parameter found on both axes stays in twice.
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && out[j - 1] > out[j]; --j) std::swap(out[j - 1], out[j]);
  return out;
}

std::array<double, 2> CubicBez::inflections(int& count) const noexcept {
  Vec2 a = (p3 - p0) + (p1 - p2) * 3.0;
  Vec2 b = ((p2 - p1) - (p1 - p0)) * 3.0;
  Vec2 c = (p1 - p0) * 3.0;
  // B' × B'' ∝ −3(a×b)t² + 3(c×a)t + (c×b).
  auto r = detail::quadratic_roots_unit(-3.0 * a.cross(b), 3.0 * c.cross(a), c.cross(b));
  count = static_cast<int>(r.count);
  return {r.t[0], r.t[1]};
}

bool CubicBez::is_straight(double tolerance) const noexcept {
  Vec2 chord = p3 - p0;
  double len = chord.hypot();
  auto off_chord = [&](Point h) {
    // Without a usable chord direction, a handle's distance from the start is tested instead.
    if (len <= k_coincident) return h.distance(p0) > tolerance;
    double along = (h - p0).dot(chord) / len;
    double across = std::abs(chord.cross(h - p0)) / len;
    // Handles past the ends count as off: on a chord of length 10 with tolerance 0.1, one at 11
    // along fails although it lies on the same line.
    return across > tolerance || along < -tolerance || along > len + tolerance;
  };
  return !off_chord(p1) && !off_chord(p2);
}

Rect CubicBez::bounding_box() const noexcept {
  Rect r = Rect::from_points(p0, p3);
  int n = 0;
  auto ts = extrema(n);
  for (int i = 0; i < n; ++i) r = r.union_point(eval(ts[i]));
  return r;
}

double CubicBez::signed_area() const noexcept {
  // The closed form of the integral, taken about the coordinate origin, so one open segment's
  // value shifts with its position and only a closed outline's sum is an area. The straight cubic
  // from (1, 0) to (1, 1) gives 10/20 = 0.5, as the line does.
  return (p0.x * (6.0 * p1.y + 3.0 * p2.y + p3.y) +
          3.0 * (p1.x * (-2.0 * p0.y + p2.y + p3.y) - p2.x * (p0.y + p1.y - 2.0 * p3.y)) -
          p3.x * (p0.y + 3.0 * p1.y + 6.0 * p2.y)) *
         (1.0 / 20.0);
}

int CubicBez::winding(Point p) const noexcept {
  double lo = std::min({p0.y, p1.y, p2.y, p3.y}), hi = std::max({p0.y, p1.y, p2.y, p3.y});
  if (p.y < lo || p.y > hi || p.x >= std::max({p0.x, p1.x, p2.x, p3.x})) return 0;
  double d0 = p1.y - p0.y, d1 = p2.y - p1.y, d2 = p3.y - p2.y;
  // Only the turns in y matter here; x extrema would add needless pieces.
  auto r = detail::quadratic_roots_unit(d0 - 2.0 * d1 + d2, 2.0 * (d1 - d0), d0);
  return winding_monotonic(*this, r.t.data(), static_cast<int>(r.count), p, std::min({p0.x, p1.x, p2.x, p3.x}));
}

// [SECTION] PathSeg

CubicBez PathSeg::to_cubic() const noexcept {
  if (auto* l = as_line()) return {l->p0, l->p0.lerp(l->p1, 1.0 / 3.0), l->p0.lerp(l->p1, 2.0 / 3.0), l->p1};
  if (auto* q = as_quad()) return q->raise();
  // With line and quadratic ruled out the variant holds a cubic, so the pointer can be
  // dereferenced.
  return *as_cubic();
}

// Each visitor compiles for all three kinds, so a new kind must offer every method called here.
Point PathSeg::eval(double t) const noexcept { return std::visit([t](const auto& s) { return s.eval(t); }, kind_); }
Point PathSeg::start() const noexcept { return std::visit([](const auto& s) { return s.start(); }, kind_); }
Point PathSeg::end() const noexcept { return std::visit([](const auto& s) { return s.end(); }, kind_); }
Vec2 PathSeg::deriv(double t) const noexcept { return std::visit([t](const auto& s) { return s.deriv(t); }, kind_); }
PathSeg PathSeg::subsegment(double t0, double t1) const noexcept {
  // The visitor must return one type for all kinds, hence the wrapping in PathSeg.
  return std::visit([&](const auto& s) { return PathSeg(s.subsegment(t0, t1)); }, kind_);
}
std::pair<PathSeg, PathSeg> PathSeg::subdivide() const noexcept {
  return std::visit(
      [](const auto& s) {
        auto [a, b] = s.subdivide();
        return std::pair<PathSeg, PathSeg>(a, b);
      },
      kind_);
}
double PathSeg::arclen(double accuracy) const noexcept {
  return std::visit([accuracy](const auto& s) { return s.arclen(accuracy); }, kind_);
}
double PathSeg::inv_arclen(double arclen, double accuracy) const noexcept {
  return std::visit([&](const auto& s) { return s.inv_arclen(arclen, accuracy); }, kind_);
}
Nearest PathSeg::nearest(Point p, double accuracy) const noexcept {
  return std::visit([&](const auto& s) { return s.nearest(p, accuracy); }, kind_);
}
Rect PathSeg::bounding_box() const noexcept { return std::visit([](const auto& s) { return s.bounding_box(); }, kind_); }
double PathSeg::signed_area() const noexcept { return std::visit([](const auto& s) { return s.signed_area(); }, kind_); }
int PathSeg::winding(Point p) const noexcept { return std::visit([p](const auto& s) { return s.winding(p); }, kind_); }
PathSeg PathSeg::reversed() const noexcept { return std::visit([](const auto& s) { return PathSeg(s.reversed()); }, kind_); }
PathSeg PathSeg::transformed(const Affine& m) const noexcept {
  return std::visit([&m](const auto& s) { return PathSeg(s.transformed(m)); }, kind_);
}

}  // namespace vt::geom
