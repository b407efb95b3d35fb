#include "app-ui/panels/docking/show.h"

#include "base/json.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/docking/commands.h"
#include "app-ui/panels/docking/content.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/panels/docking/shared_command.h"
#include "app-ui/panels/docking/transaction.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/log.h"
#include "ui/area_window.h"
#include "ui/docking/json.h"
#include "ui/docking/render/renderer.h"
#include "ui/ids.h"

namespace vt::app_ui::panel_docking {
namespace dk = ui::docking;
namespace {

constexpr std::string_view k_log = "vellumtrove_ui::panel_docking";

ui::Premul backdrop(ui::Premul c) noexcept {
  const auto scaled = [](std::uint8_t v) { return std::uint8_t(std::min(255.0, std::trunc(v * 0.6 + 0.5))); };
  return {scaled(c.r), scaled(c.g), scaled(c.b), scaled(c.a)};
}

}  // namespace

ui::WidgetId area_id() noexcept { return ui::dock_id(0, "vellumtrove-panel-docking"); }

dk::DockStyle host_style(ui::Context& ctx, std::string_view language) {
  const theme::Tokens t = theme::Tokens::get(ctx);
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

bool repair(AppCore& app) {
  if (!app.state.docking || stored_layout_valid(app.state)) return false;
  base::log(base::LogLevel::warn, k_log,
            fmt::format("discarding the stored panel layout, which the panels cannot use: {}",
                        app.state.docking->json.value().dump()));
  app.state.docking.reset();
  app.status(app.tr("Invalid panel layout; restored the default dock"));
  return true;
}

void forget_panels(AppCore& app) {
  state::UiState& st = app.state;
  st.focused_panel.reset();
  st.current_panel.reset();
  st.raise_request.reset();
  st.flyout_panel.reset();
}

bool flyout_open(const AppCore& app, std::string_view panel) {
  return app.state.flyout_panel == panel && in_collapsed_column(*layout_of(app.state), panel);
}

bool showing(const AppCore& app, std::string_view panel) {
  return layout_of(app.state)->panel_state(panel) == dk::PanelState::showing || flyout_open(app, panel);
}

base::json::Value close_flyout(AppCore& app) {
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

std::vector<std::string> native_viewports(const dk::Layout& layout, bool embedded) {
  std::vector<std::string> ids;
  if (embedded) return ids;
  for (const dk::Floating& w : layout.floating) ids.push_back(dk::DockArea::window_viewport(area_id(), w.id));
  return ids;
}

std::vector<std::string> native_viewports(const AppCore& app, ui::Context& /*ctx*/) {
  return native_viewports(*layout_of(app.state), dk::render::k_toolkit_embeds_viewports);
}

std::vector<ui::Rect> blocked_rects(const AppCore& app, ui::Rect content, bool modal) {
  // Outside the toolkit's own windows nothing opens a popup or remembers a window.
  const bool imgui = ImGui::GetCurrentContext() != nullptr;
  if (modal || (imgui && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)))
    return {content};
  // A hidden editor (its document not active) keeps a window the toolkit remembers: it blocks
  // nothing.
  if (!story_editor::visible(app)) return {};
  if (imgui)
    if (const ImGuiWindow* w = ImGui::FindWindowByName("###story_editor"))
      return {ui::Rect{{w->Pos.x, w->Pos.y}, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}}};
  return {content};
}

bool input_modal(const AppCore& app) { return app.dialog || app.state.palette || app.state.about; }

ui::Rect content_rect(const AppCore& app, ui::Context& ctx) {
  const ui::Vec2 size = ctx.viewport().inner_size;
  ui::Rect r{{0.0f, 0.0f}, size};
  if (app.title_bar_holds_app_bar()) r.min.y = std::min(r.min.y + k_title_bar_app_bar, r.max.y);
  return r;
}

void take_output(AppCore& app, ui::Context& ctx, dk::DockOutput out) {
  state::UiState& st = app.state;
  // What the gestures changed is applied after the surface was drawn: the next frame shows it, and
  // it must come without waiting for more input.
  if (!out.actions.empty() || !out.events.empty() || out.error || !out.window_files.empty() ||
      (out.focused && st.focused_panel != *out.focused))
    ctx.repainter().request_repaint();
  // 8.
  for (const dk::DockEvent& e : out.events) {
    if (std::holds_alternative<dk::DockEvent::ToggleAutoCollapse>(e.kind))
      st.auto_collapse_iconic_panels = !st.auto_collapse_iconic_panels;
    else if (const auto* f = std::get_if<dk::DockEvent::Flyout>(&e.kind))
      st.flyout_panel = f->panel;
  }
  // 9.
  if (out.focused) {
    if (*out.focused != k_canvas) st.current_panel = *out.focused;
    st.focused_panel = *out.focused;
  }
  // 10.
  if (out.error) app.status(std::string(dk::message(*out.error)));
  // 11. Each edit is a command of its own, after the surface has returned: the next frame draws it.
  const std::optional<std::string> focused = st.focused_panel;
  for (const dk::Action& a : out.actions) {
    base::json::Value params = base::json::Value::object();
    params["action"] = base::json::to_value(a);
    if (auto r = app.run("window.panel.layout", std::move(params)); !r) app.status(r.error());
  }
  // 12.
  if (focused && (*focused == k_canvas || layout_of(st)->contains(*focused))) st.focused_panel = focused;
  // 13. Only the files dropped on a panel window open; those hovered over it are still moving.
  for (const dk::WindowFiles& w : out.window_files) {
    if (w.dropped.empty()) continue;
    std::vector<ui::DroppedFile> files;
    for (const std::string& path : w.dropped) files.push_back({path});
    app.open_dropped_files(files, std::nullopt);
  }
  // 14.
  if (!out.forwarded.empty())
    app.forward_shortcuts(ctx, std::move(out.forwarded), out.modifiers.value_or(ui::Modifiers{}));
}

void show(AppCore& app, const dock::BodyTable& bodies, ui::Area& area) {
  ui::Context& ctx = area.context;
  state::UiState& st = app.state;
  // 1. A workspace replaced since the last frame ends any drag into the layout that is gone.
  const ui::MemoryId generation_key = ui::dock_key(area_id(), "generation");
  if (const std::uint64_t* seen = ctx.memory().temporary<std::uint64_t>(generation_key);
      seen && *seen != app.workspace_switch_count())
    cancel_gesture(ctx);
  ctx.memory().set_temporary<std::uint64_t>(generation_key, app.workspace_switch_count());
  // 2.
  if (repair(app)) forget_panels(app);
  // The surface draws through the toolkit's own widgets; the headless program's stand-in toolkit
  // has none, and there the canvas takes the whole area as before.
  if (ImGui::GetCurrentContext() == nullptr) {
    app.canvas_area(area, false);
    return;
  }
  // 3.
  const std::shared_ptr<const dk::Layout> layout = layout_of(st);
  const std::optional<std::string> raise = std::exchange(st.raise_request, std::nullopt);
  // 4.
  const bool modal = input_modal(app);
  const ui::Rect content = content_rect(app, ctx);
  // 5.
  const dk::DockStyle style = host_style(ctx, st.language);
  // 6.
  dk::DockArea dock_area;
  dock_area.area = area_id();
  dock_area.screen = content;
  dock_area.blocked = blocked_rects(app, content, modal);
  dock_area.input_blocked = modal;
  dock_area.auto_collapse = st.auto_collapse_iconic_panels;
  if (raise) dock_area.raise_panel(*raise);
  // 7. In a window of its own over the area, behind every other window of the toolkit: the
  // canvas's window, opened from the canvas body, stands in front of it and takes its pointer.
  PanelContent panels(app, bodies);
  dk::DockOutput out;
  if (ctx.imgui_context() == nullptr) {
    out = dock_area.show_content(area, *layout, style, panels);
  } else {
    const ui::scope::AreaWindow window("##panel-docking", area.remaining);
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    out = dock_area.show_content(area, *layout, style, panels);
  }
  take_output(app, ctx, std::move(out));
}

}  // namespace vt::app_ui::panel_docking
