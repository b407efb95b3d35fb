#pragma once
// A toolbar row fitted into a width: items keep their natural widths, and the trailing items that
// do not fit move into an overflow menu behind a button. Pure: called every frame with the
// measured widths, it allocates only its result.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vt::ui::layout {

inline constexpr std::size_t k_max_toolbar_items = 4096;
/// The largest width, gap or button width accepted, in points.
inline constexpr double k_max_toolbar_extent = 1'000'000.0;

struct ToolbarFit {
  /// (item index, width), ascending.
  std::vector<std::pair<std::size_t, float>> shown;
  /// From the first item that does not fit to the last, ascending.
  std::vector<std::size_t> overflow;
  /// 0 when nothing overflows.
  float overflow_button = 0.0f;
  friend bool operator==(const ToolbarFit&, const ToolbarFit&) = default;
};

/// Nothing for more than `k_max_toolbar_items` items, for an available width or gap that is not
/// finite, negative or past `k_max_toolbar_extent`, for a button or item width that is not finite,
/// not positive or past it, and when the row overflows into less room than the button takes.
[[nodiscard]] std::optional<ToolbarFit> fit_toolbar(std::span<const float> widths, float available, float gap,
                                                    float button);

}  // namespace vt::ui::layout
