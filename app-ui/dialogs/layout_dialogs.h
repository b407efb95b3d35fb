#pragma once
// The layout dialogs with a live preview. Each builds one engine command's argument object from
// its fields every frame, previews it while Preview is ticked (preview.h) and runs it on OK as one
// undo step of its own.

#include <expected>
#include <string>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs {

// [SECTION] Step and Repeat ("cmd:edit.stepAndRepeat")

/// The argument object of "edit.stepAndRepeat", or the first field's "Invalid value" message.
[[nodiscard]] std::expected<base::json::Value, std::string> step_and_repeat_params(const VellumtroveApp& app,
                                                                                   const Dialog& d);
/// One frame: the missing defaults filled in, the body drawn and the preview kept in step.
void step_and_repeat_dialog(VellumtroveApp& app, ui::Context& ctx, Dialog& d);
/// OK: the preview is cancelled first, then the command runs; on a failure the dialog is put back
/// without the preview mark and with the message as its "status".
[[nodiscard]] Outcome confirm_step_and_repeat(VellumtroveApp& app, Dialog d);

/// The bodies and confirms of the layout dialogs built so far.
void add_layout_bodies(BodyTable& table);
void add_layout_confirms(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs
