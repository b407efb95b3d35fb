// The file questions interface commands ask when they were given no path: Save As, the file to
// place for a command that runs again with it, and the title part every proposed name is built on.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/file_dialogs.h"
#include "app-ui/menus/run.h"
#include "base/utf8.h"

namespace vt::app_ui::menus::run {
namespace {

using Json = base::json::Value;

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

}  // namespace

std::string safe_title(std::string_view title) {
  // Documents from outside set their own titles; a proposed name must never climb out of the
  // folder it is proposed in, start hidden, or carry bytes a file system or terminal chokes on.
  const std::string text = base::utf8::sanitize(title);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    const bool replaced = d.code_point == U'/' || d.code_point == U'\\' || is_control(d.code_point) ||
                          (i == 0 && d.code_point == U'.');
    if (replaced)
      out.push_back('_');
    else
      out.append(text, i, d.length);
    i += d.length;
  }
  return out;
}

std::string proposed_title(const VellumtroveApp& app) {
  const engine::DocState* active = app.session.active();
  return active ? safe_title(active->doc->title) : std::string();
}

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
