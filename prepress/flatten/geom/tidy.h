#pragma once
// Cleaning the outline of a region: the arrangement hands back polylines snapped to its grid,
// cut at every point where another outline crosses. The outline index (`Tidy`) knows the input's
// vertices and curves, so a run of flattened pieces lying on one input curve becomes that curve's
// part again, slivers thinner than a threshold are dropped, tiny segments go, and straight or
// smooth runs cut at points that are no input vertex are merged back into one segment.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "geom/bezpath.h"
#include "geom/rect.h"
#include "geom/segment.h"

namespace vt::prepress::flatten::geom {

/// A segment as a cubic; a line is (p0, p0, p3, p3). `straight` when the controls lie on the chord.
struct Seg {
  ::vt::geom::Point p0, p1, p2, p3;
  bool straight = false;

  [[nodiscard]] ::vt::geom::CubicBez cubic() const noexcept { return {p0, p1, p2, p3}; }
  friend bool operator==(const Seg&, const Seg&) = default;
};

/// The segment form of a line, quadratic or cubic.
[[nodiscard]] Seg to_seg(const ::vt::geom::PathSeg& seg) noexcept;

/// The outline index: input vertices and curves, sorted by x for searches near a point.
class Tidy {
 public:
  struct Curve {
    ::vt::geom::Rect box;  // the curve's tight box widened by 1e-6
    ::vt::geom::CubicBez cubic;
  };

  Tidy() = default;
  /// The index of `paths` (the arrangement's input, closed and snapped).
  [[nodiscard]] static Tidy keeping(std::span<const ::vt::geom::BezPath> paths);

  /// The positions [first, second) of `order()` whose box x0 lies in [x − max_width, x].
  [[nodiscard]] std::pair<std::size_t, std::size_t> curves_around(double x) const noexcept;
  /// Whether an input vertex lies within `tolerance` of `j` (in x and in y).
  [[nodiscard]] bool is_kept(::vt::geom::Point j, double tolerance) const noexcept;

  [[nodiscard]] const std::vector<Curve>& curves() const noexcept { return curves_; }
  [[nodiscard]] const std::vector<std::size_t>& order() const noexcept { return order_; }
  [[nodiscard]] double max_width() const noexcept { return max_width_; }

 private:
  std::vector<::vt::geom::Point> points_;
  std::vector<Curve> curves_;
  std::vector<std::size_t> order_;
  double max_width_ = 0.0;
};

/// Steps of one contour's cleaning: the size filter, the rotation to a joint that must stay, and
/// the merging of runs across removable joints.
[[nodiscard]] std::vector<Seg> tidy_segments(const Tidy& tidy, std::vector<Seg> segs);

/// The segments of a polyline contour (its points in order, closed implicitly) with every run of
/// pieces that lies within `tolerance` of one input curve, chords included, replaced by that
/// curve's part between the run's ends.
[[nodiscard]] std::vector<Seg> recover_curves(const Tidy& tidy, std::span<const ::vt::geom::Point> points,
                                              double tolerance);

/// One clean closed path of a group of contours (outer contour first): curves recovered within
/// `tolerance`, contours thinner than `min_thickness` on average dropped, each contour tidied.
[[nodiscard]] ::vt::geom::BezPath outline(const Tidy& tidy, std::span<const ::vt::geom::BezPath> group,
                                          double min_thickness, double tolerance);

}  // namespace vt::prepress::flatten::geom
