#pragma once
// The interface-command dispatcher: each handler matches its own ids, in a fixed order; an id none
// claims is not handled and goes on to the engine. Handlers whose commands are not built yet still
// claim their ids, so an interface id never reaches the engine as an unknown command. The handlers
// act on the main-window object, so they are the application's own.

#include <array>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/commands/menus/run.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/kit/state/nested.h"
#include "app-ui/kit/state/ui_state.h"
#include "base/json.h"

namespace vt::app_ui {
class VellumtroveApp;
}

namespace vt::app_ui::menus::run {

/// The ids a handler claims.
[[nodiscard]] std::span<const std::string_view> claimed(ui_commands::Handler handler) noexcept;
/// The first handler, in dispatch order, that claims `id`.
[[nodiscard]] std::optional<ui_commands::Handler> claimant(std::string_view id) noexcept;

/// The interface-command dispatcher; `params` is consumed.
[[nodiscard]] Handled run_ui(VellumtroveApp& app, std::string_view id, base::json::Value& params);

// [SECTION] Shared by the handlers

/// One command a handler carries out: its id and what runs it.
struct Command {
  std::string_view id;
  Outcome (*run)(VellumtroveApp&, const base::json::Value&);
};
/// Runs the row of `table` whose id is exactly `id` (the length, then the bytes); none when no row
/// has it.
[[nodiscard]] Handled dispatch(std::span<const Command> table, VellumtroveApp& app, std::string_view id,
                               const base::json::Value& params);

/// Inverts one interface switch; done with its new value.
Outcome flag(bool& value);
/// The rule of every switch with an optional "on": the flag "on" when given, else the inverse.
[[nodiscard]] bool switched(bool current, const base::json::Value& params);
/// Sets the screen mode; entering Presentation keeps the view and page history, leaving it puts
/// them back while the document's view still exists.
void set_screen_mode(VellumtroveApp& app, state::ScreenMode mode);
/// Shows or hides the floating Tabs panel.
void toggle_tabs_panel(VellumtroveApp& app);
/// Runs another interface command through the dispatcher; an id no handler takes answers null.
Outcome again(VellumtroveApp& app, std::string_view id, base::json::Value params);

/// The factors of Zoom In and Zoom Out; the second undoes the first exactly.
inline constexpr double k_zoom_in = 1.5;
inline constexpr double k_zoom_out = 2.0 / 3.0;
/// Where the Tabs panel opens without a canvas area, and its offset from the canvas area's corner.
inline constexpr std::array<float, 2> k_tabs_default_at = {300.0f, 140.0f};
inline constexpr std::array<float, 2> k_tabs_offset = {80.0f, 60.0f};
inline constexpr std::uint8_t k_tabs_countdown = 2;

/// The view, display and document-switching commands the dispatcher carries out itself
/// (view_commands.cpp).
[[nodiscard]] Handled run_ui_view(VellumtroveApp& app, std::string_view id, base::json::Value& params);
/// Window, file, place, export and dialog-opening commands (file_commands.cpp).
[[nodiscard]] Handled run_ui_part1(VellumtroveApp& app, std::string_view id, base::json::Value& params);
/// Dialog, panel, page and spread, style-loading and swatch-saving commands (dialog_commands.cpp).
[[nodiscard]] Handled run_ui_part2(VellumtroveApp& app, std::string_view id, base::json::Value& params);
/// Navigation, proofing, fitting, panel and shortcut commands (nav_commands.cpp).
[[nodiscard]] Handled run_ui_part4(VellumtroveApp& app, std::string_view id, base::json::Value& params);
/// Help, workspace and window-setting commands (window_commands.cpp).
[[nodiscard]] Handled run_ui_part5(VellumtroveApp& app, std::string_view id, base::json::Value& params);

// [SECTION] File questions of the interface commands (command_dialogs.cpp)

/// Save As: asks where, proposing the active document's title with the document extension, and
/// saves there with "file.saveAs".
[[nodiscard]] Outcome save_as_dialog(VellumtroveApp& app, std::source_location at = std::source_location::current());
/// Asks for a file to place and runs the interface command `id` again with "path" set to it.
void rerun_with_path(VellumtroveApp& app, std::string_view id, const base::json::Value& params,
                     std::source_location at = std::source_location::current());

/// The task bar pin's coordinate limit, in points.
inline constexpr double k_pin_limit = 1'000'000.0;
/// The workspace a missing name and a deleted current workspace fall back to.
inline constexpr std::string_view k_default_workspace = "Essentials";

}  // namespace vt::app_ui::menus::run
