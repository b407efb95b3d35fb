#pragma once
// The Pages panel's menus: the page menu (a page's context menu), the empty area's menu, a
// parent's context menu and the footer's Edit Page Size menu. Each entry acts once (one command,
// or one dialog opened) and closes its menu; a failed command goes to the status line.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app-ui/panels/pages/panel.h"

namespace vt::app_ui::panels::pages {

/// The page menu's entries that are shown only sometimes.
struct PageMenuShown {
  bool delete_spread = false;
  bool add_to_previous = false;
  friend bool operator==(const PageMenuShown&, const PageMenuShown&) = default;
};
/// For a page of spread `spread` holding `pages` pages.
[[nodiscard]] PageMenuShown page_menu_shown(std::size_t spread, std::size_t pages) noexcept;

/// "Add to Previous Spread" for 0-based page `page` of spread `spread` (> 0).
[[nodiscard]] Command add_to_previous(std::size_t page, std::size_t spread);

struct PageSizePreset {
  std::string_view name;
  double width = 0.0, height = 0.0;
};
/// The fourteen presets of the Edit Page Size menu, in its order.
[[nodiscard]] std::span<const PageSizePreset> page_size_presets() noexcept;
/// "layout.pageSize" for the 0-based page `page` of `width` × `height` points: the preset turned
/// so that a page wider than high stays so.
[[nodiscard]] Command page_size_command(const PageSizePreset& preset, std::size_t page, double width, double height);

/// The page menu's entries for 0-based page `page` of spread `spread`, into the open popup.
void page_menu(AppCore& app, const doc::Document& doc, std::size_t page, std::size_t spread);
/// The three-line menu's own entries: the page menu of the current page and a separator; nothing
/// without an active document or when the current page is not in it.
void panel_menu(AppCore& app);
/// The empty area's entries, for the current page `current`.
void empty_menu(AppCore& app, std::size_t current);
/// The parent's entries.
void parent_menu(AppCore& app, doc::SpreadId parent);
/// The Edit Page Size entries for the current page.
void page_size_menu(AppCore& app, const doc::Document& doc, std::size_t current);

}  // namespace vt::app_ui::panels::pages
