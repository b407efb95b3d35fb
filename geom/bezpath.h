#pragma once
// Bézier paths: a list of move, line, quadratic, cubic and close elements. A path that does not
// begin with a move is read as if it began with a move to (0, 0); elements after a close that are
// not a move continue from the closed subpath's start.
//
// Filling treats every subpath as closed: area, winding and containment count the line back from
// an open subpath's end to its start. Segment iteration yields a close's line only when the
// current point differs from the subpath's start.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"
#include "geom/segment.h"

namespace vt::geom {

enum class PathElKind : std::uint8_t { move_to, line_to, quad_to, curve_to, close_path };

/// One path element. Its points are used by kind: move and line p[0]; quad p[0] (control) and
/// p[1] (end); curve p[0], p[1] (controls) and p[2] (end); close none.
struct PathEl {
  PathElKind kind = PathElKind::move_to;
  std::array<Point, 3> p{};

  [[nodiscard]] static PathEl move_to(Point a) noexcept { return {PathElKind::move_to, {a}}; }
  [[nodiscard]] static PathEl line_to(Point a) noexcept { return {PathElKind::line_to, {a}}; }
  [[nodiscard]] static PathEl quad_to(Point c, Point a) noexcept { return {PathElKind::quad_to, {c, a}}; }
  [[nodiscard]] static PathEl curve_to(Point c1, Point c2, Point a) noexcept {
    return {PathElKind::curve_to, {c1, c2, a}};
  }
  [[nodiscard]] static PathEl close_path() noexcept { return {PathElKind::close_path, {}}; }
  /// The element's end point; none for a close.
  [[nodiscard]] std::optional<Point> end_point() const noexcept;
  friend bool operator==(const PathEl&, const PathEl&) = default;
};

class BezPath {
 public:
  BezPath() = default;
  explicit BezPath(std::vector<PathEl> elements) : els_(std::move(elements)) {}

  void move_to(Point p) { els_.push_back(PathEl::move_to(p)); }
  void line_to(Point p) { els_.push_back(PathEl::line_to(p)); }
  void quad_to(Point c, Point p) { els_.push_back(PathEl::quad_to(c, p)); }
  void curve_to(Point c1, Point c2, Point p) { els_.push_back(PathEl::curve_to(c1, c2, p)); }
  void close_path() { els_.push_back(PathEl::close_path()); }
  void push(const PathEl& el) { els_.push_back(el); }
  /// Appends a segment, with a move first when the path does not already end at its start.
  void push_segment(const PathSeg& seg);
  /// Appends all elements of `other`.
  void extend(const BezPath& other);
  void clear() noexcept { els_.clear(); }
  void reserve(std::size_t n) { els_.reserve(n); }

  [[nodiscard]] const std::vector<PathEl>& elements() const noexcept { return els_; }
  [[nodiscard]] bool is_empty() const noexcept { return els_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return els_.size(); }

  /// Calls `f(seg)` for each segment in order, a close adding its line back to the subpath's start
  /// when the current point is elsewhere.
  void for_each_segment(const std::function<void(const PathSeg&)>& f) const;
  [[nodiscard]] std::vector<PathSeg> segments() const;

  /// The union of the tight boxes of all segments; none for a path without segments.
  [[nodiscard]] std::optional<Rect> bounding_box() const;
  /// The exact signed area, each subpath closed (positive for clockwise on the page).
  [[nodiscard]] double area() const;
  /// The winding number of `p`, each subpath closed; 0 outside.
  [[nodiscard]] int winding(Point p) const;
  /// Non-zero containment.
  [[nodiscard]] bool contains(Point p) const { return winding(p) != 0; }
  /// The sum of the segments' arc lengths, within `accuracy` overall.
  [[nodiscard]] double arclen(double accuracy) const;
  [[nodiscard]] bool is_finite() const noexcept;

  /// Every point mapped through `m`.
  [[nodiscard]] BezPath transformed(const Affine& m) const;
  void apply_affine(const Affine& m) noexcept;
  /// The same path drawn backwards, subpath by subpath (the last subpath first).
  [[nodiscard]] BezPath reversed() const;

  friend bool operator==(const BezPath&, const BezPath&) = default;

 private:
  std::vector<PathEl> els_;
};

/// Calls `sink` with move, line and close elements approximating `path` within `tolerance` (the
/// greatest distance of any polyline point from the curve). A non-finite or non-positive
/// tolerance is read as 0.25; one segment is cut into at most 2^16 lines.
void flatten(const BezPath& path, double tolerance, const std::function<void(const PathEl&)>& sink);
/// The flattened path as a new path of moves, lines and closes.
[[nodiscard]] BezPath flattened(const BezPath& path, double tolerance);
/// The polyline points of one segment within `tolerance`, its end point last, its start left out.
void flatten_segment(const PathSeg& seg, double tolerance, std::vector<Point>& out);

/// An elliptical arc: the points center + rotate(x_rotation)·(rx·cos θ, ry·sin θ) for θ from
/// `start_angle` through `sweep_angle` (radians; a positive sweep runs clockwise on the page).
struct Arc {
  Point center;
  Vec2 radii;
  double start_angle = 0.0;
  double sweep_angle = 0.0;
  double x_rotation = 0.0;

  [[nodiscard]] Point point_at(double angle) const noexcept;
  /// The arc as cubics, each within `tolerance` of the ellipse; at least one cubic for a non-zero
  /// sweep, none for a sweep of 0 or a non-finite arc. A non-positive tolerance is read as 1e-9.
  [[nodiscard]] std::vector<CubicBez> to_cubics(double tolerance) const;
  /// Appends the arc's cubics; a move to its start first when `with_move`, else a line to it when
  /// the path ends elsewhere.
  void append_to(BezPath& path, double tolerance, bool with_move) const;
};

/// A closed circle of four or more cubics within `tolerance`, starting at its rightmost point and
/// running clockwise on the page.
[[nodiscard]] BezPath circle(Point center, double radius, double tolerance);
/// A closed ellipse inscribed in `r`, like `circle`.
[[nodiscard]] BezPath ellipse(const Rect& r, double tolerance);
/// A closed rectangle: move to (x0, y0), lines clockwise on the page, close.
[[nodiscard]] BezPath rect_path(const Rect& r);

}  // namespace vt::geom
