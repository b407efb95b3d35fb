#pragma once
// The hand and zoom tools change the view, never the document: every gesture answers `View`
// requests that the canvas applies ({"pan"}, {"powerZoom", "at"}, {"zoomAt", "factor"}). Points in
// them are canvas coordinates.

#include <cstdint>
#include <string_view>

#include "engine/tool.h"
#include "geom/point.h"

namespace vt::tools::nav {

class HandTool final : public engine::Tool {
 public:
  [[nodiscard]] std::string_view id() const override { return "hand"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return dragging_ ? engine::Cursor::hand_grab : engine::Cursor::hand;
  }
  [[nodiscard]] bool busy() const override { return dragging_; }

 private:
  bool dragging_ = false;
  geom::Point press_;
  /// Alt was held at the press; Alt later changes nothing.
  bool power_zoom_ = false;
};

class ZoomTool final : public engine::Tool {
 public:
  /// Screen pixels of sideways drag that change the zoom by a factor e.
  static constexpr double k_scrub_px_per_e = 150.0;
  /// Below this many screen pixels sideways a drag is still a click.
  static constexpr double k_scrub_threshold_px = 3.0;
  static constexpr double k_min_zoom = 0.05;
  static constexpr double k_max_zoom = 40.0;

  [[nodiscard]] std::string_view id() const override { return "zoom"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods mods) override {
    return mods.alt ? engine::Cursor::zoom_out : engine::Cursor::zoom_in;
  }
  [[nodiscard]] bool busy() const override { return phase_ == Phase::scrubbing; }

 private:
  enum class Phase : std::uint8_t { pressed = 0, scrubbing = 1, idle = 2 };

  geom::Point press_;
  double press_zoom_ = 1.0;
  Phase phase_ = Phase::idle;
};

}  // namespace vt::tools::nav
