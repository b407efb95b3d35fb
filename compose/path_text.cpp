/*
 * Maps points between a frame's path and the straight line its text was composed on; `make` takes
 * the reference y and baseline from the first line alone, and both mappings shift by the same
 * start.
 */
#include "compose/path_text.h"

#include <cmath>

#include "compose/composed.h"
#include "doc/item.h"

namespace vt::compose {

double on_path_y(const Line& line, doc::PathAlign align) noexcept {
  switch (align) {
    case doc::PathAlign::ascender: return line.baseline - line.ascent;
    case doc::PathAlign::descender: return line.baseline + line.descent;
    // With baseline 100, ascent 8 and descent 2 this gives 97, midway between 92 and 102.
    case doc::PathAlign::center: return line.baseline - (line.ascent - line.descent) / 2;
    case doc::PathAlign::baseline: break;
  }
  return line.baseline;
}

std::optional<PathTextMap> PathTextMap::make(const doc::Item& item, std::span<const Line> lines) {
  const doc::TextFrame* frame = item.text_frame();
  if (!frame || !frame->options.path) return std::nullopt;
  const doc::PathType& settings = *frame->options.path;
  double baseline = 0, path_y = 0;
  // Without lines both values stay 0, and the frame still gets a map.
  if (!lines.empty()) {
    baseline = lines.front().baseline;
    path_y = on_path_y(lines.front(), settings.align);
  }
  return PathTextMap(geom::warp::PathWarp(item.path.to_bezpath(), settings.flip), settings.start, path_y, baseline);
}

geom::Point PathTextMap::to_line(geom::Point p) const { return {warp_.nearest(p) - start_, baseline_}; }

geom::Point PathTextMap::to_path(geom::Point p) const {
  const std::optional<geom::warp::WarpPosition> at = warp_.at(p.x + start_);
  if (!at) return p;
  const double d = p.y - path_y_;
  // Moves by d along the tangent's normal (−sin, cos); at angle 0 only y changes, by d.
  return {at->point.x - std::sin(at->angle) * d, at->point.y + std::cos(at->angle) * d};
}

}  // namespace vt::compose
