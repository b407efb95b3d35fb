#pragma once
// Axis-aligned rectangles given by two corners (x0, y0) and (x1, y1), x1 >= x0 and y1 >= y0 in
// normal use. Minimum and maximum ignore a NaN coordinate on one side (the other side's value wins).

#include <cmath>

#include "geom/point.h"

namespace vt::geom {

struct Rect {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  [[nodiscard]] static constexpr Rect from_points(Point a, Point b) noexcept {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
  }
  [[nodiscard]] static constexpr Rect from_origin_size(Point origin, double width, double height) noexcept {
    return {origin.x, origin.y, origin.x + width, origin.y + height};
  }
  /// The rectangle of one point: its corners both at `p`.
  [[nodiscard]] static constexpr Rect from_point(Point p) noexcept { return {p.x, p.y, p.x, p.y}; }

  [[nodiscard]] constexpr double width() const noexcept { return x1 - x0; }
  [[nodiscard]] constexpr double height() const noexcept { return y1 - y0; }
  [[nodiscard]] constexpr double area() const noexcept { return width() * height(); }
  [[nodiscard]] constexpr Point origin() const noexcept { return {x0, y0}; }
  [[nodiscard]] constexpr Point center() const noexcept { return {0.5 * (x0 + x1), 0.5 * (y0 + y1)}; }
  [[nodiscard]] constexpr bool is_empty() const noexcept { return !(x1 > x0) || !(y1 > y0); }
  [[nodiscard]] bool is_finite() const noexcept {
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
  }
  /// Half-open containment: the left and top edges are in, the right and bottom edges out.
  [[nodiscard]] constexpr bool contains(Point p) const noexcept {
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
  }
  /// The smallest rectangle holding both.
  [[nodiscard]] Rect union_with(const Rect& o) const noexcept {
    return {std::fmin(x0, o.x0), std::fmin(y0, o.y0), std::fmax(x1, o.x1), std::fmax(y1, o.y1)};
  }
  [[nodiscard]] Rect union_point(Point p) const noexcept {
    return {std::fmin(x0, p.x), std::fmin(y0, p.y), std::fmax(x1, p.x), std::fmax(y1, p.y)};
  }
  /// The overlap; its width or height is 0 (never negative) when there is none.
  [[nodiscard]] Rect intersect(const Rect& o) const noexcept {
    double ax0 = std::fmax(x0, o.x0), ay0 = std::fmax(y0, o.y0);
    double ax1 = std::fmin(x1, o.x1), ay1 = std::fmin(y1, o.y1);
    return {ax0, ay0, std::fmax(ax0, ax1), std::fmax(ay0, ay1)};
  }
  /// Grown by `d` on every side (shrunk for a negative `d`).
  [[nodiscard]] constexpr Rect inflate(double dx, double dy) const noexcept {
    return {x0 - dx, y0 - dy, x1 + dx, y1 + dy};
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vt::geom
