#pragma once
// Faults are broken invariants, never bad input: bad input is an error value. A fault is thrown as
// `Fault` so that the engine can contain it, restore its snapshot and report it.

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vt::base {

class Fault : public std::logic_error {
 public:
  Fault(std::string_view message, std::source_location where = std::source_location::current());

  const std::source_location& where() const noexcept { return where_; }
  /// The message without the location that `what()` appends.
  const std::string& message() const noexcept { return message_; }

 private:
  std::source_location where_;
  std::string message_;
};

/// Told of every `Fault` as it is made, on the thread that makes it. The engine installs one that
/// logs, chained to whatever it replaces; without one nothing is told.
using FaultObserver = void (*)(const Fault&);
/// Installs `observer` and returns the previous one (null for none).
FaultObserver set_fault_observer(FaultObserver observer) noexcept;

[[noreturn]] void throw_fault(std::string_view condition, std::string_view message,
                              std::source_location where = std::source_location::current());

}  // namespace vt::base

/// Throws `vt::base::Fault` naming the condition, the message and the source location when `cond` is false.
#define VT_CHECK(cond, message)                                                       \
  do {                                                                                \
    if (!(cond)) [[unlikely]]                                                         \
      ::vt::base::throw_fault(#cond, (message), std::source_location::current());     \
  } while (false)
