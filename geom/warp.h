#pragma once
// A Bézier path measured by arc length, for setting text along it. A reversed warp runs from the
// path's end to its start (text flipped to the other side).

#include <optional>
#include <vector>

#include "geom/bezpath.h"

namespace vt::geom::warp {

struct WarpPosition {
  Point point;
  double angle = 0.0;  ///< of the tangent, radians
};

struct WarpNearest {
  double position = 0.0;  ///< arc length along the warp to the nearest point
  double distance = 0.0;  ///< from the query to that point; infinite without segments
};

class PathWarp {
 public:
  /// Measures each segment (a close giving its line when the current point is elsewhere) to an
  /// accuracy of 0.001.
  PathWarp(const BezPath& path, bool reversed);

  [[nodiscard]] double length() const noexcept { return total_; }
  [[nodiscard]] bool reversed() const noexcept { return reversed_; }
  /// The point and tangent angle at distance `s`, clamped to the path; none without segments.
  [[nodiscard]] std::optional<WarpPosition> at(double s) const;
  /// The position of the path's nearest point to `p` (0 without segments); the earlier segment
  /// wins ties.
  [[nodiscard]] double nearest(Point p) const { return nearest_with_distance(p).position; }
  [[nodiscard]] WarpNearest nearest_with_distance(Point p) const;

 private:
  struct Measured {
    PathSeg seg;
    double length;
  };
  std::vector<Measured> segs_;
  double total_ = 0.0;
  bool reversed_ = false;
};

}  // namespace vt::geom::warp
