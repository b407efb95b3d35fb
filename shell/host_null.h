#pragma once
// The headless window host: one window on the Null toolkit, its frames pumped on the calling
// thread whenever a repaint is due (at least once a second, so that timed work such as recovery
// saves comes round while nothing else happens). SIGTERM and SIGINT arrive through a signalfd read
// on a thread of the host's own and become the window's close request, forced past the question
// about unsaved documents, which nobody could answer here: the exit hook preserves them.

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "ui/null_toolkit.h"
#include "ui/toolkit.h"

namespace vt::shell::host_null {

/// What the host drives, in the order of a frame: `raw_input_hook`, `logic` (also while hidden),
/// `ui`; `on_exit` once before the loop ends.
class WindowApp {
 public:
  virtual ~WindowApp() = default;
  virtual void raw_input_hook(ui::Context& ctx, ui::RawInput& raw) = 0;
  virtual void logic(ui::Context& ctx) = 0;
  virtual void ui(ui::Area& root) = 0;
  virtual void on_exit() = 0;
  /// The process was asked to end: the next close must not wait for an answer.
  virtual void force_quit() = 0;
  /// The application asked the window to drop the input method's marked text (cleared by the call).
  [[nodiscard]] virtual bool take_ime_discard() { return false; }
};

struct WindowOptions {
  std::string title;
  std::string app_id;
  ui::Vec2 inner_size{1440.0f, 900.0f};
  ui::Vec2 min_inner_size{900.0f, 560.0f};
};

/// Builds the application once the window exists.
using Creator = std::function<std::unique_ptr<WindowApp>(ui::NullToolkit&)>;

/// SIGTERM or SIGINT as they arrive: read on a thread of their own, each waking the interface.
struct ExitSignals {
  /// The last signal received; 0 before any.
  std::atomic<int> received{0};
  ui::Repainter wake;
};

/// Blocks SIGTERM and SIGINT and starts reading them; none (with a warning logged) when they cannot
/// be read, so that they are ignored.
[[nodiscard]] std::shared_ptr<const ExitSignals> watch_exit_signals(ui::Repainter wake);

/// True when VELLUMTROVE_HEADLESS is set, to any value.
[[nodiscard]] bool chosen();

/// Holds SIGTERM and SIGINT back in the calling thread and the threads it starts afterwards, until
/// `run` reads them. Call it before any thread starts, so that no thread takes the default action.
bool block_exit_signals();

/// Runs the window until it closes. A fault escaping the creator or a frame ends the run with its
/// message; the exit hook is not called then.
[[nodiscard]] std::expected<void, std::string> run(const WindowOptions& options, const Creator& create);

}  // namespace vt::shell::host_null
