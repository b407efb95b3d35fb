#pragma once
// Tracing a two-level raster mask into closed polygons along the boundaries of its set pixels.
// Coordinates are mask pixels, x right and y down; pixel (x, y) covers (x, y) to (x+1, y+1).

#include <cstdint>
#include <span>
#include <vector>

#include "geom/point.h"

namespace vt::geom::trace {

using Polygon = std::vector<Point>;  ///< closed: the last point joins the first

/// The outlines of the set pixels (lowest bit 1) of a mask of `width` × `height` bytes, rows from
/// the top: clockwise on screen around set regions, counter-clockwise around holes; polygons with
/// an absolute area below `min_area` are dropped and the rest simplified within `tolerance`. A
/// mask shorter than width × height (or a size that overflows) gives no polygons.
[[nodiscard]] std::vector<Polygon> trace(std::span<const std::uint8_t> mask, std::uint32_t width,
                                         std::uint32_t height, double tolerance, double min_area);
/// Ramer–Douglas–Peucker on an open run; the first and last points are kept.
[[nodiscard]] std::vector<Point> rdp(std::span<const Point> run, double tolerance);
/// Half the shoelace sum (positive clockwise on screen).
[[nodiscard]] double area(std::span<const Point> polygon);
/// Simplifies a closed polygon of at least 4 points, split at the point farthest from the first.
[[nodiscard]] Polygon simplify_closed(std::span<const Point> polygon, double tolerance);

}  // namespace vt::geom::trace
