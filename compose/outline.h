#pragma once
// The shape of a frame that is not a plain rectangle, as straight segments with the distance text
// keeps from its edge, and the free intervals of a line's band inside it (points, y down).

#include <optional>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/point.h"

namespace vt::compose::outline {

/// The flattening gives up past this many segments, and past `k_max_elements` points and
/// segments together; the tolerance grows fourfold up to `k_max_tolerance` until it fits.
inline constexpr std::size_t k_max_segments = 4096;
inline constexpr std::size_t k_max_elements = 16384;
inline constexpr double k_max_tolerance = 64.0;

struct Segment {
  geom::Point a;
  geom::Point b;
  friend bool operator==(const Segment&, const Segment&) = default;
};

/// A free stretch of a line, left < right.
struct Interval {
  double left = 0;
  double right = 0;
  friend bool operator==(const Interval&, const Interval&) = default;
};

struct FrameOutline {
  /// From the closed subpaths of the shape, each closed back to its first point; at most 4096,
  /// every coordinate finite.
  std::vector<Segment> segments;
  /// At least 0.
  double inset = 0;

  /// The outline of `path` (`new` being taken by the language): none for a path whose closed
  /// subpaths make no segments, a plain rectangle, or one too detailed even at tolerance 64. A
  /// negative or non-finite inset counts as 0.
  [[nodiscard]] static std::optional<FrameOutline> make(const geom::BezPath& path, double inset);
  /// Every segment end mapped through `m`, the inset kept.
  [[nodiscard]] FrameOutline transformed(const geom::Affine& m) const;
  /// The x intervals within x0 .. x1 that stay inside the shape, at least the inset from its
  /// edge, over the whole band top .. bottom, left to right. Empty for a non-finite argument or
  /// top > bottom.
  [[nodiscard]] std::vector<Interval> intervals(double x0, double x1, double top, double bottom) const;

  friend bool operator==(const FrameOutline&, const FrameOutline&) = default;
};

}  // namespace vt::compose::outline
