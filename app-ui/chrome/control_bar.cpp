/*
 * Draws a strip across the top of an area and fills its sideways-scrolling row with one of three
 * sets of controls. `control_bar` takes its band off the area, opens a window with a scrolling
 * child in it, asks `bar_mode` which mode applies and hands the row to `control_text` or to one of
 * two replaceable draw functions. Those two live in function-local statics that `set_page_mode`
 * and `set_object_mode` overwrite. The toggle, icon field and swatch drop-down lay out an ImGui
 * item, paint over its rectangle and return the click, value or name, leaving it to the caller to
 * run a command.
 */
#include "app-ui/chrome/control_bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/control_page.h"
#include "app-ui/chrome/control_text.h"
#include "app-ui/chrome/draw_kit.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/object_control/object_control.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/scopes.h"

namespace vt::app_ui::chrome {
namespace {

using draw::im;

// The static is built on the first call, whether that comes from a setter or from drawing, so a
// draw function set before the first frame replaces `control_page` and is not overwritten by it
// later.
ModeDraw& page_mode() {
  static ModeDraw draw = control_page;
  return draw;
}
ModeDraw& object_mode() {
  static ModeDraw draw = object_control::show;
  return draw;
}

/// How far one notch of the wheel moves the row.
constexpr float k_wheel_step = 40.0f;

}  // namespace

// The tool is tested before the selection, so "page" with a text range selected still gives the
// page mode.
BarMode bar_mode(std::string_view tool_id, bool text_selected) noexcept {
  if (tool_id == "type" || tool_id == "verticalType") return BarMode::text;
  if (tool_id == "page") return BarMode::page;
  return text_selected ? BarMode::text : BarMode::object;
}

BarMode bar_mode(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  // Without an active document there is no selection to ask, which counts as no selected text; the
  // tool id alone then decides between the modes.
  return bar_mode(app.session.tool_id(), state && state->selection.text.has_value());
}

void set_page_mode(ModeDraw draw) { page_mode() = std::move(draw); }
void set_object_mode(ModeDraw draw) { object_mode() = std::move(draw); }

void control_bar(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  const ui::Rect band{area.remaining.min, {area.remaining.max.x, area.remaining.min.y + k_control_bar_height}};
  // The band is taken off before the early return below, so the area left for what follows is the
  // same whether or not this call draws.
  area.remaining.min.y = band.max.y;
  if (!ui::in_pass(ctx) || band.width() <= 0.0f) return;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // 1, 2.
  ImGui::SetNextWindowPos({band.min.x, band.min.y});
  // Position and size apply to the next window begun, so nothing may open a window between these
  // calls and "control_bar".
  ImGui::SetNextWindowSize({band.width(), band.height()});
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2(k_control_bar_margin_x, k_control_bar_margin_top));
  const ui::scope::StyleVar border(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const ui::scope::StyleVar rounding(ImGuiStyleVar_WindowRounding, 0.0f);
  const ui::scope::StyleColor fill(ImGuiCol_WindowBg, im(tokens.panel_bg));
  constexpr ImGuiWindowFlags k_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                       ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus;
  const ui::scope::Window window("control_bar", nullptr, k_flags);
  if (!window) return;
  // The half-point inset centres the 1-point stroke on a pixel row: with the band's top at 0, the
  // line's centre is at 0.5 and it covers 0 to 1. Without it the stroke would straddle two rows
  // and blur.
  ImGui::GetWindowDrawList()->AddRect({band.min.x + 0.5f, band.min.y + 0.5f}, {band.max.x - 0.5f, band.max.y - 0.5f},
                                      im(tokens.divider), 0.0f, 0, 1.0f);
  // 3. The scroll area reaches down to the outline, so its thin scroll bar sits in the bottom
  // margin instead of taking height from the content.
  const auto thin = widgets::overflow_scrolling();
  // The height is 59 - 5 - 1 = 53: the top margin and one point for the outline at the bottom come
  // off, but no bottom margin.
  const ImVec2 size{band.width() - 2.0f * k_control_bar_margin_x, k_control_bar_height - k_control_bar_margin_top - 1.0f};
  // Pushed only after the outer window has begun, because ImGui takes a window's padding at its
  // beginning; pushed earlier, it would wipe out the bar's own margins.
  const ui::scope::StyleVar no_padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  if (ImGui::BeginChild("control_bar_scroll", size, false,
                        ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    // The wheel scrolls the row sideways: the bar has nothing to scroll up and down.
    const ImGuiIO& io = ImGui::GetIO();
    // Both wheel axes add up, and a positive notch moves towards the start: at scroll 120, one
    // notch gives 120 - 40 = 80. Hovering a child window inside the row counts too. ImGui clamps
    // the target to the scroll range.
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && (io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f))
      ImGui::SetScrollX(ImGui::GetScrollX() - (io.MouseWheel + io.MouseWheelH) * k_wheel_step);
    // Pins the row vertically each frame, so content slightly taller than the child cannot leave
    // it scrolled down.
    ImGui::SetScrollY(0.0f);
    // 4.
    ImGui::BeginGroup();
    switch (bar_mode(app)) {
      case BarMode::text:
        control_text(app, ctx);
        break;
      case BarMode::page:
        // A setter may have stored an empty `std::function`, and calling one throws
        // `std::bad_function_call`; the test makes an empty mode draw nothing instead.
        if (page_mode()) page_mode()(app, ctx);
        break;
      case BarMode::object:
        if (object_mode()) object_mode()(app, ctx);
        break;
    }
    ImGui::EndGroup();
  }
  // ImGui wants `EndChild` after `BeginChild` whatever that returned, so this stays outside the
  // `if`.
  ImGui::EndChild();
}

void group_separator(ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  const theme::Tokens t = theme::Tokens::get(ui);
  // The dummy reserves the space in the layout; the line is then painted inside its rectangle.
  // With its corner at (100, 10), the line runs at x 104.5 from y 14 to 52.
  ImGui::Dummy({k_separator_width, k_separator_height});
  const ImVec2 lo = ImGui::GetItemRectMin();
  const float x = lo.x + k_separator_width * 0.5f;
  ImGui::GetWindowDrawList()->AddLine({x, lo.y + k_separator_inset}, {x, lo.y + k_separator_height - k_separator_inset},
                                      im(t.divider), 1.0f);
}

void rows(ui::Context& ui, const std::function<void(int row)>& group) {
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 3.0f));
  ImGui::BeginGroup();
  for (int row = 0; row < 2; ++row) {
    // The row index enters the ID stack, so the two rows may hold widgets with equal ids without
    // clashing.
    const ui::scope::Id scoped{row};
    // The inner group closes the row as one item, so the next row starts at the left edge again.
    // The outer group does the same for the whole block, which lets a caller put `SameLine` after
    // it.
    ImGui::BeginGroup();
    group(row);
    ImGui::EndGroup();
  }
  ImGui::EndGroup();
  (void)ui;
}

bool text_toggle(ui::Context& ui, std::string_view label, bool strike, bool selected, std::string_view tooltip) {
  if (!ui::in_pass(ui)) return false;
  const theme::Tokens t = theme::Tokens::get(ui);
  // 1.
  const bool clicked = ImGui::InvisibleButton(std::string(tooltip).c_str(), {24.0f, 20.0f});
  // Hover state and rectangle belong to the last item, so they are read before anything else is
  // laid out.
  const bool hovered = ImGui::IsItemHovered();
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  draw::Paint p(ui);
  // 2, 3.
  if (selected || hovered) p.list.AddRectFilled(lo, hi, im(selected ? t.active_bg : t.hover_bg), 2.0f);
  const ui::Premul colour = selected ? t.text_strong : t.icon;
  const ui::Vec2 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
  // 4.
  if (label == "small-caps") icons::paint(p.painter, {{lo.x, lo.y}, {hi.x, hi.y}}, label, colour);
  else (void)rtl::paint(ui, p.painter, {1, 1}, label, draw::text_format(13.0f, colour), centre);
  // 5.
  if (strike) p.list.AddLine({centre.x - 6.0f, centre.y + 0.5f}, {centre.x + 6.0f, centre.y + 0.5f}, im(colour), 1.2f);
  // 6.
  ui::access::publish(ui, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = std::string(tooltip),
                           .selected = selected});
  if (hovered) rtl::tooltip(ui, tooltip);
  // 7.
  return clicked;
}

std::optional<double> icon_field(ui::Context& ui, std::string_view icon, std::string_view tooltip,
                                 widgets::NumField field) {
  if (!ui::in_pass(ui)) return std::nullopt;
  const theme::Tokens t = theme::Tokens::get(ui);
  // 1. The field's height, so that the icon stands centred beside it.
  const std::string key = field.id() + "#icon";
  ImGui::PushID(key.c_str());
  const ImGuiID id = ImGui::GetID("icon");
  ImGui::PopID();
  ImGui::Dummy({18.0f, widgets::k_field_height});
  const ImVec2 lo = ImGui::GetItemRectMin();
  {
    draw::Paint p(ui);
    // Centres the 18-point icon in the field's height: at a height of 21, it starts 1.5 points
    // down.
    const float top = lo.y + (widgets::k_field_height - 18.0f) * 0.5f;
    icons::paint(p.painter, {{lo.x, top}, {lo.x + 18.0f, top + 18.0f}}, icon, t.icon);
  }
  // 2.
  ui::access::publish(ui, {.id = id, .role = ui::access::Role::label, .label = std::string(tooltip)});
  if (ImGui::IsItemHovered()) rtl::tooltip(ui, tooltip);
  // 3.
  ImGui::SameLine(0.0f, 4.0f);
  return field.spinner().labelled_by(id).show(ui);
}

std::optional<std::string> swatch_field(ui::Context& ui, const doc::Document& document, std::string_view name,
                                        std::string_view tooltip, float width) {
  if (!ui::in_pass(ui)) return std::nullopt;
  const theme::Tokens t = theme::Tokens::get(ui);
  const std::string key(tooltip);
  // 1.
  const bool clicked = ImGui::InvisibleButton(key.c_str(), {width, widgets::k_field_height});
  const bool hovered = ImGui::IsItemHovered();
  const ImGuiID id = ImGui::GetItemID();
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  if (hovered) rtl::tooltip(ui, key);
  ui::access::publish(ui, {.id = id, .role = ui::access::Role::combo_box, .label = key});
  {
    draw::Paint p(ui);
    // 2, 3.
    p.list.AddRectFilled(lo, hi, im(hovered ? t.hover_bg : t.field_bg));
    p.list.AddRect({lo.x + 0.5f, lo.y + 0.5f}, {hi.x - 0.5f, hi.y - 0.5f}, im(t.control_border), 0.0f, 0, 1.0f);
    const float arrow_x = hi.x - widgets::k_dropdown_button;
    // Divides the arrow's button area from the name; the chevron is centred in that area.
    p.list.AddLine({arrow_x + 0.5f, lo.y}, {arrow_x + 0.5f, hi.y}, im(t.control_border), 1.0f);
    const float cy = (lo.y + hi.y) * 0.5f;
    const float ax = arrow_x + widgets::k_dropdown_button * 0.5f;
    icons::paint(p.painter, {{ax - 6.0f, cy - 6.0f}, {ax + 6.0f, cy + 6.0f}}, "chevron-down", t.icon);
    // 4.
    widgets::paint_chip(p.painter, {{lo.x + 4.0f, cy - 6.0f}, {lo.x + 16.0f, cy + 6.0f}},
                        widgets::swatch_colors(document, name, 1.0f));
  }
  {
    // 5. Clipped 20 points short of the right edge.
    ImGui::PushClipRect(lo, {hi.x - 20.0f, hi.y}, true);
    draw::Paint p(ui);
    (void)rtl::paint(ui, p.painter, {0, 1}, name, draw::text_format(11.5f, t.text), {lo.x + 21.0f, (lo.y + hi.y) * 0.5f});
    ImGui::PopClipRect();
  }
  // 6.
  const std::string popup = key + "##swatches";
  // `OpenPopup` and `BeginPopup` have to see the same string at the same ID stack level, or the
  // popup would not appear.
  if (clicked) ImGui::OpenPopup(popup.c_str());
  std::optional<std::string> picked;
  // Places the list directly under the field; it has to be set before the popup begins.
  ImGui::SetNextWindowPos({lo.x, hi.y});
  if (ImGui::BeginPopup(popup.c_str())) {
    picked = panels::swatch_list(ui, document, name);
    // Unlike `EndChild`, `EndPopup` may be called only when its begin returned true.
    ImGui::EndPopup();
  }
  return picked;
}


}  // namespace vt::app_ui::chrome
