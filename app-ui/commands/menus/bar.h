#pragma once
// The in-window menu bar and the drop-down menus it and the canvas context menu are made of.
//
// Menus are the toolkit's popups: a bar title opens a root popup, a submenu title a child menu of
// it. Entries never let the toolkit close a popup on a click; a chosen entry closes the chain
// itself from the innermost popup, so disabled entries, separators, the scroll bar and "Show All
// Menu Items" leave the menus open, and a click outside closes them. Labels are drawn by us (right
// to left in a right-to-left language), with the shortcut at the far end in the weak colour.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app-ui/commands/menus/tree.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus::bar {

/// A copy of the submenu "Top/Sub" directly under the top menu "Top"; none without a "/", for a
/// deeper path, or when either is missing.
[[nodiscard]] std::optional<Item> menu_bar_submenu(const Tree& tree, std::string_view path);

/// The bar's height in points; it takes this band off the top of the window.
inline constexpr float k_bar_height = 24.0f;
/// Space on each side of a title inside its button.
inline constexpr float k_title_padding = 8.0f;
/// The narrowest a menu column is, and the widest in a right-to-left language.
inline constexpr float k_column_min_width = 240.0f;
inline constexpr float k_column_max_width_rtl = 320.0f;
/// What `menu_max_height` keeps free beside the frame's margins and outline.
inline constexpr float k_height_slack = 8.0f;
/// Between a label and the shortcut at the far end of its entry.
inline constexpr float k_shortcut_gap = 24.0f;

/// One part of a menu column: the menu path its entries' keys are made from, and the entries.
struct Section {
  std::string path;
  std::vector<Item> items;
};

/// The titles of the bar in the order shown: the tree's order, reversed in a right-to-left
/// language (so the row ends with File).
[[nodiscard]] std::vector<std::string_view> bar_titles(const Tree& tree, bool right_to_left);
/// Where each title's button lies in the bar `row`: side by side from the left edge, each as wide
/// as its text (`text_widths`, in the order shown) and the padding on both sides, as high as the row.
[[nodiscard]] std::vector<ui::Rect> title_rects(ui::Rect row, std::span<const float> text_widths);
/// The buttons of the bar as the last pass laid them out: (English title, rectangle), in the
/// order shown; empty before the bar was drawn.
[[nodiscard]] std::vector<std::pair<std::string, ui::Rect>> shown_titles(ui::Context& ctx);

/// An entry or submenu title of the open menus, as drawn: its label (translated, without a check
/// mark), rectangle and whether it takes a click.
struct ShownEntry {
  std::string label;
  ui::Rect rect;
  bool enabled = true;
};
/// The entries of the menus open in the last pass that drew any, when that was this pass or the
/// one before; empty otherwise.
[[nodiscard]] std::vector<ShownEntry> shown_entries(ui::Context& ctx);

/// The menu frame's room: its inner margins above and below and its outline width.
struct FrameMargins {
  float top = 0.0f;
  float bottom = 0.0f;
  float outline = 0.0f;
};
/// The height an open menu may take in the `screen`: below or above its bar button, or beside
/// its submenu button (`submenu`), whichever has more room; the whole screen without a button;
/// less the frame's margins, twice its outline and `k_height_slack`, and never below 1.
[[nodiscard]] float menu_max_height(ui::Rect screen, std::optional<ui::Rect> button, bool submenu,
                                    FrameMargins margins) noexcept;
/// The same in the toolkit's current window: its content rectangle as the screen, the popup
/// style's margins.
[[nodiscard]] float menu_max_height(ui::Context& ctx, std::optional<ui::Rect> button);

/// Draws the titles of the top menus side by side from `row`'s left edge in the current toolkit
/// window, each as high as `row`; answers the x where they end.
float menu_titles(AppCore& app, ui::Context& ctx, ui::Rect row);
/// Draws the menu bar in a band at the top of `area` and takes the band off it.
void menu_bar(AppCore& app, ui::Area& area);

/// A drop-down menu's button: outside a menu a button that opens its popup below it (the layout
/// rectangle `at` when given, else the next place in the window's layout), inside a menu a
/// submenu title that opens beside it. `contents` draws the open menu; answers whether it was open
/// in this pass. The button's rectangle is kept by its id, so the next pass limits the menu's height
/// by where the button stood.
bool menu_button(AppCore& app, ui::Context& ctx, std::string_view id, std::string_view label,
                 const std::function<void()>& contents, std::optional<ui::Rect> at = std::nullopt);

/// Draws the sections one below the other, then, when entries were hidden and hidden entries are
/// not shown, a separator and "Show All Menu Items". At least `k_column_min_width` wide, at most
/// `k_column_max_width_rtl` and right-aligned in a right-to-left language (the caller sizes the
/// popup before it begins; see `column_constraints`).
void menu_column(AppCore& app, ui::Context& ctx, std::span<const Section> sections);
/// The popup's size limits for a menu column of at most `max_height` points of content.
void column_constraints(const AppCore& app, float max_height);
/// The window padding a menu takes: the style's own, whatever the bar, panel or canvas that opens
/// it pushed for its own frame. A popup opened inside a window without padding inherits none, and
/// its rows, which reach half an item spacing past the content, are cut at both ends.
[[nodiscard]] ImVec2 menu_padding();
/// Draws the entries of one list with their path; answers how many were skipped as hidden, those of
/// the submenus open in this pass included.
std::size_t menu_items(AppCore& app, ui::Context& ctx, std::span<const Item> items, std::string_view path);
/// The recent files of File › Open Recent, then a separator when there are any.
void recent_menu_items(AppCore& app, ui::Context& ctx);

/// One entry of the current menu as the menus draw theirs (the label right to left when the
/// language asks, in the weak colour when disabled, noted for `shown_entries`); never closes the
/// menu. True when chosen in this pass. Give each entry of a menu its own id scope.
bool entry_row(AppCore& app, ui::Context& ctx, std::string_view label, bool enabled);

/// The label an entry shows: the translation of its label ("Reset" and the workspace's name for
/// "window.resetWorkspace", the workspace's name in brackets for "window.workspace"), after "✓ "
/// when checked or three blanks when it could be.
[[nodiscard]] std::string entry_label(const AppCore& app, const Item& item);

}  // namespace vt::app_ui::menus::bar
