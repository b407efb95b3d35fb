#pragma once
// The confirm chain: what OK does with the open dialog. One table of exact dialog ids to handlers,
// filled by each handler file through its `add_…` function; then the generic command form for any
// other id beginning with "cmd:"; then "unknown dialog {id}". A dialog kind whose handler has not
// landed answers "`{id}` is not built yet", never "unknown dialog".
//
// A handler gets the dialog already taken out of the application and ends in one of three ways:
// closed (its result returned), kept open with the error in the status line, or kept open with the
// error in the dialog's own "status" line and any further fields it sets.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app-ui/dialogs/command_form.h"
#include "app-ui/dialogs/dialog.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {

using Outcome = std::expected<base::json::Value, std::string>;

/// What OK does for one dialog kind.
using ConfirmHandler = Outcome (*)(AppCore&, Dialog);

/// Hashes ids so the tables are looked up by a view without a copy.
struct IdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
};
using ConfirmTable = std::unordered_map<std::string, ConfirmHandler, IdHash, std::equal_to<>>;

// [SECTION] The three endings
/// The dialog stays closed; `result` is the answer.
[[nodiscard]] Outcome closed(Outcome result);
/// The dialog is open again as confirmed and `error` is shown in the status line.
[[nodiscard]] Outcome kept_open(AppCore& app, Dialog dialog, std::string error);
/// The dialog is open again with `text` said in it, the field `key` holding the keyboard; the
/// status line behind the dialog is left alone. Editing the field takes the text away.
[[nodiscard]] Outcome refused_field(AppCore& app, Dialog dialog, std::string_view key, std::string text);
/// The dialog is open again with `error` as its "status" and `extra`'s members set over its fields.
[[nodiscard]] Outcome kept_open_with_message(AppCore& app, Dialog dialog, std::string error,
                                             base::json::Value extra = base::json::Value::object());

/// `id` through the runner, or "`{id}` is not built yet" while the engine has no such command.
[[nodiscard]] Outcome run_if_built(AppCore& app, std::string_view id, base::json::Value params);

// [SECTION] Links to a dialog's own confirm
/// How a link to the confirm its dialog's own module specifies ends when that confirm fails.
enum class OwnedFailure : std::uint8_t { closed, status_line };
/// The dialog's own confirm (`AppSeams::owned_confirm`): its result closes the dialog; its failure
/// closes it or keeps it open with the error in the status line. "`{id}` is not built yet" until
/// that module lands.
[[nodiscard]] Outcome owned_confirm(AppCore& app, Dialog dialog, OwnedFailure on_failure);

// [SECTION] The table
/// The messages' handlers (alert, the page deletion warning).
void add_message_confirms(ConfirmTable& table);
/// Go to page, frame size, create table, and the links of the page, layout and document dialogs.
void add_page_layout_confirms(ConfirmTable& table);
/// QR code, frame fitting, polygon settings, import options, load styles and new workspace.
void add_object_page_confirms(ConfirmTable& table);
/// Place PDF.
void add_output_confirms(ConfirmTable& table);
/// The unsaved-changes question.
void add_unsaved_confirms(ConfirmTable& table);
/// Color theme, colour settings and the object layer options.
void add_colour_confirms(ConfirmTable& table);
/// The style deletions, paragraph borders and shading, and paragraph rules.
void add_text_style_confirms(ConfirmTable& table);
/// The fields of one paragraph rule: those whose key begins with `base`, `rule` and a point, keyed
/// by the rest.
[[nodiscard]] base::json::Value rule_edits(const Dialog& dialog, std::string_view base, std::string_view rule);
/// Every handler registered, with a stand-in for each titled kind whose handler has not landed.
[[nodiscard]] const ConfirmTable& confirm_table();
/// The kinds whose confirm is still the stand-in.
[[nodiscard]] std::span<const std::string_view> pending_confirms() noexcept;

/// The chain for a dialog taken out of the application: its handler, else the generic form for a
/// "cmd:" id, else the error "unknown dialog {id}" (the dialog stays closed).
[[nodiscard]] Outcome confirm_dialog(AppCore& app, Dialog dialog);

// [SECTION] The generic command form
/// A form field's value as a parameter: none for a blank text; a text that reads as JSON other than
/// a string (and is no infinite or NaN number) as that value; other texts trimmed, as strings; any
/// other value as it stands.
[[nodiscard]] std::optional<base::json::Value> form_value(const base::json::Value& field);
/// The parameters of `fields` that `dialog` holds, each through `form_value`.
[[nodiscard]] base::json::Value form_params(const Dialog& dialog, std::span<const CommandField> fields);
/// Runs the command after "cmd:" with the form's parameters; a failure reopens the dialog with the
/// error as its "status".
[[nodiscard]] Outcome confirm_command_form(AppCore& app, Dialog dialog);

}  // namespace vt::app_ui::dialogs
