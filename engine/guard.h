#pragma once
// Fault containment. A fault is any exception that escapes a command (a broken invariant, a JSON
// value-tree misuse, an allocation failure): the command runner contains it, rolls the documents
// back and answers `internal`. What cannot be contained is a crash (a bad memory access, a stack
// overflow, heap corruption, `std::terminate`, `abort`): the process-wide hook then only says which
// signal struck during which command, on standard error, and lets the process die by it, since the
// state may be corrupt and nothing may be saved from it.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace vt::engine::guard {

inline constexpr std::string_view k_log_target = "vellumtrove_engine::guard";

/// Once per process: logs each `base::Fault` as it is made ("panic at {file}:{line}: {message}"),
/// logs the exception in flight when the process terminates, and names the signal and the running
/// command for fatal signals, each chained to the handler it replaces.
void install_panic_hook();

/// The text a fault carries: its message, a thrown text itself, else "unknown panic".
[[nodiscard]] std::string panic_message(const std::exception_ptr& fault);

/// Marks a command as running while it lives, for the fatal-signal line; restores the one it
/// interrupted (commands nest).
class RunningCommand {
 public:
  /// Longer ids are cut to this many bytes in the line.
  static constexpr std::size_t k_id_bytes = 128;

  explicit RunningCommand(std::string_view id) noexcept;
  ~RunningCommand();
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

 private:
  char previous_[k_id_bytes];
  std::size_t previous_length_;
};

/// Runs a worker thread's body, containing any fault: it is logged as "panic: {message}" and
/// `report` tells the requester (its own faults are swallowed). True when the body ended normally.
bool contain_worker(const std::function<void()>& body, const std::function<void(std::string_view)>& report) noexcept;

}  // namespace vt::engine::guard
