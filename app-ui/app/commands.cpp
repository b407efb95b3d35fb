// The command runner: every command of the window goes through `run`, which offers it to the
// interface's own commands and hands the rest to the engine, adding the interface's share of paste,
// copy and cut, the missing-fonts check after opening, and the requests the engine queued.

#include <string>
#include <utility>
#include <variant>

#include "app-ui/app/app.h"
#include "app-ui/canvas/view.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/app/ui_commands/run.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/readers.h"
#include "ui/memory.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

std::string fold_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

bool has_text_point(const engine::Session& session) {
  const engine::DocState* doc = session.active();
  return doc != nullptr && doc->selection.text.has_value();
}

bool find_change_open(const VellumtroveApp& app) {
  return app.dialog && app.dialog->id == "findChange";
}
bool find_font_open(const VellumtroveApp& app) {
  return app.dialog && app.dialog->id == "findFont";
}

bool names_missing_font(const Json& list) {
  if (!list.is_array() || list.empty()) return false;
  for (const Json& entry : list) {
    if (!entry.is_object()) continue;
    const auto flag = [&](const char* key) { return entry.contains(key) && entry[key] == true; };
    if (flag("missing") || flag("styleMissing")) return true;
  }
  return false;
}

/// Inside the window a file name is its bytes; one that came as `pathBytes` or `dirBytes` (from the
/// control channel) is made that for the window's own commands, and a faulty one is left for the
/// engine to refuse.
Json with_raw_paths(Json params) {
  if (!params.is_object()) return params;
  for (const std::string_view key : {std::string_view("path"), std::string_view("dir")}) {
    const std::string raw_key = std::string(key) + "Bytes";
    if (!params.contains(raw_key)) continue;
    auto path = engine::cmd::path_param(params, "", key);
    if (!path || !*path) continue;
    params.erase(raw_key);
    params[std::string(key)] = std::move(**path);
  }
  return params;
}

}  // namespace

namespace {

/// A failure's text on the status line gives way to the next run of the person's that succeeds
/// (one of the control channel's reads is none); what a later run put there stays.
void settle_status(VellumtroveApp& app, const std::expected<Json, std::string>& outcome) {
  if (!app.toolkit) return;
  ui::Memory& m = app.toolkit->memory();
  const ui::MemoryId key = ui::MemoryId::of("failed_run_status");
  if (!outcome) {
    if (app.state.status == outcome.error()) m.set_temporary(key, app.state.status);
    return;
  }
  if (app.serving_control_request) return;
  if (const std::string* failed = m.temporary<std::string>(key)) {
    if (app.state.status == *failed) app.state.status.clear();
    m.remove(key);
  }
}

}  // namespace

std::expected<Json, std::string> VellumtroveApp::run(std::string_view id_in, Json params, base::json::Out* answer) {
  // The id may point into `params` or a dialog this run replaces.
  const std::string id(id_in);
  if (!seams.ran) {
    std::expected<Json, std::string> outcome = run_once(id, std::move(params), answer);
    settle_status(*this, outcome);
    return outcome;
  }
  const Json given = params;
  std::expected<Json, std::string> outcome = run_once(id, std::move(params), answer);
  settle_status(*this, outcome);
  seams.ran(*this, id, given, outcome);
  return outcome;
}

std::expected<Json, std::string> VellumtroveApp::run_once(const std::string& id, Json params,
                                                          base::json::Out* answer) {
  params = with_raw_paths(std::move(params));
  if (menus::run::Handled handled = menus::run::run_ui(*this, id, params)) return std::move(*handled);

  const bool clipboard_allowed =
      !serving_control_request && !(clipboard_guard_flag && clipboard_guard_flag->load());
  std::string engine_id = id;

  if (clipboard_allowed &&
      (id == "edit.paste" || (id == "edit.pasteWithoutFormatting" && has_text_point(session)))) {
    if (!(params.is_object() && params.contains("text")) && services.read_clipboard) {
      if (std::optional<std::string> text = services.read_clipboard(); text && params.is_object())
        params["text"] = std::move(*text);
    }
    if (last_copied_text && params.is_object() && params.contains("text") && params["text"].is_string() &&
        fold_crlf(params["text"].get_ref<const std::string&>()) == fold_crlf(*last_copied_text))
      params.erase("text");
    if (!has_text_point(session) && params.is_object() && params.contains("text") &&
        params["text"].is_string() && !params["text"].get_ref<const std::string&>().empty()) {
      if (auto centre = seams.view_centre(*this)) {
        if (!params.contains("spread")) params["spread"] = std::move(centre->first);
        if (!params.contains("at")) params["at"] = std::move(centre->second);
      }
    }
  }
  if (id == "edit.paste" && params.is_object() && !has_text_point(session) && params.contains("text") &&
      params["text"].is_string() && seams.is_svg_markup(params["text"].get_ref<const std::string&>())) {
    params["svg"] = std::move(params["text"]);
    params.erase("text");
    engine_id = "edit.pasteSvg";
  }
  if ((engine_id == "edit.paste" || engine_id == "edit.pasteSvg" || engine_id == "edit.pasteInPlace") &&
      params.is_object() && !params.contains("spread")) {
    if (auto spread = seams.current_spread(*this)) params["spread"] = std::move(*spread);
  }

  // The engine takes only UTF-8 text: a file name that is not goes as its bytes.
  params = engine::cmd::with_path_bytes(std::move(params));
  // Only a writer's answer goes out as written: the steps below read the answers of the others.
  const engine::CommandSpec* spec = answer ? session.registry().find(engine_id) : nullptr;
  engine::CmdResult result =
      spec && spec->write ? session.execute_to(engine_id, params, *answer) : session.execute(engine_id, params);
  after_engine();
  if (!result) {
    std::string message = result.error().text();
    status(message);
    return std::unexpected(std::move(message));
  }

  if (clipboard_allowed && (engine_id == "edit.copy" || engine_id == "edit.cut")) {
    const Json& answer = *result;
    if (answer.is_object() && answer.contains("text") && answer["text"].is_string()) {
      last_copied_text.reset();
      if (context) {
        seams.write_clipboard(*this, answer["text"].get_ref<const std::string&>());
        context->request_repaint();
      }
    } else if (native_menu_active) {
      last_copied_text.reset();
      if (services.read_clipboard)
        if (std::optional<std::string> text = services.read_clipboard(); text && !text->empty())
          last_copied_text = std::move(*text);
    } else {
      std::string text = engine::cmd::edit::copied_objects_text(session);
      last_copied_text.reset();
      if (!text.empty()) {
        last_copied_text = text;
        if (context) {
          seams.write_clipboard(*this, text);
          context->request_repaint();
        }
      }
    }
  }

  if (engine_id == "file.open" || engine_id == "file.openIdml" || engine_id == "file.openBytes") {
    // Until the fonts family is registered there is no list to check.
    if (session.registry().find("font.list") != nullptr) {
      if (find_font_open(*this)) dialog.reset();
      engine::CmdResult fonts = session.execute("font.list", Json::object());
      if (!fonts) {
        status(fonts.error().text());
      } else if (names_missing_font(*fonts)) {
        Json fields = Json::object();
        fields["_fonts"] = std::move(*fonts);
        fields["onOpen"] = true;
        dialogs::open_dialog(*this, "findFont", std::move(fields));
      }
    }
  }

  if ((engine_id == "edit.undo" || engine_id == "edit.redo" || engine_id == "font.reload" ||
       engine_id == "font.replace") &&
      find_font_open(*this))
    dialog->fields.erase("_fonts");
  return std::move(*result);
}

void VellumtroveApp::after_engine() {
  std::vector<engine::UiRequest> requests = std::exchange(session.ui_requests, {});
  for (engine::UiRequest& request : requests) {
    const bool had_find_change = find_change_open(*this);
    if (auto* open = std::get_if<engine::ui_request::OpenDialog>(&request)) {
      if (open->name == "colorTheme")
        seams.open_color_theme(*this, open->params.get());
      else
        dialogs::open_dialog(*this, open->name, std::move(open->params.get()));
    } else if (auto* view_request = std::get_if<engine::ui_request::View>(&request)) {
      seams.apply_view_request(*this, view_request->params.get());
    } else if (auto* pick = std::get_if<engine::ui_request::PickFile>(&request)) {
      pick_and_open(pick->action);
    }
    if (had_find_change && !find_change_open(*this)) session.reset_find_scope();
  }
  (void)view_mut();
}

void VellumtroveApp::inject_event(ui::InputEvent event) { injected_events.push_back(std::move(event)); }

bool VellumtroveApp::can_go_through_history(int direction) const {
  return canvas::view::can_go_through_history(*this, direction);
}

void VellumtroveApp::select_tool(std::string_view tool) {
  Json params = Json::object();
  params["tool"] = std::string(tool);
  (void)run("tool.select", std::move(params));
  tool_flyout.reset();
}

void VellumtroveApp::pick_and_open(std::string_view kind) {
  seams.pick_and_open(*this, kind);
}

}  // namespace vt::app_ui
