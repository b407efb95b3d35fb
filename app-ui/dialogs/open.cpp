/*
 * Hands dialogs to the application: both `open_dialog` forms use its own opening call, while
 * `put_back` assigns the dialog directly, cancelling nothing.
 */
#include "app-ui/dialogs/open.h"

#include "app-ui/kit/app_core.h"

namespace vt::app_ui::dialogs {

void open_dialog(AppCore& app, Dialog dialog) { app.open_dialog(std::move(dialog)); }

void open_dialog(AppCore& app, std::string id, base::json::Value fields) {
  app.open_dialog(std::move(id), std::move(fields));
}

void put_back(AppCore& app, Dialog dialog) { app.dialog = std::move(dialog); }

}  // namespace vt::app_ui::dialogs
