#include "app-ui/panels/docking/content.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/panels/docking/menus.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::panel_docking {
namespace dk = ui::docking;
namespace {

/// Paints into the toolkit's current window; nothing outside a pass.
template <class Paint>
void with_painter(ui::Context& ctx, Paint paint) {
  if (!ui::in_pass(ctx)) return;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (!w || w->DrawList->_ClipRectStack.empty()) return;
  ui::DrawListTarget target(*w->DrawList, *ImGui::GetFont());
  const ImVec4 c = w->DrawList->_ClipRectStack.back();
  ui::Painter painter(target, ctx.viewport().pixels_per_point, ui::Rect{{c.x, c.y}, {c.z, c.w}});
  paint(painter);
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 23> k_style_texts{{
    {"dock.float", TR_NOOP("Float Panel")},
    {"dock.close", TR_NOOP("Close")},
    {"dock.movePanelTo", TR_NOOP("Group with")},
    {"dock.panels", TR_NOOP("Panels")},
    {"dock.resize", TR_NOOP("Resize panels")},
    {"dock.resizeWindow", TR_NOOP("Resize panel window")},
    {"dock.moveGroup", TR_NOOP("Move tab group")},
    {"dock.closeGroup", TR_NOOP("Close Tab Group")},
    {"dock.minimize", TR_NOOP("Minimize")},
    {"dock.expand", TR_NOOP("Expand")},
    {"dock.floatGroup", TR_NOOP("Float Tab Group")},
    {"dock.moveGroupTo", TR_NOOP("Group Tab Group with")},
    {"dock.moveColumn", TR_NOOP("Move panel column")},
    {"dock.collapseToIcons", TR_NOOP("Collapse to Icons")},
    {"dock.expandPanels", TR_NOOP("Expand Panels")},
    {"dock.collapseColumn", TR_NOOP("Collapse to Icons")},
    {"dock.expandColumn", TR_NOOP("Expand Panels")},
    {"dock.moveWindow", TR_NOOP("Move panel window")},
    {"dock.closeWindow", TR_NOOP("Close panel window")},
    {"dock.closeOthers", TR_NOOP("Close Other Panels in Group")},
    {"dock.maximize", TR_NOOP("Maximize Frame")},
    {"dock.restoreFrame", TR_NOOP("Restore Frame Size")},
    {"dock.autoCollapse", TR_NOOP("Auto-Collapse Iconic Panels")},
}};

}  // namespace

dk::Extent floating_size(std::string_view panel) noexcept {
  if (panel == "pages" || panel == "layers" || panel == "properties") return {300.0f, 420.0f};
  if (panel == "links" || panel == "glyphs" || panel == "library" || panel == "preflight" || panel == "dataMerge")
    return {320.0f, 400.0f};
  if (panel == "characterStyles" || panel == "paragraphStyles") return {290.0f, 340.0f};
  return {280.0f, 360.0f};
}

dk::Permissions model_permissions(std::string_view panel) noexcept { return dk::model_permissions(panel); }

std::optional<std::string_view> dock_style_text(std::string_view key) noexcept {
  for (const auto& [k, english] : k_style_texts)
    if (k == key) return english;
  return std::nullopt;
}

std::function<std::optional<std::string>(std::string_view)> dock_style(std::string language) {
  return [language = std::move(language)](std::string_view key) -> std::optional<std::string> {
    const std::optional<std::string_view> english = dock_style_text(key);
    if (!english) return std::nullopt;
    return std::string(i18n::tr(language, *english));
  };
}

namespace {
/// Whether every colour the canvas area lays its picture on is opaque: the start screen, the
/// document tabs, the workspace, the scroll bars, the rulers and the split panes' divider. Each of
/// them is filled over its whole rectangle, and the rectangles tile the area.
bool canvas_grounds_opaque(const theme::Tokens& t) noexcept {
  for (const ui::Premul c : {t.faint_bg, t.tab_strip_bg, t.workspace_bg, t.ruler_bg, t.divider})
    if (c.a != 255) return false;
  return true;
}
}  // namespace

ui::Rect whole_pixels_inside(ui::Rect r, float pixels_per_point) noexcept {
  if (!(pixels_per_point > 0.0f)) return r;
  const float k = pixels_per_point;
  const ui::Rect snapped{{std::ceil(r.min.x * k) / k, std::ceil(r.min.y * k) / k},
                         {std::floor(r.max.x * k) / k, std::floor(r.max.y * k) / k}};
  return snapped.max.x > snapped.min.x && snapped.max.y > snapped.min.y ? snapped : r;
}

bool PanelContent::opaque_body(std::string_view panel) {
  // At a scale between whole pixels the canvas's rulers and scroll bars meet between pixels, where
  // their anti-aliased seams let what lies under them show: the workspace fill must stay there.
  if (panel != k_canvas || !app_.toolkit) return false;
  const float k = app_.toolkit->viewport().pixels_per_point;
  return k >= 1.0f && std::floor(k) == k && canvas_grounds_opaque(theme::Tokens::get(*app_.toolkit));
}

void PanelContent::body(std::string_view panel, ui::Area& area) {
  ui::Context& ctx = area.context;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  if (panel == k_canvas) {
    if (!opaque_body(panel)) {
      with_painter(ctx, [&](ui::Painter& p) { p.fill_rect(area.remaining, tokens.workspace_bg); });
      app_.canvas_area(area, false);
      return;
    }
    // An opaque canvas covers its body itself, with nothing under it. Its fills are anti-aliased,
    // so a seam between two of them is opaque only on whole device pixels: it is laid there, the
    // sliver left along the body's edge being the docking's own edge band.
    ui::Area whole{ctx, whole_pixels_inside(area.remaining, ctx.viewport().pixels_per_point)};
    app_.canvas_area(whole, false);
    area.remaining = whole.remaining;
    return;
  }
  const ui::Rect r = area.remaining;
  ui::Area inner{ctx, {{r.min.x + k_body_margin, r.min.y + k_body_margin},
                       {std::max(r.min.x + k_body_margin, r.max.x - k_body_margin),
                        std::max(r.min.y + k_body_margin, r.max.y - k_body_margin)}}};
  if (ui::in_pass(ctx)) ImGui::SetCursorScreenPos({inner.remaining.min.x, inner.remaining.min.y});
  if (dock::scrolls_itself(panel)) {
    dock::panel_body(bodies_, app_, inner, panel);
    return;
  }
  const std::string key = "shared-panel-body/" + std::string(panel);
  {
    ui::ScrollArea scroll(ctx, key, inner.remaining.width(), inner.remaining.height(), inner.remaining.height());
    dock::panel_body(bodies_, app_, inner, panel);
  }
  // The area always fills the body, so the dock would read the body's own height back as the
  // content's and a flyout fitted to it would lose the margin on every frame: it is given the
  // height of what the panel laid out instead.
  if (const float* content = ui::ScrollArea::remembered(ctx, key); content && ui::in_pass(ctx))
    ImGui::GetCurrentWindow()->DC.CursorMaxPos.y =
        inner.remaining.min.y + *content + k_body_margin;
}

std::string PanelContent::logical_label(std::string_view panel) {
  const Panel* row = find(panel);
  return std::string(i18n::tr(app_.state.language, row ? row->title : panel));
}

std::string PanelContent::label(std::string_view panel, const ui::docking::DockStyle&) {
  return shown(logical_label(panel));
}

std::string PanelContent::shown(std::string_view text) { return rtl::shown(app_.toolkit, std::string(text)); }

ui::docking::Limits PanelContent::limits(std::string_view panel) {
  ui::docking::Limits l;
  l.min = panel == k_canvas ? k_canvas_minimum : k_panel_minimum;
  return l;
}

void PanelContent::paint_icon(std::string_view panel, ui::Area& where) {
  const Panel* row = find(panel);
  if (!row) return;
  const theme::Tokens tokens = theme::Tokens::get(where.context);
  with_painter(where.context, [&](ui::Painter& p) { icons::paint(p, where.remaining, row->icon, tokens.icon); });
}

void PanelContent::panel_menu(ui::Area& menu, std::string_view panel) {
  if (const std::optional<std::string_view> id = normalize(panel); id && ui::in_pass(menu.context))
    dock_panel_entry(app_, menu.context, *id);
}

void PanelContent::group_header(ui::Area& area, std::span<const dk::PanelId> panels, std::size_t active, bool,
                                ui::Rect header) {
  ui::Context& ctx = area.context;
  if (active >= panels.size()) return;
  const std::optional<std::string_view> id = normalize(panels[active]);
  if (!id) return;
  const ui::Vec2 c{(header.min.x + header.max.x) / 2, (header.min.y + header.max.y) / 2};
  const ui::Rect button{{c.x - k_menu_button / 2, c.y - k_menu_button / 2}, {c.x + k_menu_button / 2, c.y + k_menu_button / 2}};
  const ui::WidgetId widget = ui::dock_id(area_id(), "panel-menu", *id);
  const ui::Response r = ui::interact(ctx, widget, button, ui::Sense::clicks());
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  with_painter(ctx, [&](ui::Painter& p) {
    if (r.hovered) p.fill_rect(button, tokens.hover_bg);
    icons::paint(p, button, "menu", tokens.icon);
  });
  if (ui::in_pass(ctx)) three_line_button(app_, ctx, *id, button, r.clicked, bodies_.menu_of(*id));
}

}  // namespace vt::app_ui::panel_docking
