#pragma once
// Arrowheads at the ends of open stroked paths. `arrow::apply` gives what is drawn in place of a
// stroked path: the path shortened under the arrowheads that cover its ends, and one shape per
// arrowhead at the path's end, turned along the path there. Everything scales with the stroke
// weight, floored at 0.5 points; nothing fails.

#include <optional>
#include <vector>

#include "doc/paint.h"
#include "geom/bezpath.h"

namespace vt::doc::arrow {

struct ArrowShape {
  /// Stroke `path` at `width` (round caps, mitred joins, limit 4) rather than fill it.
  bool stroked = false;
  /// 0.9 × the floored weight, set for filled shapes too.
  double width = 0.0;
  /// In the coordinates of the path passed in.
  geom::BezPath path;
};

struct ArrowedPath {
  /// The path to stroke instead, rebuilt without close elements.
  geom::BezPath path;
  /// The start arrowhead's shape first, then the end's.
  std::vector<ArrowShape> shapes;
};

/// None for a `closed` path (every subpath closed), when both `stroke.start` and `stroke.end` are
/// "none", or for a path without segments. Only the stroke's weight, start and end are read.
[[nodiscard]] std::optional<ArrowedPath> apply(const geom::BezPath& path, const Stroke& stroke, bool closed);

}  // namespace vt::doc::arrow
