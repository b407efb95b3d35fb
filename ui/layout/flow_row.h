#pragma once
// A wrapping row: items of measured sizes placed one after another along a line, a new line begun
// when the next item would pass the available width. Mirrored, lines fill from the right edge
// towards the left, for right-to-left interface languages; the order of the items is kept. Pure:
// called every frame with the measured sizes, it allocates only its result.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "ui/toolkit.h"

namespace vt::ui::layout {

inline constexpr std::size_t k_max_flow_items = 4096;
/// The largest width, height or spacing accepted, in points.
inline constexpr float k_max_flow_extent = 1'000'000.0f;

struct FlowRow {
  /// Each item's rectangle relative to the row's top-left corner, in item order.
  std::vector<Rect> items;
  /// The line of each item, from 0.
  std::vector<std::size_t> lines;
  /// The height the lines take, spacing between them included.
  float height = 0.0f;
  friend bool operator==(const FlowRow&, const FlowRow&) = default;
};

/// Lays `sizes` out in `width`, `spacing.x` between neighbours on a line and `spacing.y` between
/// lines; an item wider than the row takes a line of its own. Nothing for more than
/// `k_max_flow_items` items and for a width, spacing or item size that is negative, not finite or
/// past `k_max_flow_extent`.
[[nodiscard]] std::optional<FlowRow> flow_row(std::span<const Vec2> sizes, float width, Vec2 spacing, bool mirrored);

}  // namespace vt::ui::layout
