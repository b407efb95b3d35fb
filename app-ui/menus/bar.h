#pragma once
// Lookups of the in-window menu bar over the menu tree.

#include <optional>
#include <string_view>

#include "app-ui/menus/tree.h"

namespace vt::app_ui::menus::bar {

/// A copy of the submenu "Top/Sub" directly under the top menu "Top"; none without a "/", for a
/// deeper path, or when either is missing.
[[nodiscard]] std::optional<Item> menu_bar_submenu(const Tree& tree, std::string_view path);

}  // namespace vt::app_ui::menus::bar
