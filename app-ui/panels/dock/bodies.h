#pragma once
// Panel ids to the code that draws each panel's body. The table has one row per registry panel
// and one for the float-only Tabs ruler; each row starts as a stand-in that draws the panel's
// title and "not built yet", until the panel's own code registers its function. An id in no row
// draws the Info panel's row.
//
// The float-only windows (the Tabs ruler) never enter the docking layout: each open one is a
// toolkit window of its own at the position `UiState::floating` keeps for it during the run.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dock {

using Body = std::function<void(AppCore&, ui::Area&)>;
/// A body that still needs the main-window object (`App`, complete where this is called): the
/// table calls it with the core, which the application is.
template <class App, class F>
[[nodiscard]] Body over_app(F f) {
  return [f = std::move(f)](AppCore& core, ui::Area& area) { f(dynamic_cast<App&>(core), area); };
}

/// The "pages" region's height bounds, in points.
inline constexpr float k_pages_min_height = 160.0f;
inline constexpr float k_pages_max_height = 560.0f;
/// The Tabs window's default width; its body is the content height less this.
inline constexpr float k_float_window_width = 560.0f;
inline constexpr float k_float_window_chrome = 160.0f;

class BodyTable {
 public:
  /// The 41 registry panels, then "tabs".
  static constexpr std::size_t k_rows = 42;
  /// Every row a stand-in.
  BodyTable();
  /// Registers the body of the row whose id is exactly `id`; false (nothing changed) for any other.
  bool set(std::string_view id, Body body);
  /// The row of exactly `id`; the Info row for any other id.
  [[nodiscard]] const Body& of(std::string_view id) const;
  /// The row of `id` holds a registered body, not the stand-in.
  [[nodiscard]] bool built(std::string_view id) const;
  /// Registers what the panel's three-line menu shows before the docking's own entries; false
  /// (nothing changed) for an id in no row.
  bool set_menu(std::string_view id, Body menu);
  /// The row's own menu entries; null when it has none.
  [[nodiscard]] const Body* menu_of(std::string_view id) const;

 private:
  struct Row {
    std::string_view id;
    Body body;
    bool built = false;
    Body menu;
  };
  [[nodiscard]] std::optional<std::size_t> row_of(std::string_view id) const noexcept;
  std::array<Row, k_rows> rows_;
};

/// Draws the panel's body by exact id.
void panel_body(const BodyTable& bodies, AppCore& app, ui::Area& area, std::string_view panel);
/// Exactly "tabs".
[[nodiscard]] bool float_only(std::string_view panel) noexcept;
/// Exactly "pages", which scrolls and splits itself.
[[nodiscard]] bool scrolls_itself(std::string_view panel) noexcept;
/// "pages" in a region of the full width and `greatest` clamped to 160..560 points; any other
/// panel in a vertical scroll area at most `greatest` tall.
void scrolled_body(const BodyTable& bodies, AppCore& app, ui::Area& area, std::string_view panel,
                   float greatest);
/// The open float-only windows of `UiState::floating`, once a frame after the docking.
void float_only_windows(const BodyTable& bodies, AppCore& app, ui::Area& area);

}  // namespace vt::app_ui::dock
