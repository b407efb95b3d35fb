#pragma once
// The desktop toolkit's repaint requests: any thread asks (through a `Repainter`), the event loop
// waits until the earliest deadline and is woken at once when a request comes earlier than the one
// it sleeps towards.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "ui/toolkit.h"

namespace vt::ui {

class Repaints final : public RepaintTarget {
 public:
  using Clock = std::chrono::steady_clock;

  /// `wake` is called from the asking thread, outside the lock, when a request moves the deadline
  /// earlier; it must be safe to call from any thread.
  explicit Repaints(std::function<void()> wake = {}) : wake_(std::move(wake)) {}

  void repaint_after(std::chrono::milliseconds after) override;
  /// The earliest deadline asked for and not yet taken.
  [[nodiscard]] std::optional<Clock::time_point> deadline() const;
  /// True (and the request taken) when the deadline has come by `now`.
  bool take_due(Clock::time_point now);
  /// How long the loop may sleep from `now`: none without a request, zero once it is due.
  [[nodiscard]] std::optional<std::chrono::milliseconds> wait_from(Clock::time_point now) const;

 private:
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> deadline_;
  std::function<void()> wake_;
};

}  // namespace vt::ui
