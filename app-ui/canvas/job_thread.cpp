/*
 * Guards a worker thread on two sides: the system's refusal to start it is caught on the calling
 * thread, while a fault in the body is caught and logged on the new one.
 */
#include "app-ui/canvas/job_thread.h"

#include <string>
#include <system_error>

#include <fmt/format.h>

#include "base/log.h"
#include "engine/guard.h"

namespace vt::app_ui::canvas {

bool start_contained(std::thread& thread, const ThreadNames& names, std::function<void()> body,
                     std::function<void()> on_fault) {
  try {
    thread = std::thread([names, body = std::move(body), on_fault = std::move(on_fault)] {
      base::set_thread_name(std::string(names.thread));
      const bool normal = engine::guard::contain_worker(body, [&](std::string_view message) {
        base::log(base::LogLevel::error, names.log_target, fmt::format("{}: {}", names.stopped, message));
      });
      // Runs outside the guard, so `on_fault` must not throw: an exception leaving a thread's
      // function terminates the process.
      if (!normal) on_fault();
    });
  } catch (const std::system_error& e) {
    base::log(base::LogLevel::warn, names.log_target, fmt::format("{}: {}", names.not_started, e.what()));
    return false;
  }
  return true;
}

}  // namespace vt::app_ui::canvas
