// The window creator, the per-frame wrapper and the exit hook, on the desktop window or the
// headless host; and `run`, which ties them to the command line.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include <fmt/format.h>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/app/about_seams.h"
#include "app-ui/app/app.h"
#include "app-ui/app/dialog_seams.h"
#include "app-ui/app/theme_seams.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/chrome/app_bar.h"
#include "app-ui/chrome/control_bar.h"
#include "app-ui/dialogs/cell_options_body.h"
#include "app-ui/dialogs/effects/widgets.h"
#include "app-ui/dialogs/file_fallback.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/style/bullets.h"
#include "app-ui/dialogs/style/char_sections.h"
#include "app-ui/dialogs/style/para_sections.h"
#include "app-ui/dialogs/style_cjk/fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/locale.h"
#include "app-ui/app/menus_seams.h"
#include "app-ui/app/frame_keys.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/app/docking_seams.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/every_body.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/controls/pickers.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/dialogs/story_editor/story_editor.h"
#include "app-ui/chrome/taskbar/taskbar.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/chrome/toolbar/proxy.h"
#include "base/log.h"
#include "engine/families.h"
#include "engine/prefs_file.h"
#include "engine/recovery/hooks.h"
#include "format/atomic.h"
#include "format/file.h"
#include "shell/apple_events.h"
#include "shell/control_server.h"
#include "shell/entry.h"
#include "shell/gpu/adapters.h"
#include "shell/gpu/startup.h"
#include "shell/gpu_limits.h"
#include "shell/host_null.h"
#include "shell/host_sdl.h"
#include "shell/logging.h"
#include "shell/native_menu.h"
#include "shell/platform/sdl_window.h"
#include "shell/profile.h"
#include "shell/services.h"

namespace vt::shell {

std::atomic<bool> KEEP_UI_PREFS{false};

void keep_unreadable_prefs(const std::filesystem::path& ui_json, std::string_view bytes) {
  const std::filesystem::path folder = ui_json.parent_path();
  for (int n = 1; n <= k_last_unreadable_copy; ++n) {
    const std::filesystem::path copy =
        folder / (n == 1 ? std::string("ui.unreadable.json") : fmt::format("ui.unreadable-{}.json", n));
    format::File file(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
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
constexpr std::string_view k_gpu_log = "vellumtrove::gpu";
constexpr std::string_view k_display_name = "Pellam Layout";

/// What the entry collects for the window creator.
struct StartValues {
  std::vector<std::string> args;
  std::vector<std::string> gpu_skip;
  std::vector<std::string> paths;
  std::optional<std::string> portable_notice;
  std::optional<std::uint16_t> control_port;
  bool sample = false;
  apple_events::AppleEvents events;
};

bool no_prefs() { return std::getenv("VELLUMTROVE_NO_PREFS") != nullptr; }

/// The settings folder whose ui.json and prefs.json are read and written; none with
/// VELLUMTROVE_NO_PREFS set or without a settings folder.
std::optional<std::filesystem::path> prefs_folder() {
  if (no_prefs()) return std::nullopt;
  return profile::config_dir();
}

/// What `App` needs beside the object: the open-document inbox and, in the desktop window, the
/// graphics start-up that a relaunch takes the documents to reopen from.
struct AppLinks {
  std::shared_ptr<apple_events::Inbox> inbox;
  std::shared_ptr<gpu::Startup> startup;
};

class App final : public host_null::WindowApp {
 public:
  void status(std::string text) { app_->status(std::move(text)); }
  App(std::unique_ptr<app_ui::VellumtroveApp> app, std::optional<std::filesystem::path> folder, bool may_save_prefs,
      AppLinks links)
      : app_(std::move(app)), folder_(std::move(folder)), may_save_prefs_(may_save_prefs), links_(std::move(links)),
        no_native_menu_(std::getenv("VELLUMTROVE_NO_NATIVE_MENU") != nullptr) {}

  void raw_input_hook(ui::Context& ctx, ui::RawInput& raw) override { app_->raw_input_hook(ctx, raw); }
  void logic(ui::Context& ctx) override { app_->logic(ctx); }
  void ui(ui::Area& root) override {
    if (root.context.pass_index() == 0) {
      // 3.4 Installed once, on the first pass it is allowed; polled whenever there is one.
      if (!menu_ && !no_native_menu_)
        menu_ = native_menu::NativeMenu::install(*app_, root.context, native_menu::platform_backend(),
                                                 native_menu::default_menu_seams());
      if (menu_) menu_->poll(*app_, root.context);
      // 3.5
      const std::vector<std::string> paths = apple_events::poll(*links_.inbox, *app_);
      if (links_.startup && !paths.empty()) links_.startup->opening(paths);
    }
    app_->ui(root);
    // The window host shows the queued dialogs after the window is laid out; the headless host
    // keeps its own, which cancels them.
    if (desktop_dialogs_) {
      app_->show_file_dialogs();
      if (fallback_) fallback_->draw(root.context);
    }
  }
  /// The desktop window's dialogs: the desktop's tool, or, without one, drawn in the window.
  void use_dialog_host(std::unique_ptr<vt::dialogs::DialogHost> host) {
    if (!host) {
      auto drawn = std::make_unique<app_ui::dialogs::FileFallback>(
          [app = app_.get()](std::string_view english) { return app->tr(english); });
      fallback_ = drawn.get();
      host = std::move(drawn);
    }
    // Given before the first frame, while nothing is queued or shown; the wake stays the object's.
    std::function<void()> wake = std::move(app_->dialogs.wake);
    app_->dialogs = app_ui::native::Dialogs(std::move(host));
    app_->dialogs.wake = std::move(wake);
    desktop_dialogs_ = true;
  }
  void force_quit() override { app_->forced_quit = true; }
  [[nodiscard]] bool take_ime_discard() override { return app_->take_ime_discard(); }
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
    (void)profile::create_private_dirs(*folder_);
    if (!KEEP_UI_PREFS.load()) {
      if (auto text = app_ui::state::ui_json_text(app_->state)) {
        if (auto written = format::atomic_write(*folder_ / "ui.json", std::string_view(*text),
                                                format::NewFile::owner_only);
            !written)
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
  AppLinks links_;
  std::optional<native_menu::NativeMenu> menu_;
  bool no_native_menu_ = false;
  bool desktop_dialogs_ = false;
  /// Owned by the application's dialog queue.
  app_ui::dialogs::FileFallback* fallback_ = nullptr;
};

/// The graphics start-up of the desktop window: the shared state, the preference in use and the
/// adapter chosen before the window opened.
struct GpuStart {
  std::shared_ptr<gpu::Startup> startup;
  gpu::PowerPreference preference = gpu::PowerPreference::low_power;
  bool preference_forced = false;
  std::optional<gpu::AdapterInfo> chosen;
  std::optional<ContextFacts> context;
  std::shared_ptr<FrameFacts> frames = std::make_shared<FrameFacts>();
  ui::Repainter repainter;
};

/// What the watchdog reads of the desktop window from its own thread.
class HostProbe final : public gpu::WindowProbe {
 public:
  HostProbe(std::shared_ptr<const FrameFacts> facts, ui::Repainter repainter)
      : facts_(std::move(facts)), repainter_(std::move(repainter)) {}
  State state() override { return {facts_->presented.load(), facts_->paused.load()}; }
  void request_repaint() override { repainter_.request_repaint(); }

 private:
  std::shared_ptr<const FrameFacts> facts_;
  ui::Repainter repainter_;
};

/// The application in the desktop window. SIGTERM and SIGINT close it as the headless host does:
/// without the question about unsaved documents, which go to recovery copies. Around the
/// application's own per-frame code the watchdog's heartbeat runs; the graphics record is marked
/// good when the third frame begins and again at exit.
class DesktopApp final : public HostApp {
 public:
  DesktopApp(std::unique_ptr<host_null::WindowApp> app, std::shared_ptr<const host_null::ExitSignals> signals,
             std::shared_ptr<gpu::Startup> startup, std::function<void(std::string)> status)
      : app_(std::move(app)), signals_(std::move(signals)), startup_(std::move(startup)), status_(std::move(status)) {}

  void use_dialog_host(std::unique_ptr<vt::dialogs::DialogHost> host) override {
    static_cast<App&>(*app_).use_dialog_host(std::move(host));
  }

  void raw_input_hook(ui::Context& ctx, ui::RawInput& raw) override { app_->raw_input_hook(ctx, raw); }
  void logic(ui::Context& ctx) override {
    const int signal = signals_ ? signals_->received.load(std::memory_order_acquire) : 0;
    if (signal != 0 && !asked_to_end_) {
      asked_to_end_ = true;
      base::log(base::LogLevel::info, k_log_target, fmt::format("signal {} received: closing the window", signal));
      app_->force_quit();
    }
    startup_->enter();
    app_->logic(ctx);
    startup_->leave();
    // Last in the frame's commands, so that no cancel from the application keeps the window open.
    if (asked_to_end_) ctx.send_window_command(ui::window_command::Close{});
  }
  void ui(ui::Area& root) override {
    startup_->enter();
    if (root.context.pass_index() == 0) {
      if (std::optional<std::string> notice = startup_->take_notice()) status_(std::move(*notice));
      if (frames_ == 2) startup_->presented();
      if (frames_ < std::numeric_limits<std::uint32_t>::max()) ++frames_;
    }
    app_->ui(root);
    startup_->leave();
  }
  [[nodiscard]] bool take_ime_discard() override { return app_->take_ime_discard(); }
  void on_exit() override {
    startup_->presented();
    app_->on_exit();
  }

 private:
  std::unique_ptr<host_null::WindowApp> app_;
  std::shared_ptr<const host_null::ExitSignals> signals_;
  std::shared_ptr<gpu::Startup> startup_;
  std::function<void(std::string)> status_;
  std::uint32_t frames_ = 0;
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
  auto read = app_ui::state::read_preferences(text, app_ui::panel_docking::docking_seams());
  if (!read) {
    keep_unreadable_prefs(path, text);
  } else {
    const std::string language = std::move(app.state.language);
    app.state = std::move(read->state);
    if (!read->language_given) app.state.language = language;
    if (!read->clean) keep_unreadable_prefs(path, text);
  }
  app.seams.sync_keymap(app, ctx);
}

/// The window creator's graphics steps once the context exists: the adapter's record, the backend
/// in use, the window for the watchdog; gives the first status text (the relaunch's, else the
/// switch of backend's).
std::optional<std::string> window_created(GpuStart& gpu) {
  gpu::Startup& startup = *gpu.startup;
  const ContextFacts facts = gpu.context.value_or(ContextFacts{});
  const std::string_view type = gpu.chosen ? gpu::device_type_name(gpu.chosen->type) : "other";
  base::log(base::LogLevel::info, k_log_target,
            fmt::format("graphics: {} on {} ({}; driver {} {}; power preference {})", facts.renderer,
                        "OpenGL", type, facts.vendor, facts.version, gpu::power_name(gpu.preference)));
  // The context's own ids tell whether the choice took: Mesa may ignore DRI_PRIME (no such card,
  // no render node) and draw elsewhere without saying so.
  if (facts.vendor_id != 0 || facts.device_id != 0) {
    base::log(base::LogLevel::info, k_gpu_log,
              fmt::format("context renderer ids: {:04x}:{:04x}", facts.vendor_id, facts.device_id));
    if (gpu.chosen && gpu.chosen->type != gpu::DeviceType::cpu &&
        (gpu.chosen->vendor != 0 || gpu.chosen->device != 0) &&
        (gpu.chosen->vendor != facts.vendor_id || gpu.chosen->device != facts.device_id))
      base::log(base::LogLevel::warn, k_gpu_log,
                fmt::format("the context runs on {:04x}:{:04x}, not on the chosen {}", facts.vendor_id,
                            facts.device_id, gpu.chosen->name));
  }
  startup.started_with(gpu::backend::LayerBackend::gl);
  startup.created(std::make_shared<HostProbe>(gpu.frames, gpu.repainter));
  if (startup.skip_list().empty()) return startup.status_line();
  const std::string_view blanks = " \t";
  std::string name = facts.renderer;
  name.erase(0, std::min(name.find_first_not_of(blanks), name.size()));
  name.erase(name.find_last_not_of(blanks) + 1);
  return fmt::format(
      "The graphics processor tried first couldn't show the window, so {} started again on {} ({}, {}){}.",
      k_display_name, name, "OpenGL", type,
      gpu.preference_forced
          ? fmt::format(" (without {} it uses the one that drives your display)", gpu::k_power_variable)
          : "");
}

std::unique_ptr<host_null::WindowApp> create_window(ui::Context& tk, StartValues& start, GpuStart* gpu = nullptr) {
  // 1.
  const std::optional<std::string> graphics_status = gpu ? window_created(*gpu) : std::nullopt;
  // 2-4. The session, crash recovery, the main-window object.
  app_ui::AppSeams seams = app_ui::default_app_seams();
  app_ui::menus::keys::connect(seams);
  app_ui::theme::connect(seams);
  app_ui::canvas::connect(seams);
  app_ui::about::connect(seams);
  app_ui::dialogs::connect(seams);
  app_ui::story_editor::connect(seams);
  app_ui::menus::connect(seams);
  app_ui::chrome::connect(seams, [](app_ui::VellumtroveApp& a) { return app_ui::panels::preflight_errors(a); });
  app_ui::chrome::connect_control_bar(seams);
  app_ui::taskbar::connect(seams);
  app_ui::toolbar::connect(seams);
  app_ui::dialogs::set_corner_shape_face(&app_ui::panels::properties::object::corner_shape_button);
  app_ui::dialogs::connect_cell_options();
  app_ui::dialogs::connect_find_font();
  app_ui::dialogs::style::connect_char_sections();
  app_ui::dialogs::style::connect_bullets_section();
  app_ui::dialogs::style::connect_para_sections();
  app_ui::dialogs::style_cjk::connect();
  app_ui::effects_dialog::connect();
  auto bodies = std::make_shared<app_ui::dock::BodyTable>();
  app_ui::panels::add_every_body(*bodies);
  app_ui::panel_docking::connect(seams, std::move(bodies));
  app_ui::Services services = host_services();
  // In the window the system clipboard is SDL's: text copied in other programs included.
  if (gpu)
    services.read_clipboard = []() -> std::optional<std::string> {
      std::string text = platform::clipboard_text();
      if (text.empty()) return std::nullopt;
      return text;
    };
  auto app = std::make_unique<app_ui::VellumtroveApp>(engine::command_registry(), engine::program_seams(),
                                                      std::move(services), std::move(seams));
  const engine::recovery::StartUp recovered = engine::recovery::start_up(
      app->session, profile::recovery_dir_with(profile::root_with(profile::executable_dir())));
  app->set_startup_update_check(true);
  // 5, 6. Each status text replaces the one before.
  if (graphics_status) app->status(*graphics_status);
  if (recovered.status) app->status(*recovered.status);
  // 7.
  const std::optional<std::filesystem::path> folder = prefs_folder();
  bool may_save_prefs = true;
  // A language stored in ui.json wins; without one the interface speaks the locale's.
  app->state.language = app_ui::i18n::locale_language([](const char* name) { return std::getenv(name); });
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
#ifdef VT_TEST_HOOKS
  // The window tests drive the app bar's own strip, which only a window without the system's
  // title bar lays out.
  if (std::getenv("VELLUMTROVE_TEST_OWN_TITLE_BAR") != nullptr) app->custom_window_controls = true;
#endif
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
  // 13.
  if (gpu) gpu->startup->ready();
  // 14, 15.
  AppLinks links{start.events.connect(tk), gpu ? gpu->startup : nullptr};
  return std::make_unique<App>(std::move(app), folder, may_save_prefs, std::move(links));
}

/// Chooses the adapter before GL loads and applies the choice through Mesa's variables: a hardware
/// candidate by its PCI address (DRI_PRIME), the software one by LIBGL_ALWAYS_SOFTWARE. Each clears
/// the other's variable, which a relaunch would otherwise inherit.
std::expected<void, std::string> choose_adapter(GpuStart& gpu, const gpu::Selector& select,
                                                const std::vector<gpu::AdapterInfo>& offered) {
  auto chosen = select(offered);
  if (!chosen) return std::unexpected(chosen.error());
  const gpu::AdapterInfo& a = offered[*chosen];
  gpu.chosen = a;
  if (a.type == gpu::DeviceType::cpu) {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::unsetenv("DRI_PRIME");
  } else if (!a.pci_slot.empty()) {
    std::string slot = a.pci_slot;
    std::replace(slot.begin(), slot.end(), ':', '_');
    std::replace(slot.begin(), slot.end(), '.', '_');
    ::setenv("DRI_PRIME", ("pci-" + slot).c_str(), 1);
    ::unsetenv("LIBGL_ALWAYS_SOFTWARE");
  }
  return {};
}

gpu::Outcome outcome_of(const std::expected<void, std::string>& result, const HostFailure& failure) {
  using Kind = gpu::Outcome::Kind;
  if (result) return {Kind::normal, {}};
  switch (failure.kind) {
    case HostFailure::Kind::gpu_layer: return {Kind::gpu_error, result.error()};
    case HostFailure::Kind::fault:
      return {Kind::fault, failure.fault ? gpu::note_fault(failure.fault) : result.error()};
    case HostFailure::Kind::window_system:
    case HostFailure::Kind::application: break;
  }
  return {Kind::other_error, result.error()};
}

/// The desktop window; without a display to open it on, one plain line on standard error says so.
int run_desktop(const host_null::WindowOptions& options, StartValues& start) {
  // 8. The graphics record, unless settings files are off.
  std::optional<std::filesystem::path> record;
  if (!no_prefs())
    if (std::optional<profile::Path> settings = profile::config_dir()) record = *settings / "gpu.json";
  GpuStart gpu;
  // 9.
  gpu.startup = std::make_shared<gpu::Startup>(
      gpu::backend::Fallback::begin(record, k_version, gpu::backend::skipped_backends(start.gpu_skip)),
      start.gpu_skip, start.args);
  // 10.
  const std::optional<std::string> power = gpu::read_variable(gpu::k_power_variable);
  gpu.preference = gpu::power_preference(power);
  gpu.preference_forced = !gpu::automatic(power);
  const std::vector<gpu::DrmCard> cards = gpu::drm_cards("/sys/class/drm");
  const std::vector<gpu::DisplayGpu> displays =
      gpu.preference_forced ? std::vector<gpu::DisplayGpu>{} : gpu::preferred_displays(cards);
  gpu::log_display_choice(!gpu.preference_forced, gpu.preference, displays);
  const gpu::Selector select = gpu::selector(gpu.preference, displays, gpu.startup);
  // 11.
  gpu::watch_panics();
  gpu::WatchOptions watch_options;
#ifdef VT_TEST_HOOKS
  // Tests shorten the wait between the watch's steps; each still counts 250 ms.
  if (const char* ms = std::getenv("VELLUMTROVE_TEST_WATCH_MS"))
    watch_options.sleep = std::chrono::milliseconds(std::strtoul(ms, nullptr, 10));
#endif
  if (auto watch = gpu::watch_first_frame(gpu.startup, watch_options)) watch->detach();

  HostOptions host;
  host.window.title = options.title;
  host.window.size = options.inner_size;
  host.window.min_size = options.min_inner_size;
  host.sdl_signal_handlers = false;
  // Without a window manager the window may never be given the focus, and the watchdog would count
  // it as paused for ever.
  host.take_focus = true;
  host.frame_facts = gpu.frames;
  host.on_context = [&gpu](const ContextFacts& facts, ui::Repainter repainter) {
    gpu.context = facts;
    gpu.repainter = std::move(repainter);
  };
  HostFailure failure;
  host.failure = &failure;
  bool started = false;
  std::expected<void, std::string> outcome;
  if (auto chosen = choose_adapter(gpu, select, gpu::linux_adapters(cards)); !chosen) {
    outcome = std::unexpected(chosen.error());
    failure.kind = HostFailure::Kind::gpu_layer;
  } else {
    outcome = run_window(
        [&](ui::Context& ctx) -> std::unique_ptr<HostApp> {
          started = true;
          auto signals = host_null::watch_exit_signals(ctx.repainter());
          std::unique_ptr<host_null::WindowApp> app = create_window(ctx, start, &gpu);
          auto* shown = static_cast<App*>(app.get());
          return std::make_unique<DesktopApp>(std::move(app), std::move(signals), gpu.startup,
                                              [shown](std::string text) { shown->status(std::move(text)); });
        },
        host);
  }
  if (!outcome && failure.kind == HostFailure::Kind::window_system && !started) {
    // No graphics processor was reached: the backend did not fail, so the next start must not count it.
    gpu.startup->presented();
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
  // 15. What the system asked to open and no frame took goes to a relaunch.
  gpu.startup->opening(start.events.queued());
  if (std::optional<std::string> message = gpu::finish(outcome_of(outcome, failure), *gpu.startup)) {
    base::log(base::LogLevel::error, k_log_target, fmt::format("{} stopped: {}", k_display_name, *message));
    return 1;
  }
  return 0;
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
  start.args.assign(args.begin(), args.end());
  start.gpu_skip = cl.gpu_skip;
  start.paths = cl.paths;
  start.sample = cl.sample;
  // 13. Before the window, so that what the system asks at launch waits for the first frame.
  start.events = apple_events::AppleEvents::install();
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
