/*
 * Finds real roots of small polynomials within an interval. roots_in calls itself on the
 * derivative down to degree 1, splits the interval at the roots found there, and has refine narrow
 * each piece whose ends differ in sign. quadratic_roots_unit works apart from this, with a closed
 * formula on the open interval (0, 1). Coefficients run from the constant upward in roots_in but
 * from the highest power downward in quadratic_roots_unit.
 */
#include <algorithm>
#include <cmath>

#include "geom/poly_internal.h"

namespace vt::geom::detail {
namespace {

template <std::size_t N>
double horner(const std::array<double, N>& c, double t) noexcept {
  // Starts at the highest coefficient and works down: {1, 2, 3} at t = 2 goes 3, 8, 17.
  double v = c[N - 1];
  for (std::size_t i = N - 1; i-- > 0;) v = v * t + c[i];
  return v;
}

template <std::size_t N>
std::array<double, N - 1> derivative(const std::array<double, N>& c) noexcept {
  std::array<double, N - 1> d{};
  // Each coefficient is multiplied by its power and moves down one place: {1, 2, 3} becomes {2,
  // 6}.
  for (std::size_t i = 1; i < N; ++i) d[i - 1] = c[i] * static_cast<double>(i);
  return d;
}

// A root in [a, b] where p changes sign (or vanishes at an end): Newton steps kept inside the
// bracket, bisection when a step leaves it or stalls.
template <std::size_t N>
double refine(const std::array<double, N>& c, const std::array<double, N - 1>& d, double a, double b) noexcept {
  double fa = horner(c, a);
  if (fa == 0.0) return a;
  double fb = horner(c, b);
  if (fb == 0.0) return b;
  double t = 0.5 * (a + b);
  for (int i = 0; i < 100; ++i) {
    double ft = horner(c, t);
    if (ft == 0.0) return t;
    // The end with the same sign as t moves to t, so the signs at a and b stay opposite and a root
    // stays between them.
    if ((ft < 0.0) == (fa < 0.0)) {
      a = t;
      fa = ft;
    } else {
      b = t;
    }
    if (!(b - a > 1e-16 * std::max(1.0, std::abs(a)))) break;
    double dt = horner(d, t);
    // A zero derivative gives a, which fails the strict test below and so forces a halving.
    double next = dt != 0.0 ? t - ft / dt : a;
    // Newton only while it lands well inside the bracket; else halve.
    t = (next > a && next < b) ? next : 0.5 * (a + b);
  }
  return t;
}

}  // namespace

template <std::size_t Degree>
Roots<Degree> roots_in(const std::array<double, Degree + 1>& c, double lo, double hi) noexcept {
  Roots<Degree> out;
  // Points splitting [lo, hi] into pieces where the polynomial is monotonic.
  std::array<double, Degree + 1> cuts{};
  std::size_t ncuts = 0;
  cuts[ncuts++] = lo;
  // Degree 1 is monotonic already, which also ends the recursion. For t² - t + 0.1875 on [0, 1]
  // the derivative's root is 0.5, and the pieces [0, 0.5] and [0.5, 1] give 0.25 and 0.75.
  if constexpr (Degree > 1) {
    auto crit = roots_in<Degree - 1>(derivative(c), lo, hi);
    for (std::size_t i = 0; i < crit.count; ++i)
      if (crit.t[i] > cuts[ncuts - 1] && crit.t[i] < hi) cuts[ncuts++] = crit.t[i];
  }
  const auto d = derivative(c);
  double prev_t = lo;
  double prev_v = horner(c, lo);
  auto push = [&](double t) {
    if (out.count > 0 && out.t[out.count - 1] == t) return;
    if (out.count < Degree) out.t[out.count++] = t;
  };
  for (std::size_t i = 1; i <= ncuts; ++i) {
    double t = i < ncuts ? cuts[i] : hi;
    double v = horner(c, t);
    // A zero at a cut is taken as the start of the next piece. This finds roots that touch without
    // a sign change: t² - t + 0.25 is 0 at its cut 0.5, and 0.5 is pushed once.
    if (prev_v == 0.0) {
      // A polynomial zero everywhere has no isolated roots.
      if (v == 0.0 && t != prev_t) return {};
      push(prev_t);
    } else if (v != 0.0 && (v < 0.0) != (prev_v < 0.0)) {
      push(refine(c, d, prev_t, t));
    }
    prev_t = t;
    prev_v = v;
  }
  // No piece follows hi, so a zero there is taken here.
  if (prev_v == 0.0) push(prev_t);
  return out;
}

// The template's body is in this file, so a degree used elsewhere needs its instantiation here to
// link.
template Roots<1> roots_in<1>(const std::array<double, 2>&, double, double) noexcept;
template Roots<2> roots_in<2>(const std::array<double, 3>&, double, double) noexcept;
template Roots<3> roots_in<3>(const std::array<double, 4>&, double, double) noexcept;
template Roots<4> roots_in<4>(const std::array<double, 5>&, double, double) noexcept;
template Roots<5> roots_in<5>(const std::array<double, 6>&, double, double) noexcept;

Roots<2> quadratic_roots_unit(double a, double b, double c) noexcept {
  Roots<2> out;
  auto push = [&](double t) {
    if (t > 0.0 && t < 1.0 && std::isfinite(t)) out.t[out.count++] = t;
  };
  double scale = std::max({std::abs(a), std::abs(b), std::abs(c)});
  if (!(scale > 0.0) || !std::isfinite(scale)) return out;
  // So small a leading coefficient is treated as zero, relative to the largest: a = 1e-20, b = 2,
  // c = -1 gives 0.5.
  if (std::abs(a) <= 1e-14 * scale) {
    if (b != 0.0) push(-c / b);
    return out;
  }
  double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return out;
  if (disc == 0.0) {
    push(-b / (2.0 * a));
    return out;
  }
  // The root takes the sign of b, so the sum never cancels; the second root comes from c / q. With
  // a = 1, b = -1, c = 0.1875, q is 0.75 and the roots are 0.75 and 0.25, swapped below into
  // order.
  double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  double r0 = q / a, r1 = q != 0.0 ? c / q : -r0;
  if (r0 > r1) std::swap(r0, r1);
  push(r0);
  if (r1 != r0) push(r1);
  return out;
}

}  // namespace vt::geom::detail
