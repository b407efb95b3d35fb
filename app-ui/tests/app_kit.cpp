#include "app-ui/tests/app_kit.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app-ui/app/control/written.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/kit/state/read.h"
#include "base/json.h"

namespace vt::app_ui::kit {
namespace {

// Any path containing "missing" fails, so "missing.icc" gives the error "missing.icc: no such
// profile" and is not logged. Other paths succeed without a file being read.
engine::CmdResult load_profile(engine::Session&, const base::json::Value& params) {
  const std::string path = params.value("path", "");
  if (path.find("missing") != std::string::npos)
    return std::unexpected(engine::EngineError::message(fmt::format("{}: no such profile", path)));
  command_log().loaded_profiles.push_back(path);
  return base::json::Value::object();
}

engine::CmdResult recovery_save(engine::Session&, const base::json::Value&) {
  // Counted before the failure is decided, so attempts that fail with "disk full" count too.
  ++command_log().recovery_saves;
  if (command_log().recovery_fails) return std::unexpected(engine::EngineError::message("disk full"));
  return base::json::Value::object();
}

engine::CmdResult file_open(engine::Session&, const base::json::Value& params) {
  command_log().opened.push_back(params.value("path", ""));
  return base::json::Value::object();
}

engine::CmdResult retitle(engine::Session& session, const base::json::Value& params) {
  // The title changes inside session.edit, so unlike its neighbours this command really alters the
  // document.
  return session.edit([&](doc::Document& d, doc::Selection&) -> engine::CmdResult {
    d.title = params.value("title", "");
    return base::json::Value::object();
  });
}

engine::CmdResult commit_preview(engine::Session&, const base::json::Value&) {
  ++command_log().commits;
  return base::json::Value::object();
}

}  // namespace

// One log for the process, made on first use. The fixture assigns a new value to it, so a
// reference stays valid but loses its contents when the next fixture is built.
CommandLog& command_log() {
  static CommandLog log;
  return log;
}

const engine::Registry& registry() {
  static const engine::Registry r({
      {.id = "color.loadProfile", .label = "Load Profile", .params = "{path}", .run = load_profile},
      {.id = "file.recovery.save", .label = "Save Recovery Data", .params = "{dir?}", .run = recovery_save},
      {.id = "file.open", .label = "Open", .params = "{path}", .run = file_open, .acts = true},
      {.id = "edit.commitPreview", .label = "Commit Preview", .params = "{}", .run = commit_preview},
      {.id = "t.retitle",
       .label = "Retitle",
       .params = "{title}",
       .run = retitle,
       .acts = true,
       .edits = true},
  });
  return r;
}

// The title is set before the session gets the document, so the change doesn't pass through
// session.edit or any command.
std::size_t add_document(engine::Session& session, bool dirty) {
  engine::DocState state{doc::Document()};
  if (dirty) state.doc.make_mut().title = "changed";
  return session.add_document(std::move(state));
}

AppFixture::AppFixture(const std::function<void(AppSeams&)>& adjust) : AppFixture(registry(), adjust) {}

// The lambda reads canvas through this. That works because it is called in the body of the
// constructor at the end of the delegation, when the members have been initialised.
AppFixture::AppFixture(const engine::Registry& commands, WithFakeCanvas)
    : AppFixture(commands, [this](AppSeams& s) { fake_canvas(s, canvas); }) {}

void AppFixture::steps(std::string_view json) {
  // Reports without stopping, so the test goes on after a failed step.
  if (const auto r = run_steps(*app, json); !r) ADD_FAILURE() << r.error();
}

AppFixture::AppFixture(const engine::Registry& commands, const std::function<void(AppSeams&)>& adjust)
    : AppFixture(commands, engine::default_seams(), Services{}, adjust) {}

AppFixture::AppFixture(const engine::Registry& commands, engine::Seams engine_seams, Services services,
                       const std::function<void(AppSeams&)>& adjust) {
  // Emptied before the app exists, so whatever is logged from its construction on belongs to this
  // test.
  command_log() = CommandLog{};
  AppSeams seams = default_app_seams();
  // The clock keeps its own copy of now and reads through it at each call, so a test moves time by
  // changing the value it points to. It is set before adjust runs, which may therefore replace it.
  seams.now_ms = [n = now] { return *n; };
  if (adjust) adjust(seams);
  app = std::make_unique<VellumtroveApp>(commands, std::move(engine_seams), std::move(services), std::move(seams));
  // The state's default language is German, whose catalogue is complete: the tests read the
  // English texts unless they pick a language.
  app->state.language = "";
}

std::future<base::json::Value> AppFixture::control(std::string method, base::json::Value params,
                                                   std::uint64_t connection) {
  // The future is taken before the request is handed on, since the seam may take the promise over
  // to answer later. A reply returned at once is set here; otherwise the future gets a value only
  // if the seam sees to it.
  control::ControlRequest request{std::move(method), std::move(params), {}, connection};
  std::future<base::json::Value> answer = request.reply.get_future();
  if (std::optional<base::json::Value> reply = app->seams.control_request(*app, tk, request))
    request.reply.set_value(control::answer_tree(std::move(*reply)));
  return answer;
}

void fake_canvas(AppSeams& s, const std::shared_ptr<CanvasLog>& log) {
  // Does nothing without a canvas rectangle or a view. The result is held between 0.05 and 40, so
  // a zoom of 100 becomes 40.
  const auto zoom_to = [](VellumtroveApp& app, double zoom) {
    if (!app.canvas_rect || !app.view()) return;
    app.view_mut()->zoom = std::clamp(zoom, 0.05, 40.0);
  };
  s.set_zoom = [log, zoom_to](VellumtroveApp& app, double zoom) {
    // Logged before the limits apply, with the zoom as asked, so the log shows calls that changed
    // nothing too.
    log->calls.push_back(fmt::format("set_zoom {}", zoom));
    zoom_to(app, zoom);
  };
  s.zoom_at = [log, zoom_to](VellumtroveApp& app, ui::Vec2, double factor) {
    log->calls.push_back(fmt::format("zoom_at {}", factor));
    // The factor multiplies the present zoom, 2 by 1.5 giving 3, and the point to zoom at is
    // ignored.
    if (const state::View* v = app.view()) zoom_to(app, v->zoom * factor);
  };
  s.fit = [log](VellumtroveApp& app, ui::Rect, std::string_view what) {
    log->calls.push_back(fmt::format("fit {}", what));
    // Sets the flag alone; the zoom stays as it was.
    if (app.canvas_rect && app.view()) app.view_mut()->fitted = true;
  };
  // The answer is read from the log at each call, so a test can change the slot between frames.
  // The page below works the same way.
  s.current_slot = [log](const VellumtroveApp&, const engine::CanvasLayout&) { return log->slot; };
  s.page_in_view = [log](const VellumtroveApp&) { return log->page; };
  s.record_presentation_return = [log](PageHistory&, const PageSpot& entry, const PageSpot& now) {
    log->returns.emplace_back(entry, now);
  };
  s.forget_panels = [log](VellumtroveApp&) { ++log->forgotten_panels; };
  s.switch_pane = [log](VellumtroveApp& app, std::uint8_t pane) {
    log->panes.push_back(pane);
    app.active_pane = pane;
  };
  s.end_second_window_ime = [log](VellumtroveApp&) { ++log->second_ime_ends; };
}

namespace {

using Json = base::json::Value;

// Each key of expected is a JSON pointer into actual, such as "/view/zoom", and the first mismatch
// is returned. The string "absent" stands for a value that must not be there, so it can't be
// expected as a value itself.
std::expected<void, std::string> check_pointers(const Json& expected, const Json& actual,
                                                std::string_view what) {
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    const Json::json_pointer ptr(it.key());
    const bool present = actual.contains(ptr);
    if (*it == "absent") {
      if (present) return std::unexpected(fmt::format("{} {}: present, expected absent", what, it.key()));
      continue;
    }
    // Presence is settled first because the read below needs the pointer to lead somewhere.
    if (!present)
      return std::unexpected(fmt::format("{} {}: absent, expected {}", what, it.key(), it->dump()));
    if (actual[ptr] != *it)
      return std::unexpected(
          fmt::format("{} {}: {}, expected {}", what, it.key(), actual[ptr].dump(), it->dump()));
  }
  return {};
}

std::expected<void, std::string> check_step(VellumtroveApp& app, const Json& expect,
                                            const std::expected<Json, std::string>& outcome) {
  // An expected error must match in its whole text, and a failure the step didn't expect is always
  // a mismatch. After an expected error the other checks still run, so a step can also state the
  // status a failed command leaves.
  if (expect.contains("error")) {
    if (outcome) return std::unexpected(fmt::format("succeeded with {}, expected an error", outcome->dump()));
    if (outcome.error() != expect["error"].get<std::string>())
      return std::unexpected(fmt::format("failed with \"{}\", expected \"{}\"", outcome.error(),
                                         expect["error"].get<std::string>()));
  } else if (!outcome) {
    return std::unexpected(fmt::format("failed with \"{}\"", outcome.error()));
  }
  if (expect.contains("result") && outcome && *outcome != expect["result"])
    return std::unexpected(fmt::format("result {}, expected {}", outcome->dump(), expect["result"].dump()));
  if (expect.contains("status") && app.state.status != expect["status"].get<std::string>())
    return std::unexpected(
        fmt::format("status \"{}\", expected {}", app.state.status, expect["status"].dump()));
  if (expect.contains("dialog")) {
    // No open dialog reads as null, so "dialog": null in a step demands that none is open.
    const Json actual = app.dialog ? Json(app.dialog->id) : Json(nullptr);
    if (actual != expect["dialog"])
      return std::unexpected(fmt::format("dialog {}, expected {}", actual.dump(), expect["dialog"].dump()));
  }
  if (expect.contains("fields")) {
    if (!app.dialog) return std::unexpected(std::string("no dialog open to check fields of"));
    if (auto r = check_pointers(expect["fields"], app.dialog->fields, "dialog field"); !r) return r;
  }
  if (expect.contains("state")) {
    // The state is compared in the form it is written in, so the pointers follow the names in its
    // JSON text.
    auto text = state::ui_json_text(app.state);
    if (!text) return std::unexpected("the state does not write: " + text.error());
    auto tree = base::json::parse(*text);
    if (!tree) return std::unexpected(std::string("the state's text does not parse"));
    if (auto r = check_pointers(expect["state"], *tree, "state"); !r) return r;
  }
  if (expect.contains("inspect")) {
    auto inspected = app.session.execute("document.inspect", Json::object());
    if (!inspected) return std::unexpected("document.inspect failed: " + inspected.error().text());
    if (auto r = check_pointers(expect["inspect"], *inspected, "inspect"); !r) return r;
  }
  return {};
}

}  // namespace

std::expected<void, std::string> run_steps(VellumtroveApp& app, std::string_view steps) {
  auto parsed = base::json::parse(steps);
  if (!parsed || !parsed->is_array()) return std::unexpected(std::string("the steps are not a JSON array"));
  std::size_t n = 0;
  for (Json& step : *parsed) {
    const Json expect = step.value("$expect", Json::object());
    // Stays a successful null for a menu step, so such a step can't expect an error; what it did
    // has to be checked through the status, dialog or state.
    std::expected<Json, std::string> outcome = Json(nullptr);
    std::string id;
    if (step.contains("menu")) {
      // A menu choice reports nothing; its parameters stay null unless given.
      id = step.value("menu", "");
      menus::invoke::activate(app, id, step.contains("params") ? std::move(step["params"]) : Json(nullptr));
    } else {
      id = step.value("cmd", "");
      // A command without parameters gets an empty object, where a menu choice gets null.
      outcome = app.run(id, step.contains("params") ? std::move(step["params"]) : Json::object());
    }
    if (auto r = check_step(app, expect, outcome); !r)
      return std::unexpected(fmt::format("step {} ({}): {}", n, id, r.error()));
    ++n;
  }
  return {};
}

// Gives null when the state can't be written, after marking the test as failed, and also when its
// text doesn't parse.
Json state_tree(const VellumtroveApp& app) {
  auto text = state::ui_json_text(app.state);
  if (!text) {
    ADD_FAILURE() << "the state does not write: " << text.error();
    return Json();
  }
  return base::json::parse(*text).value_or(Json());
}

}  // namespace vt::app_ui::kit
