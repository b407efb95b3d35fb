// The bodies that edit the interface rather than a document: naming a new workspace, and hiding
// and showing menu entries, which applies each change at once while the dialog stays open.
//
// The menu tree is fixed for the run, so its English texts are lower-cased once; the entries a
// query keeps are found again only when the query changes, and only the rows in view are laid out.

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/bodies/register.h"
#include "app-ui/dialogs/bodies/rows.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/commands/menus/quick_apply.h"
#include "app-ui/commands/menus/tree.h"
#include "base/json.h"
#include "base/translatable.h"
#include "ui/memory.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr float k_name_field = 220.0f;
constexpr float k_capture_gap = 6.0f;
constexpr float k_query_field = 260.0f;
constexpr float k_list_height = 320.0f;
constexpr float k_min_scroll = 64.0f;

void new_workspace(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const std::string_view lang = app.state.language;
  const std::string name = app.tr(TR_NOOP("Name:"));
  rows::label(ctx, lang, name);
  ImGui::SameLine();
  (void)rows::field(ctx, d, "name", k_name_field, widgets::without_colons(name));
  ImGui::Dummy({0.0f, k_capture_gap});
  rows::group_heading(ctx, lang, app.tr(TR_NOOP("Capture")));
  (void)rows::check(ctx, lang, d, "panelLocations", app.tr(TR_NOOP("Panel Locations")));
  (void)rows::check(ctx, lang, d, "menuCustomization", app.tr(TR_NOOP("Menu Customization")));
}

struct MenuEntry {
  std::string menu, label, key, menu_lower, label_lower;
};

const std::vector<MenuEntry>& menu_entries() {
  static const std::vector<MenuEntry> entries = [] {
    std::vector<MenuEntry> out;
    for (auto& [menu, label] : menus::tree::all_menu_items()) {
      std::string key = menus::tree::menu_key(menu, label);
      std::string menu_lower = menus::quick_apply::lower(menu), label_lower = menus::quick_apply::lower(label);
      out.push_back({std::move(menu), std::move(label), std::move(key), std::move(menu_lower), std::move(label_lower)});
    }
    return out;
  }();
  return entries;
}

/// The entries a query keeps, found again only when the query changes.
struct Filter {
  std::string query;
  std::vector<std::uint32_t> rows;
  bool ready = false;
};

const std::vector<std::uint32_t>& kept_rows(ui::Context& ctx, const std::string& query) {
  Filter& f = ctx.memory().temporary_or(ui::MemoryId::of("menus_filter"), Filter{});
  if (f.ready && f.query == query) return f.rows;
  const std::string q = menus::quick_apply::lower(query);
  const std::vector<MenuEntry>& all = menu_entries();
  f.rows.clear();
  for (std::uint32_t i = 0; i < all.size(); ++i)
    if (q.empty() || all[i].menu_lower.find(q) != std::string::npos || all[i].label_lower.find(q) != std::string::npos)
      f.rows.push_back(i);
  f.query = query;
  f.ready = true;
  return f.rows;
}

/// A menu path ("File/Export") translated part by part.
std::string translated_path(const AppCore& app, std::string_view path) {
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    if (!out.empty()) out += " \u203a ";
    out += app.tr(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return out;
    start = slash + 1;
  }
}

void menus_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const std::string_view lang = app.state.language;
  (void)rows::field(ctx, d, "query", k_query_field, app.tr(TR_NOOP("Filter")));
  const std::vector<std::uint32_t>& kept = kept_rows(ctx, d.s("query"));
  const std::vector<MenuEntry>& all = menu_entries();
  const std::string pattern = app.tr(TR_NOOP("{} › {}"));
  const ui::ScrollArea area(ctx, "menus_list", 0.0f, k_list_height, k_min_scroll);
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(kept.size()));
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const MenuEntry& e = all[kept[static_cast<std::size_t>(i)]];
      const std::vector<std::string>& hidden = app.state.hidden_menu_items;
      bool shown = std::ranges::find(hidden, e.key) == hidden.end();
      std::string text = pattern;
      if (const auto at = text.find("{}"); at != std::string::npos) {
        const std::string title = translated_path(app, e.menu);
        text.replace(at, 2, title);
        if (const auto next = text.find("{}", at + title.size()); next != std::string::npos)
          text.replace(next, 2, app.tr(e.label));
      }
      ImGui::PushID(e.key.c_str());
      const bool clicked = ImGui::Checkbox("##shown", &shown);
      rows::publish_last(ctx, ui::access::Role::check_box, text, shown);
      ImGui::SameLine();
      rows::label(ctx, lang, std::move(text));
      ImGui::PopID();
      // A refusal leaves the box as the hidden list says on the next frame; nothing is shown.
      if (clicked) (void)app.run("window.hideMenuItem", Json{{"item", e.key}, {"hidden", !shown}});
    }
}

}  // namespace

void add_workspace_menu_bodies(BodyTable& table) {
  table.insert_or_assign("newWorkspace", new_workspace);
  table.insert_or_assign("menus", menus_body);
}

void add_workspace_menu_confirms(ConfirmTable& table) {
  table.insert_or_assign("menus", +[](AppCore&, Dialog) -> Outcome { return closed(Json(nullptr)); });
}

}  // namespace vt::app_ui::dialogs
