// Paths as Cairo takes them, made to cover the same pixels on any surface: a band, a tile or a
// clip's copy draws exactly what the whole canvas draws there.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "base/fault.h"
#include "render/raster_internal.h"

namespace vt::render::detail {

using geom::Affine;
using geom::BezPath;
using geom::PathElKind;

namespace {

// Rows from `top` (`sampled.size()` of them) in which an edge of `path`, made of lines alone,
// starts well inside the row, left of `right`, and runs on for an eighth of a pixel or more, as
// Cairo keeps the path's points (on its 1/256 grid, dropping repeats and points inside a straight
// run): Cairo samples those rows whatever the surface's rows.
void rows_sampled_anyway(const BezPath& path, double top, double right, std::vector<bool>& sampled) {
  struct Fixed {
    std::int64_t x, y;
    bool operator==(const Fixed&) const = default;
  };
  auto fixed = [](geom::Point p) {
    return Fixed{std::int64_t(std::nearbyint(p.x * 256)), std::int64_t(std::nearbyint(p.y * 256))};
  };
  const auto first_row = std::int64_t(top);
  std::vector<Fixed> ring;
  auto take_ring = [&] {
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    const std::size_t n = ring.size();
    for (std::size_t i = 0; n >= 3 && i < n; ++i) {
      const Fixed a = ring[(i + n - 1) % n], v = ring[i], b = ring[(i + 1) % n];
      const std::int64_t ux = v.x - a.x, uy = v.y - a.y, wx = b.x - v.x, wy = b.y - v.y;
      if (ux * wy - uy * wx == 0 && ux * wx + uy * wy > 0) continue;  // inside a straight run
      if (std::max(a.y, b.y) - v.y < 32 || double(v.x) >= (right - 1) * 256) continue;  // none starts here
      const std::int64_t frac = v.y - floor_div(v.y, 256) * 256, row = floor_div(v.y, 256) - first_row;
      if (frac >= 32 && frac <= 224 && row >= 0 && row < std::int64_t(sampled.size())) sampled[std::size_t(row)] = true;
    }
    ring.clear();
  };
  for (const auto& el : path.elements()) {
    if (el.kind == PathElKind::move_to) take_ring();
    if (el.kind == PathElKind::close_path) {
      take_ring();
      continue;
    }
    const Fixed f = fixed(el.p[0]);
    if (ring.empty() || !(ring.back() == f)) ring.push_back(f);
  }
  take_ring();
}

// Cairo's scan converter covers a pixel row from 15 sample lines where an edge starts, ends or
// crosses another inside it, and by exact areas elsewhere: a few levels apart. Where a surface's
// side cuts a path decides both, so a band or a part of the canvas drawn on a surface of its own
// would differ from the whole on rows near its sides. Needles just left of the path, each two
// opposed vertical edges from the middle of one of its rows on the surface to the middle of the
// next, cancel exactly and have every row sampled, on any surface; rows where an edge of a path of
// lines starts are sampled already. Boxes are exact as they are.
void mark_rows(cairo_t* cr, const BezPath& path) {
  const auto box = control_box(path);
  if (!box || fills_as_boxes(path)) return;
  double sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  cairo_clip_extents(cr, &sx0, &sy0, &sx1, &sy1);
  const double top = std::max(std::floor(box->y0), std::floor(sy0));
  const double bottom = std::min(std::ceil(box->y1), std::ceil(sy1));
  if (!(bottom > top)) return;
  thread_local std::vector<bool> sampled;
  sampled.assign(std::size_t(bottom - top), false);
  const bool lines = std::ranges::all_of(path.elements(), [](const auto& el) {
    return el.kind != PathElKind::curve_to && el.kind != PathElKind::quad_to;
  });
  if (lines) rows_sampled_anyway(path, top, sx1, sampled);
  const double x = std::floor(box->x0) - 2;
  for (std::size_t i = 0; i < sampled.size(); ++i) {
    if (sampled[i]) continue;
    const double row = top + double(i);
    const bool pair = i + 1 < sampled.size();
    cairo_move_to(cr, x, row + 0.5);
    cairo_line_to(cr, x, pair ? row + 1.5 : row + 0.75);
    cairo_close_path(cr);
    i += pair;
  }
}

}  // namespace

std::optional<geom::Rect> control_box(const BezPath& path, const Affine& m) {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  bool any = false;
  for (const auto& el : path.elements()) {
    int n = el.kind == PathElKind::curve_to ? 3 : el.kind == PathElKind::quad_to ? 2 : el.kind == PathElKind::close_path ? 0 : 1;
    for (int i = 0; i < n; ++i) {
      const auto p = m * el.p[i];
      x0 = p.x < x0 ? p.x : x0, y0 = p.y < y0 ? p.y : y0;
      x1 = p.x > x1 ? p.x : x1, y1 = p.y > y1 ? p.y : y1;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return geom::Rect{x0, y0, x1, y1};
}

bool fills_as_boxes(const BezPath& path) {
  auto fixed = [](double v) { return std::nearbyint(v * 256); };
  auto aligned = [&](geom::Point a, geom::Point b) { return fixed(a.x) == fixed(b.x) || fixed(a.y) == fixed(b.y); };
  geom::Point start, at;
  for (const auto& el : path.elements()) {
    switch (el.kind) {
      case PathElKind::move_to:
        if (!aligned(at, start)) return false;
        start = at = el.p[0];
        break;
      case PathElKind::line_to:
        if (!aligned(at, el.p[0])) return false;
        at = el.p[0];
        break;
      case PathElKind::close_path:
        if (!aligned(at, start)) return false;
        at = start;
        break;
      default: return false;
    }
  }
  return aligned(at, start);
}

void append_path(cairo_t* cr, const BezPath& path) {
  for (const auto& el : path.elements()) {
    switch (el.kind) {
      case PathElKind::move_to: cairo_move_to(cr, el.p[0].x, el.p[0].y); break;
      case PathElKind::line_to: cairo_line_to(cr, el.p[0].x, el.p[0].y); break;
      case PathElKind::quad_to: {
        // Cairo has no quadratic: raise it to the cubic of the same curve.
        double x0 = 0, y0 = 0;
        if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
        else x0 = el.p[0].x, y0 = el.p[0].y;
        auto c = el.p[0], e = el.p[1];
        cairo_curve_to(cr, x0 + 2.0 / 3.0 * (c.x - x0), y0 + 2.0 / 3.0 * (c.y - y0), e.x + 2.0 / 3.0 * (c.x - e.x),
                       e.y + 2.0 / 3.0 * (c.y - e.y), e.x, e.y);
        break;
      }
      case PathElKind::curve_to:
        cairo_curve_to(cr, el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y);
        break;
      case PathElKind::close_path: cairo_close_path(cr); break;
    }
  }
  mark_rows(cr, path);
}

unsigned char* pixel_at(cairo_surface_t* s, const Area& a) {
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(s, &ox, &oy);
  const auto x = a.x0 + std::int64_t(ox), y = a.y0 + std::int64_t(oy);
  VT_CHECK(x >= 0 && y >= 0 && a.x1 + std::int64_t(ox) <= cairo_image_surface_get_width(s) &&
               a.y1 + std::int64_t(oy) <= cairo_image_surface_get_height(s),
           "pixels lie outside the surface that holds them");
  const int bytes = cairo_image_surface_get_format(s) == CAIRO_FORMAT_A8 ? 1 : 4;
  return cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * bytes;
}

// Cairo cuts an edge that leaves the surface at the surface's side and rounds where, so the pixels
// of a part of the canvas drawn on a surface of its own would differ from the whole's near every
// edge its sides cut, the more the flatter the edge. So a path that crosses a line between runs
// of `kColumn` columns inside the surface is filled once per run, on a surface over that run's
// pixels alone: every run is cut at the same lines whatever the surface, and a part starting and
// ending at those lines draws the whole's very pixels. Boxes are exact as they are. The source is
// `cr`'s, set in device space.
void fill_in_columns(cairo_t* cr, const Area& surface, const geom::Rect& bounds, const BezPath& path,
                     geom::FillRule rule) {
  const Area touched = surface.meet(bounds);
  if (touched.empty()) return;
  const auto fill = [&](cairo_t* c) {
    cairo_new_path(c);
    append_path(c, path);
    cairo_set_fill_rule(c, rule == geom::FillRule::even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(c);
  };
  const std::int64_t first = floor_div(touched.x0, kColumn), last = floor_div(touched.x1 - 1, kColumn);
  if (first == last || fills_as_boxes(path)) {
    fill(cr);
    return;
  }
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(target);
  const cairo_format_t format = cairo_image_surface_get_format(target);
  const int stride = cairo_image_surface_get_stride(target);
  for (std::int64_t k = first; k <= last; ++k) {
    const Area run{std::max<std::int64_t>(surface.x0, k * kColumn), surface.y0,
                   std::min<std::int64_t>(surface.x1, (k + 1) * kColumn), surface.y1};
    cairo_surface_t* s = cairo_image_surface_create_for_data(pixel_at(target, run), format, int(run.x1 - run.x0),
                                                             int(run.y1 - run.y0), stride);
    cairo_surface_set_device_offset(s, -double(run.x0), -double(run.y0));
    cairo_t* c = cairo_create(s);
    cairo_set_source(c, cairo_get_source(cr));
    fill(c);
    const auto status = cairo_status(c);
    cairo_destroy(c);
    cairo_surface_destroy(s);
    VT_CHECK(status == CAIRO_STATUS_SUCCESS, fmt::format("a raster fill failed: {}", cairo_status_to_string(status)));
  }
  cairo_surface_mark_dirty(target);
}

}  // namespace vt::render::detail
