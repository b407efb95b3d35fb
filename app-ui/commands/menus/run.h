#pragma once
// The interface-command dispatcher: each handler matches its own ids, in a fixed order; an id none
// claims is not handled and goes on to the engine. Handlers whose commands are not built yet still
// claim their ids, so an interface id never reaches the engine as an unknown command.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/kit/state/nested.h"
#include "app-ui/kit/state/ui_state.h"
#include "base/json.h"

namespace vt::app_ui {
class AppCore;
class VellumtroveApp;
}

namespace vt::app_ui::menus::run {

/// Done with a value, or failed with a message.
using Outcome = std::expected<base::json::Value, std::string>;
/// A handler's answer; none when it does not handle the id.
using Handled = std::optional<Outcome>;

/// The ids a handler claims.
[[nodiscard]] std::span<const std::string_view> claimed(ui_commands::Handler handler) noexcept;
/// The first handler, in dispatch order, that claims `id`.
[[nodiscard]] std::optional<ui_commands::Handler> claimant(std::string_view id) noexcept;

/// "window.drag", "window.close", "window.resize", "window.minimize" and "window.maximize".
[[nodiscard]] bool is_window_control(std::string_view id) noexcept;
/// Every window control when the window draws its own caption buttons; otherwise only minimizing,
/// once the native menu bar is installed.
[[nodiscard]] bool window_control_available(const AppCore& app, std::string_view id) noexcept;

inline constexpr std::string_view k_no_window_controls =
    "custom window controls are not available in this host";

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

/// The parameter `key` when the parameters are an object holding it; null otherwise.
[[nodiscard]] const base::json::Value* member(const base::json::Value& params, const char* key);
/// The same when it is a text.
[[nodiscard]] const std::string* text_member(const base::json::Value& params, const char* key);
/// A non-negative number without a fraction, as an integer; none for anything else (and for one
/// too large for 64 bits).
[[nodiscard]] std::optional<std::uint64_t> whole_number(const base::json::Value& value);
/// Inverts one interface switch; done with its new value.
Outcome flag(bool& value);
/// The rule of every switch with an optional "on": the flag "on" when given, else the inverse.
[[nodiscard]] bool switched(bool current, const base::json::Value& params);
/// Sets the screen mode; entering Presentation keeps the view and page history, leaving it puts
/// them back while the document's view still exists.
void set_screen_mode(VellumtroveApp& app, state::ScreenMode mode);
/// Shows or hides the floating Tabs panel.
void toggle_tabs_panel(VellumtroveApp& app);
/// Opens the dialog `id` over its kind's defaults in place of the open one, which is dropped
/// unconfirmed; done with null.
Outcome open_dialog(AppCore& app, std::string id, base::json::Value fields = base::json::Value::object());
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
/// The active document's stored title as `safe_title` makes it ("Untitled" for an empty title); empty
/// without a document.
[[nodiscard]] std::string proposed_title(const AppCore& app);

/// The task bar pin's coordinate limit, in points.
inline constexpr double k_pin_limit = 1'000'000.0;
/// The workspace a missing name and a deleted current workspace fall back to.
inline constexpr std::string_view k_default_workspace = "Essentials";

}  // namespace vt::app_ui::menus::run
