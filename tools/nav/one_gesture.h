#pragma once
// Tools that turn one gesture into one command: the gap tool drags the gap between objects
// ("gap.move" inside "Move Gap"), the content conveyor tools collect the clicked object or place the
// conveyor's ("conveyor.collect", "conveyor.place"), and the type-on-path tool puts a story on the
// clicked path ("type.onPath") and hands over to the type tool.

#include <optional>
#include <string_view>

#include "doc/item_lookup.h"
#include "engine/tool.h"
#include "geom/affine.h"
#include "geom/point.h"

namespace vt::tools::nav {

class GapTool final : public engine::Tool {
 public:
  /// Screen pixels a press must move before it drags the gap.
  static constexpr double k_drag_threshold_px = 2.0;

  [[nodiscard]] std::string_view id() const override { return "gap"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return engine::Cursor::crosshair;
  }
  [[nodiscard]] bool busy() const override { return dragging_; }

 private:
  std::optional<doc::SpreadRef> spread_;
  /// Spread to canvas at the press: the drag is measured in the spread even if the canvas changes.
  geom::Affine xf_;
  /// Spread coordinates.
  geom::Point press_;
  bool dragging_ = false;
};

class ConveyorTool final : public engine::Tool {
 public:
  explicit ConveyorTool(bool placing) : placing_(placing) {}

  [[nodiscard]] std::string_view id() const override { return placing_ ? "contentPlacer" : "contentCollector"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return engine::Cursor::crosshair;
  }

 private:
  bool placing_;
};

class PathTypeTool final : public engine::Tool {
 public:
  [[nodiscard]] std::string_view id() const override { return "typeOnPath"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return engine::Cursor::text;
  }
};

}  // namespace vt::tools::nav
