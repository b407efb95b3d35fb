#pragma once
// The dockable panels: one ordered table of id, English title and icon name. Every list built from
// it (the Panels submenu, the shortcut catalogue's panel entries, the default icon column) follows
// its order, and lookups by name take the first matching row.

#include <span>
#include <string_view>

namespace vt::app_ui::panels {

struct Panel {
  /// lowerCamelCase, unique.
  std::string_view id;
  std::string_view title;
  /// A name the icon painter knows; several panels share one.
  std::string_view icon;
};

/// The 41 panels in registry order.
[[nodiscard]] std::span<const Panel> registry() noexcept;

}  // namespace vt::app_ui::panels
