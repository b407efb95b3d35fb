#include "app-ui/dialogs/dialog.h"

#include <fmt/format.h>

#include "app-ui/app/app.h"

namespace vt::app_ui {

Dialog Dialog::make(std::string id, base::json::Value given, const DialogDefaults& defaults) {
  Dialog out{.id = std::move(id), .fields = base::json::Value::object()};
  if (defaults) {
    base::json::Value d = defaults(out.id);
    if (d.is_object()) out.fields = std::move(d);
  }
  if (given.is_object())
    for (auto it = given.begin(); it != given.end(); ++it) out.fields[it.key()] = std::move(*it);
  return out;
}

namespace dialogs {

void cancel(VellumtroveApp& app) {
  const bool find_change = app.dialog && app.dialog->id == "findChange";
  app.dialog.reset();
  if (find_change) app.session.reset_find_scope();
}

std::expected<base::json::Value, std::string> confirm(VellumtroveApp& app) {
  if (!app.dialog) return std::unexpected(std::string("no dialog open"));
  return std::unexpected(fmt::format("`{}` is not built yet", app.dialog->id));
}

}  // namespace dialogs
}  // namespace vt::app_ui
