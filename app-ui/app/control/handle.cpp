/*
 * Takes one control request from its method name to an answer. `serve` is the outermost step: it
 * calls `handle`, which sets up the state that lasts for the request and passes on to
 * `handle_request`, a chain of name comparisons that ends in an engine command, a window command
 * or a `methods::` function. Most branches give finished JSON. A screenshot gives a
 * `DeferredScreenshot` instead, and `serve` then gives away the reply channel. `connection_ended`
 * runs outside that path and works on `control_previews`, the list of interactions that
 * connections have left open.
 */
#include "app-ui/app/control/handle.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/control/written.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/commands/menus/tables.h"
#include "app-ui/panels/docking/docking_report.h"
#include "base/utf8.h"
#include "engine/command.h"
#include "engine/file_access.h"
#include "engine/tool_catalog.h"

namespace vt::app_ui::control {
namespace {

/// Restores the serving flag however the handling ends.
class Serving {
 public:
  // `before_` is copied before the body sets the flag. With a flag that is already true, a nested
  // `Serving` therefore leaves it true when it ends, and only the outermost one brings back false.
  explicit Serving(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~Serving() { flag_ = before_; }
  // A copy would write the flag back a second time, possibly after a later change, so copying is
  // ruled out.
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;

 private:
  bool& flag_;
  bool before_;
};

/// The catalogue is a constant table that reads nothing, so its answer is written to text once;
/// every request sends that text.
std::string_view tool_catalog() {
  // The function-local static is filled on the first call and lives until the program exits, so
  // the returned view stays valid after the call.
  static const std::string written = [] {
    base::json::TreeOut out;
    engine::catalog::write_catalog(out);
    return base::utf8::sanitize(base::json::dump(out.result(), base::json::Style::compact));
  }();
  return written;
}

/// The menu tables are constant too: "ui.menu.list" sends them as [title, lines] pairs, written once.
std::string_view menu_tables() {
  static const std::string written = [] {
    Json out = Json::array();
    for (const menus::tables::Menu& menu : menus::tables::all()) {
      Json lines = Json::array();
      for (const std::string_view line : menu.lines) lines.push_back(line);
      out.push_back(Json::array({menu.title, std::move(lines)}));
    }
    return base::json::dump(out, base::json::Style::compact);
  }();
  return written;
}


}  // namespace

// [SECTION] Answer forms

Json ok(Json value) {
  Json out = Json::object();
  out["ok"] = true;
  out["result"] = std::move(value);
  return out;
}

Json err(std::string_view text) {
  Json out = Json::object();
  out["error"] = std::string(text);
  out["ok"] = false;
  return out;
}

Json err(const engine::EngineError& error) { return err(error.text()); }

// Taken by value so that a large result can be moved into the answer rather than copied.
Json wrap(std::expected<Json, std::string> outcome) {
  if (!outcome) return err(outcome.error());
  return ok(std::move(*outcome));
}

// [SECTION] Handling

Outcome handle(VellumtroveApp& app, ui::Context& ctx, const ControlRequest& request) {
  app.install_clipboard_guard(ctx);
  // Everything the request reaches (engine commands, interface commands, the host's reader and
  // writer) asks this policy before touching a path. Resolving the roots costs more than most
  // requests, so it waits for the first path.
  const engine::file_access::Scope confined(engine::file_access::Scope::Deferred{
      [&session = app.session] { return engine::file_access::AutomationRoots::for_automation(session); }});
  // Declared after `confined`, so it is destroyed first: the flag is restored while the file
  // policy still holds. Both last until `handle_request` has produced its outcome.
  const Serving serving(app.serving_control_request);
  return handle_request(app, ctx, request);
}

Outcome handle_request(VellumtroveApp& app, ui::Context& ctx, const ControlRequest& request) {
  const std::string_view m = request.method;
  const Json& params = request.params;

  if (m == "command" || m == "engine.execute") return methods::command(app, request, params);
  if (m == "engine.commands") return ok(methods::engine_commands(app));
  if (m == "document.inspect") return wrap(app.run("document.inspect", Json::object()));
  if (m == "app.open" || m == "app.save") {
    const std::optional<std::string> path = param::text(params, "path");
    Json args = Json::object();
    // A missing path is passed on as null, which leaves the refusal or any other response to the
    // command itself.
    args["path"] = path ? Json(*path) : Json(nullptr);
    // `overwrite` is forwarded unchanged and only for "app.save"; "app.open" drops it.
    if (const Json* overwrite = param::member(params, "overwrite"); m == "app.save" && overwrite)
      args["overwrite"] = *overwrite;
    return wrap(app.run(m == "app.open" ? "file.open" : "file.save", std::move(args)));
  }
  if (m == "app.export") return wrap(app.run("app.exportPng", params));
  if (m == "app.quit") {
    app.forced_quit = true;
    ctx.send_window_command(ui::window_command::Close{});
    return ok(nullptr);
  }
  if (m == "ui.set") return methods::ui_set(app, params);
  if (m == "ui.menu.list") return written_success(menu_tables());
  if (m == "ui.docking") return ok(panel_docking::inspect(app, ctx));
  if (m == "ui.menu.invoke") {
    const Json* given = param::member(params, "params");
    // Parameters that are present and not null, even an empty object, take the same checked route
    // as "command". Without them the entry is activated as a menu item, and the answer names the
    // dialog open afterwards, or null.
    if (given && !given->is_null()) return methods::command(app, request, params);
    std::optional<std::string> id = param::text(params, "command");
    if (!id) id = param::text(params, "id");
    if (!id) return err("missing `command`");
    menus::invoke::activate(app, *id, nullptr);
    Json out = Json::object();
    out["dialog"] = app.dialog ? Json(app.dialog->id) : Json(nullptr);
    return ok(std::move(out));
  }
  if (m == "ui.tool.list") return written_success(tool_catalog());
  if (m == "ui.tool.select") {
    const std::optional<std::string> tool = param::text(params, "tool");
    Json args = Json::object();
    args["tool"] = tool ? Json(*tool) : Json(nullptr);
    return wrap(app.run("tool.select", std::move(args)));
  }
  if (m == "ui.dialog.open") return methods::dialog_open(app, params);
  if (m == "ui.dialog.set") return methods::dialog_set(app, params);
  if (m == "ui.dialog.confirm") return wrap(dialogs::confirm(app));
  if (m == "ui.dialog.cancel") {
    dialogs::cancel(app);
    return ok(nullptr);
  }
  if (m == "ui.resize") return methods::resize(ctx, params);
  if (m == "ui.focus") {
    ctx.send_window_command(ui::window_command::Focus{});
    return ok(nullptr);
  }
  if (m == "ui.key") return methods::key(app, ctx, params);
  if (m == "ui.text") return methods::text(app, ctx, params);
  if (m == "ui.paste") return methods::paste(app, ctx, params);
  if (m == "ui.ime") return methods::ime(app, ctx, params);
  if (m == "ui.move") return methods::move(app, ctx, params);
  if (m == "ui.click" || m == "ui.drag") return control_click(app, ctx, m, params);
  if (m == "ui.pointer") return control_pointer(app, ctx, params);
  if (m == "ui.inspect") return ok(inspect(app, ctx));
  if (m == "ui.screenshot") {
    // Only an explicit false skips the focus command: an absent flag is an empty optional, which
    // differs from false.
    if (param::flag(params, "focus") != std::optional<bool>(false)) ctx.send_window_command(ui::window_command::Focus{});
    ctx.request_repaint();
    return DeferredScreenshot{param::text(params, "path")};
  }
  if (m == "ui.render") return methods::render(app, params);
  return err(fmt::format("unknown method `{}`", m));
}

// After an empty return `request.reply` has been moved from, so the caller must not answer through
// it.
std::optional<Json> serve(VellumtroveApp& app, ui::Context& ctx, ControlRequest& request) {
  Outcome outcome = handle(app, ctx, request);
  if (Json* answer = std::get_if<Json>(&outcome)) return std::move(*answer);
  auto& shot = std::get<DeferredScreenshot>(outcome);
  // The automation roots are resolved again here because the scope set up in `handle` has ended by
  // now, while the path is still to be used in a later frame.
  app.admit_screenshot(std::move(request.reply), std::move(shot.path),
                       engine::file_access::AutomationRoots::for_automation(app.session));
  return std::nullopt;
}

void connection_ended(VellumtroveApp& app, std::uint64_t connection) {
  std::vector<ControlPreview> ended;
  // Matching entries are copied out and removed before any command runs, so the loop below does
  // not depend on `control_previews` staying unchanged while commands execute.
  std::erase_if(app.control_previews, [&](const ControlPreview& p) {
    if (p.connection != connection) return false;
    ended.push_back(p);
    return true;
  });
  for (const ControlPreview& p : ended) {
    // Commands act on the active document: an interaction left open on another one is committed
    // by the next outside edit once that document is active again.
    const engine::DocState* active = app.session.active();
    if (!active || active->view_id != p.document || !active->interaction) continue;
    // No connection is left to receive an error, so a failed commit is shown in the status, and
    // the loop goes on with the next entry.
    if (auto r = app.session.execute("edit.commitPreview", Json::object()); !r) app.status(r.error().text());
  }
}

}  // namespace vt::app_ui::control
