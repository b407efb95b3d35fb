#pragma once
// Tab strips fitted into a width: tabs are first squeezed towards a minimum width under one common
// cap, and only when even the minimum widths do not fit do tabs move into an overflow menu, the
// active tab always staying on the strip. Pure: called every frame with the measured widths, it
// allocates only its result. Every width is first made safe with `extent`, so no input can make
// the result non-finite or negative.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace vt::ui::tabs {

/// The largest width a tab, strip or button may have, in points.
inline constexpr float k_max_extent = 1'000'000.0f;
/// Halvings of the cap's interval: past float precision for any width up to `k_max_extent`.
inline constexpr int k_squeeze_steps = 32;

struct TabFit {
  /// (tab index, width): all tabs in index order when nothing overflows; else the kept tabs in
  /// ascending order.
  std::vector<std::pair<std::size_t, float>> shown;
  /// Ascending.
  std::vector<std::size_t> overflow;
  /// 0 when nothing overflows.
  float overflow_button = 0.0f;
  friend bool operator==(const TabFit&, const TabFit&) = default;
};

/// 0 for a value that is not finite, else the value clamped to 0 … `k_max_extent`.
[[nodiscard]] float extent(float v) noexcept;

/// An active index past the last tab counts as the last.
[[nodiscard]] TabFit fit(std::span<const float> widths, std::size_t active, float available, float min_width,
                         float button);

/// The widths of the tabs `indices` names, in that order, under the one cap that fits them into
/// `available`: natural widths up to the cap, never below `min_width` unless naturally narrower;
/// when even that does not fit, the last tabs get what is left, down to 0. An index past the list
/// counts as a tab of width 0.
[[nodiscard]] std::vector<std::pair<std::size_t, float>> squeeze(std::span<const float> widths,
                                                                 std::span<const std::size_t> indices,
                                                                 float available, float min_width);

}  // namespace vt::ui::tabs
