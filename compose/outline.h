#pragma once
// The shape of a frame that is not a plain rectangle, as straight segments with the distance text
// keeps from its edge. The record only: flattening paths into it and answering the free intervals
// of a band belong with shape outlines.

#include <vector>

#include "geom/point.h"

namespace vt::compose::outline {

struct Segment {
  geom::Point a;
  geom::Point b;
  friend bool operator==(const Segment&, const Segment&) = default;
};

struct FrameOutline {
  /// From the closed subpaths of the shape, each closed back to its first point; at most 4096,
  /// every coordinate finite.
  std::vector<Segment> segments;
  /// At least 0.
  double inset = 0;
  friend bool operator==(const FrameOutline&, const FrameOutline&) = default;
};

}  // namespace vt::compose::outline
