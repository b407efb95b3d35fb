#pragma once
// Points and vectors of the plane. Page space has y growing downward. A point is a position, a
// vector a displacement: point - point is a vector, point + vector a point.

#include <cmath>

namespace vt::geom {

/// Points closer than this count as one point (a handle on its anchor, a zero-length segment).
inline constexpr double k_coincident = 1e-9;

struct Vec2 {
  double x = 0.0;
  double y = 0.0;

  [[nodiscard]] constexpr double dot(Vec2 o) const noexcept { return x * o.x + y * o.y; }
  /// The z component of the 3-D cross product: positive when `o` turns clockwise on the page
  /// from this vector (counter-clockwise with y up).
  [[nodiscard]] constexpr double cross(Vec2 o) const noexcept { return x * o.y - y * o.x; }
  [[nodiscard]] constexpr double hypot2() const noexcept { return x * x + y * y; }
  [[nodiscard]] double hypot() const noexcept { return std::hypot(x, y); }
  [[nodiscard]] double atan2() const noexcept { return std::atan2(y, x); }
  /// This vector turned a quarter turn: (-y, x).
  [[nodiscard]] constexpr Vec2 turn_90() const noexcept { return {-y, x}; }
  /// The unit vector in this direction; the zero vector stays zero (never NaN from a length of 0).
  [[nodiscard]] Vec2 normalize() const noexcept {
    double len = hypot();
    return len > 0.0 ? Vec2{x / len, y / len} : Vec2{};
  }
  [[nodiscard]] bool is_finite() const noexcept { return std::isfinite(x) && std::isfinite(y); }
  [[nodiscard]] static Vec2 from_angle(double radians) noexcept {
    return {std::cos(radians), std::sin(radians)};
  }

  constexpr Vec2 operator-() const noexcept { return {-x, -y}; }
  constexpr Vec2& operator+=(Vec2 o) noexcept { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) noexcept { x -= o.x; y -= o.y; return *this; }
  constexpr Vec2& operator*=(double s) noexcept { x *= s; y *= s; return *this; }
  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) noexcept { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) noexcept { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, double s) noexcept { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator*(double s, Vec2 a) noexcept { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator/(Vec2 a, double s) noexcept { return {a.x / s, a.y / s}; }
  friend constexpr bool operator==(Vec2, Vec2) = default;
};

struct Point {
  double x = 0.0;
  double y = 0.0;

  [[nodiscard]] constexpr Vec2 to_vec2() const noexcept { return {x, y}; }
  [[nodiscard]] double distance(Point o) const noexcept { return (*this - o).hypot(); }
  [[nodiscard]] constexpr double distance_squared(Point o) const noexcept { return (*this - o).hypot2(); }
  /// The point a fraction `t` of the way to `o`.
  [[nodiscard]] constexpr Point lerp(Point o, double t) const noexcept {
    return {x + (o.x - x) * t, y + (o.y - y) * t};
  }
  [[nodiscard]] constexpr Point midpoint(Point o) const noexcept {
    return {0.5 * (x + o.x), 0.5 * (y + o.y)};
  }
  [[nodiscard]] bool is_finite() const noexcept { return std::isfinite(x) && std::isfinite(y); }
  /// True when closer than `k_coincident` to `o`.
  [[nodiscard]] bool coincides(Point o) const noexcept {
    return distance_squared(o) < k_coincident * k_coincident;
  }

  constexpr Point& operator+=(Vec2 v) noexcept { x += v.x; y += v.y; return *this; }
  constexpr Point& operator-=(Vec2 v) noexcept { x -= v.x; y -= v.y; return *this; }
  friend constexpr Point operator+(Point p, Vec2 v) noexcept { return {p.x + v.x, p.y + v.y}; }
  friend constexpr Point operator-(Point p, Vec2 v) noexcept { return {p.x - v.x, p.y - v.y}; }
  friend constexpr Vec2 operator-(Point a, Point b) noexcept { return {a.x - b.x, a.y - b.y}; }
  friend constexpr bool operator==(Point, Point) = default;
};

}  // namespace vt::geom
