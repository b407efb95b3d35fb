#include "shell/host_sdl.h"

#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/cursors/system.h"
#include "base/log.h"
#include "dialogs/zenity.h"
#include "shell/gpu/gl_renderer.h"
#include "shell/gpu/startup.h"
#include "shell/platform/desktop_panels.h"
#include "ui/imgui_toolkit.h"

// Last: Xlib's macros (None, Status, True) would clash with the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace vt::shell {
namespace {

constexpr std::string_view k_log = "vellumtrove";

/// SDL's drivers that show no window; it falls back to them when no display answers.
bool shows_nothing(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

/// The application whose exit hook a lost display runs; set while the frame loop runs.
std::atomic<HostApp*> g_running = nullptr;
/// The thread that met the lost display first and runs that hook.
std::atomic<std::thread::id> g_hook_thread{};

/// Xlib's I/O error handler: the connection to the display is gone and Xlib ends the process when
/// this returns, so the exit hook runs here (the recovery copies and the settings need no display)
/// and the process ends with status 1, as Xlib's own handler would end it.
int display_lost(Display*) {
  base::log(base::LogLevel::error, k_log, "the display went away; unsaved documents are kept as recovery copies");
  // A second loss while the hook runs (it touches no display, but a library might) ends at once
  // on the hook's own thread. Another thread that meets the lost connection waits: ending the
  // process there would cut the hook short, the settings unwritten when the recovery copies take
  // long.
  std::thread::id owner{};
  if (g_hook_thread.compare_exchange_strong(owner, std::this_thread::get_id())) {
    if (HostApp* app = g_running.exchange(nullptr)) {
      try {
        app->on_exit();
      } catch (...) {
        base::log(base::LogLevel::error, k_log, "the exit hook failed after the display went away");
      }
    }
  } else if (owner != std::this_thread::get_id()) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  std::fflush(nullptr);
  std::_Exit(1);
}

/// Keeps `g_running` (and the handler) for the frame loop's lifetime.
class LostDisplayGuard {
 public:
  explicit LostDisplayGuard(HostApp& app) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string_view(driver) != "x11") return;
    g_running = &app;
    previous_ = XSetIOErrorHandler(display_lost);
    installed_ = true;
  }
  ~LostDisplayGuard() {
    if (!installed_) return;
    g_running = nullptr;
    XSetIOErrorHandler(previous_);
  }
  LostDisplayGuard(const LostDisplayGuard&) = delete;
  LostDisplayGuard& operator=(const LostDisplayGuard&) = delete;

 private:
  XIOErrorHandler previous_ = nullptr;
  bool installed_ = false;
};

/// zenity, else kdialog, attached to the window by its X11 id; none when neither is on PATH, and
/// the application draws its own.
std::unique_ptr<vt::dialogs::DialogHost> desktop_dialog_host(SDL_Window* window, ui::Repainter wake) {
  const char* path = std::getenv("PATH");
  std::optional<vt::dialogs::FoundTool> tool = vt::dialogs::find_tool(path != nullptr ? path : "");
  if (!tool) {
    base::log(base::LogLevel::info, k_log, "neither zenity nor kdialog is on PATH: dialogs are drawn in the window");
    return nullptr;
  }
  std::optional<std::uint64_t> id;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
    id = static_cast<std::uint64_t>(info.info.x11.window);
  return std::make_unique<vt::dialogs::ToolHost>(
      vt::dialogs::ToolHost::Options{.tool = std::move(*tool), .window = id, .wake = [wake] { wake.request_repaint(); }});
}

std::uint32_t pixels(float points, float ppp) {
  const float px = std::round(points * ppp);
  return px >= 1.0f && px < 65536.0f ? static_cast<std::uint32_t>(px) : 1;
}

}  // namespace

std::expected<void, std::string> run_window(const HostCreator& create, const HostOptions& options) {
  const auto failed = [&](HostFailure::Kind kind, std::string text, std::exception_ptr fault = nullptr) {
    if (options.failure != nullptr) *options.failure = HostFailure{kind, std::move(fault)};
    return std::unexpected(std::move(text));
  };
  using Kind = HostFailure::Kind;
  if (!options.sdl_signal_handlers) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  gpu::request_gl_attributes();
  const bool desktop_panels = platform::desktop_panels_wanted(SDL_getenv("VELLUMTROVE_EMBED_VIEWPORTS"));
  platform::choose_gl_surfaces(desktop_panels);
  // A press that gives a panel window the focus is a press all the same: SDL drops a click that
  // comes within 10 ms of the focus it brought, so the first press on a panel window (a tab taken
  // to drag out of it) never reached the interface.
  if (desktop_panels) SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  platform::WindowOptions window_options = options.window;
  window_options.flags |= SDL_WINDOW_OPENGL;
  auto window = platform::SdlWindow::open(window_options);
  if (!window) return failed(Kind::window_system, window.error());
  // A window nobody sees must not run on, with its control port and recovery unseen; asked for by
  // name (SDL_VIDEODRIVER), such a driver is used.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && shows_nothing(driver)) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked == nullptr || std::string_view(asked).find(driver) == std::string_view::npos)
      return failed(Kind::window_system,
                    fmt::format("no display answered (SDL fell back to its \"{}\" video driver)", driver));
  }
  platform::SdlWindow& w = **window;
  if (options.take_focus) w.window_command(ui::window_command::Focus{});
#ifdef VT_TEST_HOOKS
  // A GPU layer that fails: when the context is made, or with a fault after ten frames.
  const char* test_error = SDL_getenv("VELLUMTROVE_TEST_GPU_ERROR");
  const std::string_view gpu_error = test_error != nullptr ? test_error : "";
  if (gpu_error == "create") return failed(Kind::gpu_layer, "the test's GPU-layer error");
#endif
  auto gl = gpu::GlContext::create(w.handle(), options.vsync);
  if (!gl) return failed(Kind::gpu_layer, gl.error());
  base::log(base::LogLevel::info, k_log, (*gl)->describe());
  auto repaints = std::make_shared<ui::Repaints>(w.waker());
  auto toolkit = std::make_unique<ui::ImGuiToolkit>(repaints, w);
  toolkit->hold_moved_presses(true);
  toolkit->imgui().make_current();
  auto renderer = gpu::GlRenderer::create(**gl);
  if (!renderer) return failed(Kind::gpu_layer, renderer.error());
  if (options.on_context) {
    const gpu::GlContext::Facts facts = (*gl)->facts();
    options.on_context(ContextFacts{facts.renderer, facts.vendor, facts.version, facts.max_texture_side,
                                    facts.vendor_id, facts.device_id},
                       toolkit->repainter());
  }
  // A rebuilt font atlas reaches the GPU before the frame that draws with it.
  toolkit->on_atlas_built([r = renderer->get()] { r->upload_fonts(); });
  toolkit->set_textures(&(*renderer)->textures());

  // Floating panel windows as desktop windows of their own, only when asked for; they go before
  // the renderer that keeps their framebuffers.
  std::unique_ptr<platform::DesktopPanels> panels;
  if (desktop_panels)
    panels = std::make_unique<platform::DesktopPanels>(w, *toolkit, SDL_WINDOW_OPENGL);

  // The pointer shapes go before the window that shows them.
  app_ui::cursors::SystemCursors cursors;
  // Declared last, so that a fault escaping a frame also destroys it before the toolkit and GL.
  std::unique_ptr<HostApp> app;
  try {
    app = create(*toolkit);
    if (!app) return failed(Kind::application, "the application could not be made");
    app->use_dialog_host(desktop_dialog_host(w.handle(), toolkit->repainter()));
    std::optional<LostDisplayGuard> lost_display;
    lost_display.emplace(*app);
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    std::optional<ui::Image> capture;
    bool first = true;
    while (!w.closed()) {
      const std::optional<std::chrono::milliseconds> wait =
          first || capture ? std::optional(std::chrono::milliseconds(0)) : repaints->wait_from(Clock::now());
      ui::RawInput input = w.gather(wait);
      const bool due = repaints->take_due(Clock::now());
      if (!first && !capture && !due && !w.saw_events() && !w.record().close_requested) continue;
      first = false;

      if (capture) {
        input.events.insert(input.events.begin(),
                            ui::event::Screenshot{std::make_shared<const ui::Image>(std::move(*capture))});
        capture.reset();
      }
      const ui::ViewportInfo facts = w.record().facts();
      // Desktop panel windows stay on screen with the main window minimised: their frames go on.
      const bool hidden =
          facts.minimized.value_or(false) && !w.paint_while_hidden() && !(panels && panels->showing());
      ui::ImGuiToolkit& tk = *toolkit;
      tk.begin_frame(std::move(input), facts);
      app->raw_input_hook(tk, tk.raw());
      app->logic(tk);
      // A capture asked while hidden, after frames drawn straight to the window, needs one drawn
      // where it can be read; it is not presented.
      if (!hidden || (tk.capture_queued() && !(*renderer)->kept())) {
        const Clock::time_point now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        do {
          tk.begin_pass(dt);
          if (panels) panels->begin_pass(tk);
          ui::Area root{tk, ui::Rect{{0.0f, 0.0f}, tk.viewport().inner_size}};
          app->ui(root);
        } while (tk.end_pass());
        cursors.apply(tk.cursor_icon());
        const ui::ViewportInfo shown = tk.viewport();
        if (panels) panels->split(tk, tk.draw_data());
        (*renderer)->draw(tk.draw_data(), app->clear_color(), pixels(shown.inner_size.x, shown.pixels_per_point),
                          pixels(shown.inner_size.y, shown.pixels_per_point), nullptr, tk.capture_queued());
      }
      if (!hidden) {
#ifdef VT_TEST_HOOKS
        // A driver that never presents: stuck before the first swap, outside the application's code.
        if (SDL_getenv("VELLUMTROVE_TEST_NO_PRESENT") != nullptr)
          while (true) std::this_thread::sleep_for(std::chrono::hours(1));
#endif
        (*gl)->swap();
        if (panels) panels->present(**renderer, **gl, app->clear_color(), tk.viewport().pixels_per_point);
        if (std::optional<std::string> why = (*gl)->lost()) throw gpu::GpuLayerError(*why);
        w.apply_ime(tk.ime());
        if (app->take_ime_discard()) w.clear_composition();
        if (options.frame_facts) options.frame_facts->presented.fetch_add(1);
#ifdef VT_TEST_HOOKS
        if (gpu_error == "frame10" && options.frame_facts && options.frame_facts->presented.load() == 10)
          throw gpu::GpuLayerError("the test's GPU-layer error");
#endif
      }
      if (options.frame_facts)
        options.frame_facts->paused.store(facts.minimized.value_or(false) || facts.occluded.value_or(false) ||
                                          !facts.focused);
      tk.end_frame();
      w.end_frame();
      // The capture reads the frame object, which holds the frame drawn for it even while hidden.
      if (w.take_capture_request()) capture = (*renderer)->capture();
    }
    lost_display.reset();
    app->on_exit();
  } catch (const std::exception& e) {
    return failed(Kind::fault, e.what(), std::current_exception());
  } catch (...) {
    return failed(Kind::fault, "an unknown fault", std::current_exception());
  }
  // The application's caches, then ImGui's renderer and context, go before the GL context and the
  // window.
  app.reset();
  panels.reset();
  toolkit->on_atlas_built(nullptr);
  toolkit->set_textures(nullptr);
  renderer->reset();
  toolkit.reset();
  gl->reset();
  return {};
}

std::expected<void, std::string> run_window(HostApp& app, const HostOptions& options) {
  // The caller keeps the application; the host drives it through a forwarding one.
  struct Borrowed final : HostApp {
    explicit Borrowed(HostApp& a) : app(a) {}
    void raw_input_hook(ui::Context& c, ui::RawInput& raw) override { app.raw_input_hook(c, raw); }
    void logic(ui::Context& c) override { app.logic(c); }
    void ui(ui::Area& root) override { app.ui(root); }
    void on_exit() override { app.on_exit(); }
    [[nodiscard]] ui::Premul clear_color() const override { return app.clear_color(); }
    HostApp& app;
  };
  return run_window([&app](ui::Context&) { return std::make_unique<Borrowed>(app); }, options);
}

}  // namespace vt::shell
