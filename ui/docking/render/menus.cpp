// The context menus of tabs and tab groups: each entry appends one action or event and closes the
// menu. The entries are worked out first as plain values, then drawn.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/docking/chrome.h"
#include "ui/docking/render/renderer.h"

namespace vt::ui::docking::render {

namespace {

// The entry lists come from tab_menu and group_menu, which are const and read the layout, the
// panels' permissions, the lock and the style. context_menu opens or closes the popup from the
// owner's response and asks for the list only while the popup is open; show_menu then draws it and
// puts the chosen action or event into the output, so nothing here changes the layout directly.
// tab_menu ends with the group's entries when it is given a group.
Bounds bounds_of(Rect r) { return {r.min.x, r.min.y, r.width(), r.height()}; }

}  // namespace

// An empty path means the panel's group is the whole window rather than a part of a split; a panel
// that has no place, or one outside the floating windows, gives false.
bool Renderer::window_root(std::string_view panel) const {
  const auto p = place(panel);
  return p && std::holds_alternative<Place::Floating>(p->kind) && std::get<Place::Floating>(p->kind).path.empty();
}

// The new window starts 24 in from the group's corner: a group at (100, 50) and a size of 300 by
// 200 give (124, 74) to (424, 274) before the clamp to the screen.
Bounds Renderer::float_rect(Rect group, Extent size) const {
  const Rect r{{group.min.x + 24, group.min.y + 24}, {group.min.x + 24 + size.width, group.min.y + 24 + size.height}};
  return bounds_of(chrome::clamp(r, screen_rect));
}

std::vector<MenuEntry> Renderer::tab_menu(const PanelId& panel, Rect laid_out, const GroupContext* g) const {
  const Permissions perm = permissions(panel);
  std::vector<MenuEntry> out;
  out.push_back({MenuEntry::Kind::host});
  const Rect group_rect = mirrored(laid_out);
  if (perm.movable && perm.floatable)
    out.push_back({MenuEntry::Kind::action, style->texts.float_panel,
                   Action::Float{panel, float_rect(group_rect, float_size(panel, {group_rect.width(), group_rect.height()}))}});
  if (perm.movable) {
    std::vector<PanelId> targets;
    for (const std::string_view t : layout->move_targets(panel, [&](std::string_view p) { return content->permissions(p).tab_target; }))
      targets.emplace_back(t);
    if (!targets.empty()) out.push_back({MenuEntry::Kind::targets, style->texts.move_panel_to_group, {}, {}, std::move(targets)});
  }
  if (perm.closable && style->close_entries) out.push_back({MenuEntry::Kind::action, style->texts.close_panel, Action::Close{panel}});
  if (g) {
    out.push_back({MenuEntry::Kind::separator});
    auto group = group_menu(*g, panel);
    out.insert(out.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
  }
  return out;
}

std::vector<MenuEntry> Renderer::group_menu(const GroupContext& g, const PanelId& panel) const {
  std::vector<MenuEntry> out;
  // A locked dock fails each test made through this, which takes away closing, floating and moving
  // the group but not minimizing or maximizing. An empty panel list passes when unlocked.
  auto every = [&](auto test) {
    if (locked) return false;
    for (const PanelId& p : g.panels)
      if (!test(content->permissions(p))) return false;
    return true;
  };
  const bool dock = g.home.kind == GroupHome::Kind::dock_column;
  const bool root = g.home.kind == GroupHome::Kind::floating_window && window_root(g.active);
  if (style->close_entries && every([](const Permissions& p) { return p.closable; }))
    out.push_back({MenuEntry::Kind::action, style->texts.close_tab_group, Action::CloseGroup{panel}});
  if (dock || root)
    out.push_back({MenuEntry::Kind::action, g.minimized ? style->texts.expand : style->texts.minimize,
                   Action::SetMinimized{panel, !g.minimized}});
  if (dock) out.push_back({MenuEntry::Kind::action, style->texts.collapse_to_icons, Action::SetIconic{panel, true}});
  const bool movable = every([](const Permissions& p) { return p.movable; });
  // Rules out the float entry for a group that already is a whole floating window.
  const bool panel_root = g.home.kind == GroupHome::Kind::floating_window && window_root(panel);
  if (movable && every([](const Permissions& p) { return p.floatable; }) && !panel_root) {
    const Rect r = mirrored(g.rect);
    const Extent size = group_float_size(g.panels, {r.width(), r.height()});
    out.push_back({MenuEntry::Kind::action, style->texts.float_tab_group,
                   Action::MoveGroup{panel, Target::Float{float_rect(r, size)}}});
  }
  if (movable) {
    // Each other group once, named by its first panel that takes tabs.
    std::vector<PanelId> targets;
    std::vector<Place> seen;
    // Leaves out this group's own panels, which would otherwise offer the group itself as a
    // target.
    const auto in_group = [&](std::string_view p) { return std::find(g.panels.begin(), g.panels.end(), p) != g.panels.end(); };
    for (const std::string_view t : layout->move_targets(
             panel, [&](std::string_view p) { return !in_group(p) && content->permissions(p).tab_target; })) {
      const auto p = place(t);
      // The search relies on panels of one group having equal places: with groups {A, B} and {C}
      // the list is A and C.
      if (!p || std::find(seen.begin(), seen.end(), *p) != seen.end()) continue;
      seen.push_back(*p);
      targets.emplace_back(t);
    }
    // The last value sets the entry's group flag, on which show_menu sends MoveGroup instead of
    // Move.
    if (!targets.empty()) out.push_back({MenuEntry::Kind::targets, style->texts.move_group_to, {}, {}, std::move(targets), true});
  }
  // The kept panel need not be closable, so the shared test above cannot be used and the lock is
  // checked by itself.
  if (style->close_others_entry && style->close_entries && !locked && g.panels.size() > 1 &&
      std::all_of(g.panels.begin(), g.panels.end(),
                  [&](const PanelId& p) { return p == panel || content->permissions(p).closable; }))
    out.push_back({MenuEntry::Kind::action, style->texts.close_other_panels, Action::CloseOthers{panel}});
  if (g.home.kind == GroupHome::Kind::main_tree && style->maximize_entry) {
    const auto& maximized = frame.maximized;
    const bool restoring = maximized && std::find(g.panels.begin(), g.panels.end(), *maximized) != g.panels.end();
    MenuEntry e{MenuEntry::Kind::action, restoring ? style->texts.restore_frame : style->texts.maximize_frame};
    // Restoring names the panel that is maximized, which can be another tab of this group than the
    // one the menu belongs to.
    e.event = DockEvent{DockEvent::ToggleMaximized{restoring ? *maximized : panel}};
    out.push_back(std::move(e));
  }
  return out;
}

bool Renderer::menu_action(std::string_view text) {
  const std::string label = content->action_label(text, *style);
  if (!ImGui::Selectable(label.c_str())) return false;
  ImGui::CloseCurrentPopup();
  return true;
}

// Unlike menu_action this does not close the popup itself; show_menu does so after it has added
// the action.
bool Renderer::menu_label(const PanelId& panel) {
  const std::string label = content->label(content->logical_label(panel), *style);
  return ImGui::Selectable(label.c_str());
}

void Renderer::show_menu(Context& ctx, std::span<const MenuEntry> entries, const PanelId& panel) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuEntry& e = entries[i];
    // Entries may carry equal labels, and ImGui tells items apart by label and ID stack, so the
    // index keeps them distinct.
    ImGui::PushID(int(i));
    switch (e.kind) {
      case MenuEntry::Kind::host: {
        Area menu{ctx, {}};
        content->panel_menu(menu, panel);
        break;
      }
      case MenuEntry::Kind::separator: ImGui::Separator(); break;
      case MenuEntry::Kind::action:
        if (menu_action(e.text)) {
          if (e.action) output.actions.push_back(*e.action);
          if (e.event) output.events.push_back(*e.event);
        }
        break;
      case MenuEntry::Kind::targets: {
        const std::string label = content->action_label(e.text, *style);
        if (ImGui::BeginMenu(label.c_str())) {
          // Applies to the next window begun, so it has to stay right before BeginChild; it caps
          // the height and a longer list scrolls.
          ImGui::SetNextWindowSizeConstraints({0, 0}, {FLT_MAX, k_overflow_menu_height});
          if (ImGui::BeginChild("targets", {0, 0}, false, ImGuiWindowFlags_AlwaysAutoResize)) {
            for (const PanelId& t : e.targets) {
              ImGui::PushID(t.c_str());
              if (menu_label(t)) {
                if (e.group) output.actions.emplace_back(Action::MoveGroup{panel, Target::At{t, Placement::Tab{}}});
                else output.actions.emplace_back(Action::Move{panel, t, Placement::Tab{}});
                ImGui::CloseCurrentPopup();
              }
              ImGui::PopID();
            }
          }
          // EndChild is called whatever BeginChild returned, whereas EndMenu and EndPopup belong
          // only to a begin that returned true.
          ImGui::EndChild();
          ImGui::EndMenu();
        }
        break;
      }
    }
    ImGui::PopID();
  }
}

void Renderer::context_menu(Context& ctx, WidgetId owner, const Response& r, bool opens_on_keys,
                            const std::function<std::vector<MenuEntry>()>& entries, const PanelId& panel) {
  const ImGuiID popup = ImGuiID(dock_id(owner, "menu"));
  if (r.clicked_by[1] || (opens_on_keys && r.activated)) ImGui::OpenPopupEx(popup);
  else if (r.clicked_by[0] && ImGui::IsPopupOpen(popup, 0))
    ImGui::ClosePopupToLevel(ImGui::GetCurrentContext()->BeginPopupStack.Size, true);
  if (!ImGui::IsPopupOpen(popup, 0)) return;
  // Only a secondary click moves the popup to the pointer; opened by activation it keeps the
  // position ImGui picks, and a second such click moves an open menu.
  if (r.clicked_by[1]) ImGui::SetNextWindowPos(ImGui::GetIO().MousePos);
  if (!ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings))
    return;
  const std::vector<MenuEntry> list = entries();
  show_menu(ctx, list, panel);
  ImGui::EndPopup();
}

}  // namespace vt::ui::docking::render
