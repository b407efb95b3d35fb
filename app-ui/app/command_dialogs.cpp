// The file questions interface commands ask when they were given no path: Save As and the file to
// place for a command that runs again with it.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/kit/file_dialogs.h"
#include "app-ui/app/ui_commands/run.h"

namespace vt::app_ui::menus::run {

using Json = base::json::Value;

Outcome save_as_dialog(VellumtroveApp& app, std::source_location at) {
  const std::string name = app.session.active() ? fmt::format("{}.vellumtrove", proposed_title(app)) : std::string();
  return app.ask_save(
      name, false,
      [](VellumtroveApp& a, const std::string& path) { return a.run("file.saveAs", Json{{"path", path}}); }, at);
}

void rerun_with_path(VellumtroveApp& app, std::string_view id, const Json& params, std::source_location at) {
  app.ask_open(
      "place", false,
      [id = std::string(id), params](VellumtroveApp& a, const std::string& path) -> Outcome {
        Json again = file_dialogs::with_path(params, "path", path);
        Handled out = run_ui(a, id, again);
        return out ? std::move(*out) : Outcome(Json(nullptr));
      },
      at);
}

}  // namespace vt::app_ui::menus::run
