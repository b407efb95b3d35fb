/*
 * Offers the commands of one panel as menu rows and runs the chosen one through the application.
 * `three_line_button` opens and places a popup, draws the panel's own entries, then hands a
 * `ToolkitMenu` to `three_line_menu`, which sees it just as a `MenuBody`. Whether a row is offered
 * or enabled is worked out from the current layout in each pass, and a chosen row ends in
 * `run_entry`. The grouping list differs: it runs two commands in turn and closes the menu itself.
 */
#include "app-ui/panels/docking/menus.h"

#include "base/json.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/kit/rtl/rtl.h"
#include "ui/scopes.h"

namespace vt::app_ui::panel_docking {
namespace dk = ui::docking;
using Json = base::json::Value;

namespace {

/// The menu drawn into the toolkit's popup being built, with the menus' own rows.
class ToolkitMenu final : public MenuBody {
 public:
  ToolkitMenu(AppCore& app, ui::Context& ctx) : app_(app), ctx_(ctx) {}
  void separator() override { ImGui::Separator(); }
  bool entry(std::string_view label, bool enabled) override {
    const ui::scope::Id scope(next_++);
    return menus::bar::entry_row(app_, ctx_, label, enabled);
  }
  void sub_menu(std::string_view id, std::string_view label, const std::function<void()>& contents) override {
    (void)menus::bar::menu_button(app_, ctx_, id, label, contents);
  }
  std::optional<std::size_t> list(std::span<const std::string> labels, float max_height) override {
    const ImGuiStyle& style = ImGui::GetStyle();
    float width = 0.0f;
    // Measured over all the labels, not just the visible ones, so the width holds still while the
    // list scrolls.
    for (const std::string& l : labels) width = std::max(width, rtl::plain(ctx_, l, rtl::TextFormat{})->size.x);
    const float row = ImGui::GetTextLineHeight() + 2.0f + style.ItemSpacing.y;
    // With rows 20 points high, 10 labels give a height of 200 without scrolling; 30 labels would
    // need 600, so they are cut to a `max_height` of 360 and the scroll bar is added to the width.
    const float height = std::min(max_height, row * float(labels.size()));
    const bool scrolls = row * float(labels.size()) > max_height;
    width += style.WindowPadding.x * 2.0f + (scrolls ? style.ScrollbarSize : 0.0f);
    std::optional<std::size_t> chosen;
    const ui::scope::Id scope(next_++);
    // The toolkit reads a child height of 0 as "all the remaining space", so an empty list gets 1
    // point instead.
    if (ImGui::BeginChild("##list", {width, std::max(height, 1.0f)}))
      for (std::size_t i = 0; i < labels.size(); ++i) {
        const ui::scope::Id item(static_cast<int>(i));
        if (menus::bar::entry_row(app_, ctx_, labels[i], true)) chosen = i;
      }
    // The toolkit wants `EndChild` even after `BeginChild` returned false, so it stands outside
    // the condition.
    ImGui::EndChild();
    return chosen;
  }
  void close() override { ImGui::CloseCurrentPopup(); }

 private:
  AppCore& app_;
  ui::Context& ctx_;
  // The toolkit id of the next row or list, so that equal labels do not collide. Each new menu
  // starts again at 0, so a row keeps its id from pass to pass as long as the same rows come
  // before it.
  int next_ = 0;
};

std::string popup_name(std::string_view panel) { return "panel-menu/" + std::string(panel); }

// The columns come from the main tree alone; floating windows have no say in whether "Collapse to
// Icons" is enabled.
bool any_expanded_column(const dk::Layout& layout) {
  return std::ranges::any_of(dock_columns(layout), [](const dk::Column* c) { return !c->iconic; });
}

bool in_floating_window(const dk::Layout& layout, std::string_view panel) {
  return std::ranges::any_of(layout.floating, [&](const dk::Floating& w) { return w.contains(panel); });
}

}  // namespace

void run_entry(AppCore& app, MenuBody& menu, std::string_view id, Json params) {
  if (auto r = app.run(id, std::move(params)); !r) app.status(r.error());
  menu.close();
}

bool open_stack_entry(const dk::Layout& layout, std::string_view panel) {
  if (!layout.root) return false;
  // An explicit stack instead of recursion, so a deeply nested layout cannot exhaust the call
  // stack.
  std::vector<const dk::Node*> stack{&*layout.root};
  for (std::size_t visited = 0; !stack.empty() && visited < k_minimize_walk; ++visited) {
    const dk::Node* n = stack.back();
    stack.pop_back();
    if (const auto* s = std::get_if<dk::Split>(&n->kind)) {
      // Second pushed first, so the first child is walked first.
      if (s->second) stack.push_back(s->second.get());
      if (s->first) stack.push_back(s->first.get());
    } else if (const auto* st = std::get_if<dk::Stack>(&n->kind)) {
      // The first entry with this name decides, even a closed one. A panel that stands in no stack
      // ends in false, which disables "Minimize".
      for (const dk::StackEntry& e : st->entries)
        if (e.panel == panel) return e.open;
    }
  }
  return false;
}

void three_line_menu(AppCore& app, MenuBody& menu, std::string_view panel) {
  // 1. A panel's own entries (the Pages panel's) are drawn first, by `three_line_button`.
  // 2.
  const std::optional<std::string_view> known = normalize(panel);
  if (!known) return;
  const std::string id(*known);
  // Held for the whole pass: a chosen entry may run a command that replaces the stored layout
  // while the entries after it still read this one.
  const std::shared_ptr<const dk::Layout> layout = layout_of(app.state);
  // 3, 4.
  if (menu.entry(app.tr("Close"), true)) run_entry(app, menu, "window.panel.close", Json{{"panel", id}});
  if (menu.entry(app.tr("Close Tab Group"), true))
    run_entry(app, menu, "window.panel.closeGroup", Json{{"panel", id}});
  // 5.
  if (menu.entry(app.tr("Minimize"), open_stack_entry(*layout, id)))
    run_entry(app, menu, "window.panel.layout",
              Json{{"action", {{"SetStackOpen", {{"panel", id}, {"open", false}}}}}});
  // 6, 7, 8.
  menu.separator();
  if (menu.entry(app.tr("Collapse to Icons"), any_expanded_column(*layout)))
    run_entry(app, menu, "window.collapseToIcons", Json::object());
  menu.separator();
  // 9.
  if (menu.entry(app.tr("Float Panel"), true)) run_entry(app, menu, "window.panel.float", Json{{"panel", id}});
  // 10.
  dock_panel_item(app, menu, id);
  // 11.
  menu.sub_menu("panel-group-with", app.tr("Group with"), [&] { panel_menu(app, menu, id); });
}

void dock_panel_item(AppCore& app, MenuBody& menu, std::string_view panel) {
  // The entry is left out, not disabled, for a panel that does not float. The temporary pointer
  // lives until the condition is evaluated.
  if (!in_floating_window(*layout_of(app.state), panel)) return;
  if (menu.entry(app.tr("Dock Panel"), true))
    run_entry(app, menu, "window.panel.dock", Json{{"panel", std::string(panel)}});
}

void panel_menu(AppCore& app, MenuBody& menu, std::string_view panel) {
  const std::optional<std::string_view> own = normalize(panel);
  if (!own) return;
  // `others` and `labels` grow in step, so the index chosen among the labels also finds the panel
  // id.
  std::vector<std::string_view> others;
  std::vector<std::string> labels;
  for (const Panel& p : registry()) {
    if (p.id == *own) continue;
    others.push_back(p.id);
    labels.push_back(app.tr(p.title));
  }
  const std::optional<std::size_t> chosen = menu.list(labels, k_group_with_height);
  if (!chosen || *chosen >= others.size()) return;
  const std::string q(others[*chosen]);
  // The chosen panel is the anchor of the move, so it is activated first; if that fails, the move
  // is not tried.
  if (auto shown = app.run("window.panel.activate", Json{{"panel", q}}); !shown) {
    app.status(shown.error());
  } else if (auto moved = app.run("window.panel.move", Json{{"panel", std::string(*own)}, {"anchor", q}}); !moved) {
    app.status(moved.error());
  }
  menu.close();
}

void three_line_button(AppCore& app, ui::Context& ctx, std::string_view panel, ui::Rect button, bool clicked,
                       const std::function<void(AppCore&, ui::Area&)>* own) {
  const std::string popup = popup_name(panel);
  // The popup is opened, tested and begun under the same name and at the same id level, as the
  // toolkit forms its id from both.
  if (clicked) ImGui::OpenPopup(popup.c_str());
  if (!ImGui::IsPopupOpen(popup.c_str())) return;
  // Under the button, towards the side of the window with more room, so the menu stays inside it.
  const ImGuiViewport* view = ImGui::GetMainViewport();
  const float left = view->WorkPos.x, right = view->WorkPos.x + view->WorkSize.x;
  const float top = view->WorkPos.y, bottom = view->WorkPos.y + view->WorkSize.y;
  // In a work area from 0 to 1000, a button from 900 to 920 has 100 points towards the right and
  // 920 towards the left, so the menu's right edge is set at 920 and it extends left.
  const bool towards_end = right - button.min.x >= button.max.x - left;
  const bool below = bottom - button.max.y >= button.min.y - top;
  ImGui::SetNextWindowPos({towards_end ? button.min.x : button.max.x, below ? button.max.y : button.min.y},
                          ImGuiCond_Always, {towards_end ? 0.0f : 1.0f, below ? 0.0f : 1.0f});
  // As wide and as high as the menus of the menu bar may be.
  menus::bar::column_constraints(app, menus::bar::menu_max_height(ctx, button));
  // The dock's own window has no padding; the menu and its sub-menu take the toolkit's, so that
  // the rows' labels stand clear of the menu's edge.
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImGuiStyle().WindowPadding);
  // `EndPopup` may follow only a `BeginPopup` that returned true, hence the early return.
  if (!ImGui::BeginPopup(popup.c_str(), ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) return;
  ToolkitMenu menu(app, ctx);
  // Calling an empty function would throw, so the pointer and the function behind it are both
  // tested.
  if (own && *own) {
    ui::Area area{ctx, button};
    (*own)(app, area);
  }
  three_line_menu(app, menu, panel);
  ImGui::EndPopup();
}

void dock_panel_entry(AppCore& app, ui::Context& ctx, std::string_view panel) {
  ToolkitMenu menu(app, ctx);
  dock_panel_item(app, menu, panel);
}

}  // namespace vt::app_ui::panel_docking
