/*
 * Divides a frame's text area into column rectangles and puts the columns of a whole thread in
 * filling order.
 */
#include "compose/frame_record.h"

#include <algorithm>

#include "doc/page.h"

namespace vt::compose {

std::vector<geom::Rect> FrameSpec::columns() const {
  const std::uint32_t n = options.column_count();
  // The comparison is negated so that a NaN width, like zero or a negative one, falls back to the
  // even division.
  if (options.columns_kind != doc::ColumnsKind::fixed_width || !(options.column_width > 0))
    return doc::page::column_rects(rect, n, options.gutter);
  const double w = options.column_width;
  std::vector<geom::Rect> out;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // With the area starting at 10, width 100 and gutter 12, the second column runs from 122 to
    // 222.
    const double x0 = rect.x0 + i * (w + options.gutter);
    out.push_back({x0, rect.y0, x0 + w, rect.y1});
  }
  return out;
}

std::vector<std::vector<geom::Rect>> frame_columns(std::span<const FrameSpec> frames, bool rtl_story) {
  std::vector<std::vector<geom::Rect>> out;
  out.reserve(frames.size());
  for (const FrameSpec& f : frames) {
    auto& cols = out.emplace_back(f.columns());
    if (rtl_story && !f.vertical && cols.size() >= 2) std::reverse(cols.begin(), cols.end());
  }
  return out;
}

}  // namespace vt::compose
