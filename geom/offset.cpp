#include "geom/offset.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace vt::geom {
namespace {

struct Offsetter {
  const CubicBez& c;
  double d;
  double accuracy;
  std::vector<CubicBez>& out;

  Point at(double t) const { return c.eval(t) + c.unit_tangent(t).turn_90() * d; }

  // The offset's velocity, B'·(1 − d·κ); none where B' vanishes and κ is undefined.
  std::optional<Vec2> velocity(double t) const {
    Vec2 v = c.deriv(t);
    double len2 = v.hypot2();
    double scale = std::max({(c.p1 - c.p0).hypot2(), (c.p2 - c.p1).hypot2(), (c.p3 - c.p2).hypot2()});
    if (!(len2 > 1e-18 * scale)) return std::nullopt;
    double kappa = v.cross(c.deriv2(t)) / (len2 * std::sqrt(len2));
    return v * (1.0 - d * kappa);
  }

  // A cubic from p0 to p3 leaving along t0 and arriving along t1 that passes through `mid` at
  // t = 1/2; none when the tangents are parallel.
  static std::optional<CubicBez> through_mid(Point p0, Vec2 t0, Point p3, Vec2 t1, Point mid) {
    Vec2 rhs = (mid - p0.midpoint(p3)) * (8.0 / 3.0);
    double det = t0.cross(-t1);
    if (std::abs(det) < 1e-9) return std::nullopt;
    double a = rhs.cross(-t1) / det, b = t0.cross(rhs) / det;
    if (!(a >= 0.0) || !(b >= 0.0)) return std::nullopt;
    return CubicBez{p0, p0 + t0 * a, p3 - t1 * b, p3};
  }

  CubicBez fit(double t0, double t1) const {
    Point q0 = at(t0), q3 = at(t1);
    double h = (t1 - t0) / 3.0;
    auto v0 = velocity(t0), v1 = velocity(t1);
    if (v0 && v1) return {q0, q0 + *v0 * h, q3 - *v1 * h, q3};
    Vec2 d0 = v0 ? v0->normalize() : c.unit_tangent(t0), d1 = v1 ? v1->normalize() : c.unit_tangent(t1);
    if (auto m = through_mid(q0, d0, q3, d1, at(0.5 * (t0 + t1)))) return *m;
    double len = q0.distance(q3) / 3.0;
    return {q0, q0 + d0 * len, q3 - d1 * len, q3};
  }

  double error(const CubicBez& f, double t0, double t1) const {
    double worst = 0.0;
    for (int i = 1; i <= 5; ++i) {
      double t = t0 + (t1 - t0) * (i / 6.0);
      worst = std::max(worst, f.nearest(at(t), 0.0).distance_sq);
    }
    return std::sqrt(worst);
  }

  void run(double t0, double t1, int depth) const {
    CubicBez f = fit(t0, t1);
    if (depth <= 0 || error(f, t0, t1) <= accuracy) {
      if (!out.empty()) f.p0 = out.back().p3;  // joined exactly
      out.push_back(f);
      return;
    }
    double m = 0.5 * (t0 + t1);
    run(t0, m, depth - 1);
    run(m, t1, depth - 1);
  }
};

}  // namespace

std::vector<CubicBez> offset_cubic(const CubicBez& c, double distance, double accuracy) {
  std::vector<CubicBez> out;
  double spread = std::max({c.p0.distance(c.p1), c.p0.distance(c.p2), c.p0.distance(c.p3)});
  if (!(spread >= k_coincident) || !std::isfinite(spread) || !std::isfinite(distance)) return out;
  double acc = accuracy > 0.0 ? accuracy : 1e-6;
  Offsetter o{c, distance, acc, out};
  // Cutting at inflections first keeps each piece bending one way, which the fit follows best.
  int n = 0;
  auto infl = c.inflections(n);
  double t0 = 0.0;
  for (int i = 0; i <= n; ++i) {
    double t1 = i < n ? infl[i] : 1.0;
    if (t1 > t0) o.run(t0, t1, 12);
    t0 = t1;
  }
  return out;
}

}  // namespace vt::geom
