#pragma once
// Stroking: the filled outline of a path drawn with a pen of some width, with joins, caps, a miter
// limit and dashes. Outlines are meant to be filled with the non-zero rule; they may overlap
// themselves.

#include <cstdint>
#include <span>
#include <vector>

#include "geom/bezpath.h"

namespace vt::geom {

enum class Join : std::uint8_t { bevel, miter, round };
enum class Cap : std::uint8_t { butt, square, round };

struct StrokeStyle {
  double width = 1.0;
  Join join = Join::round;
  double miter_limit = 4.0;
  Cap start_cap = Cap::round;
  Cap end_cap = Cap::round;
  /// Lengths of dashes and gaps, repeated (an odd count repeats twice over). Empty, or holding a
  /// negative or non-finite length, or summing to 0, means solid.
  std::vector<double> dash_pattern;
  double dash_offset = 0.0;
};

/// The outline of `path` stroked in `style`, within `tolerance` of the exact outline. Each open
/// subpath gives one closed contour (capped at both ends), each closed one two (outer and inner);
/// a zero-length subpath gives a dot for round and square caps. A non-positive or non-finite
/// width gives nothing; a non-positive tolerance is read as 0.25.
[[nodiscard]] BezPath stroke(const BezPath& path, const StrokeStyle& style, double tolerance);

/// The dashes of `path` as open subpaths, the pattern restarting at each subpath and running on
/// across a closed subpath's closing line (a dash that is on at both ends of a closed subpath is
/// one dash). Dashes of length 0 are left out. An unusable pattern gives the path unchanged.
[[nodiscard]] BezPath dash(const BezPath& path, double offset, std::span<const double> pattern, double accuracy);

}  // namespace vt::geom
