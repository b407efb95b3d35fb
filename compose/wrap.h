#pragma once
// Text wrap as one frame sees it, in frame coordinates (points, y down): the polygon form of a
// wrap shape (`Contour`), the obstacle record (`Exclusion`) every frame record lists, how
// page items become exclusions, and the free slots of one line among the frame's outline and its
// exclusions (`wrap_slot`).

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "compose/outline.h"
#include "doc/ids.h"
#include "doc/text_frame.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::doc {
struct Item;
}

namespace vt::compose {
struct FrameSpec;
}

namespace vt::compose::wrap {

using Rings = std::vector<std::vector<geom::Point>>;

/// A contour is followed only while its flattening stays within this many elements.
inline constexpr std::size_t k_max_ring_elements = 8192;
/// `wrap_slot` gives up on a line after this many candidate baselines.
inline constexpr int k_max_slot_passes = 4000;

/// A wrap shape as polygons.
struct Contour {
  /// Outer rings, each closed implicitly from its last point to its first.
  Rings rings;
  /// Clip rings (the outline of the item's frame); empty when the contour is not clipped.
  Rings within;
  /// Distance kept around the rings, at least 0.
  double offset = 0;

  /// The rings of `path` through `m`, no clip; none when it cannot be flattened or `offset` is
  /// not finite. A negative offset counts as 0.
  [[nodiscard]] static std::optional<Contour> of(const geom::BezPath& path, const geom::Affine& m, double offset);
  /// Clipped by `path` through `m`; unchanged when that cannot be flattened.
  [[nodiscard]] Contour clipped(const geom::BezPath& path, const geom::Affine& m) const;
  /// The rings' box, cut to the clip rings' box, grown by the offset; the zero box without points.
  [[nodiscard]] geom::Rect bounds() const;
  [[nodiscard]] Contour transformed(const geom::Affine& m) const;
  friend bool operator==(const Contour&, const Contour&) = default;
};

/// One obstacle.
struct Exclusion {
  /// The obstacle applies only to lines that start after `anchor`.
  bool only_after = false;
  /// Text position of the obstacle's anchored-object mark in the story being composed; 0 when
  /// `only_after` is off.
  std::uint64_t anchor = 0;
  std::optional<Contour> contour;
  /// The obstacle's rectangle, offsets included.
  geom::Rect bounds;
  doc::WrapMode mode = doc::WrapMode::none;
  /// Resolved against the page: never `towards_spine` or `away_from_spine`.
  doc::WrapSide side = doc::WrapSide::both_sides;

  /// Whether the obstacle affects a line whose first character stands at text position `line_start`.
  [[nodiscard]] constexpr bool wraps_line(std::uint64_t line_start) const noexcept {
    return !only_after || anchor < line_start;
  }
  friend bool operator==(const Exclusion&, const Exclusion&) = default;
};

/// The spine sides turned into the page's: towards the spine is the right side on a left-hand page.
[[nodiscard]] doc::WrapSide resolve_side(doc::WrapSide side, bool left_page);

/// `path` through `m` flattened at 0.25 into rings: a move starts one, a line extends the last.
/// None past `k_max_ring_elements` elements, or when no ring of two finite points is left.
[[nodiscard]] std::optional<Rings> flatten_rings(const geom::BezPath& path, const geom::Affine& m);
/// None when the rings hold no point.
[[nodiscard]] std::optional<geom::Rect> rings_bounds(const Rings& rings);

/// The outline a "contour" wrap follows, in item coordinates, and the frame outline it is cut to.
struct ContourPath {
  geom::BezPath path;
  std::optional<geom::BezPath> clip;
};
[[nodiscard]] ContourPath contour_path(const doc::Item& item, doc::ContourType type);

/// The item's rectangle in spread coordinates as its own wrap sees it: a group's bounds through
/// `parent`, else its path's bounds through `parent` · `xf`; the zero rectangle for an empty path.
[[nodiscard]] geom::Rect spread_rect(const doc::Item& item, const geom::Affine& parent);

/// The exclusion of an item's own wrap. `parent` takes the item's parent coordinates to the spread
/// (its own transform follows), `spread_to_frame` the spread to the frame composed.
[[nodiscard]] Exclusion exclusion(const doc::Item& item, const geom::Affine& parent, const geom::Affine& spread_to_frame,
                                  bool left_page);
/// The common builder: `rect` is the obstacle's rectangle in spread coordinates, `item_to_spread`
/// the item's full transform.
[[nodiscard]] Exclusion wrap_exclusion(const doc::TextWrap& settings, const geom::Rect& rect, bool group,
                                       const doc::Item& item, const geom::Affine& item_to_spread,
                                       const geom::Affine& spread_to_frame, bool left_page);
/// The exclusion of the graphic shown in a graphic frame, from the graphic's own wrap; none when
/// the frame shows no part of it.
[[nodiscard]] std::optional<Exclusion> graphic_exclusion(const doc::Item& item, const geom::Affine& item_to_spread,
                                                         const geom::Affine& spread_to_frame,
                                                         const std::function<bool(double)>& left_page_at);

/// Whether the page of the spread under a spread x is a left-hand page.
using LeftPageTest = std::function<bool(double x)>;
/// Groups nest at most this deep below the item offered at depth 0.
inline constexpr unsigned k_max_wrap_depth = 64;
/// Appends the exclusions of `item` and, for a group, of its shown members: none for the frame
/// being composed, a hidden item or one deeper than `k_max_wrap_depth`.
void wrap_obstacles(const doc::Item& item, const geom::Affine& parent, const geom::Affine& spread_to_frame,
                    doc::ItemId frame, const LeftPageTest& left_page, unsigned depth, std::vector<Exclusion>& out);

/// Where a line fits: its baseline and its free slots in placing order.
struct Slots {
  double baseline = 0;
  std::vector<outline::Interval> slots;
  friend bool operator==(const Slots&, const Slots&) = default;
};
/// The parameters of one line for `wrap_slot`.
struct LineQuery {
  bool rtl = false;
  /// Text position of the line's first character.
  std::uint64_t line_start = 0;
  /// The candidate baseline and the line's extents above and below it.
  double y = 0;
  double above = 0;
  double below = 0;
  /// Height above the baseline that must clear a "jumpObject" obstacle.
  double clearance = 0;
  /// Baseline-grid step; 0 or less: none.
  double grid_step = 0;
  /// Slots narrower than 1.5 times this are dropped where an outline or obstacle made them.
  double min_unit = 0;
};
/// The first baseline at or below `q.y` where the line fits in `column`, with its slots; none when
/// it cannot be set in this column. `accept` tells whether a slot (x start, x end) can take the line.
[[nodiscard]] std::optional<Slots> wrap_slot(const FrameSpec& frame, const geom::Rect& column, const LineQuery& q,
                                             const std::function<bool(double, double)>& accept);

}  // namespace vt::compose::wrap
