#pragma once
// The geometry stage of flattening: a group of overlapping objects cut into regions, each covered
// by one set of objects, and the cheap groupings by bounding box that find such groups.
//
// A region's path holds an outer contour and the contours nested in it, oriented by depth (outer
// and islands with a positive area, holes negative), so filling it non-zero and filling it
// even-odd cover the same points, and `area` is the region's true area.
//
// The sweep is budgeted: the flattened segments of a group are counted before it and its
// crossings during it, and a group over either budget is refused as `too_many_regions`, which the
// composition rasterises whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "geom/bezpath.h"
#include "prepress/flatten/geom/limits.h"

namespace vt::prepress::flatten::geom {

enum class FillRule : std::uint8_t { non_zero = 0, even_odd = 1 };

struct ClipPath {
  ::vt::geom::BezPath path;
  FillRule fill_rule = FillRule::non_zero;
};

/// One object as the geometry stage sees it.
struct Shape {
  ::vt::geom::BezPath path;  // open subpaths are closed before use
  std::vector<std::size_t> clips{};  // indices into the clip list; any order, repeats allowed
  FillRule fill_rule = FillRule::non_zero;

  /// The same shape with `indices` appended to its clips.
  [[nodiscard]] Shape clipped(std::span<const std::size_t> indices) &&;
};

struct Region {
  ::vt::geom::BezPath path;
  std::vector<std::size_t> items{};  // the shapes covering it, ascending, never empty
  double area = 0.0;
};

enum class GeomErrorKind : std::uint8_t { non_finite, missing_clip, degenerate, too_many_regions };

struct GeomError {
  GeomErrorKind kind = GeomErrorKind::degenerate;
  std::size_t shape = 0;  // missing_clip: the shape's position
  std::size_t clip = 0;   // missing_clip: the clip index it names
  /// too_many_regions: the budget the group went past (segments before the sweep, or crossings
  /// during it).
  std::size_t count = 0;
  bool crossings = false;  // too_many_regions: the crossing budget, not the segment budget

  /// The text shown for the error.
  [[nodiscard]] std::string message() const;
};

/// How much one group may cost the sweep.
struct SweepBudget {
  std::size_t max_segments = k_max_sweep_segments;
  std::size_t max_crossings = k_max_sweep_crossings;
};

/// The regions of `shapes` under `clips`; `min_thickness` (the flattening tolerance) also sets
/// how closely curves are followed and which slivers are dropped. Errors as `GeomError`, no
/// partial result.
[[nodiscard]] std::expected<std::vector<Region>, GeomError> regions_with(std::span<const Shape> shapes,
                                                                         std::span<const ClipPath> clips,
                                                                         double min_thickness,
                                                                         const SweepBudget& budget = {});

/// The paths' end-point heights less than `eps` apart mapped onto one height (clusters anchored at
/// their smallest value), controls following their end points.
[[nodiscard]] std::vector<::vt::geom::BezPath> snap_horizontals(std::span<const ::vt::geom::BezPath> paths, double eps);

/// The path with every subpath closed.
[[nodiscard]] ::vt::geom::BezPath closed(const ::vt::geom::BezPath& path);

using Rect4 = std::array<double, 4>;  // x0, y0, x1, y1; a NaN stands for an object without bounds

/// The groups of rectangles that overlap or touch, transitively; each ascending, ordered by their
/// smallest index.
[[nodiscard]] std::vector<std::vector<std::size_t>> overlap_groups(std::span<const Rect4> rects);
/// The overlap groups holding at least one transparent rectangle (indices past `transparent` are
/// opaque).
[[nodiscard]] std::vector<std::vector<std::size_t>> transparent_groups(std::span<const Rect4> rects,
                                                                       const std::vector<bool>& transparent);

}  // namespace vt::prepress::flatten::geom
