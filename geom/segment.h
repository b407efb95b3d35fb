#pragma once
// Line, quadratic and cubic Bézier segments and `PathSeg`, any one of them. Parameters run from 0
// at the start to 1 at the end. Accuracies are absolute, in the units of the coordinates.
//
// Signed areas follow Green's theorem, (x dy − y dx) / 2 along the curve: a closed outline that runs
// clockwise on the page (y down) has a positive area, and its inside winds +1.

#include <array>
#include <utility>
#include <variant>

#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::geom {

/// The point of a segment nearest to a query point.
struct Nearest {
  double distance_sq = 0.0;
  double t = 0.0;
};

struct Line {
  Point p0, p1;

  [[nodiscard]] Point eval(double t) const noexcept { return p0.lerp(p1, t); }
  [[nodiscard]] Point start() const noexcept { return p0; }
  [[nodiscard]] Point end() const noexcept { return p1; }
  [[nodiscard]] Line subsegment(double t0, double t1) const noexcept { return {eval(t0), eval(t1)}; }
  [[nodiscard]] std::pair<Line, Line> subdivide() const noexcept;
  [[nodiscard]] Vec2 deriv(double) const noexcept { return p1 - p0; }
  [[nodiscard]] double arclen(double accuracy = 0.0) const noexcept;
  [[nodiscard]] double inv_arclen(double arclen, double accuracy = 0.0) const noexcept;
  [[nodiscard]] Nearest nearest(Point p, double accuracy = 0.0) const noexcept;
  [[nodiscard]] Rect bounding_box() const noexcept { return Rect::from_points(p0, p1); }
  [[nodiscard]] double signed_area() const noexcept { return 0.5 * p0.to_vec2().cross(p1.to_vec2()); }
  /// +1 or −1 when a rightward ray from `p` crosses the line (downward-running +1), else 0.
  [[nodiscard]] int winding(Point p) const noexcept;
  [[nodiscard]] Line reversed() const noexcept { return {p1, p0}; }
  [[nodiscard]] Line transformed(const Affine& m) const noexcept { return {m * p0, m * p1}; }
  friend bool operator==(const Line&, const Line&) = default;
};

struct QuadBez {
  Point p0, p1, p2;

  [[nodiscard]] Point eval(double t) const noexcept;
  [[nodiscard]] Point start() const noexcept { return p0; }
  [[nodiscard]] Point end() const noexcept { return p2; }
  [[nodiscard]] QuadBez subsegment(double t0, double t1) const noexcept;
  [[nodiscard]] std::pair<QuadBez, QuadBez> subdivide() const noexcept;
  [[nodiscard]] Vec2 deriv(double t) const noexcept;
  /// The derivative curve, a line of velocities.
  [[nodiscard]] Line deriv_curve() const noexcept;
  [[nodiscard]] double arclen(double accuracy) const noexcept;
  [[nodiscard]] double inv_arclen(double arclen, double accuracy) const noexcept;
  [[nodiscard]] Nearest nearest(Point p, double accuracy) const noexcept;
  [[nodiscard]] Rect bounding_box() const noexcept;
  [[nodiscard]] double signed_area() const noexcept;
  [[nodiscard]] int winding(Point p) const noexcept;
  /// The exact cubic of the same curve (degree elevation).
  [[nodiscard]] struct CubicBez raise() const noexcept;
  [[nodiscard]] QuadBez reversed() const noexcept { return {p2, p1, p0}; }
  [[nodiscard]] QuadBez transformed(const Affine& m) const noexcept { return {m * p0, m * p1, m * p2}; }
  friend bool operator==(const QuadBez&, const QuadBez&) = default;
};

struct CubicBez {
  Point p0, p1, p2, p3;

  [[nodiscard]] Point eval(double t) const noexcept;
  [[nodiscard]] Point start() const noexcept { return p0; }
  [[nodiscard]] Point end() const noexcept { return p3; }
  [[nodiscard]] CubicBez subsegment(double t0, double t1) const noexcept;
  [[nodiscard]] std::pair<CubicBez, CubicBez> subdivide() const noexcept;
  /// The two pieces at `t` (de Casteljau).
  [[nodiscard]] std::pair<CubicBez, CubicBez> split(double t) const noexcept;
  [[nodiscard]] Vec2 deriv(double t) const noexcept;
  [[nodiscard]] Vec2 deriv2(double t) const noexcept;
  /// The derivative curve, a quadratic of velocities.
  [[nodiscard]] QuadBez deriv_curve() const noexcept;
  /// The unit tangent at `t`; where the derivative vanishes (a handle on its anchor, a cusp) the
  /// direction the curve leaves in is taken from the next control points instead.
  [[nodiscard]] Vec2 unit_tangent(double t) const noexcept;
  [[nodiscard]] double arclen(double accuracy) const noexcept;
  [[nodiscard]] double inv_arclen(double arclen, double accuracy) const noexcept;
  [[nodiscard]] Nearest nearest(Point p, double accuracy) const noexcept;
  [[nodiscard]] Rect bounding_box() const noexcept;
  [[nodiscard]] double signed_area() const noexcept;
  [[nodiscard]] int winding(Point p) const noexcept;
  /// Parameters in (0, 1) where x' or y' is zero, sorted (at most four).
  [[nodiscard]] std::array<double, 4> extrema(int& count) const noexcept;
  /// Parameters in (0, 1) where the curvature changes sign, sorted (at most two).
  [[nodiscard]] std::array<double, 2> inflections(int& count) const noexcept;
  /// True when both handles lie on the chord within `tolerance` (the curve is a straight line).
  [[nodiscard]] bool is_straight(double tolerance) const noexcept;
  [[nodiscard]] CubicBez reversed() const noexcept { return {p3, p2, p1, p0}; }
  [[nodiscard]] CubicBez transformed(const Affine& m) const noexcept { return {m * p0, m * p1, m * p2, m * p3}; }
  friend bool operator==(const CubicBez&, const CubicBez&) = default;
};

inline CubicBez QuadBez::raise() const noexcept {
  return {p0, p0 + (p1 - p0) * (2.0 / 3.0), p2 + (p1 - p2) * (2.0 / 3.0), p2};
}

/// One segment of a path.
class PathSeg {
 public:
  using Kind = std::variant<Line, QuadBez, CubicBez>;

  PathSeg() : kind_(Line{}) {}
  PathSeg(Line l) : kind_(l) {}
  PathSeg(QuadBez q) : kind_(q) {}
  PathSeg(CubicBez c) : kind_(c) {}

  [[nodiscard]] const Kind& kind() const noexcept { return kind_; }
  [[nodiscard]] bool is_line() const noexcept { return std::holds_alternative<Line>(kind_); }
  [[nodiscard]] const Line* as_line() const noexcept { return std::get_if<Line>(&kind_); }
  [[nodiscard]] const QuadBez* as_quad() const noexcept { return std::get_if<QuadBez>(&kind_); }
  [[nodiscard]] const CubicBez* as_cubic() const noexcept { return std::get_if<CubicBez>(&kind_); }
  /// The same curve as a cubic (a line becomes (p0, p0 + d/3, p0 + 2d/3, p1)).
  [[nodiscard]] CubicBez to_cubic() const noexcept;

  [[nodiscard]] Point eval(double t) const noexcept;
  [[nodiscard]] Point start() const noexcept;
  [[nodiscard]] Point end() const noexcept;
  [[nodiscard]] Vec2 deriv(double t) const noexcept;
  [[nodiscard]] PathSeg subsegment(double t0, double t1) const noexcept;
  [[nodiscard]] std::pair<PathSeg, PathSeg> subdivide() const noexcept;
  [[nodiscard]] double arclen(double accuracy) const noexcept;
  /// The parameter at which the arc length from the start reaches `arclen` (clamped to the
  /// segment), within `accuracy` of arc length.
  [[nodiscard]] double inv_arclen(double arclen, double accuracy) const noexcept;
  [[nodiscard]] Nearest nearest(Point p, double accuracy) const noexcept;
  [[nodiscard]] Rect bounding_box() const noexcept;
  [[nodiscard]] double signed_area() const noexcept;
  [[nodiscard]] int winding(Point p) const noexcept;
  [[nodiscard]] PathSeg reversed() const noexcept;
  [[nodiscard]] PathSeg transformed(const Affine& m) const noexcept;
  friend bool operator==(const PathSeg&, const PathSeg&) = default;

 private:
  Kind kind_;
};

}  // namespace vt::geom
