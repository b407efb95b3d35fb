#pragma once
// A path as Cairo's own path calls, for the scenes the tests and benchmarks also draw through
// Cairo's PDF surface for other renderers: no row marks, nothing our rasteriser adds.

#include <cairo.h>

#include "geom/bezpath.h"

namespace vt::render::test {

/// False when the path holds a quadratic segment, which these scenes never draw.
[[nodiscard]] inline bool append_cairo_path(cairo_t* cr, const geom::BezPath& path) {
  for (const auto& el : path.elements()) {
    switch (el.kind) {
      case geom::PathElKind::move_to: cairo_move_to(cr, el.p[0].x, el.p[0].y); break;
      case geom::PathElKind::line_to: cairo_line_to(cr, el.p[0].x, el.p[0].y); break;
      case geom::PathElKind::curve_to:
        cairo_curve_to(cr, el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y);
        break;
      case geom::PathElKind::close_path: cairo_close_path(cr); break;
      case geom::PathElKind::quad_to: return false;
    }
  }
  return true;
}

}  // namespace vt::render::test
