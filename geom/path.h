#pragma once
// The editable anchor-and-handle path: a `PathData` of `SubPath`s, each a list of `Anchor`s and a
// closed flag. Handles are absolute positions; a handle within 1e-9 of its anchor's point stands
// for no handle. Segment i of a subpath runs from anchor i mod n to anchor (i + 1) mod n.
//
// Indices passed in from commands are checked: a segment of a subpath without anchors, or an
// insertion past the last segment, is refused (none), never undefined.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/json_fwd.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/cow_vector.h"
#include "geom/point.h"
#include "geom/rect.h"
#include "geom/segment.h"

namespace vt::geom {

enum class AnchorKind : std::uint8_t { corner, smooth };

[[nodiscard]] constexpr bool is_corner(AnchorKind k) noexcept { return k == AnchorKind::corner; }

/// The two rules telling inside from outside.
enum class FillRule : std::uint8_t { non_zero, even_odd };

/// Distance below which a handle counts as lying on its point.
inline constexpr double k_handle_epsilon = 1e-9;

struct Anchor {
  Point point;
  Point in_handle;
  Point out_handle;
  AnchorKind kind = AnchorKind::corner;

  /// Kind by the smooth test: both handles present, collinear within 1e-6, pointing apart.
  [[nodiscard]] static Anchor with_handles(Point point, Point in_handle, Point out_handle) noexcept;
  /// Both handles on the point.
  [[nodiscard]] static Anchor corner(Point point) noexcept { return {point, point, point, AnchorKind::corner}; }
  /// The in-handle mirrors `out_handle` through the point; always smooth.
  [[nodiscard]] static Anchor smooth(Point point, Point out_handle) noexcept {
    return {point, Point{2.0 * point.x - out_handle.x, 2.0 * point.y - out_handle.y}, out_handle, AnchorKind::smooth};
  }
  /// The kind the handles give by the smooth test.
  [[nodiscard]] static AnchorKind kind_of(Point point, Point in_handle, Point out_handle) noexcept;

  [[nodiscard]] bool has_in() const noexcept { return in_handle.distance(point) > k_handle_epsilon; }
  [[nodiscard]] bool has_out() const noexcept { return out_handle.distance(point) > k_handle_epsilon; }
  [[nodiscard]] Anchor transform(const Affine& m) const noexcept { return {m * point, m * in_handle, m * out_handle, kind}; }
  void translate(Vec2 v) noexcept {
    point += v;
    in_handle += v;
    out_handle += v;
  }
  friend bool operator==(const Anchor&, const Anchor&) = default;
};

struct SubPath {
  std::vector<Anchor> anchors;
  bool closed = false;

  /// One corner anchor per point.
  [[nodiscard]] static SubPath polyline(std::span<const Point> points, bool closed);

  /// 0 for fewer than two anchors, n − 1 when open, n when closed.
  [[nodiscard]] std::size_t segment_count() const noexcept;
  /// Segment `i` (taken modulo the anchor count) as a cubic; none without anchors.
  [[nodiscard]] std::optional<CubicBez> segment(std::size_t i) const noexcept;
  /// Whether segment `i` is straight (no out-handle at its start, no in-handle at its end); none
  /// without anchors.
  [[nodiscard]] std::optional<bool> segment_is_line(std::size_t i) const noexcept;
  /// Splits segment `i` at `t` and inserts the new anchor after anchor i; gives its index i + 1.
  /// None, leaving the subpath unchanged, when `i` is not an existing segment (the missing closing
  /// segment of an open subpath included) or `t` is not within [0, 1].
  std::optional<std::size_t> insert_anchor(std::size_t i, double t);
  /// Reverses the drawing order, swapping each anchor's handles; closed flag and kinds stay.
  void reverse() noexcept;
  /// The signed area of the Bézier form (positive clockwise on the page).
  [[nodiscard]] double area() const;
  void to_bezpath_into(BezPath& path) const;
  friend bool operator==(const SubPath&, const SubPath&) = default;
};

/// The point of a path nearest to a query point.
struct PathNearest {
  Point point;
  std::size_t subpath = 0;
  std::size_t segment = 0;
  double t = 0.0;
  double distance = 0.0;
  friend bool operator==(const PathNearest&, const PathNearest&) = default;
};

struct PathData {
  /// Shared between copies of the path until one changes them (geom/cow_vector.h).
  CowVector<SubPath> subpaths;

  [[nodiscard]] static PathData single(SubPath subpath) { return {{std::move(subpath)}}; }
  /// The anchor-and-handle form of a Bézier path; quadratics become their exact cubics, a close
  /// whose last point lies within 1e-7 of the first merges the two, and kinds come from the
  /// smooth test.
  [[nodiscard]] static PathData from_bezpath(const BezPath& path);

  [[nodiscard]] BezPath to_bezpath() const;
  [[nodiscard]] PathData transformed(const Affine& m) const;
  /// Takes this path's own sub-paths first, so it may allocate.
  void transform(const Affine& m);
  /// The tight box of the Bézier form; the zero-size box at the anchor for a one-anchor path; the
  /// box of the anchors' points when no subpath has a segment; none without anchors.
  [[nodiscard]] std::optional<Rect> bounds() const;
  /// `transformed(m).bounds()`, without the copy.
  [[nodiscard]] std::optional<Rect> bounds_under(const Affine& m) const;
  /// The nearest point over every segment (earliest wins ties); none when no subpath has two anchors.
  [[nodiscard]] std::optional<PathNearest> nearest(Point p) const;
  [[nodiscard]] bool is_empty() const noexcept;
  [[nodiscard]] bool is_closed() const noexcept;
  [[nodiscard]] std::size_t anchor_count() const noexcept;
  [[nodiscard]] std::vector<Anchor> anchors() const;
  /// The anchor for change; none for an out-of-range index.
  [[nodiscard]] Anchor* anchor_mut(std::size_t subpath, std::size_t anchor);
  friend bool operator==(const PathData&, const PathData&) = default;
};

/// The step of `PathData::from_bezpath` appending a cubic from `start` to `end` to `current`
/// (started at `start` when none is under construction).
void push_curve(std::optional<SubPath>& current, Point start, Point c1, Point c2, Point end);

// Stored forms. A point is [x, y] (non-finite coordinates as null) and reads from [x, y] or
// {"x": x, "y": y}; an anchor writes "p", then "in" and "out" only when they differ from the
// point exactly, then "kind" only when smooth.
void write_json(base::json::Out& out, const AnchorKind& k);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, AnchorKind& k);
void write_json(base::json::Out& out, const Anchor& a);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Anchor& a);
void write_json(base::json::Out& out, const SubPath& s);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, SubPath& s);
void write_json(base::json::Out& out, const PathData& p);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, PathData& p);

}  // namespace vt::geom
