#pragma once
// Basic shapes as anchor-and-handle paths. Angles are degrees; page space has y growing downward,
// so "clockwise" is clockwise as seen on the page.

#include <cstdint>

#include "geom/path.h"

namespace vt::geom::shapes {

/// An open path of two corner anchors.
[[nodiscard]] PathData line(Point start, Point end);
/// A closed path of four corners, top-left, top-right, bottom-right, bottom-left, from two
/// opposite corners in any order.
[[nodiscard]] PathData rectangle(const Rect& r);
/// A closed path of four smooth anchors (left, top, right, bottom) inscribed in the rectangle.
[[nodiscard]] PathData ellipse(const Rect& r);
/// The most sides of a polygon and points of a star; larger counts (a u32 from a command or a
/// document) are taken as this many, as counts below the minimum are raised to it.
inline constexpr std::uint32_t k_max_polygon_sides = 1000;

/// A regular polygon of 3 to `k_max_polygon_sides` sides, vertex 0 straight above the centre at rotation 0,
/// vertices running clockwise.
[[nodiscard]] PathData polygon(std::uint32_t sides, Point center, double radius, double rotation_deg);
/// A star of 2 to `k_max_polygon_sides` points: 2p vertices alternating outer and inner radius, vertex 0 outer and
/// straight above the centre at rotation 0.
[[nodiscard]] PathData star(std::uint32_t points, Point center, double outer_radius, double inner_radius,
                            double rotation_deg);

}  // namespace vt::geom::shapes
