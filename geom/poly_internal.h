#pragma once
// Real roots of small polynomials, for this folder only.

#include <array>
#include <cmath>
#include <cstddef>

namespace vt::geom::detail {

/// Up to `Degree` roots of c[0] + c[1]·t + … + c[Degree]·t^Degree inside [lo, hi], sorted. A
/// polynomial that is zero everywhere has no isolated roots and gives none.
template <std::size_t Degree>
struct Roots {
  std::array<double, Degree> t{};
  std::size_t count = 0;
};

/// Roots in [lo, hi] of a polynomial of degree 1 to 5, isolated between the roots of its
/// derivative and refined by safeguarded Newton steps to full double precision.
template <std::size_t Degree>
[[nodiscard]] Roots<Degree> roots_in(const std::array<double, Degree + 1>& c, double lo, double hi) noexcept;

/// Roots in (0, 1) of a·t² + b·t + c, sorted, with the numerically stable formula.
[[nodiscard]] Roots<2> quadratic_roots_unit(double a, double b, double c) noexcept;

/// Gauss–Legendre integral of f over [a, b], subdivided until two levels agree within
/// `accuracy` (at most 2^depth pieces); f must be bounded.
template <class F>
[[nodiscard]] double integrate(const F& f, double a, double b, double accuracy) noexcept;

// [SECTION] Template definitions

inline constexpr double k_gl_x[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                     -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                     0.7966664774136267,  0.9602898564975363};
inline constexpr double k_gl_w[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                     0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                     0.2223810344533745, 0.1012285362903763};

template <class F>
double gauss8(const F& f, double a, double b) noexcept {
  double h = 0.5 * (b - a), m = 0.5 * (a + b), sum = 0.0;
  for (int i = 0; i < 8; ++i) sum += k_gl_w[i] * f(m + h * k_gl_x[i]);
  return sum * h;
}

template <class F>
double integrate_rec(const F& f, double a, double b, double whole, double accuracy, int depth) noexcept {
  double m = 0.5 * (a + b);
  double left = gauss8(f, a, m), right = gauss8(f, m, b);
  double both = left + right;
  // The agreement of the two levels bounds the error of the finer one, which converges much faster.
  if (depth <= 0 || !std::isfinite(both) || std::abs(both - whole) <= accuracy) return both;
  return integrate_rec(f, a, m, left, 0.5 * accuracy, depth - 1) +
         integrate_rec(f, m, b, right, 0.5 * accuracy, depth - 1);
}

template <class F>
double integrate(const F& f, double a, double b, double accuracy) noexcept {
  if (!(b > a)) return 0.0;
  // An accuracy of 0 or less asks for the best the doubles give; cap the work instead.
  double acc = accuracy > 1e-15 ? accuracy : 1e-15;
  return integrate_rec(f, a, b, gauss8(f, a, b), acc, 24);
}

}  // namespace vt::geom::detail
