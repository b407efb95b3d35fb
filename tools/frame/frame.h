#pragma once
// The frame tool: drawing rectangles, ellipses, polygons, graphic frames and lines by dragging. The
// drag previews one creating command inside one interaction, so the release commits it as one undo
// step; arrow keys during the drag make a grid of frames; a click asks for exact dimensions. The
// rectangle and the line end snap through `tools::snap`, and the rectangle snapping serves the
// thread and type tools too.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/item_lookup.h"
#include "engine/tool.h"
#include "engine/tool_context.h"
#include "engine/json_value.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::tools::frame {

/// The pick distance below which a drag is still a click, in screen pixels.
inline constexpr double k_drag_threshold_px = 3.0;
/// The size the click dialog proposes, in points.
inline constexpr double k_click_size = 72.0;

/// The stored "shape" and "content" a tool id draws.
struct Kind {
  std::string_view shape;
  std::string_view content;
  [[nodiscard]] bool is_line() const noexcept { return shape == "line"; }
  friend bool operator==(const Kind&, const Kind&) = default;
};

struct DragRect {
  geom::Rect rect;
  std::vector<engine::Overlay> overlays;
};

/// The drag from `start` to `end` (spread coordinates) as a rectangle: a square with Shift, drawn
/// from the centre with Alt, its moving edges snapped in mode Draw when anything snaps.
[[nodiscard]] DragRect snapped_drag_rect(const engine::ToolContext& ctx, doc::SpreadRef spread, engine::Mods mods,
                                         geom::Point start, geom::Point end);
/// The end of a free line snapped: to guides and edges, or to another object's length.
[[nodiscard]] geom::Point snap_free_line(const engine::ToolContext& ctx, doc::SpreadRef spread,
                                         std::vector<engine::Overlay>& overlays, geom::Point start, geom::Point end);
/// The end of a line already turned to a multiple of 45°, snapped along the line's own direction.
[[nodiscard]] geom::Point snap_shift_line(const engine::ToolContext& ctx, doc::SpreadRef spread,
                                          std::vector<engine::Overlay>& overlays, geom::Point start, geom::Point end);

class FrameTool final : public engine::Tool {
 public:
  /// Keeps the catalogue's copy of the id; an id the catalogue lacks is kept as "rectangleFrame".
  explicit FrameTool(std::string_view id);

  /// ("line", "unassigned") for "line" and any id not in the table.
  [[nodiscard]] static Kind kind(std::string_view id) noexcept;
  /// "frame.create" for one frame, "frame.grid" with the counts for more.
  [[nodiscard]] engine::Action preview(const engine::JsonValue& spread, const geom::Rect& rect) const;

  [[nodiscard]] std::string_view id() const override { return id_; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Actions key(const engine::ToolContext& ctx, engine::ToolKey key, engine::Mods mods) override;
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext& ctx) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return engine::Cursor::crosshair;
  }
  [[nodiscard]] bool busy() const override { return dragging_; }

 private:
  [[nodiscard]] engine::Actions drag(const engine::ToolContext& ctx, const engine::PointerEvent& event);
  [[nodiscard]] engine::Actions release(const engine::ToolContext& ctx);

  std::string_view id_;
  Kind kind_;
  bool pressed_ = false;
  /// Canvas point of the press, snapped.
  geom::Point start_;
  std::vector<engine::Overlay> overlays_;
  /// The spread of the drag as JSON, from the first preview on.
  std::optional<engine::JsonValue> spread_;
  /// The last previewed rectangle, spread coordinates.
  geom::Rect rect_;
  /// The pointer on the canvas, where the readout goes.
  geom::Point pointer_;
  std::uint32_t cols_ = 1;
  std::uint32_t rows_ = 1;
  bool dragging_ = false;
};

}  // namespace vt::tools::frame
