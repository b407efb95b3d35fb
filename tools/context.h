#pragma once
// What every tool asks of its context: how many canvas units a number of screen pixels covers, which
// item lies under the pointer, how an item maps onto the canvas and where the selection is. The
// context (engine/tool_context.h) lives for one tool call; these functions keep nothing of it.

#include <cstddef>
#include <optional>

#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "engine/tool_context.h"
#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::tools {

/// The pick distance of every hit test here, in screen pixels.
inline constexpr double k_hit_tolerance_px = 4.0;
/// The zoom a tolerance is computed at when the context's is smaller or not a number.
inline constexpr double k_min_tolerance_zoom = 1e-9;

/// The canvas distance `pixels` screen pixels cover at the context's zoom.
[[nodiscard]] double tol(const engine::ToolContext& ctx, double pixels) noexcept;

struct ItemHit {
  doc::SpreadRef spread;
  doc::ItemId item;
  friend bool operator==(const ItemHit&, const ItemHit&) = default;
};

/// A parent item as a document page shows it.
struct ParentItemHit {
  /// The page's index over all document pages.
  std::size_t page = 0;
  doc::ItemId item;
  friend bool operator==(const ParentItemHit&, const ParentItemHit&) = default;
};

/// The topmost top-level item under a canvas point. On a document spread the document's own hit
/// test decides (layers by rank, hidden and locked layers skipped); on a parent spread the top-level
/// items are scanned front to back without consulting layers, locked items never hit.
[[nodiscard]] std::optional<ItemHit> hit(const engine::ToolContext& ctx, geom::Point canvas);

/// The text frame under the point: the hit item itself, or the deepest text frame inside it.
[[nodiscard]] std::optional<ItemHit> hit_text_frame(const engine::ToolContext& ctx, geom::Point canvas);

/// The deepest item under the point through groups: the item `hit` answers or, inside a group, its
/// frontmost shown member under the point, level by level. A frame with pasted items answers itself.
[[nodiscard]] std::optional<ItemHit> hit_member(const engine::ToolContext& ctx, geom::Point canvas);

/// The parent-page item a document page shows under the point; none where the page shows no parent
/// items, for items it overrides, and for locked or hidden items or layers.
[[nodiscard]] std::optional<ParentItemHit> hit_parent_on_page(const engine::ToolContext& ctx, geom::Point canvas);

/// From the item's parent coordinates to the canvas: the layout after the enclosing groups. None
/// when the document has no such item.
[[nodiscard]] std::optional<geom::Affine> item_canvas_xf(const engine::ToolContext& ctx, doc::ItemId item);

/// The union of the selected items' canvas boxes; none when no selected item is still there.
[[nodiscard]] std::optional<geom::Rect> selection_bounds(const engine::ToolContext& ctx);

}  // namespace vt::tools
