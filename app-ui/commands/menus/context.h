#pragma once
// The canvas context menu: three tables of menu lines (objects, text being edited, the empty
// canvas), completed for objects by lines that follow what is selected. A line "menu:" and a path
// brings a submenu of the menu bar in, drawn with the bar's own path so that its entries keep their
// states, shortcuts and hidden entries; every other run of lines becomes a "Context" section.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app-ui/commands/menus/bar.h"

namespace vt::ui {
class Context;
}

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus::context {

/// What a right-click found, as the canvas decides it.
enum class Kind : std::uint8_t { objects = 0, text = 1, canvas = 2 };

/// The fixed tables: 29 lines for objects, 16 for text and 16 for the empty canvas.
[[nodiscard]] std::span<const std::string_view> object_lines() noexcept;
[[nodiscard]] std::span<const std::string_view> text_lines() noexcept;
[[nodiscard]] std::span<const std::string_view> canvas_lines() noexcept;

/// The lines of a kind's menu: for objects the table, then "Fitting" when a selected item holds a
/// placed graphic, "Content" and "Effects", and the text-frame entries when a selected item is a
/// text frame (selected ids naming no item are skipped; without a document neither holds).
[[nodiscard]] std::vector<std::string_view> context_lines(const AppCore& app, Kind kind);
/// The sections of those lines over the tree: pending lines close into a "Context" section (also
/// an empty one) before each "menu:" line, whose submenu, looked up with `menu_bar_submenu`, makes a
/// section of its own with the path up to its last "/" (no entry when the path names no submenu).
[[nodiscard]] std::vector<bar::Section> sections(std::span<const std::string_view> lines, const Tree& tree);

/// Draws the menu of a kind in the popup being drawn and activates a chosen entry.
void context_menu(AppCore& app, ui::Context& ctx, Kind kind);

}  // namespace vt::app_ui::menus::context
