#pragma once
// The dockable panels: one ordered table of id, English title and icon name. Every list built from
// it (the Panels submenu, the shortcut catalogue's panel entries, the default icon column, the
// floating sizes) follows its order, and lookups by name take the first matching row. A leaf: it
// knows nothing of the docking surface.
//
// Two strengths of lookup: by exact id (`find`, stored layouts and the hidden map hold exact ids)
// and by name (`normalize`: an id or an English title, trimmed, ASCII case ignored), for names
// that come from users, menus and the control channel.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/docking/model.h"
#include "ui/docking/vocabulary.h"

namespace vt::app_ui::panel_docking {

struct Panel {
  /// lowerCamelCase, unique.
  std::string_view id;
  std::string_view title;
  /// A name the icon painter knows; several panels share one.
  std::string_view icon;
};

/// The document canvas inside the docking layout; in neither table, so `normalize` never gives it.
inline constexpr std::string_view k_canvas = "canvas";
/// The one float-only panel (the Tabs ruler): never docked, only a window of its own.
inline constexpr Panel k_float_only{"tabs", "Tabs", ""};

/// The 41 panels in registry order.
[[nodiscard]] std::span<const Panel> registry() noexcept;
/// The row whose id is exactly `id`; null for any other text, "canvas" and "tabs" included.
[[nodiscard]] const Panel* find(std::string_view id) noexcept;
/// The id of the first row whose id or title equals the trimmed name without regard to ASCII case.
[[nodiscard]] std::optional<std::string_view> normalize(std::string_view name) noexcept;
/// A tab placement's "before" panel is the canvas or an exact registry id; every other placement,
/// and a tab placement without one, passes.
[[nodiscard]] bool known(const ui::docking::Placement& placement) noexcept;

/// The panel ids placed while one layout is built, in placing order. Only registry ids enter, so
/// it never holds more than the registry's 41.
class Placed {
 public:
  /// The name's id, now placed; none for a name in no row or an id placed before.
  std::optional<std::string> take(std::string_view name);
  /// A dock tab group of the names that `take` accepts, in order; its active panel is the one the
  /// name at `active` normalises to when that was placed here, else the first. None when nothing
  /// was placed.
  std::optional<ui::docking::Group> group(std::span<const std::string> names, std::size_t active);
  [[nodiscard]] bool contains(std::string_view id) const noexcept;
  [[nodiscard]] const std::vector<std::string>& ids() const noexcept { return ids_; }

 private:
  std::vector<std::string> ids_;
};

}  // namespace vt::app_ui::panel_docking
