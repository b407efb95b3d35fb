#pragma once
// The one entry that opens a dialog. Giving the application a new dialog replaces the open one,
// and what the outgoing dialog changed on the way (a live preview begun as an engine interaction,
// a pending PDF import, the Preferences dialog's live language and brightness, the find scope)
// must be undone first, or the next dialog's command runs on top of it: every opener goes through
// here, which cancels the open dialog as the user's Cancel would.

#include <string>

#include "app-ui/dialogs/dialog.h"

namespace vt::app_ui::dialogs {

/// Cancels the open dialog, if any (`cancel`), then makes `dialog` the open one.
void open_dialog(AppCore& app, Dialog dialog);
/// `Dialog::make` of `id` over the application's defaults, opened as above.
void open_dialog(AppCore& app, std::string id, base::json::Value fields);
/// A confirm handler keeping its own dialog open after a failure: the dialog was taken out before
/// the handler ran, so nothing is cancelled; a dialog opened meanwhile is replaced as it stands.
void put_back(AppCore& app, Dialog dialog);

}  // namespace vt::app_ui::dialogs
