// The methods that run commands, list them, change interface settings, and act on dialogs and the
// window.

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/control/handle.h"
#include "app-ui/app/control/written.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/commands/menus/run.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/panels/docking/docking_report.h"
#include "app-ui/panels/docking/transaction.h"
#include "base/json_compact.h"
#include "engine/cmd/params.h"
#include "engine/command.h"

namespace vt::app_ui::control::methods {
namespace {

using Outcome = std::expected<Json, std::string>;

/// A step that answers nothing counts as a null result.
Outcome as_outcome(std::expected<void, std::string> done) {
  if (!done) return std::unexpected(std::move(done.error()));
  return Json(nullptr);
}

Json dialog_json(const Dialog& d) {
  Json out = Json::object();
  out["fields"] = d.fields;
  out["id"] = d.id;
  return out;
}

Json info_json(const engine::CommandInfo& info) {
  base::json::TreeOut out;
  engine::write_json(out, info);
  return std::move(out.result());
}

bool has_interaction(const VellumtroveApp& app) {
  const engine::DocState* active = app.session.active();
  return active && active->interaction;
}

struct Toggle {
  std::string_view key;
  bool state::UiState::*field;
  std::string_view command;
};
constexpr Toggle k_toggles[] = {
    {"rulers", &state::UiState::rulers, "view.rulers"},
    {"frameEdges", &state::UiState::frame_edges, "view.frameEdges"},
    {"guides", &state::UiState::guides, "view.guides"},
    {"baselineGrid", &state::UiState::baseline_grid, "view.baselineGrid"},
    {"documentGrid", &state::UiState::document_grid, "view.documentGrid"},
    {"textThreads", &state::UiState::text_threads, "view.textThreads"},
};

/// A one-member object.
Json one(std::string_view key, Json value) {
  Json out = Json::object();
  out[std::string(key)] = std::move(value);
  return out;
}

}  // namespace

Json command(VellumtroveApp& app, const ControlRequest& request, const Json& params) {
  std::optional<std::string> id = param::text(params, "command");
  if (!id) id = param::text(params, "id");
  if (!id) return err("missing `command`");
  const Json* given = param::member(params, "params");
  Json args = given && !given->is_null() ? *given : Json::object();
  if (auto checked = engine::cmd::params::check_params(app.session.registry(), *id, args); !checked)
    return err(checked.error());
  const bool had_interaction = has_interaction(app);
  // A large answer (a whole table's cells) is written as text once rather than built as a tree,
  // copied and written again.
  base::json::CompactOut written;
  Outcome outcome = app.run(*id, std::move(args), &written);
  // A preview this connection opened is committed when the connection closes without doing so.
  if (*id == "edit.preview" && outcome && !had_interaction && has_interaction(app))
    app.control_previews.push_back({request.connection, app.session.active()->view_id});
  if (outcome && !written.text().empty()) return written_success(written.text());
  return wrap(std::move(outcome));
}

Json engine_commands(VellumtroveApp& app) {
  Json out = Json::array();
  for (const engine::CommandInfo& info : app.session.commands()) out.push_back(info_json(info));
  for (const menus::ui_commands::UiCommand& c : menus::ui_commands::all()) {
    Json row = Json::object();
    row["enabled"] = menus::entry_state::enabled(app, c.id);
    row["id"] = std::string(c.id);
    row["label"] = std::string(c.label);
    row["params"] = std::string(c.params);
    row["shortcut"] = c.shortcut.empty() ? Json(nullptr) : Json(std::string(c.shortcut));
    row["ui"] = true;
    out.push_back(std::move(row));
  }
  return out;
}

Json ui_set(VellumtroveApp& app, const Json& params) {
  // The outcome of the last command run: an earlier step's error is not reported once a later
  // step runs a command.
  Outcome last = Json(nullptr);
  const auto run = [&](std::string_view id, Json args) { last = app.run(id, std::move(args)); };
  // 1.–3.
  if (auto brightness = param::text(params, "brightness")) run("window.brightness", one("brightness", *brightness));
  if (auto panel = param::text(params, "panel")) run("window.panel", one("panel", *panel));
  if (auto status = param::text(params, "status")) app.status(*status);
  // 4. A switch already at the asked value runs nothing.
  for (const Toggle& t : k_toggles) {
    const std::optional<bool> want = param::flag(params, t.key);
    if (want && *want != app.state.*t.field) run(t.command, Json::object());
  }
  // 5.–9.
  if (auto mode = param::text(params, "screenMode")) run("view.screenMode", one("mode", *mode));
  if (auto zoom = param::number(params, "zoom")) run("view.zoom", one("zoom", *zoom));
  // A page the document does not have is refused rather than passed over in silence.
  if (const Json* given = param::member(params, "page"); given && given->is_number()) {
    const engine::DocState* active = app.session.active();
    const std::size_t count = active ? active->doc->page_count() : 0;
    const std::optional<std::uint64_t> page = param::index(params, "page");
    if (page && (*page == 0 ? 0 : *page - 1) < count) app.seams.go_to_page(app, *page == 0 ? 0 : *page - 1);
    else last = std::unexpected(fmt::format("no page {}", given->dump()));
  }
  if (auto fit = param::text(params, "fit")) run(*fit == "page" ? "view.fitPage" : "view.fitSpread", Json::object());
  if (auto bar = param::flag(params, "controlBar")) app.state.control_bar = *bar;
  // 10. Present whatever its value, false and null included.
  if (param::member(params, "closePanel")) last = as_outcome(panel_docking::close_visible(app));
  if (auto expanded = param::flag(params, "dockExpanded")) last = as_outcome(panel_docking::set_iconic(app, !*expanded));
  return wrap(std::move(last));
}

Json dialog_open(VellumtroveApp& app, const Json& params) {
  const std::optional<std::string> id = param::text(params, "id");
  if (!id) return err("missing `id`");
  // Cancelled even with none open: that also ends a pending PDF import. A find/change dialog opened
  // afresh searches its scope from the start.
  dialogs::cancel(app);
  if (*id == "findChange") app.session.reset_find_scope();
  const Json* fields = param::member(params, "fields");
  dialogs::open_dialog(app, *id, fields ? *fields : Json(nullptr));
  return ok(dialog_json(*app.dialog));
}

Json dialog_set(VellumtroveApp& app, const Json& params) {
  if (!app.dialog) return err("no dialog open");
  const std::optional<std::string> field = param::text(params, "field");
  if (!field) return err("missing `field`");
  const Json* value = param::member(params, "value");
  if (app.dialog->set_field(*field, value ? *value : Json(nullptr))) app.session.reset_find_scope();
  return ok(dialog_json(*app.dialog));
}

Json resize(ui::Context& ctx, const Json& params) {
  // fmax and fmin give the bound for not-a-number; the clamp keeps the float conversion defined and
  // the framebuffer the window asks for bounded.
  const auto side = [](double v) {
    return static_cast<float>(std::fmin(std::fmax(v, double(k_min_window_side)), double(k_max_window_side)));
  };
  const float w = side(param::number(params, "width").value_or(k_default_width));
  const float h = side(param::number(params, "height").value_or(k_default_height));
  ctx.send_window_command(ui::window_command::InnerSize{{w, h}});
  return ok(nullptr);
}

}  // namespace vt::app_ui::control::methods
