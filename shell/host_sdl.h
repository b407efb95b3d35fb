#pragma once
// The desktop window host: one SDL window with an OpenGL 3.3 context, the ImGui toolkit over it,
// and the frame loop. Each frame: the frame's raw input (with a capture asked for in an earlier
// frame first) to the application's raw-input hook, then `logic`, then, unless the window is
// hidden (and painting while hidden was not asked for), the layout passes, drawing and
// presenting; at the end the window and output commands in order. A frame runs when input or a
// window event arrives or a repaint comes due; between frames the loop sleeps until the earliest
// repaint deadline. A close (the window's button, the system's quit, SIGTERM) that is still
// requested at the end of a frame ends the loop; the exit hook then runs once. The canvas
// caches, whose worker threads must be gone before the toolkit and GL, belong to the
// application: an application made by the host's creator is destroyed before them.

#include <atomic>
#include <cstdint>
#include <exception>
#include <expected>
#include <string>
#include <functional>
#include <memory>
#include <optional>

#include "dialogs/request.h"
#include "shell/platform/sdl_window.h"
#include "ui/painter.h"
#include "ui/theme.h"
#include "ui/toolkit.h"

namespace vt::shell {

/// What the window host drives.
class HostApp {
 public:
  virtual ~HostApp() = default;
  virtual void raw_input_hook(ui::Context& context, ui::RawInput& raw) {
    (void)context;
    (void)raw;
  }
  virtual void logic(ui::Context& context) = 0;
  virtual void ui(ui::Area& root) = 0;
  virtual void on_exit() {}
  /// The application asked the window to drop the input method's marked text (cleared by the call).
  [[nodiscard]] virtual bool take_ime_discard() { return false; }
  /// The desktop's dialog tool attached to the window, or none when the desktop has neither zenity
  /// nor kdialog; given once, before the first frame.
  virtual void use_dialog_host(std::unique_ptr<vt::dialogs::DialogHost> host) { (void)host; }
  /// What the frame is cleared to before the interface draws over it (premultiplied).
  [[nodiscard]] virtual ui::Premul clear_color() const { return ui::theme::k_surface_clear; }
};

/// What the host keeps current for other threads (the first-frame watchdog).
struct FrameFacts {
  /// Frames drawn and presented.
  std::atomic<std::uint64_t> presented{0};
  /// Minimised, covered or without the keyboard focus.
  std::atomic<bool> paused{false};
};

/// The OpenGL context's own account of itself.
struct ContextFacts {
  std::string renderer;
  std::string vendor;
  std::string version;
  std::uint32_t max_texture_side = 0;
  /// PCI ids of the renderer behind the context; 0 when unknown, 0xffffffff for a software one.
  std::uint32_t vendor_id = 0;
  std::uint32_t device_id = 0;
};

/// Why `run_window` failed.
struct HostFailure {
  enum class Kind : std::uint8_t { window_system, gpu_layer, application, fault };
  Kind kind = Kind::window_system;
  /// The fault that escaped a frame or the creator, for `Kind::fault`.
  std::exception_ptr fault;
};

struct HostOptions {
  platform::WindowOptions window;
  bool vsync = true;
  /// SDL turns SIGINT and SIGTERM into its quit event; off for a caller that reads them itself.
  bool sdl_signal_handlers = true;
  /// Asks for the keyboard focus once the window is open (a window manager may not give it).
  bool take_focus = false;
  /// Kept current when given.
  std::shared_ptr<FrameFacts> frame_facts;
  /// Called on the interface thread once the context exists, before the application is made.
  std::function<void(const ContextFacts&, ui::Repainter)> on_context;
  /// Filled when `run_window` fails.
  HostFailure* failure = nullptr;
};

/// Runs the window until it closes; the exit hook runs once after the last frame. A failure to
/// start (no display, no window, no OpenGL 3.3) is returned; the exit hook does not run then.
[[nodiscard]] std::expected<void, std::string> run_window(HostApp& app, const HostOptions& options = {});

/// Builds the application once the window and its toolkit exist.
using HostCreator = std::function<std::unique_ptr<HostApp>(ui::Context&)>;

/// As above, with the application made by `create` on the interface thread once the window is up,
/// and destroyed (with its caches) before the toolkit, GL and SDL.
[[nodiscard]] std::expected<void, std::string> run_window(const HostCreator& create, const HostOptions& options = {});

}  // namespace vt::shell
