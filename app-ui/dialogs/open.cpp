#include "app-ui/dialogs/open.h"

#include "app-ui/app/app.h"

namespace vt::app_ui::dialogs {

void open_dialog(VellumtroveApp& app, Dialog dialog) {
  if (app.dialog) cancel(app);
  app.dialog = std::move(dialog);
}

void open_dialog(VellumtroveApp& app, std::string id, base::json::Value fields) {
  open_dialog(app, Dialog::make(std::move(id), std::move(fields), app.dialog_defaults()));
}

void put_back(AppCore& app, Dialog dialog) { app.dialog = std::move(dialog); }

}  // namespace vt::app_ui::dialogs
