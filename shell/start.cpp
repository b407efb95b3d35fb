// The window creator, the per-frame wrapper and the exit hook, on the desktop window or the
// headless host; and `run`, which ties them to the command line.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/state/read.h"
#include "app-ui/theme/fonts.h"
#include "base/log.h"
#include "engine/families.h"
#include "engine/prefs_file.h"
#include "engine/recovery/hooks.h"
#include "format/atomic.h"
#include "format/file.h"
#include "shell/control_server.h"
#include "shell/entry.h"
#include "shell/host_null.h"
#include "shell/host_sdl.h"
#include "shell/logging.h"
#include "shell/profile.h"
#include "shell/services.h"

namespace vt::shell {

std::atomic<bool> KEEP_UI_PREFS{false};

void keep_unreadable_prefs(const std::filesystem::path& ui_json, std::string_view bytes) {
  const std::filesystem::path folder = ui_json.parent_path();
  for (int n = 1; n <= k_last_unreadable_copy; ++n) {
    const std::filesystem::path copy =
        folder / (n == 1 ? std::string("ui.unreadable.json") : fmt::format("ui.unreadable-{}.json", n));
    format::File file(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!file.is_open()) {
      if (errno == EEXIST) continue;
      break;
    }
    if (file.write_all(std::as_bytes(std::span(bytes.data(), bytes.size()))) && file.close()) return;
    break;
  }
  KEEP_UI_PREFS.store(true);
}

namespace {

constexpr std::string_view k_log_target = "vellumtrove";
constexpr std::string_view k_display_name = "Pellam Layout";

/// What the entry collects for the window creator.
struct StartValues {
  std::vector<std::string> gpu_skip;
  std::vector<std::string> paths;
  std::optional<std::string> portable_notice;
  std::optional<std::uint16_t> control_port;
  bool sample = false;
};

bool no_prefs() { return std::getenv("VELLUMTROVE_NO_PREFS") != nullptr; }

/// The settings folder whose ui.json and prefs.json are read and written; none with
/// VELLUMTROVE_NO_PREFS set or without a settings folder.
std::optional<std::filesystem::path> prefs_folder() {
  if (no_prefs()) return std::nullopt;
  return profile::config_dir();
}

class App final : public host_null::WindowApp {
 public:
  App(std::unique_ptr<app_ui::VellumtroveApp> app, std::optional<std::filesystem::path> folder, bool may_save_prefs)
      : app_(std::move(app)), folder_(std::move(folder)), may_save_prefs_(may_save_prefs) {}

  void raw_input_hook(ui::Context& ctx, ui::RawInput& raw) override { app_->raw_input_hook(ctx, raw); }
  void logic(ui::Context& ctx) override { app_->logic(ctx); }
  void ui(ui::Area& root) override { app_->ui(root); }
  void force_quit() override { app_->forced_quit = true; }
  void on_exit() override {
    // The documents the user let go of in a confirmed quit are closed first, so no recovery copy
    // brings them back at the next start.
    if (auto finished = app_->finish_confirmed_quit(); !finished)
      base::log(base::LogLevel::warn, k_log_target, fmt::format("quit: {}", finished.error()));
    preserve_documents();
    write_settings();
  }

 private:
  void preserve_documents() {
    std::optional<std::string> failed = engine::recovery::at_exit(app_->session);
    if (!failed) return;
    // A failed save is logged by the recovery itself, already with this prefix.
    constexpr std::string_view prefix = "Couldn't preserve documents on exit: ";
    std::string reason;
    if (failed->starts_with(prefix)) {
      reason = failed->substr(prefix.size());
    } else {
      reason = *failed;
      base::log(base::LogLevel::error, k_log_target, fmt::format("{}{}", prefix, reason));
    }
    std::cerr << "vellumtrove: couldn't preserve documents on exit: " << reason << '\n' << std::flush;
  }

  void write_settings() {
    if (!folder_) return;
    std::error_code ec;
    std::filesystem::create_directories(*folder_, ec);
    if (!KEEP_UI_PREFS.load()) {
      if (auto text = app_ui::state::ui_json_text(app_->state)) {
        if (auto written = format::atomic_write(*folder_ / "ui.json", std::string_view(*text)); !written)
          base::log(base::LogLevel::warn, k_log_target, fmt::format("ui.json: {}", written.error().message));
      } else {
        base::log(base::LogLevel::warn, k_log_target, fmt::format("ui.json: {}", text.error()));
      }
    }
    if (!may_save_prefs_) return;
    if (auto saved = engine::save_prefs_file(*folder_ / "prefs.json", app_->session.prefs); !saved)
      base::log(base::LogLevel::warn, k_log_target, fmt::format("prefs.json: {}", saved.error()));
  }

  std::unique_ptr<app_ui::VellumtroveApp> app_;
  std::optional<std::filesystem::path> folder_;
  bool may_save_prefs_ = true;
};

/// The application in the desktop window. SIGTERM and SIGINT close it as the headless host does:
/// without the question about unsaved documents, which go to recovery copies.
class DesktopApp final : public HostApp {
 public:
  DesktopApp(std::unique_ptr<host_null::WindowApp> app, std::shared_ptr<const host_null::ExitSignals> signals)
      : app_(std::move(app)), signals_(std::move(signals)) {}

  void raw_input_hook(ui::Context& ctx, ui::RawInput& raw) override { app_->raw_input_hook(ctx, raw); }
  void logic(ui::Context& ctx) override {
    const int signal = signals_ ? signals_->received.load(std::memory_order_acquire) : 0;
    if (signal != 0 && !asked_to_end_) {
      asked_to_end_ = true;
      base::log(base::LogLevel::info, k_log_target, fmt::format("signal {} received: closing the window", signal));
      app_->force_quit();
    }
    app_->logic(ctx);
    // Last in the frame's commands, so that no cancel from the application keeps the window open.
    if (asked_to_end_) ctx.send_window_command(ui::window_command::Close{});
  }
  void ui(ui::Area& root) override { app_->ui(root); }
  void on_exit() override { app_->on_exit(); }

 private:
  std::unique_ptr<host_null::WindowApp> app_;
  std::shared_ptr<const host_null::ExitSignals> signals_;
  bool asked_to_end_ = false;
};

/// Reads ui.json into the object's state; an unreadable one is kept beside it.
void read_ui_json(app_ui::VellumtroveApp& app, ui::Context& ctx, const std::filesystem::path& path) {
  auto bytes = read_regular_file(path, app_ui::state::k_max_ui_json_bytes);
  if (!bytes) {
    // Too large to keep a copy of: leave it as it is rather than write over it at exit.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) &&
        std::filesystem::file_size(path, ec) > app_ui::state::k_max_ui_json_bytes) {
      base::log(base::LogLevel::warn, k_log_target, fmt::format("{}; it is left as it is", bytes.error()));
      KEEP_UI_PREFS.store(true);
    }
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto read = app_ui::state::read_preferences(text);
  if (!read) {
    keep_unreadable_prefs(path, text);
  } else {
    app.state = std::move(read->state);
    if (!read->clean) keep_unreadable_prefs(path, text);
  }
  app.seams.sync_keymap(app, ctx);
}

std::unique_ptr<host_null::WindowApp> create_window(ui::Context& tk, StartValues& start) {
  // 2-4. The session, crash recovery, the main-window object.
  app_ui::AppSeams seams = app_ui::default_app_seams();
  app_ui::theme::connect(seams);
  auto app = std::make_unique<app_ui::VellumtroveApp>(engine::command_registry(), engine::program_seams(),
                                                      host_services(), std::move(seams));
  const engine::recovery::StartUp recovered = engine::recovery::start_up(
      app->session, profile::recovery_dir_with(profile::root_with(profile::executable_dir())));
  app->set_startup_update_check(true);
  // 6. Each status text replaces the one before.
  if (recovered.status) app->status(*recovered.status);
  // 7.
  const std::optional<std::filesystem::path> folder = prefs_folder();
  bool may_save_prefs = true;
  if (folder) {
    read_ui_json(*app, tk, *folder / "ui.json");
    engine::PrefsLoad prefs = engine::load_prefs_file(*folder / "prefs.json");
    if (prefs.problem)
      base::log(base::LogLevel::warn, k_log_target,
                fmt::format("prefs.json: {}{}", *prefs.problem,
                            prefs.kept_aside ? fmt::format("; kept as {}", prefs.kept_aside->string()) : ""));
    app->session.prefs = std::move(prefs.prefs);
    may_save_prefs = prefs.may_save;
  }
  // 8.
  if (start.portable_notice) app->status(*start.portable_notice);
  // 9. The content reaches under the title bar; the system keeps drawing the borders and buttons.
  app->custom_window_controls = false;
  app->own_resize_borders = false;
  // 10.
  if (start.control_port) {
    control_server::Started started =
        control_server::start(*start.control_port, [wake = tk.repainter()] { wake.request_repaint(); });
    app->with_control(std::move(started.receiver));
  }
  // 11, 12. The sample first, then the command line's documents in order.
  if (start.sample) (void)app->run("file.newSample", base::json::Value::object());
  for (const std::string& path : start.paths) {
    auto opened = app->run("file.open", base::json::Value{{"path", path}});
    if (!opened) base::log(base::LogLevel::warn, k_log_target, fmt::format("{}: {}", path, opened.error()));
  }
  return std::make_unique<App>(std::move(app), folder, may_save_prefs);
}

/// The desktop window; without a display to open it on, one plain line on standard error says so.
int run_desktop(const host_null::WindowOptions& options, StartValues& start) {
  HostOptions host;
  host.window.title = options.title;
  host.window.size = options.inner_size;
  host.window.min_size = options.min_inner_size;
  host.sdl_signal_handlers = false;
  bool started = false;
  auto outcome = run_window(
      [&](ui::Context& ctx) -> std::unique_ptr<HostApp> {
        started = true;
        auto signals = host_null::watch_exit_signals(ctx.repainter());
        return std::make_unique<DesktopApp>(create_window(ctx, start), std::move(signals));
      },
      host);
  if (outcome) return 0;
  if (started) {
    base::log(base::LogLevel::error, k_log_target, fmt::format("{} stopped: {}", k_display_name, outcome.error()));
    return 1;
  }
  base::log(base::LogLevel::error, k_log_target, fmt::format("no window: {}", outcome.error()));
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool no_display = (x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0');
  std::cerr << "vellumtrove: the window could not be opened: " << outcome.error()
            << (no_display ? "; DISPLAY and WAYLAND_DISPLAY are unset" : "")
            << "; set VELLUMTROVE_HEADLESS=1 to run without a window\n"
            << std::flush;
  return 1;
}

}  // namespace

int run(std::span<const std::string_view> args, std::ostream& out, logging::AppLogger* logger) {
  // A signal during start-up waits for the host, which turns it into a close.
  (void)host_null::block_exit_signals();
  const CommandLine cl = parse_command_line(args);
  StartValues start;
  start.control_port = control_port(cl);
  if (cl.version) {
    out << "vellumtrove " << k_version << '\n';
    return 0;
  }
  start.portable_notice = prepare_settings(logger);
  start.gpu_skip = cl.gpu_skip;
  start.paths = cl.paths;
  start.sample = cl.sample;
  host_null::WindowOptions options;
  options.title = std::string(k_display_name);
  options.app_id = "org.vellumtrove.Vellumtrove";
  if (host_null::chosen()) {
    auto outcome = host_null::run(options, [&](ui::NullToolkit& tk) { return create_window(tk, start); });
    if (!outcome) {
      base::log(base::LogLevel::error, k_log_target, fmt::format("{} stopped: {}", k_display_name, outcome.error()));
      return 1;
    }
    return 0;
  }
  return run_desktop(options, start);
}

}  // namespace vt::shell
