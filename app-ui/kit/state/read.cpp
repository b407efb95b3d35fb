#include "app-ui/kit/state/read.h"

#include "base/json.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/json_storable.h"
#include "ui/docking/json.h"

namespace vt::app_ui::state {
namespace json = base::json;
namespace {

std::string too_long() { return fmt::format("the interface state is longer than {} bytes", k_max_ui_json_bytes); }

/// Keeps the elements of a "dockingHidden" array that are [panel id, location] pairs.
bool keep_readable_pairs(json::Value& list, const DockingSeams& seams) {
  json::Value kept = json::Value::array();
  for (auto& e : list)
    if (e.is_array() && e.size() == 2 && e[0].is_string() && seams.location_reads(e[1])) kept.push_back(std::move(e));
  const bool all = kept.size() == list.size();
  list = std::move(kept);
  return all;
}

/// Keeps the members of a "dockingHidden" object whose value is a location.
bool keep_readable_members(json::Value& map, const DockingSeams& seams) {
  bool all = true;
  for (auto it = map.begin(); it != map.end();) {
    if (seams.location_reads(*it)) {
      ++it;
    } else {
      it = map.erase(it);
      all = false;
    }
  }
  return all;
}

/// The first docking value of `state` that the docking model would not read back, named by its key.
std::optional<std::string> unreadable_docking(const UiState& state) {
  const auto check = [](const std::string& where, const std::optional<Layout>& docking,
                        const HiddenPanels& hidden) -> std::optional<std::string> {
    if (docking) {
      ui::docking::Layout layout;
      if (auto s = read_json(docking->json.value(), layout); !s)
        return fmt::format("`{}docking` is not a docking layout: {}", where, s.error().message);
    }
    for (const auto& [panel, held] : hidden.entries()) {
      ui::docking::Location location;
      if (auto s = read_json(held.json.value(), location); !s)
        return fmt::format("`{}dockingHidden` of `{}` is not a location: {}", where, panel, s.error().message);
    }
    return std::nullopt;
  };
  if (auto p = check("", state.docking, state.docking_hidden)) return p;
  for (std::size_t i = 0; i < state.custom_workspaces.size(); ++i) {
    const SavedWorkspace& w = state.custom_workspaces[i];
    if (auto p = check(fmt::format("customWorkspaces[{}].", i), w.docking, w.docking_hidden)) return p;
  }
  return std::nullopt;
}

}  // namespace

bool docking_layout_reads(const json::Value& v) {
  ui::docking::Layout layout;
  return bool(read_json(v, layout));
}

bool docking_location_reads(const json::Value& v) {
  ui::docking::Location location;
  return bool(read_json(v, location));
}

bool recover_docking(json::Value& value, const DockingSeams& seams) {
  if (!value.is_object()) return true;
  bool result = true;
  if (const auto it = value.find("docking"); it != value.end() && !it->is_null() && !seams.layout_reads(*it)) {
    value.erase(it);
    result = false;
  }
  const auto hidden = value.find("dockingHidden");
  if (hidden == value.end()) return result;
  if (hidden->is_object()) return keep_readable_members(*hidden, seams) && result;
  if (hidden->is_array()) return keep_readable_pairs(*hidden, seams) && result;
  value.erase(hidden);
  return false;
}

std::optional<std::string_view> builtin_open_panel(std::string_view workspace) {
  if (workspace == "Printing and Proofing") return "swatches";
  if (workspace == "Interactive for PDF") return "buttons";
  if (workspace == "Digital Publishing") return "liquid";
  return std::nullopt;
}

void clear_stale_open_panels(UiState& state) {
  // 1. Saved workspaces keep only the panels a workspace can open.
  for (auto& w : state.custom_workspaces)
    if (w.open_panel && *w.open_panel != "liquid" && *w.open_panel != "buttons" && *w.open_panel != "swatches")
      w.open_panel.reset();
  // 2. What the current workspace asks for: a saved one of that name first.
  std::optional<std::string_view> wanted;
  const auto saved = std::ranges::find(state.custom_workspaces, state.workspace, &SavedWorkspace::name);
  if (saved != state.custom_workspaces.end()) {
    if (saved->open_panel) wanted = *saved->open_panel;
  } else {
    wanted = builtin_open_panel(state.workspace);
  }
  // 3. The state's own open panel only when it is that one.
  if (state.open_panel && (!wanted || *state.open_panel != *wanted)) state.open_panel.reset();
}

bool migrate(std::optional<Layout>& docking, std::vector<FloatingPanel>& floating, const HiddenPanels& hidden,
             bool dock_expanded, const std::optional<IconGroups>& icon_groups, const DockingSeams& seams) {
  if (!docking || !seams.dock_only(*docking)) return true;
  auto converted = seams.from_dock_only(*docking, hidden.keys(), dock_expanded, icon_groups);
  if (!converted) {
    docking.reset();
    return false;
  }
  docking = std::move(*converted);
  // The Tabs ruler exists only as a floating window: its position stays here.
  std::erase_if(floating, [](const FloatingPanel& f) { return f.panel != "tabs"; });
  return true;
}

json::Result<ReadState> read_preferences(std::string_view bytes, const DockingSeams& seams) {
  if (bytes.size() > k_max_ui_json_bytes) return std::unexpected(json::Error{too_long()});
  // 1. A repeated key keeps its later value.
  auto tree = json::parse(bytes, {.max_depth = k_ui_json_nesting});
  if (!tree) return std::unexpected(tree.error());
  json::Value& root = *tree;
  // 2. The docking keys of the state itself.
  bool clean = recover_docking(root, seams);
  if (root.is_object()) {
    // 3. Shortcut sets that do not read leave the user without sets (the typed read does that);
    //    here they only mark the file. Sets the lenient reader dropped mark it too: the next write
    //    would lose them, so the caller keeps the file as it was.
    if (const auto it = root.find("shortcutSets"); it != root.end() && !it->is_null()) {
      const auto sets = keymap::Profiles::read_stored(*it);
      if (!sets || !sets->problems().empty()) clean = false;
    }
    // 4. Every saved workspace, also after one failed.
    if (const auto it = root.find("customWorkspaces"); it != root.end() && it->is_array())
      for (auto& w : *it)
        if (!recover_docking(w, seams)) clean = false;
  }
  // 5. The typed read.
  ReadState r;
  if (auto s = json::Codec<UiState>::read(root, r.state); !s) return std::unexpected(s.error());
  // 6. Open panels no workspace asks for.
  clear_stale_open_panels(r.state);
  // 7, 8. Dock-only layouts, of the state and of each saved workspace.
  UiState& u = r.state;
  if (!migrate(u.docking, u.floating, u.docking_hidden, u.dock_expanded, u.icon_groups, seams)) clean = false;
  for (auto& w : u.custom_workspaces)
    if (!migrate(w.docking, w.floating, w.docking_hidden, w.dock_expanded, w.icon_groups, seams)) clean = false;
  r.clean = clean;
  r.language_given = root.is_object() && root.find("language") != root.end();
  return r;
}

std::expected<std::string, std::string> ui_json_text(const UiState& state) {
  if (auto problem = unreadable_docking(state)) return std::unexpected(std::move(*problem));
  if (auto problem = json::first_unstorable([&](json::Out& o) { write_json(o, state); }))
    return std::unexpected(std::move(*problem));
  std::string text = json::to_text(state, json::Style::pretty);
  if (text.size() > k_max_ui_json_bytes) return std::unexpected(too_long());
  // What the neighbours' own readers refuse inside the values they keep shows up here, once, at exit.
  if (auto again = read_preferences(text); !again)
    return std::unexpected(fmt::format("the interface state would not read back: {}", again.error().message));
  return text;
}

}  // namespace vt::app_ui::state
