#pragma once
// Straight-edged test paths, written as their points.

#include <initializer_list>

#include "geom/bezpath.h"

namespace vt::geom::test {

inline BezPath polyline(std::initializer_list<Point> pts, bool closed = false) {
  BezPath p;
  bool first = true;
  for (Point q : pts) {
    if (first) p.move_to(q);
    else p.line_to(q);
    first = false;
  }
  if (closed) p.close_path();
  return p;
}

}  // namespace vt::geom::test
