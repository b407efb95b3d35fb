/*
 * Draws the dock surface from a layout that stays constant for the frame, then turns the surface's
 * output into changes of the app's state: events flip settings, an error goes to the status line,
 * and actions edit a copy that replaces the stored layout. The stored layout may be absent;
 * readers therefore go through `layout_of`, which then supplies the default. `show`,
 * `close_flyout` and `cancel_gesture` reach the same dock memory because all three use
 * `area_id()`.
 */
#include "app-ui/panel_docking/show.h"

#include "base/json.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dock/bodies.h"
#include "app-ui/i18n/i18n.h"
#include "app-ui/panel_docking/content.h"
#include "app-ui/panel_docking/layouts.h"
#include "app-ui/panel_docking/transaction.h"
#include "app-ui/theme/tokens.h"
#include "base/log.h"
#include "ui/area_window.h"
#include "ui/docking/json.h"
#include "ui/docking/render/renderer.h"
#include "ui/ids.h"

namespace vt::app_ui::panel_docking {
namespace dk = ui::docking;
namespace {

constexpr std::string_view k_log = "vellumtrove_ui::panel_docking";

// Scales alpha together with the colours, so no channel ends up above its alpha and the result is
// the same colour at 60% of its opacity. Adding 0.5 before truncating rounds to nearest: 255 gives
// 153, and 101 (60.6) gives 61.
ui::Premul backdrop(ui::Premul c) noexcept {
  const auto scaled = [](std::uint8_t v) { return std::uint8_t(std::min(255.0, std::trunc(v * 0.6 + 0.5))); };
  return {scaled(c.r), scaled(c.g), scaled(c.b), scaled(c.a)};
}

}  // namespace

ui::WidgetId area_id() noexcept { return ui::dock_id(0, "vellumtrove-panel-docking"); }

dk::DockStyle host_style(ui::Context& ctx, std::string_view language) {
  const theme::Tokens t = theme::Tokens::get(ctx);
  // Fills the whole struct, so it has to come before the assignments below; a field they leave out
  // keeps the toolkit's look.
  dk::DockStyle s = dk::DockStyle::from_ui(ctx);
  s.header_height = 27.0f;
  s.separator_stroke = {1.0f, t.divider_strong};
  s.panel_fill = s.hover_fill = t.panel_bg;
  s.strip_fill = t.tab_strip_bg;
  s.text_color = t.text_strong;
  s.weak_text_color = t.text_muted;
  s.accent = t.accent;
  s.backdrop_fill = backdrop(t.panel_bg);
  s.right_to_left = i18n::is_rtl(language);
  s.free_zones = s.allow_float = s.allow_native = true;
  s.simple_drops = s.close_others_entry = s.maximize_entry = s.float_hint = s.latch_undock = s.wheel_tabs =
      s.middle_click_close = false;
  return s.localized(dock_style(std::string(language)));
}

// Having no stored layout is a normal state: it returns false without a message.
bool repair(VellumtroveApp& app) {
  if (!app.state.docking || stored_layout_valid(app.state)) return false;
  // Has to run before the reset, which empties the optional this JSON is read from.
  base::log(base::LogLevel::warn, k_log,
            fmt::format("discarding the stored panel layout, which the panels cannot use: {}",
                        app.state.docking->json.value().dump()));
  app.state.docking.reset();
  app.status(app.tr("Invalid panel layout; restored the default dock"));
  return true;
}

// Drops each reference the state holds to a single panel; the stored layout itself is left alone.
void forget_panels(VellumtroveApp& app) {
  state::UiState& st = app.state;
  st.focused_panel.reset();
  st.current_panel.reset();
  st.raise_request.reset();
  st.flyout_panel.reset();
}

// The name in the state is not enough: a panel that has since left its collapsed column counts as
// closed even while `flyout_panel` still names it.
bool flyout_open(const VellumtroveApp& app, std::string_view panel) {
  return app.state.flyout_panel == panel && in_collapsed_column(*layout_of(app.state), panel);
}

bool showing(const VellumtroveApp& app, std::string_view panel) {
  return layout_of(app.state)->panel_state(panel) == dk::PanelState::showing || flyout_open(app, panel);
}

// Clears the state before building the answer, so the answer describes the layout with the flyout
// gone. Without a toolkit only the state is cleared. "closed" is an empty array because hiding a
// flyout takes no panel out of the layout.
base::json::Value close_flyout(VellumtroveApp& app) {
  app.state.flyout_panel.reset();
  if (app.toolkit) dk::render::close_flyout(*app.toolkit, area_id());
  const std::shared_ptr<const dk::Layout> layout = layout_of(app.state);
  base::json::Value answer = base::json::Value::object();
  answer["layout"] = base::json::to_value(*layout);
  answer["closed"] = base::json::Value::array();
  answer["floating"] = floating_panels(*layout, app.state);
  return answer;
}

void cancel_gesture(ui::Context& ctx) { dk::cancel_drag(ctx, area_id()); }

void show(VellumtroveApp& app, const dock::BodyTable& bodies, ui::Area& area) {
  ui::Context& ctx = area.context;
  // 1. Repair, then the layout the frame draws.
  repair(app);
  // The surface draws through the toolkit's own widgets; the headless program's stand-in toolkit
  // has none, and there the canvas takes the whole area as before.
  if (ImGui::GetCurrentContext() == nullptr) {
    app.canvas_area(area, false);
    return;
  }
  // Held for the whole frame, so the reference given to the surface stays valid even if a panel
  // body replaces the stored layout while it draws.
  const std::shared_ptr<const dk::Layout> layout = layout_of(app.state);
  // 2. Style and area.
  const dk::DockStyle style = host_style(ctx, app.state.language);
  dk::DockArea dock_area;
  dock_area.area = area_id();
  // Read before the surface draws, while the toggle event is handled after it, so a toggle takes
  // effect in the next frame.
  dock_area.auto_collapse = app.state.auto_collapse_iconic_panels;
  // 3. In a window of its own over the area, behind every other window of the toolkit: the
  // canvas's window, opened from the canvas body, stands in front of it and takes its pointer.
  PanelContent content(app, bodies);
  dk::DockOutput out;
  if (ctx.imgui_context() == nullptr) {
    out = dock_area.show_content(area, *layout, style, content);
  } else {
    const ui::scope::AreaWindow window("##panel-docking", area.remaining);
    // Acts on the current window, so it must stay inside the scope of `window`.
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    out = dock_area.show_content(area, *layout, style, content);
  }
  // 4. Events and the error.
  for (const dk::DockEvent& e : out.events)
    if (std::holds_alternative<dk::DockEvent::ToggleAutoCollapse>(e.kind))
      app.state.auto_collapse_iconic_panels = !app.state.auto_collapse_iconic_panels;
  if (out.error) app.status(std::string(dk::message(*out.error)));
  // 5. The frame's edits change the stored layout after the surface has returned, each on its own.
  if (out.actions.empty()) return;
  // The shared layout is const, so the actions work on a copy, each seeing the result of those
  // before it. If the second of three is refused, its reason goes to the status line and the other
  // two are still stored.
  dk::Layout edited = *layout;
  bool changed = false;
  for (const dk::Action& a : out.actions) {
    if (auto r = edited.apply_with_permissions(a, model_permissions); r)
      changed = true;
    else
      app.status(std::string(dk::message(r.error())));
  }
  // When every action was refused nothing is written, so a default layout does not become a stored
  // one.
  if (changed) app.state.docking = stored(edited);
}

// The lambdas that need the table hold the shared pointer by value, which keeps the table alive as
// long as the seams.
void connect(AppSeams& seams, std::shared_ptr<const dock::BodyTable> bodies) {
  seams.docking = [bodies](VellumtroveApp& app, ui::Area& area) { show(app, *bodies, area); };
  seams.float_only_windows = [bodies](VellumtroveApp& app, ui::Area& area) {
    dock::float_only_windows(*bodies, app, area);
  };
  seams.forget_panels = forget_panels;
  seams.cancel_docking_gesture = [](VellumtroveApp&, ui::Context& ctx) { cancel_gesture(ctx); };
}

}  // namespace vt::app_ui::panel_docking
