#pragma once
// Outlines of strokes that are not plain lines: wavy lines, hash marks across the path and
// parallel stripes. Each takes a Bézier path, the stroke weight w and a tolerance, and returns a
// path to fill with the non-zero rule.

#include <span>
#include <vector>

#include "geom/bezpath.h"

namespace vt::geom::stroke_style {

struct Sample {
  Point point;
  Vec2 tangent;  ///< unit
  friend bool operator==(const Sample&, const Sample&) = default;
};

/// One band of a striped stroke, as fractions of the weight measured across the stroke from its
/// left edge.
struct Band {
  double start = 0.0;
  double width = 0.0;
};

/// Points every `spacing` of arc length from the path's start, the distance carried across
/// segments (segments shorter than 1e-9 are skipped), each with its unit tangent. A spacing that
/// is not a positive finite number gives none; at most 2^20 samples are taken.
[[nodiscard]] std::vector<Sample> samples(const BezPath& path, double spacing);
/// The path moved sideways by `distance` (to the left of travel on the page for a positive one),
/// segment by segment, the pieces joined by straight lines; never closed. Below 1e-9 the path
/// comes back unchanged.
[[nodiscard]] BezPath offset_path(const BezPath& path, double distance, double tolerance);
[[nodiscard]] BezPath wavy(const BezPath& path, double weight, double tolerance);
[[nodiscard]] BezPath hashed(const BezPath& path, double weight, double tolerance);
[[nodiscard]] BezPath stripes(const BezPath& path, std::span<const Band> bands, double weight, double tolerance);

}  // namespace vt::geom::stroke_style
