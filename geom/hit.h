#pragma once
// Point-in-shape tests for item hit testing, hole orientation and colour sampling.

#include "geom/bezpath.h"
#include "geom/path.h"

namespace vt::geom::hit {

/// True when `p` is inside the path under the rule (open subpaths count as closed).
[[nodiscard]] bool fill_contains(const BezPath& path, FillRule rule, Point p);
/// True when `p` lies within weight/2 + tolerance of some segment; ignores fill, closure and
/// dashes. An empty path is never hit.
[[nodiscard]] bool stroke_contains(const BezPath& path, double weight, double tolerance, Point p);

}  // namespace vt::geom::hit
