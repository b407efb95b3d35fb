#pragma once
// cairo as the reference of the canvas: A8 fills of the same paths under the same transform, and its
// linear and radial pad gradients (the two-circle model) from 0 to 1 in the red channel.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"

namespace vt::prepress::flatten::shade::testing {

inline void cairo_path_of(cairo_t* cr, const ::vt::geom::BezPath& path) {
  using ::vt::geom::PathElKind;
  ::vt::geom::Point cur{};
  for (const auto& el : path.elements()) {
    switch (el.kind) {
      case PathElKind::move_to: cairo_move_to(cr, el.p[0].x, el.p[0].y); cur = el.p[0]; break;
      case PathElKind::line_to: cairo_line_to(cr, el.p[0].x, el.p[0].y); cur = el.p[0]; break;
      case PathElKind::quad_to: {
        const auto& c = el.p[0];
        const auto& e = el.p[1];
        cairo_curve_to(cr, cur.x + 2.0 / 3 * (c.x - cur.x), cur.y + 2.0 / 3 * (c.y - cur.y), e.x + 2.0 / 3 * (c.x - e.x),
                       e.y + 2.0 / 3 * (c.y - e.y), e.x, e.y);
        cur = e;
        break;
      }
      case PathElKind::curve_to:
        cairo_curve_to(cr, el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y);
        cur = el.p[2];
        break;
      case PathElKind::close_path: cairo_close_path(cr); break;
    }
  }
}

/// Coverage 0..1 per pixel of the path filled by cairo on a `w` × `h` A8 surface.
inline std::vector<float> cairo_coverage(const ::vt::geom::BezPath& path, const ::vt::geom::Affine& m, int w, int h,
                                         bool even_odd) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.e, m.f};
  cairo_set_matrix(cr, &cm);
  cairo_path_of(cr, path);
  cairo_set_fill_rule(cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  std::vector<float> out(std::size_t(w) * std::size_t(h));
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[std::size_t(y * w + x)] = float(d[y * stride + x]) / 255.0f;
  cairo_surface_destroy(s);
  return out;
}

struct GradientPixels {
  std::vector<int> red;  ///< 0..255, −1 where cairo painted nothing
};

/// A pad gradient from red 0 at t = 0 to red 1 at t = 1 painted over a `w` × `h` surface; `linear`
/// takes (x0, y0, x1, y1), radial (x0, y0, r0, x1, y1, r1), in gradient space, which `m` maps to
/// pixel space.
inline GradientPixels cairo_gradient(bool linear, const std::vector<double>& g, int w, int h,
                                     const ::vt::geom::Affine& m = {}) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_pattern_t* p = linear ? cairo_pattern_create_linear(g[0], g[1], g[2], g[3])
                              : cairo_pattern_create_radial(g[0], g[1], g[2], g[3], g[4], g[5]);
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 0, 0, 1);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  const ::vt::geom::Affine inv = m.inverse();
  cairo_matrix_t pm{inv.a, inv.b, inv.c, inv.d, inv.e, inv.f};
  cairo_pattern_set_matrix(p, &pm);
  cairo_set_source(cr, p);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  GradientPixels out;
  out.red.resize(std::size_t(w) * std::size_t(h));
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t px;
      __builtin_memcpy(&px, d + y * stride + x * 4, 4);
      const std::uint32_t a = px >> 24, r = (px >> 16) & 0xff;
      out.red[std::size_t(y * w + x)] = a == 0 ? -1 : int((r * 255 + a / 2) / a);
    }
  cairo_surface_destroy(s);
  return out;
}

}  // namespace vt::prepress::flatten::shade::testing
