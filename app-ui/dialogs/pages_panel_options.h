#pragma once
// The Pages panel's Panel Options dialog: its body and its confirmation, which writes the panel's
// options (panels/pages/options.h) into the interface state and runs no command.

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::pages_panel {

/// Opens the dialog seeded from the current options, replacing any open dialog.
void open_options(AppCore& app);
void add_body(BodyTable& table);
void add_confirm(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs::pages_panel
