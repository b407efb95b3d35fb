#pragma once
// A main-window object on the Null toolkit with a real session, whose registry holds stand-ins of
// the commands the frame runs ("color.loadProfile", "file.recovery.save", "file.open",
// "edit.commitPreview"), an edit ("t.retitle" {title}), and a clock the test sets; or over the
// program's registry and seams. `control` hands a control request to the object as its frame does.

#include <expected>
#include <future>
#include <memory>
#include <string>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app-ui/app/app.h"
#include "base/json_fwd.h"
#include "shell/tests/temp_env.h"
#include "ui/null_toolkit.h"

namespace vt::app_ui::kit {

/// What the stand-in commands saw; one per process, reset by each `AppFixture`.
struct CommandLog {
  std::vector<std::string> loaded_profiles;
  int recovery_saves = 0;
  bool recovery_fails = false;
  std::vector<std::string> opened;
  int commits = 0;
};
CommandLog& command_log();

/// The stand-in registry: a profile path containing "missing" fails to load with
/// "{path}: no such profile".
const engine::Registry& registry();

/// Adds an untitled document, dirty or clean, and makes it active; returns its index.
std::size_t add_document(engine::Session& session, bool dirty);

/// What the stand-ins of the canvas's view operations and the panes saw (`fake_canvas`).
struct CanvasLog {
  /// "set_zoom 2", "zoom_at 1.5", "fit page", in call order.
  std::vector<std::string> calls;
  /// What `current_slot` and `page_in_view` answer.
  std::optional<std::size_t> slot;
  std::optional<PageSpot> page;
  /// (entry, now) of each return from Presentation recorded in a page history.
  std::vector<std::pair<PageSpot, PageSpot>> returns;
  int forgotten_panels = 0;
  std::vector<int> panes;
  int second_ime_ends = 0;
};
/// Fills the view, page-history, docking and pane seams with stand-ins writing to `log`. Like the
/// canvas's own, the zoom and fit operations need `canvas_rect` and a view; they clamp the zoom to
/// 0.05 .. 40 and a fit sets `fitted`.
void fake_canvas(AppSeams& seams, const std::shared_ptr<CanvasLog>& log);

/// Asks `AppFixture` for the stand-ins of `fake_canvas`.
struct WithFakeCanvas {};

struct AppFixture {
  /// `adjust` changes the seams (the clock reads `now`) before the object is made.
  explicit AppFixture(const std::function<void(AppSeams&)>& adjust = {});
  /// The same over another registry, which must outlive the fixture.
  AppFixture(const engine::Registry& commands, const std::function<void(AppSeams&)>& adjust);
  /// Over `commands` with the canvas, docking and pane seams of `fake_canvas` writing to `canvas`.
  AppFixture(const engine::Registry& commands, WithFakeCanvas);
  /// `run_steps` on the object; a broken expectation fails the test.
  void steps(std::string_view json);
  /// The same with the session's own seams and these host services.
  AppFixture(const engine::Registry& commands, engine::Seams engine_seams, Services services,
             const std::function<void(AppSeams&)>& adjust = {});
  /// One frame with this input; `hidden` runs `logic` alone.
  void frame(ui::RawInput input = {}, bool hidden = false) { run_frame(*app, tk, std::move(input), hidden); }
  /// Frames until the object is ready (two).
  void start() {
    frame();
    frame();
  }

  /// What the stand-ins of `fake_canvas` saw, when asked for.
  std::shared_ptr<CanvasLog> canvas = std::make_shared<CanvasLog>();
  /// A control request from `connection`, handed over as the frame does; the answer is ready at
  /// once unless it was deferred (a screenshot).
  std::future<base::json::Value> control(std::string method, base::json::Value params = base::json::Value::object(),
                                         std::uint64_t connection = 1);

  /// The automation folder and the settings the object may touch, in a folder of the test's own.
  shell::testing::TempDir xdg;
  shell::testing::ScopedEnv env{{"XDG_DATA_HOME", (xdg.path() / "data").string()},
                                {"XDG_CONFIG_HOME", (xdg.path() / "config").string()}};
  /// The clock in milliseconds.
  std::shared_ptr<double> now = std::make_shared<double>(0.0);
  ui::NullToolkit tk;
  std::unique_ptr<VellumtroveApp> app;
};

/// Runs steps through `VellumtroveApp::run`, given as a JSON array of
///   {"cmd": id, "params": value (default {}), "$expect": {...}}
/// or a menu choice through `menus::invoke::activate`, which reports no outcome:
///   {"menu": id, "params": value (default null), "$expect": {...}}
/// where "$expect" may hold
///   "result": value          the result, exactly;
///   "error": text            the failure's text, exactly (without one the step must succeed);
///   "status": text           the status line after the step;
///   "dialog": id or null     the open dialog's identifier, or that none is open;
///   "fields": {ptr: value}   JSON-pointer checks on the open dialog's fields ("absent" for none);
///   "state": {ptr: value}    JSON-pointer checks on the interface state as ui.json holds it;
///   "inspect": {ptr: value}  JSON-pointer checks on "document.inspect" after the step.
/// The first broken expectation ends the run with a message naming the step.
[[nodiscard]] std::expected<void, std::string> run_steps(VellumtroveApp& app, std::string_view steps);

/// The interface state as ui.json holds it, parsed.
[[nodiscard]] base::json::Value state_tree(const VellumtroveApp& app);

}  // namespace vt::app_ui::kit
