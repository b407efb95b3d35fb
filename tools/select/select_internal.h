#pragma once
// What the selection tool's source files share: command parameters and the move step.

#include <span>
#include <string_view>

#include "base/json.h"
#include "doc/ids.h"
#include "engine/tool.h"
#include "tools/select/select.h"

namespace vt::tools::select {

/// Item ids as a JSON array of plain numbers.
[[nodiscard]] base::json::Value ids_json(std::span<const doc::ItemId> ids);
/// {"ids": [...]}.
[[nodiscard]] base::json::Value select_ids(std::span<const doc::ItemId> ids);
[[nodiscard]] engine::Action execute(std::string_view command, base::json::Value params);
/// The rectangle scaled by `s` about what the handle keeps fixed: the opposite edge, or the centre
/// for the middle of a side (and for both axes with Alt).
[[nodiscard]] geom::Rect scaled_rect(const geom::Rect& r, std::uint8_t handle, double s, bool alt) noexcept;
/// The canvas union of the selected items' boxes as snapping moves them.
[[nodiscard]] std::optional<geom::Rect> selection_visible_bounds(const engine::ToolContext& ctx);
/// `handle_at` and `rotate_zone` for selection bounds the caller has already measured.
[[nodiscard]] std::optional<std::uint8_t> handle_at_in(const engine::ToolContext& ctx,
                                                       const std::optional<geom::Rect>& bounds, geom::Point p);
[[nodiscard]] std::optional<geom::Point> rotate_zone_in(const engine::ToolContext& ctx,
                                                        const std::optional<geom::Rect>& bounds, geom::Point p);
/// The resize cursor of a handle, 0 top-left, then clockwise.
[[nodiscard]] engine::Cursor resize_cursor(std::uint8_t handle) noexcept;
/// A canvas rectangle as a box in the spread's coordinates.
[[nodiscard]] geom::Rect to_spread_box(const engine::ToolContext& ctx, doc::SpreadRef spread, const geom::Rect& r);
/// The quarter turns the spread is shown at; 0 without a slot.
[[nodiscard]] std::uint8_t quarter_turns(const engine::ToolContext& ctx, doc::SpreadRef spread);

}  // namespace vt::tools::select
