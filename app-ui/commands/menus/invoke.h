#pragma once
// What choosing a menu entry, a shortcut or a context-menu line does with its (command id,
// parameters): most run through `AppCore::run`; a command that needs the user's input opens
// its dialog instead (a dedicated one, or the generic form of an engine command with required
// parameters); closing an unsaved document asks; a native menu's edit command goes to a focused
// text field. Nothing here reports failure: the runner puts a failed command on the status line.
// No document state is held across a run, which may close or replace it.

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/json.h"

namespace vt::ui {
class Context;
}

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus::invoke {

/// Runs the chosen entry; `params` null means the entry carries none, which lets it open a dialog.
void activate(AppCore& app, std::string_view id, base::json::Value params);
/// A native menu bar's choice: the six text-field edit commands go to a focused text field (cut,
/// copy and paste also to a canvas tool taking text), everything else to `activate`.
void activate_native(AppCore& app, ui::Context& ctx, std::string_view id, base::json::Value params);
/// Queues the input a text field would get from the keyboard for cut, copy, paste, undo, redo and
/// select all, and asks for a repaint; false and nothing queued for any other id.
bool forward_to_text_edit(AppCore& app, ui::Context& ctx, std::string_view id);
/// Closes the document at `index` (the active one without it): asks first when it has unsaved
/// changes, else runs "file.close". Nothing without an index or an active document.
void close_document(AppCore& app, std::optional<std::size_t> index);
/// Reverts the active document to its saved version: asks first ("revertDocument") when it has
/// changes, else runs "file.revert" at once. Scripts and the control channel run the command itself.
void revert_document(AppCore& app);

/// The spread a guide command without parameters acts on: the parent spread in view while parent
/// spreads are edited (parent spread 0 when none is), else the index of the spread holding the page
/// in view (0 when none does); none without a document.
[[nodiscard]] std::optional<base::json::Value> guide_spread(const AppCore& app);
/// The text attributes at the selection, from the engine query "type.selectionAttrs"; none when
/// the query fails or answers null.
[[nodiscard]] std::optional<base::json::Value> text_attrs(AppCore& app,
                                                          base::json::Value params = base::json::Value::object());

}  // namespace vt::app_ui::menus::invoke
