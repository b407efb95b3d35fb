#pragma once
// What the interface commands share with every layer that answers or reads them: their outcome, the
// readers of their parameters, the window-control check, opening a dialog and the proposed title.
// The dispatcher and its handlers act on the main-window object and live with it
// (app/ui_commands/run.h).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus::run {

/// Done with a value, or failed with a message.
using Outcome = std::expected<base::json::Value, std::string>;
/// A handler's answer; none when it does not handle the id.
using Handled = std::optional<Outcome>;

/// "window.drag", "window.close", "window.resize", "window.minimize" and "window.maximize".
[[nodiscard]] bool is_window_control(std::string_view id) noexcept;
/// Every window control when the window draws its own caption buttons; otherwise only minimizing,
/// once the native menu bar is installed.
[[nodiscard]] bool window_control_available(const AppCore& app, std::string_view id) noexcept;

inline constexpr std::string_view k_no_window_controls =
    "custom window controls are not available in this host";

/// The parameter `key` when the parameters are an object holding it; null otherwise.
[[nodiscard]] const base::json::Value* member(const base::json::Value& params, const char* key);
/// The same when it is a text.
[[nodiscard]] const std::string* text_member(const base::json::Value& params, const char* key);
/// A non-negative number without a fraction, as an integer; none for anything else (and for one
/// too large for 64 bits).
[[nodiscard]] std::optional<std::uint64_t> whole_number(const base::json::Value& value);
/// Opens the dialog `id` over its kind's defaults in place of the open one, which is dropped
/// unconfirmed; done with null.
Outcome open_dialog(AppCore& app, std::string id, base::json::Value fields = base::json::Value::object());

/// The active document's stored title as `safe_title` makes it ("Untitled" for an empty title); empty
/// without a document.
[[nodiscard]] std::string proposed_title(const AppCore& app);

}  // namespace vt::app_ui::menus::run
