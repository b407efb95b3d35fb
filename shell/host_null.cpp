/*
 * Pumps an application's frames in a loop on the calling thread, waiting between them until work
 * is due or a second has passed. Signals take a side path: a detached thread reads them from a
 * descriptor, stores the number in a shared atomic and requests a repaint, and the loop turns the
 * first one it sees into a forced close. A fault thrown by the creator, a frame or the exit hook
 * comes back as the error text.
 */
#include "shell/host_null.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "base/log.h"

namespace vt::shell::host_null {
namespace {

constexpr std::string_view k_log_target = "vellumtrove";
constexpr std::chrono::milliseconds k_idle_wake{1000};

sigset_t exit_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

// Reads the blocked signals on a detached thread: nothing runs inside a signal handler.
std::shared_ptr<const ExitSignals> watch_exit_signals(ui::Repainter wake) {
  const sigset_t set = exit_signals();
  // Blocking comes before the descriptor is made: a signal left unblocked would take its default
  // action and end the process instead of waiting to be read.
  if (!block_exit_signals()) return nullptr;
  const int fd = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (fd < 0) {
    base::log(base::LogLevel::warn, k_log_target, "no signal watch: SIGTERM and SIGINT are ignored");
    return nullptr;
  }
  auto shared = std::make_shared<ExitSignals>();
  shared->wake = std::move(wake);
  // The thread holds its own reference to the shared state, so it may outlive the run and still
  // store into it.
  std::thread([fd, shared] {
    for (;;) {
      signalfd_siginfo info{};
      const ssize_t n = ::read(fd, &info, sizeof info);
      if (n != static_cast<ssize_t>(sizeof info)) {
        if (n < 0 && errno == EINTR) continue;
        return;
      }
      shared->received.store(static_cast<int>(info.ssi_signo), std::memory_order_release);
      shared->wake.request_repaint();
    }
  }).detach();
  return shared;
}

bool block_exit_signals() {
  const sigset_t set = exit_signals();
  return ::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

bool chosen() { return std::getenv("VELLUMTROVE_HEADLESS") != nullptr; }

std::expected<void, std::string> run(const WindowOptions& options, const Creator& create) {
  try {
    ui::NullToolkit tk;
    tk.window().inner_size = options.inner_size;
    const std::shared_ptr<const ExitSignals> signals = watch_exit_signals(tk.repainter());
    std::unique_ptr<WindowApp> app = create(tk);
    bool asked_to_end = false;
    for (;;) {
      // The stored number is never reset to 0, so the flag limits this to one forced close; a
      // second signal changes nothing.
      if (signals && !asked_to_end && signals->received.load(std::memory_order_acquire) != 0) {
        asked_to_end = true;
        base::log(base::LogLevel::info, k_log_target,
                  fmt::format("signal {} received: closing the window", signals->received.load()));
        app->force_quit();
        tk.window().close_requested = true;
      }
      ui::NullWindow& window = tk.window();
      // Taken before the logic runs, so a window that the logic shows is first drawn in the next
      // frame.
      const bool hidden = !window.visible || window.minimized;
      tk.begin_frame();
      app->raw_input_hook(tk, tk.raw());
      app->logic(tk);
      if (!hidden) {
        tk.begin_pass();
        ui::Area root{tk, ui::Rect{{0.0f, 0.0f}, tk.viewport().inner_size}};
        app->ui(root);
      }
      tk.end_frame();
      if (tk.window().closed) break;
      (void)tk.scheduler().wait_due(k_idle_wake);
    }
    app->on_exit();
    return {};
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("unknown fault"));
  }
}

}  // namespace vt::shell::host_null
