#pragma once
// The interface-command dispatcher: each handler matches its own ids, in a fixed order; an id none
// claims is not handled and goes on to the engine. Handlers whose commands are not built yet still
// claim their ids, so an interface id never reaches the engine as an unknown command.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/menus/ui_commands.h"
#include "base/json.h"

namespace vt::app_ui {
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
[[nodiscard]] bool window_control_available(const VellumtroveApp& app, std::string_view id) noexcept;

inline constexpr std::string_view k_no_window_controls =
    "custom window controls are not available in this host";

/// The interface-command dispatcher; `params` is consumed.
[[nodiscard]] Handled run_ui(VellumtroveApp& app, std::string_view id, base::json::Value& params);

}  // namespace vt::app_ui::menus::run
