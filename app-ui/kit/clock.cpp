#include "app-ui/kit/clock.h"

#include <chrono>

namespace vt::app_ui::clock {

double now_ms() noexcept {
  using C = std::chrono::steady_clock;
  // A function-local static: the start instant is fixed by the first caller, thread-safely.
  static const C::time_point start = C::now();
  return std::chrono::duration<double, std::milli>(C::now() - start).count();
}

}  // namespace vt::app_ui::clock
