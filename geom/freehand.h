#pragma once
// Freehand traces fitted into anchors, and cutting, erasing and smoothing stretches of subpaths.
// A position on a subpath is a segment index and a parameter in [0, 1], ordered by index + t.

#include <cstddef>
#include <span>
#include <vector>

#include "geom/path.h"

namespace vt::geom {

namespace freehand {

/// Ramer–Douglas–Peucker keeping the points farther than `epsilon` from their chord.
[[nodiscard]] std::vector<Point> simplify(std::span<const Point> points, double epsilon);
/// The anchors of a pencil trace: repeats dropped, simplified within `tolerance` (at least 0.001;
/// NaN reads as 0.001), inner points smooth with Catmull–Rom handles. A closed trace ending within
/// 4 × tolerance of its start loses its last point and wraps its neighbours.
[[nodiscard]] std::vector<Anchor> fit(std::span<const Point> points, bool closed, double tolerance);

}  // namespace freehand

namespace edit_path {

struct PathPos {
  std::size_t segment = 0;
  double t = 0.0;
};

/// The summed straight distances between consecutive anchor points.
[[nodiscard]] double length(std::span<const Anchor> anchors);
/// Anchors 0 … n of `anchors` up to position (n, t) on `sub`'s segment n; empty when n is not an
/// index of both.
[[nodiscard]] std::vector<Anchor> prefix(const SubPath& sub, std::span<const Anchor> anchors, std::size_t n, double t);
/// The anchors from position (n, t) to the end; empty when n + 1 is not an index of `anchors`.
[[nodiscard]] std::vector<Anchor> suffix(const SubPath& sub, std::span<const Anchor> anchors, std::size_t n, double t);
/// Drops anchors within 1e-6 of the one kept before, which takes the dropped one's out-handle.
void tidy(std::vector<Anchor>& anchors);
/// `sub` without the stretch between two positions (in either order): up to two open subpaths.
/// A position off the subpath's segments leaves it unchanged.
[[nodiscard]] std::vector<SubPath> erase(const SubPath& sub, PathPos a, PathPos b);
/// `sub` with the stretch between two positions refitted within `tolerance`; unchanged when the
/// stretch fits to fewer than two anchors or a position is off its segments.
[[nodiscard]] SubPath smooth(const SubPath& sub, PathPos a, PathPos b, double tolerance);

}  // namespace edit_path

}  // namespace vt::geom
