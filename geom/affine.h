#pragma once
// Affine transforms (a, b, c, d, e, f) mapping (x, y) to (a·x + c·y + e, b·x + d·y + f).
// `outer * inner` applies inner first. Positive rotation turns counter-clockwise as seen on the
// page, whose y grows downward: rotate(θ) maps (1, 0) to (cos θ, −sin θ).

#include <array>
#include <cmath>

#include "geom/point.h"
#include "geom/rect.h"

namespace vt::geom {

struct Affine {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

  [[nodiscard]] static constexpr Affine identity() noexcept { return {}; }
  [[nodiscard]] static constexpr Affine translate(Vec2 v) noexcept { return {1, 0, 0, 1, v.x, v.y}; }
  [[nodiscard]] static constexpr Affine scale(double s) noexcept { return {s, 0, 0, s, 0, 0}; }
  [[nodiscard]] static constexpr Affine scale_non_uniform(double sx, double sy) noexcept {
    return {sx, 0, 0, sy, 0, 0};
  }
  /// Counter-clockwise on the page by `radians` about the origin.
  [[nodiscard]] static Affine rotate(double radians) noexcept {
    double s = std::sin(radians), co = std::cos(radians);
    return {co, -s, s, co, 0, 0};
  }
  /// Counter-clockwise on the page by `radians` about `center`.
  [[nodiscard]] static Affine rotate_about(double radians, Point center) noexcept;
  /// Shear: (x, y) to (x + kx·y, y + ky·x).
  [[nodiscard]] static constexpr Affine skew(double kx, double ky) noexcept { return {1, ky, kx, 1, 0, 0}; }

  [[nodiscard]] constexpr std::array<double, 6> as_coeffs() const noexcept { return {a, b, c, d, e, f}; }
  [[nodiscard]] constexpr double determinant() const noexcept { return a * d - b * c; }
  [[nodiscard]] constexpr Vec2 translation() const noexcept { return {e, f}; }
  /// The inverse; a singular or non-finite transform gives non-finite coefficients, so callers
  /// that may meet one check `is_invertible()` first.
  [[nodiscard]] Affine inverse() const noexcept;
  [[nodiscard]] bool is_invertible() const noexcept {
    double det = determinant();
    return std::isfinite(det) && det != 0.0 && is_finite();
  }
  [[nodiscard]] bool is_finite() const noexcept {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(e) && std::isfinite(f);
  }
  /// Maps a point (the translation applies).
  [[nodiscard]] constexpr Point apply(Point p) const noexcept {
    return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
  }
  /// Maps a vector (the translation does not apply).
  [[nodiscard]] constexpr Vec2 apply_vec(Vec2 v) const noexcept { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  /// The bounding box of the rectangle's four mapped corners.
  [[nodiscard]] Rect transform_rect_bbox(const Rect& r) const noexcept;
  /// This transform followed by a translation.
  [[nodiscard]] constexpr Affine then_translate(Vec2 v) const noexcept { return {a, b, c, d, e + v.x, f + v.y}; }

  friend constexpr Affine operator*(const Affine& o, const Affine& i) noexcept {
    return {o.a * i.a + o.c * i.b,       o.b * i.a + o.d * i.b,       o.a * i.c + o.c * i.d,
            o.b * i.c + o.d * i.d,       o.a * i.e + o.c * i.f + o.e, o.b * i.e + o.d * i.f + o.f};
  }
  friend constexpr Point operator*(const Affine& m, Point p) noexcept { return m.apply(p); }
  friend constexpr bool operator==(const Affine&, const Affine&) = default;
};

}  // namespace vt::geom
