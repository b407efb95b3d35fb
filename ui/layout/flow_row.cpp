/*
 * Lays items left to right in one pass, tracking the line's right edge, top and tallest item, and
 * mirrors only the finished rectangles, so line breaks are the same in both directions.
 */
#include "ui/layout/flow_row.h"

#include <algorithm>
#include <cmath>

namespace vt::ui::layout {
namespace {

bool within(float v) noexcept { return std::isfinite(v) && v >= 0.0f && v <= k_max_flow_extent; }

}  // namespace

std::optional<FlowRow> flow_row(std::span<const Vec2> sizes, float width, Vec2 spacing, bool mirrored) {
  if (sizes.size() > k_max_flow_items || !within(width) || !within(spacing.x) || !within(spacing.y))
    return std::nullopt;
  for (const Vec2& s : sizes)
    if (!within(s.x) || !within(s.y)) return std::nullopt;
  FlowRow out;
  out.items.reserve(sizes.size());
  out.lines.reserve(sizes.size());
  float x = 0.0f, top = 0.0f, line_height = 0.0f;
  std::size_t line = 0;
  bool line_empty = true;
  // With width 100 and spacing 10, items 60 and 30 wide fill exactly 100 and share a line, while
  // 60 and 40 need 110 and wrap.
  for (const Vec2& s : sizes) {
    // A line always takes its first item, so an item wider than the row cannot loop.
    if (!line_empty && x + spacing.x + s.x > width) {
      top += line_height + spacing.y;
      x = 0.0f;
      line_height = 0.0f;
      ++line;
      line_empty = true;
    }
    const float left = line_empty ? 0.0f : x + spacing.x;
    out.items.push_back({{left, top}, {left + s.x, top + s.y}});
    out.lines.push_back(line);
    x = left + s.x;
    line_height = std::max(line_height, s.y);
    line_empty = false;
  }
  // The loop closes a line only when another follows, so the last line's height is added here.
  out.height = sizes.empty() ? 0.0f : top + line_height;
  if (mirrored)
    for (Rect& r : out.items) r = {{width - r.max.x, r.min.y}, {width - r.min.x, r.max.y}};
  return out;
}

}  // namespace vt::ui::layout
