/*
 * Draws graphics and number fields into the current ImGui window at rectangles the caller has
 * worked out. paint_here wraps the window's draw list in a painter for the length of one callback,
 * accent_icon paints through it, and place_field shows its field through place.
 */
#include "app-ui/chrome/controls/paint.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app-ui/chrome/controls/place.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/response.h"

namespace vt::app_ui::panels::properties {

void paint_here(ui::Context& ui, const std::function<void(ui::Painter&)>& paint) {
  if (!ui::in_pass(ui)) return;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // The painter is bounded by the top of the clip stack, so with an empty stack there is nothing
  // to read and the drawing is skipped.
  if (!w || w->DrawList->_ClipRectStack.empty()) return;
  ui::DrawListTarget target(*w->DrawList, *ImGui::GetFont());
  const ImVec4 c = w->DrawList->_ClipRectStack.back();
  ui::Painter painter(target, ui.viewport().pixels_per_point, ui::Rect{{c.x, c.y}, {c.z, c.w}});
  paint(painter);
}

void accent_icon(ui::Context& ui, ui::Rect r, std::string_view icon, std::string_view hover) {
  if (!ui::in_pass(ui)) return;
  const theme::Tokens tokens = theme::Tokens::get(ui);
  paint_here(ui, [&](ui::Painter& p) { icons::paint(p, r, icon, tokens.accent); });
  // The icon is only painted and is no ImGui item, so hovering is tested on its rectangle and
  // window.
  if (!hover.empty() && ImGui::IsMouseHoveringRect({r.min.x, r.min.y}, {r.max.x, r.max.y}) &&
      ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
    rtl::tooltip(ui, hover);
}

std::optional<double> place_field(ui::Context& ui, ui::Rect r, std::string_view id, const widgets::NumField& field) {
  control::add_shown_field(ui, id, r);
  return place(ui, r, [&](ui::Context& c) { return field.show(c); });
}

void space(float h) {
  if (ImGui::GetCurrentContext() == nullptr || ImGui::GetCurrentWindow() == nullptr) return;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->DC.CursorPos.y += h;
  // Moving the cursor alone would leave space at the end of a window out of its content height.
  w->DC.CursorMaxPos.y = std::max(w->DC.CursorMaxPos.y, w->DC.CursorPos.y);
}

}  // namespace vt::app_ui::panels::properties
