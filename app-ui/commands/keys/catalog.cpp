/*
 * Builds the shortcut catalogue by joining the menu tree, the interface commands, the engine's
 * commands, the panel registry and the tool groups with the small tables below. Builder's
 * constructor first collects the menu paths, because every later add looks them up by binding key.
 * build() then appends entries source by source, and a last pass sets toggles, typing bindings,
 * aliases and further places. The order matters: interface commands claim their triggers before
 * engine commands are given theirs. built() keeps one finished catalogue for the whole run.
 */
#include "app-ui/commands/keys/catalog.h"

#include "base/json.h"

#include <array>
#include <cstdint>
#include <utility>

#include "app-ui/commands/keys/keys.h"
#include "app-ui/commands/menus/tree.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/kit/panel_registry.h"
#include "engine/families.h"
#include "engine/tool_catalog.h"

namespace vt::app_ui::keys {

using keymap::Binding;
using keymap::Bindable;
using keymap::CommandRef;
using keymap::Kind;
using keymap::MenuPath;

// [SECTION] Tables

namespace {

constexpr auto k_panel_shortcuts = std::to_array<PanelShortcut>({
    {"swatches", "F5"},
    {"color", "F6"},
    {"layers", "F7"},
    {"info", "F8"},
    {"stroke", "F10"},
    {"paragraphStyles", "F11"},
    {"characterStyles", "Shift+F11"},
    {"pages", "F12"},
    {"align", "Shift+F7"},
});

constexpr auto k_twins = std::to_array<Twin>({
    {"character", "app.characterPanel"},
    {"paragraph", "app.paragraphPanel"},
    {"glyphs", "app.glyphsPanel"},
    {"characterStyles", "app.characterStylesPanel"},
    {"paragraphStyles", "app.paragraphStylesPanel"},
    {"table", "app.tablePanel"},
    {"textWrap", "object.textWrap"},
});

constexpr auto k_other_names = std::to_array<OtherName>({
    {"app.quit", "Exit"},
    {"app.preferences", "Preferences: General\u2026"},
    {"app.insertTableDialog", "Insert Table"},
    {"view.togglePresentation", "Presentation"},
    {"color.defaultFillStroke", "Apply Default Fill and Stroke Colors"},
    {"color.swapFillStroke", "Swap Fill and Stroke Colors"},
    {"view.togglePreview", "Toggle View Setting Between Default and Preview"},
    {"type.bold", "Apply Bold"},
    {"type.italic", "Apply Italic"},
    {"window.hidePanels", "Show/Hide All Panels"},
    {"window.hidePanelsExceptTools", "Show/Hide All Panels Except Toolbox"},
    {"window.nextDocument", "Next Window"},
    {"window.previousDocument", "Previous Window"},
});

constexpr auto k_toggle_ids = std::to_array<std::string_view>({"view.hiddenCharacters", "view.tagMarkers"});
constexpr auto k_typing = std::to_array<std::string_view>({"edit.undo", "edit.redo", "edit.selectAll", "app.storyEditor"});
// Kept as a named constant because the FurtherPlace row below holds a span into it, not a copy of
// the words.
constexpr auto k_apply_color_place = std::to_array<std::string_view>({"Tools", "Apply Color"});
constexpr auto k_further_places = std::to_array<FurtherPlace>({{"color.applyColor", k_apply_color_place}});

// The trailing space is part of the prefix that finish() tests, so a label must continue after
// "Show/Hide " to count as a toggle by its name.
constexpr std::string_view k_show_hide = "Show/Hide ";

// Searches a table by whichever column the member pointer names and gives the first match, or
// null. The pointer refers to the table's own row, so it stays valid for the constexpr tables used
// here.
template <class Row>
const Row* row_of(std::span<const Row> rows, std::string_view Row::*field, std::string_view value) {
  for (const Row& r : rows)
    if (r.*field == value) return &r;
  return nullptr;
}

bool contains(std::span<const std::string_view> list, std::string_view value) {
  for (const auto v : list)
    if (v == value) return true;
  return false;
}

}  // namespace

std::span<const PanelShortcut> panel_shortcuts() noexcept { return k_panel_shortcuts; }
std::span<const Twin> twin_commands() noexcept { return k_twins; }
std::span<const OtherName> other_names() noexcept { return k_other_names; }
std::span<const std::string_view> toggle_ids() noexcept { return k_toggle_ids; }
std::span<const std::string_view> typing_commands() noexcept { return k_typing; }
std::span<const FurtherPlace> further_places() noexcept { return k_further_places; }

std::optional<std::string_view> default_shortcut(std::string_view id) {
  // An engine command without a shortcut does not end the search: the id is then looked up among
  // the interface commands, whose row may itself have none.
  if (const engine::CommandSpec* declared = engine::find_command(id); declared != nullptr && declared->shortcut)
    return declared->shortcut;
  if (const auto ui = menus::ui_commands::ui_label(id)) return ui->shortcut;
  return std::nullopt;
}

// [SECTION] Menu paths

namespace menu_paths {

void walk(std::span<const menus::Item> items, MenuPath& path, PathMap& map) {
  for (const menus::Item& item : items) {
    if (item.is_separator()) continue;
    // A submenu gives no path of its own. Its label is pushed for the recursion and popped after
    // it, so path is unchanged when walk returns and the next sibling starts from the right
    // parent.
    if (item.is_submenu()) {
      path.push_back(item.label);
      walk(item.items, path, map);
      path.pop_back();
      continue;
    }
    MenuPath full = path;
    full.push_back(item.label);
    // Entries with the same id and parameters share a key, so a command that stands in two menus
    // collects two paths here, in the order they are walked.
    map[command_ref(item.id, item.params).key()].push_back(std::move(full));
  }
}

}  // namespace menu_paths

// [SECTION] Building

namespace {

class Builder {
 public:
  Builder() {
    // 1. Menu paths of every top menu, from its title down.
    for (const auto& [title, items] : menus::tree::menu_tree()) {
      // Each top menu starts a fresh path holding its title, so the paths filed below it read
      // title, submenus, label.
      MenuPath path{std::string(title)};
      menu_paths::walk(items, path, paths_);
    }
    for (const auto& [_, list] : paths_)
      for (const MenuPath& p : list) taken_.insert(p);
  }

  // Callable on a temporary Builder, since the result is moved out of it and a second call would
  // start from an emptied catalogue.
  Catalog build() && {
    const auto ui_rows = menus::ui_commands::all();
    // 2. Interface commands.
    for (const auto& row : ui_rows) add(CommandRef(std::string(row.id)), row.label, shortcuts_of(row.id), {}, Kind::plain());
    // 3. The triggers they claim, compared exactly.
    std::set<std::uint16_t> claimed;
    // Triggers are compared in packed form, so two spellings that parse to the same trigger count
    // as one. Texts that fail to parse claim nothing.
    for (const auto& row : ui_rows)
      if (const auto text = default_shortcut(row.id))
        if (const auto b = Binding::parse(*text)) claimed.insert(b->trigger.packed());
    // 4, 5. Engine commands.
    for (const engine::CommandSpec& declared : engine::command_specs()) {
      // The engine's shortcut is kept when it parses and no interface command has claimed its
      // trigger. Otherwise the command is still added, but without a default.
      std::vector<std::string_view> shortcut;
      if (declared.shortcut)
        if (const auto b = Binding::parse(*declared.shortcut); b && !claimed.contains(b->trigger.packed()))
          shortcut.push_back(*declared.shortcut);
      std::optional<MenuPath> given;
      if (!declared.menu.empty()) {
        // The declared menu lacks the command's own label, so that is appended to match the form
        // walk() files: a menu of A, B with label C becomes A, B, C.
        given = MenuPath(declared.menu.begin(), declared.menu.end());
        given->emplace_back(declared.label);
      }
      const CommandRef command{std::string(declared.id)};
      // A command is unlisted when the engine declares no menu for it and the menu tree has no
      // entry under its key. The key is made without parameters, so a tree entry that carries some
      // does not count.
      if (declared.menu.empty() && !paths_.contains(command.key())) out_.unlisted.emplace(declared.id);
      add(command, declared.label, shortcut, std::move(given), Kind::plain());
    }
    // 6. Panels, the first row of an id only.
    std::set<std::string_view> seen;
    for (const panel_docking::Panel& p : panel_docking::registry()) {
      // insert reports false for an id already seen, which skips later registry rows of the same
      // panel and keeps its binding key from being added twice here.
      if (!seen.insert(p.id).second) continue;
      std::vector<std::string_view> shortcuts;
      if (const auto* own = row_of(panel_shortcuts(), &PanelShortcut::panel, p.id)) shortcuts.push_back(own->shortcut);
      // The panel's own shortcut goes in first and the twin's second. characterStyles, for
      // example, starts with Shift+F11 and then gets the default of app.characterStylesPanel, if
      // that has one.
      if (const auto* twin = row_of(twin_commands(), &Twin::panel, p.id))
        if (const auto text = default_shortcut(twin->command)) shortcuts.push_back(*text);
      add(panel(p.id), p.title, shortcuts, MenuPath{"Window", std::string(p.title)}, Kind::plain());
    }
    // 7. Tools: the tools of one group form a family named after its first tool.
    for (const auto group : engine::catalog::groups()) {
      // Empty groups are separators and have no first tool to name a family after, so front()
      // below must not be reached for them.
      if (group.empty()) continue;
      const Kind family = Kind::of_family(std::string(group.front().id));
      for (const engine::ToolInfo& t : group) {
        std::vector<std::string_view> shortcut;
        if (t.shortcut) shortcut.push_back(*t.shortcut);
        add(tool(t.id), t.label, shortcut, std::nullopt, family);
      }
    }
    // 9.
    for (Bindable& b : out_.entries) finish(b);
    // out_ is a member, so a plain return would copy the whole catalogue.
    return std::move(out_);
  }

 private:
  static std::vector<std::string_view> shortcuts_of(std::string_view id) {
    if (const auto text = default_shortcut(id)) return {*text};
    return {};
  }

  // 8.
  void add(CommandRef command, std::string_view label, std::span<const std::string_view> shortcuts,
           std::optional<MenuPath> given, Kind kind) {
    Bindable b = Bindable(std::move(command), std::string(label), keymap::Scope::app()).with_kind(std::move(kind));
    // Paths found in the menu tree win over the given one. The given path is a fallback, used when
    // the tree has none for this key and no tree entry already stands at exactly that path.
    if (const auto it = paths_.find(b.command.key()); it != paths_.end()) b.menus = it->second;
    else if (given && !taken_.contains(*given)) b.menus.push_back(std::move(*given));
    for (const auto text : shortcuts)
      if (auto binding = Binding::parse(text)) b.defaults.push_back(std::move(*binding));
    out_.entries.push_back(std::move(b));
  }

  static void finish(Bindable& b) {
    // Tools are the entries added with a family kind, so this files each of them under Tools. It
    // has to come before the return below, because tool commands carry parameters.
    if (!b.kind.is_plain()) b.places.push_back({"Tools", b.label});
    // All tools share the id tool.select and all panels window.panel. The tables below match by id
    // alone, so entries with parameters stop here.
    if (!b.command.params().is_null()) return;
    const std::string& id = b.command.id();
    b.toggle = b.label.starts_with(k_show_hide) || contains(toggle_ids(), id);
    if (contains(typing_commands(), id)) {
      static const keymap::Scope text = *keymap::Scope::make("Text");
      // The count is taken before the loop because the loop appends to the same list. One unscoped
      // default becomes two, the original and a copy in Text; defaults that already have a scope
      // are not copied.
      const std::size_t own = b.defaults.size();
      for (std::size_t i = 0; i < own; ++i)
        if (!b.defaults[i].scope) b.defaults.push_back(Binding::in_scope(b.defaults[i].trigger, text));
    }
    for (const OtherName& o : other_names())
      if (o.command == id) b.aliases.emplace_back(o.name);
    for (const FurtherPlace& f : further_places())
      if (f.command == id) b.places.emplace_back(f.path.begin(), f.path.end());
  }

  menu_paths::PathMap paths_;
  // Filled from the menu tree in the constructor and not extended by add(), so it answers whether
  // the tree itself uses a path.
  std::set<MenuPath> taken_;
  Catalog out_;
};

}  // namespace

Catalog build_catalog() { return Builder().build(); }

const Catalog& built() {
  // A function-local static is initialised once even when several threads call first, and the
  // reference stays valid until the program ends.
  static const Catalog catalog = build_catalog();
  return catalog;
}

}  // namespace vt::app_ui::keys
