#pragma once
// IDML `PathGeometry` elements as paths: outlines (optionally within a budget of anchors) and the
// stricter custom text wrap boundaries, which refuse what they cannot read whole.

#include <cstddef>
#include <expected>
#include <limits>
#include <string>

#include "geom/path.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

/// Points a custom wrap boundary may hold.
inline constexpr std::size_t k_max_wrap_points = 4096;

/// Each `GeometryPathType` with the anchors it can read, at most `budget` anchors in all; a
/// sub-path with a coordinate that reads as a non-finite number is skipped, a point without a
/// readable anchor left out.
[[nodiscard]] geom::PathData path_capped(const xml::El& geometry, std::size_t budget);
[[nodiscard]] inline geom::PathData path_of(const xml::El& geometry) {
  return path_capped(geometry, std::numeric_limits<std::size_t>::max());
}
/// The wrap boundary, or "point without an anchor", "malformed or non-finite point", "too many
/// points" (past 4,096) or "no points".
[[nodiscard]] std::expected<geom::PathData, std::string> wrap_path_of(const xml::El& geometry);

}  // namespace vt::idml::import
