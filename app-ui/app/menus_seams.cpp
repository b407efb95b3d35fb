#include "app-ui/app/menus_seams.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "app-ui/app/app.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/canvas/input.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/commands/menus/context.h"
#include "app-ui/commands/menus/quick_apply.h"
#include "ui/scopes.h"

namespace vt::app_ui::menus {
namespace {

constexpr const char* k_context_popup = "canvas_context_menu";

/// The canvas's context menu in a popup at the click: opened in the frame it was asked for, then
/// kept open or closed as the toolkit's popup memory has it. Answers whether it is open.
bool canvas_context_menu(const canvas::Gesture& g, std::uint8_t target) {
  if (g.ctx.imgui_context() == nullptr || target > 2) return false;
  const canvas::input::MenuRequest* request =
      g.ctx.memory().temporary<canvas::input::MenuRequest>(canvas::input::context_menu_id(g.pane));
  if (request && request->pending) ImGui::OpenPopup(k_context_popup);
  // Before the heights: they count the popup's padding.
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, bar::menu_padding());
  bar::column_constraints(g.app, bar::menu_max_height(g.ctx, std::nullopt));
  if (!ImGui::BeginPopup(k_context_popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
    return false;
  // A window that appears while the menu is open (the task bar of what the right-click selected)
  // would be drawn over it: the menu stays in front while it is the innermost open popup, so its
  // own submenus, which open in front, stay above it.
  if (GImGui->BeginPopupStack.Size == GImGui->OpenPopupStack.Size) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  context::context_menu(g.app, g.ctx, static_cast<context::Kind>(target));
  ImGui::EndPopup();
  return true;
}

}  // namespace

void connect(AppSeams& seams) {
  seams.quick_apply = [](VellumtroveApp& app, ui::Area& area) { quick_apply::palette(app, area.context); };
  seams.canvas.context_menu = canvas_context_menu;
}

}  // namespace vt::app_ui::menus
