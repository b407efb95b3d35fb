#pragma once
// Where a floating window may open on the desktop: a stored rectangle (perhaps damaged, perhaps
// for a monitor that moved or went away) turned into one whose title bar can be grabbed. Pure
// functions over the model's `Bounds` and `Monitor`; monitors that are not valid count as absent.

#include <optional>
#include <span>

#include "ui/docking/model.h"

namespace vt::ui::docking::placement {

/// A monitor's coordinates are at most this far from the origin.
inline constexpr float k_max_monitor_coordinate = 100'000.0f;
/// A window keeps at least this much of its width (or all of a narrower one) on one monitor ...
inline constexpr float k_reach_width = 40.0f;
/// ... and at least `k_reach_band_min` of the top `k_reach_band` points.
inline constexpr float k_reach_band = 18.0f;
inline constexpr float k_reach_band_min = 9.0f;

/// The bounds of a stored window rectangle, per value: the replacement for a value that is not
/// finite, then the range it is clamped to.
struct Bound {
  float fallback, low, high;
};
inline constexpr Bound k_x{0.0f, -100'000.0f, 100'000.0f};
inline constexpr Bound k_y{0.0f, -100'000.0f, 100'000.0f};
inline constexpr Bound k_width{420.0f, 160.0f, 16'384.0f};
inline constexpr Bound k_height{320.0f, 100.0f, 16'384.0f};

/// The main window's outer rectangle by its corners.
struct Corners {
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
};

[[nodiscard]] bool valid(const Monitor& m) noexcept;
/// Each value finite (else its fallback), then within its bounds.
[[nodiscard]] Bounds sanitized(Bounds r) noexcept;
/// The first valid monitor holding the rectangle's centre (edges included), else the nearest one
/// (the earlier on a tie); none when no monitor is valid.
[[nodiscard]] std::optional<Monitor> monitor_of(std::span<const Monitor> monitors, Bounds r);
/// Enough of the window's width and title band lies on one valid monitor.
[[nodiscard]] bool reachable(Bounds r, std::span<const Monitor> monitors) noexcept;
/// Cut to the monitor's size and moved onto it, then bounded.
[[nodiscard]] Bounds clamped_into(Bounds r, Bounds monitor) noexcept;
/// The sanitised rectangle, pulled onto its monitor when it is no longer reachable.
[[nodiscard]] Bounds kept_reachable(Bounds r, std::span<const Monitor> monitors);
/// A stored window placed again: on its monitor where that still is, at the same offset on the
/// monitor's new place, or on the main window's monitor when its own is gone.
[[nodiscard]] Bounds restore(Bounds r, const std::optional<Monitor>& stored, std::span<const Monitor> monitors,
                             const std::optional<Corners>& main, const std::optional<Extent>& main_monitor_size);

}  // namespace vt::ui::docking::placement
