#pragma once
// The docked Gradient panel: the gradient of the first selected object's fill or stroke as a
// thumbnail, its type, location, angle and direction, and a ramp whose stops and midpoints are
// clicked, dragged, dragged off (three stops or more) and dropped on. The mark selected lives in
// "grad_sel", a drag in "grad_drag"; each committed change is one "object.gradient".

#include <cstddef>
#include <optional>

#include "app-ui/panels/color_primitives.h"
#include "base/json.h"
#include "color/gradient.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::swatches {

inline constexpr float k_ramp_height = 40.0f;
inline constexpr float k_ramp_inset = 6.0f;
inline constexpr float k_bar_top = 10.0f;
inline constexpr float k_bar_height = 14.0f;
inline constexpr float k_midpoint_reach = 6.0f;
inline constexpr float k_stop_reach = 7.0f;
/// How far below the ramp area a dragged stop is taken off.
inline constexpr float k_remove_below = 16.0f;
inline constexpr int k_ramp_strips = 96;
inline constexpr float k_min_midpoint = 0.13f;
inline constexpr float k_max_midpoint = 0.87f;

/// The ramp area and its bar.
struct RampGeometry {
  ui::Rect area;
  ui::Rect bar;
  [[nodiscard]] static RampGeometry of(ui::Rect area) noexcept;
  /// The pointer's fraction along the bar, clamped in double (NaN as 0).
  [[nodiscard]] float t(double x) const noexcept;
  [[nodiscard]] float stop_x(const color::Gradient& g, std::size_t i) const noexcept;
  [[nodiscard]] float midpoint_x(const color::Gradient& g, std::size_t i) const noexcept;
};

/// 96 strips of `Gradient::sample` at their centres, premultiplied by the opacity sampled.
void paint_ramp(ui::Painter& p, ui::Rect r, const color::Gradient& gradient);
/// Above the bar the nearest midpoint within 6 points, else the nearest stop within 7.
[[nodiscard]] std::optional<RampSel> ramp_hit(const color::Gradient& g, const RampGeometry& geo, ui::Vec2 at);
/// One frame of a drag with the pointer at `at`.
[[nodiscard]] LiveDrag drag_to(const color::Gradient& g, const RampGeometry& geo, LiveDrag drag, ui::Vec2 at);
/// The stop array a released drag sends, and the selection after it.
struct RampRelease {
  base::json::Value stops;
  RampSel sel;
};
[[nodiscard]] RampRelease ramp_release(const color::Gradient& g, RampSel mark, bool remove, float value);
/// Where a stop appended at `t` lands once the engine orders the stops: the number of stops at
/// or before `t`.
[[nodiscard]] std::size_t added_index(const color::Gradient& g, float t) noexcept;
/// The stop array with a stop added at `t` in the ramp's colour and opacity there.
[[nodiscard]] base::json::Value with_stop_at(const color::Gradient& g, float t);

void gradient_panel(AppCore& app, ui::Area& area);
void add_gradient_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::swatches
