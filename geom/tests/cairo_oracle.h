#pragma once
// cairo as an independent oracle for the tests: a small surface and context, and our Bézier
// paths fed to it element by element.

#include <cairo.h>

#include <memory>

#include "geom/bezpath.h"

namespace vt::geom::testing_oracle {

/// Appends `path` to cairo's current path (quadratics as their exact cubics).
inline void feed_path(cairo_t* cr, const BezPath& path) {
  Point start, cur;
  for (const auto& el : path.elements()) {
    switch (el.kind) {
      case PathElKind::move_to: cairo_move_to(cr, el.p[0].x, el.p[0].y); start = el.p[0]; break;
      case PathElKind::line_to: cairo_line_to(cr, el.p[0].x, el.p[0].y); break;
      case PathElKind::quad_to: {
        CubicBez c = QuadBez{cur, el.p[0], el.p[1]}.raise();
        cairo_curve_to(cr, c.p1.x, c.p1.y, c.p2.x, c.p2.y, c.p3.x, c.p3.y);
        break;
      }
      case PathElKind::curve_to:
        cairo_curve_to(cr, el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y);
        break;
      case PathElKind::close_path: cairo_close_path(cr); break;
    }
    cur = el.end_point().value_or(start);
  }
}

class Cairo {
 public:
  Cairo()
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1), cairo_surface_destroy),
        cr_(cairo_create(surface_.get()), cairo_destroy) {
    cairo_set_tolerance(cr_.get(), 0.001);
  }
  cairo_t* get() const { return cr_.get(); }

  /// Replaces cairo's current path with `path`.
  void set_path(const BezPath& path) const {
    cairo_new_path(cr_.get());
    feed_path(cr_.get(), path);
  }

 private:
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr_;
};

}  // namespace vt::geom::testing_oracle
