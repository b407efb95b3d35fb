#pragma once
// Removing the transparency of one page: `flatten` plans every top-level item (kept as it is, or
// drawn as part of a group of overlapping items holding transparency), cuts each such group into
// regions covered by the same shapes, and gives each distinct visible stack either one opaque fill
// of its composed colour or, when a shape of the stack has no flat colour (an image, a gradient,
// anything under a soft mask), a complex region for the region rasteriser. Opaque members nothing
// transparent lies over stay vector items.
//
// What cannot be composed is counted, not failed: a group the geometry finds degenerate, or one
// with more regions than the limit, is rasterised whole and listed in the report. Only an ink id
// outside the page's ink set and the geometry's input errors fail.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "geom/bezpath.h"
#include "prepress/flatten/compose.h"
#include "prepress/flatten/display.h"
#include "prepress/flatten/geom/regions.h"

namespace vt::prepress::flatten::compose {

/// The driver's region limit.
inline constexpr std::size_t k_default_max_regions = 5000;
/// Composed coverage below half of 1/255 leaves the paper.
inline constexpr float k_min_alpha = 0.0019607844f;

/// One top-level item's plan: passed through, drawn by a flattening group, or the item at which
/// group `index` is emitted.
struct Keep {
  friend bool operator==(Keep, Keep) = default;
};
struct Skip {
  friend bool operator==(Skip, Skip) = default;
};
struct Group {
  std::size_t index = 0;
  friend bool operator==(Group, Group) = default;
};
using Plan = std::variant<Keep, Skip, Group>;

struct RasterReason {
  enum class Kind : std::uint8_t {
    geometry,  ///< the arrangement was degenerate: the group over its members' boxes
    too_many_regions,  ///< the group whole
    complex,  ///< one complex region of a flattened group
  };
  Kind kind = Kind::complex;
  std::size_t regions = 0;  ///< too_many_regions: the region count (the sweep's budget when it refused)
  friend bool operator==(const RasterReason&, const RasterReason&) = default;
};

/// An area to rasterise.
struct ComplexRegion {
  RasterReason reason;
  ::vt::geom::BezPath path;  ///< page space; for `complex` each merged region has a non-negative area
  std::vector<std::size_t> items;  ///< the top-level items to render inside `path`, ascending
  std::size_t at = 0;  ///< the output item before which the raster is painted
};

struct ComplexGroup {
  RasterReason reason;  ///< geometry or too_many_regions
  std::vector<std::size_t> items;
};

struct FlattenReport {
  std::vector<ComplexGroup> groups;  ///< in the order met
  std::size_t kept = 0;  ///< items passed through, at top level or kept inside groups
  std::size_t flattened = 0;  ///< members of flattening groups not kept
  std::size_t regions = 0;  ///< regions of the geometry stage over all groups
  std::size_t flat_pieces = 0;
  std::size_t complex_regions = 0;
};

struct Flattened {
  std::vector<Item> items;
  std::vector<ComplexRegion> regions;
  FlattenReport report;
};

struct UnknownInk {
  InkId ink = 0;
};

struct FlattenError {
  std::variant<geom::GeomError, UnknownInk> error;
  [[nodiscard]] std::string message() const;
};

/// The page without transparency. `tolerance` is the geometry's thickness in points; a group of
/// more regions than `max_regions` is rasterised whole.
[[nodiscard]] std::expected<Flattened, FlattenError> flatten(const DisplayList& list, double tolerance = 0.01,
                                                             std::size_t max_regions = k_default_max_regions);

/// Every top-level item's plan.
[[nodiscard]] std::vector<Plan> plans(const DisplayList& list);

/// Opacity below 1 (NaN counts as below), a blend mode, a soft mask, an isolated or knockout group
/// with an overprinting member, or a transparent member.
[[nodiscard]] bool is_transparent(const Item& item);
[[nodiscard]] bool overprints(const Item& item);
/// x0, y0, x1, y1; none for an item that draws nothing.
[[nodiscard]] std::optional<geom::Rect4> bounds(const Item& item);
/// A copy with every group's isolated and knockout flags cleared.
[[nodiscard]] Item without_groups(const Item& item);

/// The unit square under `m`, as a closed four-segment path.
[[nodiscard]] ::vt::geom::BezPath unit_square(const ::vt::geom::Affine& m);

}  // namespace vt::prepress::flatten::compose
