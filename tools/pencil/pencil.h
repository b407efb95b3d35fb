#pragma once
// Freehand tools that turn one drag into one command at the release: the pencil fits smooth anchors
// through its drag and creates a path ("path.create"); the smooth and erase tools send their drag
// over a path item to "path.smooth" or "path.erase". None of them snaps, and nothing is committed
// before the release.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "engine/tool.h"
#include "engine/tool_context.h"
#include "geom/affine.h"
#include "geom/point.h"

namespace vt::tools::pencil {

/// Pencil steps shorter than this are dropped, in screen pixels.
inline constexpr double k_min_step_px = 1.0;
/// The fitting tolerance of the pencil, in screen pixels.
inline constexpr double k_fit_px = 2.0;
/// The tolerance "path.smooth" and "path.erase" are given, in screen pixels.
inline constexpr double k_drag_px = 6.0;
/// The pencil preview's colour when the active layer is not found.
inline constexpr engine::overlay::Rgb k_pencil_color{60, 120, 220};
inline constexpr engine::overlay::Rgb k_smooth_color{60, 120, 220};
inline constexpr engine::overlay::Rgb k_erase_color{220, 60, 60};

class PencilTool final : public engine::Tool {
 public:
  [[nodiscard]] std::string_view id() const override { return "pencil"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext& ctx) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return engine::Cursor::pen;
  }
  [[nodiscard]] bool busy() const override { return spread_.has_value(); }

  /// The recorded pointer positions of the stroke in progress, canvas coordinates.
  [[nodiscard]] const std::vector<geom::Point>& points() const noexcept { return points_; }

 private:
  std::optional<doc::SpreadRef> spread_;
  geom::Affine xf_;
  std::vector<geom::Point> points_;
};

enum class DragMode : std::uint8_t { smooth = 0, erase = 1 };

class PathDragTool final : public engine::Tool {
 public:
  explicit PathDragTool(DragMode mode) : mode_(mode) {}

  [[nodiscard]] std::string_view id() const override { return mode_ == DragMode::smooth ? "smooth" : "erase"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext& ctx) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return engine::Cursor::pen;
  }
  [[nodiscard]] bool busy() const override { return points_.has_value(); }

 private:
  DragMode mode_;
  geom::Affine xf_;
  /// From the spread of the target to the canvas's, inverted once when the drag begins.
  geom::Affine to_spread_;
  doc::ItemId target_;
  /// Spread coordinates.
  std::optional<std::vector<geom::Point>> points_;
};

}  // namespace vt::tools::pencil
