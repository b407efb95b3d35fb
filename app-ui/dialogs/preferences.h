#pragma once
// The Preferences dialog: the engine preferences, the interface settings and, with a document,
// its own preferences, edited in one window whose section list sits beside the chosen section's
// body. The opener seeds the fields once ("app.preferences"); language and brightness act live
// through the frame's one-shot fields, and the host's cancel and replacement put them back. OK is
// one fixed sequence of commands that stops at the first failing step.

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/widgets.h"
#include "base/json.h"
#include "ui/ids.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {

/// The sections listed: eighteen when the dialog edits a document ("horizontalUnits" present and
/// "defaults" not true), else thirteen.
[[nodiscard]] std::span<const widgets::Section> preference_sections(const Dialog& d);

/// The arguments of "prefs.set" (step 1 of OK), or, for the defaults of new documents, the
/// message of the first increment that does not read.
[[nodiscard]] std::expected<base::json::Value, std::string> prefs_set_params(AppCore& app, const Dialog& d);
/// The arguments of "document.preferences" (step 13).
[[nodiscard]] base::json::Value document_preferences_params(const Dialog& d);
/// Runs one command of the OK sequence (the interface runner, or a test's recording one).
using PrefsRunner = std::function<Outcome(std::string_view id, base::json::Value params)>;
/// The OK sequence, each command through `run`, in this order: the checks, "prefs.set", dynamic
/// spelling, "spelling.setWords", the story editor size, the display quality, "window.richBlack",
/// "window.brightness", "window.toolsDoubleColumn", "window.uiScale", auto-collapse,
/// "view.snapPreferences", "document.preferences".
[[nodiscard]] Outcome preferences_ok(AppCore& app, Dialog d, const PrefsRunner& run);
/// OK: the whole sequence through the interface runner. A failing check or "prefs.set" keeps the dialog open with the text in
/// "status"; a later failing step closes it, the earlier steps having taken effect.
[[nodiscard]] Outcome confirm_preferences(AppCore& app, Dialog d);

/// The body of one frame: the section list, a separator and the section's body, mirrored in a
/// right-to-left interface language.
void preferences_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action& action);
/// The rows of section `id`; an id not listed draws General.
void preference_section(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view id);

/// Where the widget bound to field `key` was shown ("applyLanguage" for the language list,
/// "brightness" for the theme swatches).
[[nodiscard]] ui::WidgetId preference_widget_id(std::string_view key) noexcept;

void add_preferences_body(BodyTable& table);
void add_preferences_confirm(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs
