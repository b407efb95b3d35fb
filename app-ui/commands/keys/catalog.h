#pragma once
// The shortcut catalogue: one entry per interface command, engine command, panel and tool, each
// with its label, default shortcuts, menu paths, other places, other names and flags, in that
// order of sources. Built once per run (`built`) and shared by every keymap the application makes:
// the keymap keeps the catalogue as one immutable block that copies share.
//
// Labels and paths are English; they are translated where they are shown. Default shortcut texts
// that do not read are skipped without a message.

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keymap/keymap.h"

namespace vt::app_ui::menus {
struct Item;
}

namespace vt::app_ui::keys {

struct Catalog {
  std::vector<keymap::Bindable> entries;
  /// Engine command ids that stand in no menu: the Keyboard Shortcuts dialog leaves them out.
  std::set<std::string, std::less<>> unlisted;
};

/// The catalogue from its sources, in nine steps (catalog.cpp).
[[nodiscard]] Catalog build_catalog();
/// The catalogue of this run, built on first use.
[[nodiscard]] const Catalog& built();

/// The default shortcut of a command id: the engine's when the engine knows the id and gives one,
/// else the interface command's own. The menus' shortcut labels use the same.
[[nodiscard]] std::optional<std::string_view> default_shortcut(std::string_view id);

// [SECTION] The catalogue's own tables

struct PanelShortcut {
  std::string_view panel;
  std::string_view shortcut;
};
/// The panels' own default shortcuts, 9 rows.
[[nodiscard]] std::span<const PanelShortcut> panel_shortcuts() noexcept;

struct Twin {
  std::string_view panel;
  std::string_view command;
};
/// A panel and the command whose default shortcut the panel's command shares; the two never
/// conflict. 7 rows.
[[nodiscard]] std::span<const Twin> twin_commands() noexcept;

struct OtherName {
  std::string_view command;
  std::string_view name;
};
/// Further names for matching other applications' shortcut lists by name, 13 rows in order.
[[nodiscard]] std::span<const OtherName> other_names() noexcept;

/// Commands that are show/hide toggles without a "Show/Hide " label.
[[nodiscard]] std::span<const std::string_view> toggle_ids() noexcept;
/// Commands that also work while typing: their default bindings are copied into "Text".
[[nodiscard]] std::span<const std::string_view> typing_commands() noexcept;

struct FurtherPlace {
  std::string_view command;
  std::span<const std::string_view> path;
};
/// Other places a command stands, 1 row.
[[nodiscard]] std::span<const FurtherPlace> further_places() noexcept;

namespace menu_paths {

/// Binding key to the menu paths of its entries, in menu order.
using PathMap = std::map<std::string, std::vector<keymap::MenuPath>, std::less<>>;

/// Files the command entries of `items` under their binding keys, each as `path` followed by the
/// entry's label; a submenu's title is appended to `path` while its items are walked.
void walk(std::span<const menus::Item> items, keymap::MenuPath& path, PathMap& map);

}  // namespace menu_paths

}  // namespace vt::app_ui::keys
