#pragma once
// The interface clock: the time base of the frame logic, render timing and screenshot deadlines.

namespace vt::app_ui::clock {

/// Milliseconds since the first call in the process, on the steady clock: 0 (or nearly) at the
/// first call, never decreasing. Safe from any thread.
[[nodiscard]] double now_ms() noexcept;

}  // namespace vt::app_ui::clock
