/*
 * Merges repaint requests into one deadline, the earliest, under the mutex; the loop sleeps for
 * wait_from, then claims it with take_due.
 */
#include "ui/repaint.h"

#include <algorithm>

namespace vt::ui {

void Repaints::repaint_after(std::chrono::milliseconds after) {
  after = std::max(after, std::chrono::milliseconds(0));
  bool earlier = false;
  {
    std::lock_guard lock(mutex_);
    const Clock::time_point at = Clock::now() + after;
    // With 100 ms pending, a request for 50 ms moves the deadline and wakes the loop; one for 200
    // ms does neither.
    if (!deadline_ || at < *deadline_) {
      deadline_ = at;
      earlier = true;
    }
  }
  // Outside the lock, since a wake that reads the deadline would lock the mutex twice.
  if (earlier && wake_) wake_();
}

std::optional<Repaints::Clock::time_point> Repaints::deadline() const {
  std::lock_guard lock(mutex_);
  return deadline_;
}

bool Repaints::take_due(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (!deadline_ || *deadline_ > now) return false;
  deadline_.reset();
  return true;
}

std::optional<std::chrono::milliseconds> Repaints::wait_from(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  if (!deadline_) return std::nullopt;
  if (*deadline_ <= now) return std::chrono::milliseconds(0);
  // Rounded up: waking a millisecond early would find nothing due and sleep again.
  return std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now);
}

}  // namespace vt::ui
