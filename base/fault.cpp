/*
 * Builds faults and tells one process-wide observer of them. The constructor makes the call, so
 * `throw_fault` reports a fault before the throw itself begins.
 */
#include "base/fault.h"

#include <atomic>

#include <fmt/format.h>

namespace vt::base {

namespace {
std::atomic<FaultObserver> g_observer{nullptr};

std::string describe(std::string_view message, const std::source_location& where) {
  return fmt::format("{} ({}:{})", message, where.file_name(), where.line());
}
}  // namespace

Fault::Fault(std::string_view message, std::source_location where)
    : std::logic_error(describe(message, where)), where_(where), message_(message) {
  // Loaded once, so an exchange on another thread cannot put null between test and call.
  if (FaultObserver observer = g_observer.load(std::memory_order_acquire)) observer(*this);
}

FaultObserver set_fault_observer(FaultObserver observer) noexcept {
  return g_observer.exchange(observer, std::memory_order_acq_rel);
}

void throw_fault(std::string_view condition, std::string_view message, std::source_location where) {
  throw Fault(fmt::format("{} [{}]", message, condition), where);
}

}  // namespace vt::base
