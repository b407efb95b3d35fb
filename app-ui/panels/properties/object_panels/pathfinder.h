#pragma once
// The docked Pathfinder panel: four labelled groups of buttons (paths, Boolean operations, convert
// shape, convert point), each a row that wraps onto further lines in a narrow panel, and the row of
// Boolean operations alone (`pathfinder_row`) for the Properties panel. Every button runs one
// command on the selection; nothing is read from the document.

#include <span>
#include <string_view>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::object_panels {

struct PathButton {
  std::string_view icon, command;
  /// The JSON parameters as text, parsed at the click.
  std::string_view params;
  std::string_view tip;
};
struct PathGroup {
  std::string_view label;
  std::span<const PathButton> buttons;
};
/// "Paths:", "Pathfinder:", "Convert Shape:", "Convert Point:" in drawing order.
[[nodiscard]] std::span<const PathGroup> path_groups() noexcept;
/// A button's parameters: its text parsed, the JSON null when the text does not parse.
[[nodiscard]] base::json::Value button_params(const PathButton& b);

/// The across and down spacing of a group's wrapping row, and the across spacing of `pathfinder_row`.
inline constexpr ui::Vec2 k_group_spacing{12, 8};
inline constexpr float k_row_spacing = 8.0f;

/// The body of the panel "pathfinder".
void pathfinder_panel(AppCore& app, ui::Area& area);
/// The five Boolean operations in one row.
void pathfinder_row(AppCore& app, ui::Context& ctx);

}  // namespace vt::app_ui::panels::properties::object_panels
