#pragma once
// The application's menus as data: nine static tables of menu lines, one per top menu, in the
// menu-bar order. The line format is read by the menu tree (tree.h); the lines are kept exactly as
// written so that "ui.menu.list" can answer them and the shortcut catalogue can walk their paths.

#include <optional>
#include <span>
#include <string_view>

namespace vt::app_ui::menus::tables {

struct Menu {
  /// The top menu's English title.
  std::string_view title;
  std::span<const std::string_view> lines;
};

/// File, Edit, Layout, Type, Object, Table, View, Window, Help, in that order.
[[nodiscard]] std::span<const Menu> all() noexcept;

}  // namespace vt::app_ui::menus::tables

namespace vt::app_ui::menus::tables {

/// The panel a built-in workspace opens: "swatches" for "Printing and Proofing", "buttons" for
/// "Interactive for PDF", "liquid" for "Digital Publishing" (exact, case-sensitive); none otherwise.
[[nodiscard]] std::optional<std::string_view> workspace_open_panel(std::string_view workspace) noexcept;

}  // namespace vt::app_ui::menus::tables
