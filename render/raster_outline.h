#pragma once
// Stroke outlines for the raster context: the pen run along the flattened path, one
// offset point a side at each gentle bend, so a page of small curved strokes hands the scan
// converter a few edges per flattened vertex rather than the arcs and spikes of a general outline.

#include "geom/bezpath.h"
#include "geom/dash_pattern.h"
#include "geom/stroke.h"

namespace vt::render {

/// More dash entries (dashes and gaps) than this along a path draw it solid, as `geom::stroke`
/// does.
inline constexpr double kMaxDashes = geom::k_max_dashes;

/// The outline of `path` in `style`, to be filled non-zero, within `tolerance` of the exact
/// stroke: the path is flattened within half of it, ends of curves keeping their tangents, and
/// dashed along the flattened path by chord lengths. Open subpaths and dashes give one capped
/// contour, closed ones two, a subpath of one point a dot for round and square caps.
[[nodiscard]] geom::BezPath outline_stroke(const geom::BezPath& path, const geom::StrokeStyle& style,
                                           double tolerance);

}  // namespace vt::render
