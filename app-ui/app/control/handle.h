#pragma once
// Control requests on the interface thread: `handle` confines the request's file access and marks
// the object as serving, `handle_request` finds the method among the 31 and carries it out. Every
// failure of a method is an answer ({"error", "ok": false}); only the server closes connections.
// "ui.screenshot" is answered frames later: its outcome hands the request to the frame's screenshot
// steps (app/screenshot.cpp).

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app-ui/app/control/request.h"
#include "app-ui/kit/control/params.h"
#include "base/json.h"
#include "engine/engine_error.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class VellumtroveApp;
}

namespace vt::app_ui::control {

using Json = base::json::Value;

/// "ui.screenshot": the answer waits for a capture; the image goes to `path` when given.
struct DeferredScreenshot {
  std::optional<std::string> path;
};
using Outcome = std::variant<Json, DeferredScreenshot>;

// [SECTION] Answer forms
/// {"ok": true, "result": value}.
[[nodiscard]] Json ok(Json value);
/// {"ok": false, "error": text}.
[[nodiscard]] Json err(std::string_view text);
[[nodiscard]] Json err(const engine::EngineError& error);
/// `ok` of a value, `err` of a failure's text.
[[nodiscard]] Json wrap(std::expected<Json, std::string> outcome);


// [SECTION] Handling
/// The methods, compared whole and case-sensitive.
inline constexpr std::array<std::string_view, 31> k_methods = {
    "command",         "engine.execute",    "engine.commands",  "document.inspect", "app.open",
    "app.save",        "app.export",        "app.quit",         "ui.set",           "ui.menu.list",
    "ui.menu.invoke",  "ui.tool.list",      "ui.tool.select",   "ui.dialog.open",   "ui.dialog.set",
    "ui.dialog.confirm", "ui.dialog.cancel", "ui.docking",      "ui.resize",        "ui.focus",
    "ui.key",          "ui.text",           "ui.paste",         "ui.ime",           "ui.move",
    "ui.click",        "ui.drag",           "ui.pointer",       "ui.inspect",       "ui.screenshot",
    "ui.render",
};

/// Installs the clipboard guard, confines file access to the automation roots for the request's
/// duration, sets the serving flag (restoring its earlier value after), and handles the request.
[[nodiscard]] Outcome handle(VellumtroveApp& app, ui::Context& ctx, const ControlRequest& request);
/// Finds the method and carries it out; any other method answers "unknown method `{}`".
[[nodiscard]] Outcome handle_request(VellumtroveApp& app, ui::Context& ctx, const ControlRequest& request);

/// The frame's control seam: `handle`, then a deferred screenshot goes to admission with the
/// request's reply channel. None when the reply channel was taken (answered or kept).
[[nodiscard]] std::optional<Json> serve(VellumtroveApp& app, ui::Context& ctx, ControlRequest& request);

/// A connection closed: an interaction it opened with "edit.preview" and left open is committed.
void connection_ended(VellumtroveApp& app, std::uint64_t connection);

// [SECTION] Methods (methods.cpp, ui_report.cpp, render.cpp)
namespace methods {
[[nodiscard]] Json command(VellumtroveApp& app, const ControlRequest& request, const Json& params);
[[nodiscard]] Json engine_commands(VellumtroveApp& app);
[[nodiscard]] Json ui_set(VellumtroveApp& app, const Json& params);
[[nodiscard]] Json dialog_open(VellumtroveApp& app, const Json& params);
[[nodiscard]] Json dialog_set(VellumtroveApp& app, const Json& params);
[[nodiscard]] Json resize(ui::Context& ctx, const Json& params);
[[nodiscard]] Json render(VellumtroveApp& app, const Json& params);
// Pointer, key and text emulation (emulate.cpp): queued in `guarded_events` for later frames.
[[nodiscard]] Json key(VellumtroveApp& app, ui::Context& ctx, const Json& params);
/// Typed into a focused field or the open dialog; otherwise "text.insert" at the document's caret.
[[nodiscard]] Json text(VellumtroveApp& app, ui::Context& ctx, const Json& params);
[[nodiscard]] Json paste(VellumtroveApp& app, ui::Context& ctx, const Json& params);
[[nodiscard]] Json ime(VellumtroveApp& app, ui::Context& ctx, const Json& params);
[[nodiscard]] Json move(VellumtroveApp& app, ui::Context& ctx, const Json& params);
}  // namespace methods

// [SECTION] Emulated input (emulate.cpp)
/// At most this many events may wait in the two injected queues because of "ui.click"/"ui.drag".
inline constexpr std::uint64_t k_pending_event_limit = 10003;
inline constexpr std::uint64_t k_default_drag_steps = 8;
/// The most clicks of one "ui.click" and of one "ui.pointer" event.
inline constexpr std::uint64_t k_max_pointer_clicks = 255;

/// The toolkit's key name for `name`: one of its own names, else an alias matched ASCII-lower-cased
/// ("return" is "Enter"); none when neither knows it.
[[nodiscard]] std::optional<std::string> key_from(std::string_view name);
/// The events waiting in `guarded_events` and `injected_events` together.
[[nodiscard]] std::size_t pending_events(const VellumtroveApp& app);
/// "ui.click" and "ui.drag", told apart by `method`: every check passes before anything is queued.
[[nodiscard]] Json control_click(VellumtroveApp& app, ui::Context& ctx, std::string_view method, const Json& params);
/// "ui.pointer": each event to the current tool at once, in order; events before a failing one keep
/// their effect. Answers the cursor, the selection and the tool.
[[nodiscard]] Json control_pointer(VellumtroveApp& app, ui::Context& ctx, const Json& params);

/// The smallest and largest window side "ui.resize" passes on, in points.
inline constexpr float k_min_window_side = 1.0f;
inline constexpr float k_max_window_side = 16384.0f;
/// "ui.resize" without a width or height.
inline constexpr double k_default_width = 1440.0;
inline constexpr double k_default_height = 900.0;

/// The inspection object of "ui.inspect".
[[nodiscard]] Json inspect(VellumtroveApp& app, ui::Context& ctx);

/// The answer to a finished capture: its size, or with a path the PNG written there.
[[nodiscard]] Json save_screenshot(VellumtroveApp& app, const ui::Image& image, const std::optional<std::string>& path);

}  // namespace vt::app_ui::control
