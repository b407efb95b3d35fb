#include "tools/nav/view_tools.h"

#include "base/json.h"

#include <cmath>

#include "engine/tool_context.h"

namespace vt::tools::nav {
namespace {

using base::json::Value;
using engine::Actions;
namespace act = engine::action;

/// The zoom the scrub factor divides by is never 0 nor below this.
constexpr double k_zoom_floor = 1e-9;

Value at(geom::Point p) { return Value::array({p.x, p.y}); }

engine::Action power_zoom(std::string_view step, geom::Point p) {
  return act::View{Value{{"powerZoom", step}, {"at", at(p)}}};
}

}  // namespace

Actions HandTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  switch (e.phase) {
    case engine::PointerPhase::down:
      // 1., 2.
      dragging_ = true;
      press_ = e.pos;
      power_zoom_ = e.mods.alt;
      if (power_zoom_) return {power_zoom("start", e.pos)};
      return {};
    case engine::PointerPhase::drag:
      // 3.
      if (power_zoom_) return {power_zoom("move", e.pos)};
      // 4. The canvas pans the grabbed point back under the pointer, so every event measures from
      // the press.
      if (!dragging_) return {};
      return {act::View{Value{{"pan", Value::array({(e.pos.x - press_.x) * ctx.zoom, (e.pos.y - press_.y) * ctx.zoom})}}}};
    case engine::PointerPhase::up:
      // 5., 6.
      dragging_ = false;
      if (!power_zoom_) return {};
      power_zoom_ = false;
      return {power_zoom("end", e.pos)};
    default: return {};
  }
}

Actions ZoomTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  switch (e.phase) {
    case engine::PointerPhase::down:
      // 1.
      press_ = e.pos;
      press_zoom_ = ctx.zoom;
      phase_ = Phase::pressed;
      return {};
    case engine::PointerPhase::drag: {
      // 2.
      if (phase_ == Phase::idle) return {};
      const double dx = (e.pos.x - press_.x) * ctx.zoom;
      if (phase_ == Phase::pressed && std::fabs(dx) < k_scrub_threshold_px) return {};
      phase_ = Phase::scrubbing;
      // fmax and fmin, unlike std::clamp, turn a zoom that is not a number into a limit.
      const double z = std::fmin(std::fmax(press_zoom_ * std::exp(dx / k_scrub_px_per_e), k_min_zoom), k_max_zoom);
      return {act::View{Value{{"zoomAt", at(press_)}, {"factor", z / std::fmax(ctx.zoom, k_zoom_floor)}}}};
    }
    case engine::PointerPhase::up: {
      // 3. A release without a press zooms too: the canvas's spring-loaded zoom sends only that.
      const bool scrubbed = phase_ == Phase::scrubbing;
      phase_ = Phase::idle;
      if (scrubbed) return {};
      return {act::View{Value{{"zoomAt", at(e.pos)}, {"factor", e.mods.alt ? 0.5 : 2.0}}}};
    }
    default: return {};
  }
}

}  // namespace vt::tools::nav
