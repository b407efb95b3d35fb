#pragma once
// The menu tree: the nine menu tables parsed into entries, and the queries the menu bar, the
// context menu, the shortcut catalogue, the native menu bar and the menu customization dialog make
// of it. The tree is data: it never reads the document, and labels stay English until drawn.
//
// Line format, tested in this order: "-" a separator; ">Title" opens a submenu up to its matching
// "<"; the exact lines "ui:window.panel", "ui:window.workspace" and "ui:window.brightness" expand
// into generated submenus; any other line is a command: everything up to the first ":" is dropped,
// the rest is "id", "id|label" or "id|label|JSON" (the JSON may itself hold "|").

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus {

/// One menu entry: a command, a separator or a submenu.
struct Item {
  enum class Kind : std::uint8_t { command, separator, submenu };
  Kind kind = Kind::separator;
  /// A command's English label, or a submenu's English title.
  std::string label;
  /// A command's id.
  std::string id;
  /// A command's parameters; null when it has none.
  base::json::Value params;
  /// A default shortcut that travels with a command entry (the menus show the keymap's instead).
  std::optional<std::string_view> shortcut;
  /// A submenu's entries.
  std::vector<Item> items;

  [[nodiscard]] static Item separator() { return Item{}; }
  [[nodiscard]] static Item submenu(std::string title, std::vector<Item> items);
  [[nodiscard]] static Item command(std::string label, std::string id, base::json::Value params,
                                    std::optional<std::string_view> shortcut);
  [[nodiscard]] bool is_command() const noexcept { return kind == Kind::command; }
  [[nodiscard]] bool is_separator() const noexcept { return kind == Kind::separator; }
  [[nodiscard]] bool is_submenu() const noexcept { return kind == Kind::submenu; }
  friend bool operator==(const Item&, const Item&) = default;
};

/// The label and default shortcut a command id resolves to: the interface command's, else the
/// engine command's; none for an id neither declares.
struct Resolved {
  std::string_view label;
  std::optional<std::string_view> shortcut;
};
using Resolver = std::function<std::optional<Resolved>(std::string_view id)>;

/// The lookup the menus use: a hash index over the interface commands and the engine registry,
/// built once on first use (interface commands win over engine commands of the same id).
[[nodiscard]] std::optional<Resolved> resolve(std::string_view id);
/// The same answers by scanning both tables in order, as a plain lookup would; only for comparing.
[[nodiscard]] std::optional<Resolved> resolve_by_scan(std::string_view id);

/// A command entry for the id: labelled by its command (or by the id itself when no command
/// declares it), with that command's default shortcut.
[[nodiscard]] Item cmd_item(std::string_view id, base::json::Value params);

/// Top menus in bar order: (English title, entries).
using Tree = std::vector<std::pair<std::string_view, std::vector<Item>>>;

namespace tree {

/// Parses menu lines; never fails (see the format above).
[[nodiscard]] std::vector<Item> parse_entries(std::span<const std::string_view> lines);
/// The same with another lookup in place of `resolve` (the benchmark's linear one).
[[nodiscard]] std::vector<Item> parse_entries(std::span<const std::string_view> lines, const Resolver& lookup);

/// The tree of the nine tables, parsed once per run: the tables and both command tables are fixed
/// for the run, so every fresh parse would give the same tree.
[[nodiscard]] const Tree& menu_tree();
/// A fresh parse of the nine tables (what `menu_tree` keeps), with the given lookup.
[[nodiscard]] Tree build_menu_tree(const Resolver& lookup);

/// (menu path, English label) of every command entry, depth first in table order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> all_menu_items();
/// The menu path, "/" and the label.
[[nodiscard]] std::string menu_key(std::string_view path, std::string_view label);

/// Removes the command entries without parameters whose id passes the test, at every depth; a
/// list that lost an entry drops its leading, doubled and trailing separators.
void without_commands(std::vector<Item>& items, const std::function<bool(std::string_view)>& drop);

/// The tree for the native bar: without the commands its application menu carries (quit, about,
/// the community link, preferences), and "Minimize" with a separator at the top of "Window".
[[nodiscard]] Tree native_menu_tree();
/// Every "&" doubled, so the native bar shows it rather than taking a mnemonic from it.
[[nodiscard]] std::string native_label(std::string_view label);

/// One "app.openRecent" entry per recent file, most recent first, then a separator; nothing for
/// an empty list.
[[nodiscard]] std::vector<Item> recent_items(const AppCore& app);
[[nodiscard]] std::vector<Item> recent_items(std::span<const std::string> paths);
/// The path's file name, ill-formed UTF-8 replaced by U+FFFD; the whole path when it has no file
/// name (a root, or ending in "..").
[[nodiscard]] std::string recent_label(std::string_view path);

}  // namespace tree

}  // namespace vt::app_ui::menus
