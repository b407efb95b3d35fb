#include "render/raster.h"

#include <cairo.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <fmt/format.h>
#include <limits>
#include <mutex>
#include <numbers>

#include "base/fault.h"
#include "render/raster_outline.h"

namespace vt::render {
namespace {

using geom::Affine;
using geom::BezPath;
using geom::PathElKind;

cairo_matrix_t to_cairo(const Affine& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Cairo hands paint matrices to pixman in 16.16 fixed point, correcting them about the centre of
// the area drawn, which differs per band. With coefficients on a 2^-15 grid and the translation on
// 2^-16, every band's matrix (offset by whole pixels) converts exactly, so bands sample paints at
// the same points. Pixman's own grid is 2^-16: one bit is given up. The translation is snapped
// where the matrix takes `at`, a whole device pixel that moves with what is drawn: a part of the
// canvas drawn on its own, its origin whole pixels away, then samples at the very same points.
Affine on_fixed_grid(const Affine& m, geom::Point at) {
  auto snap = [](double v, double step) { return std::round(v / step) * step; };
  constexpr double c = 1.0 / 32768, t = 1.0 / 65536;
  const Affine linear{snap(m.a, c), snap(m.b, c), snap(m.c, c), snap(m.d, c), 0, 0};
  const geom::Point p = m * at, q = linear * at;  // q exact: a 2^-15 grid times whole pixels
  return {linear.a, linear.b, linear.c, linear.d, snap(p.x, t) - q.x, snap(p.y, t) - q.y};
}

// The pixel about which an op's paint matrix is snapped: the corner of its bounds.
geom::Point anchor(const geom::Rect& bounds) { return {std::floor(bounds.x0), std::floor(bounds.y0)}; }

// The box of the control points moved by `m`, without a moved copy of the path. Paths reach it
// finite, so plain comparisons do.
std::optional<geom::Rect> control_box(const BezPath& path, const Affine& m = {}) {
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

// Whether Cairo fills the path as boxes: lines alone, each along an axis in its 24.8 fixed point
// (rounded half to even, as Cairo converts), the closing line of every subpath included.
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

// The inverse of a paint transform, made again only when the transform changes: a page of fills
// mostly keeps one.
const Affine& paint_inverse_of(const Affine& m) {
  thread_local Affine last, inverse;
  if (!(m == last)) {
    inverse = m.inverse();
    last = m;
  }
  return inverse;
}

void add_stop(cairo_pattern_t* p, double offset, const Rgba& c) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}

constexpr int kStrip = 256;

// `to_pattern` receives the map from paint space to the pattern's own space, when it has one.
cairo_pattern_t* make_pattern(const Paint& paint, const std::vector<ColorStop>& stops,
                              std::vector<std::uint8_t>& bgra_scratch, cairo_surface_t** surface, Affine* to_pattern) {
  return std::visit(
      [&](const auto& p) -> cairo_pattern_t* {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, SolidPaint>) {
          return cairo_pattern_create_rgba(p.color.r, p.color.g, p.color.b, p.color.a);
        } else if constexpr (std::is_same_v<T, LinearPaint>) {
          // Pixman steps a linear gradient along each span in floating point from the span's first
          // pixel, which depends on the band; a padded strip sampled bilinearly steps in exact
          // fixed point instead. Texel i holds the premultiplied colour at t = i / 255.
          double dx = p.end.x - p.start.x, dy = p.end.y - p.start.y, l2 = dx * dx + dy * dy;
          if (!(l2 > 0) || !std::isfinite(l2)) {
            const Rgba& c = stops.empty() ? p.to : stops.back().color;
            return cairo_pattern_create_rgba(c.r, c.g, c.b, c.a);
          }
          bgra_scratch.resize(kStrip * 4);
          for (int i = 0; i < kStrip; ++i) {
            double u = i / double(kStrip - 1), t = u;
            Rgba from = p.from, to = p.to;
            if (!stops.empty()) {
              // The segment holding u; before the first and after the last stop the ends pad.
              std::size_t k = 0;
              while (k + 1 < stops.size() && stops[k + 1].offset <= u) ++k;
              const auto& s0 = stops[k];
              const auto& s1 = k + 1 < stops.size() ? stops[k + 1] : s0;
              double span = s1.offset - s0.offset;
              from = s0.color, to = s1.color;
              t = u <= s0.offset ? 0.0 : span > 0 ? std::clamp((u - s0.offset) / span, 0.0, 1.0) : 1.0;
            }
            auto lerp = [&](double a0, double a1) { return a0 + (a1 - a0) * t; };
            double a = lerp(from.a, to.a);
            auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
            std::uint8_t* px = &bgra_scratch[std::size_t(i) * 4];
            px[0] = byte(lerp(from.b * from.a, to.b * to.a));
            px[1] = byte(lerp(from.g * from.a, to.g * to.a));
            px[2] = byte(lerp(from.r * from.a, to.r * to.a));
            px[3] = byte(a);
          }
          *surface = cairo_image_surface_create_for_data(bgra_scratch.data(), CAIRO_FORMAT_ARGB32, kStrip, 1, kStrip * 4);
          auto* pat = cairo_pattern_create_for_surface(*surface);
          cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
          cairo_pattern_set_filter(pat, CAIRO_FILTER_BILINEAR);
          double k = (kStrip - 1) / l2;
          // Across the gradient the strip is padded, so any invertible second row will do.
          *to_pattern = Affine{k * dx, -k * dy, k * dy, k * dx, 0.5 - k * (dx * p.start.x + dy * p.start.y), 0.5};
          return pat;
        } else if constexpr (std::is_same_v<T, RadialPaint>) {
          auto* pat = cairo_pattern_create_radial(p.c0.x, p.c0.y, p.r0, p.c1.x, p.c1.y, p.r1);
          if (stops.empty()) {
            add_stop(pat, 0, p.from);
            add_stop(pat, 1, p.to);
          }
          for (const auto& st : stops) add_stop(pat, std::clamp(st.offset, 0.0, 1.0), st.color);
          return pat;
        } else {
          const auto& img = *p.image;
          int stride = static_cast<int>(img.width) * 4;
          if (img.bgra) {
            // Cairo only reads a source surface: the shared pixels are used as they are.
            *surface = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(img.rgba.data()),
                                                           CAIRO_FORMAT_ARGB32, static_cast<int>(img.width),
                                                           static_cast<int>(img.height), stride);
            return cairo_pattern_create_for_surface(*surface);
          }
          bgra_scratch.assign(img.rgba.begin(), img.rgba.end());
          for (std::size_t i = 0; i + 3 < bgra_scratch.size(); i += 4) std::swap(bgra_scratch[i], bgra_scratch[i + 2]);
          *surface = cairo_image_surface_create_for_data(bgra_scratch.data(), CAIRO_FORMAT_ARGB32,
                                                         static_cast<int>(img.width), static_cast<int>(img.height),
                                                         stride);
          return cairo_pattern_create_for_surface(*surface);
        }
      },
      paint);
}

// Sets the paint as `cr`'s source, in device space. A solid colour is set as Cairo's own, kept
// while the next fills ask for the same colour, with no pattern made per fill; true when the
// source holds other memory (a gradient's or an image's pixels), to be let go after the fill.
bool set_source(cairo_t* cr, const Paint& paint, const std::vector<ColorStop>& stops, const Affine& paint_inverse,
                geom::Point at, std::vector<std::uint8_t>& scratch) {
  if (const auto* solid = std::get_if<SolidPaint>(&paint)) {
    cairo_set_source_rgba(cr, solid->color.r, solid->color.g, solid->color.b, solid->color.a);
    return false;
  }
  cairo_surface_t* image = nullptr;
  Affine to_pattern;
  cairo_pattern_t* pat = make_pattern(paint, stops, scratch, &image, &to_pattern);
  cairo_matrix_t pm = to_cairo(on_fixed_grid(to_pattern * paint_inverse, at));
  cairo_pattern_set_matrix(pat, &pm);
  cairo_set_source(cr, pat);
  cairo_pattern_destroy(pat);  // the context holds it, and it its surface
  if (image) cairo_surface_destroy(image);
  return true;
}

cairo_operator_t layer_operator(Composite c, Mix m) {
  switch (c) {
    case Composite::destination_in: return CAIRO_OPERATOR_DEST_IN;
    case Composite::destination_out: return CAIRO_OPERATOR_DEST_OUT;
    case Composite::xor_: return CAIRO_OPERATOR_XOR;
    case Composite::source_over: break;
  }
  static constexpr cairo_operator_t mixes[] = {
      CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_MULTIPLY,   CAIRO_OPERATOR_SCREEN,     CAIRO_OPERATOR_OVERLAY,
      CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,    CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
      CAIRO_OPERATOR_HARD_LIGHT,  CAIRO_OPERATOR_SOFT_LIGHT, CAIRO_OPERATOR_DIFFERENCE, CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,
      CAIRO_OPERATOR_HSL_LUMINOSITY};
  return mixes[static_cast<std::size_t>(m)];
}

void swap_red_blue(std::uint8_t* row, std::uint32_t pixels) {
  if constexpr (std::endian::native == std::endian::little) {
    // A pixel at a time as a word, which the compiler vectorises (byte swaps a stride apart it does not).
    for (std::uint32_t i = 0; i < pixels; ++i) {
      std::uint32_t p;
      std::memcpy(&p, row + std::size_t{i} * 4, 4);
      p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
      std::memcpy(row + std::size_t{i} * 4, &p, 4);
    }
  } else {
    for (std::uint32_t i = 0; i < pixels; ++i) std::swap(row[std::size_t{i} * 4], row[std::size_t{i} * 4 + 2]);
  }
}

// Whole device pixels; a band's rows, a tile, a clip's box, or the area a layer is drawn over.
struct Area {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
  [[nodiscard]] Area grown(std::int64_t r) const { return {x0 - r, y0 - r, x1 + r, y1 + r}; }
  [[nodiscard]] Area meet(const Area& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  // The pixels a rectangle touches, within this area (the rectangle may be huge or infinite).
  [[nodiscard]] Area meet(const geom::Rect& r) const {
    auto lo = [](double v, std::int64_t bound) { return v > double(bound) ? std::int64_t(std::floor(v)) : bound; };
    auto hi = [](double v, std::int64_t bound) { return v < double(bound) ? std::int64_t(std::ceil(v)) : bound; };
    if (r.is_empty()) return {};
    return {lo(r.x0, x0), lo(r.y0, y0), hi(r.x1, x1), hi(r.y1, y1)};
  }
};

void count(std::uint64_t& counter, const Area& a) {
  counter += std::uint64_t(a.x1 - a.x0) * std::uint64_t(a.y1 - a.y0);
}

// Cairo's clips give edge coverage that depends on the extent of the surface drawn on, so a band
// would differ from the whole. A clip instead draws on a copy of the pixels below it may change
// (its path's box within the surface below, the same columns in every band); when it ends, the
// copy is laid back by the clip path's coverage, rasterised like any fill, in exact integer
// arithmetic (a pixel the clip did not change comes back unchanged).
struct Clip {
  cairo_surface_t* below = nullptr;  // not owned
  cairo_surface_t* copy = nullptr;
  cairo_t* cr = nullptr;
  Area area;
  const RasterContext::Op* op = nullptr;
};

// The first byte of device pixel (a.x0, a.y0) on an image surface that holds it.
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

// `area` lies within the surface drawn on by `cr`.
Clip open_clip(cairo_t* cr, const RasterContext::Op& op, const Area& area, RasterStats& stats) {
  Clip c;
  c.op = &op;
  c.area = area;
  c.below = cairo_get_target(cr);
  cairo_surface_flush(c.below);
  VT_CHECK(cairo_surface_get_type(c.below) == CAIRO_SURFACE_TYPE_IMAGE, "a clip needs an image surface below it");
  const int w = static_cast<int>(area.x1 - area.x0), h = static_cast<int>(area.y1 - area.y0);
  c.copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  const unsigned char* from = pixel_at(c.below, area);
  unsigned char* to = cairo_image_surface_get_data(c.copy);
  VT_CHECK(from && to, "a clip surface could not be made");
  int fs = cairo_image_surface_get_stride(c.below), ts = cairo_image_surface_get_stride(c.copy);
  for (int y = 0; y < h; ++y) std::memcpy(to + std::ptrdiff_t{y} * ts, from + std::ptrdiff_t{y} * fs, std::size_t(w) * 4);
  count(stats.clip_pixels_copied, area);
  cairo_surface_mark_dirty(c.copy);
  cairo_surface_set_device_offset(c.copy, -double(area.x0), -double(area.y0));
  c.cr = cairo_create(c.copy);
  return c;
}

void close_clip(Clip& c, RasterStats& stats) {
  auto status = cairo_status(c.cr);
  cairo_destroy(c.cr);
  cairo_surface_flush(c.copy);
  const int w = cairo_image_surface_get_width(c.copy), h = cairo_image_surface_get_height(c.copy);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_surface_set_device_offset(mask, -double(c.area.x0), -double(c.area.y0));
  cairo_t* m = cairo_create(mask);
  fill_in_columns(m, c.area, c.op->bounds, c.op->path, c.op->rule);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(m);
  cairo_destroy(m);
  cairo_surface_flush(mask);
  if (status == CAIRO_STATUS_SUCCESS) {
    const unsigned char* cov = cairo_image_surface_get_data(mask);
    const unsigned char* in = cairo_image_surface_get_data(c.copy);
    unsigned char* out = pixel_at(c.below, c.area);
    int ms = cairo_image_surface_get_stride(mask), is = cairo_image_surface_get_stride(c.copy),
        os = cairo_image_surface_get_stride(c.below);
    for (int y = 0; y < h; ++y) {
      const unsigned char* cv = cov + std::ptrdiff_t{y} * ms;
      const unsigned char* src = in + std::ptrdiff_t{y} * is;
      unsigned char* dst = out + std::ptrdiff_t{y} * os;
      for (int x = 0; x < w; ++x) {
        unsigned k = cv[x];
        if (k == 0) continue;
        for (int ch = 0; ch < 4; ++ch) {
          unsigned i = std::size_t(x) * 4 + ch;
          dst[i] = static_cast<unsigned char>((src[i] * k + dst[i] * (255 - k) + 127) / 255);
        }
      }
    }
    count(stats.clip_pixels_blended, c.area);
    cairo_surface_mark_dirty(c.below);
  }
  cairo_surface_destroy(mask);
  cairo_surface_destroy(c.copy);
  VT_CHECK(status == CAIRO_STATUS_SUCCESS, fmt::format("a raster clip failed: {}", cairo_status_to_string(status)));
}

double filter_deviation(const Filter& f) {
  if (const auto* b = std::get_if<Blur>(&f)) return b->deviation;
  if (const auto* d = std::get_if<DropShadow>(&f)) return d->deviation;
  return 0;
}

// A run of sample indices [lo, hi); empty when lo >= hi.
struct Span {
  std::ptrdiff_t lo = 0, hi = 0;
  [[nodiscard]] bool empty() const { return hi <= lo; }
};

// The samples a pass must produce so that the pass after it can produce `want`, within [0, len).
Span needed_before(Span want, BoxBlur::Pass next, std::ptrdiff_t len) {
  return {std::max<std::ptrdiff_t>(want.lo - next.before, 0), std::min<std::ptrdiff_t>(want.hi + next.after, len)};
}

// The samples of `want` a pass can make other than 0 from input that is 0 outside `valid`.
Span reached(Span valid, Span want, BoxBlur::Pass pass) {
  if (valid.empty()) return {};
  return {std::max<std::ptrdiff_t>(want.lo, valid.lo - pass.after),
          std::min<std::ptrdiff_t>(want.hi, valid.hi + pass.before)};
}

// One box pass along samples `step` bytes apart; the window runs from `before` samples before each
// sample to `after` after it. Input is read inside `valid` only and counts as 0 elsewhere; output
// is written over `reached(valid, want)` only, which it returns: the rest of `want` is 0. So the
// work follows the output asked for and the input drawn, not the surface around them.
Span box_line(const std::uint8_t* in, std::uint8_t* out, std::ptrdiff_t step, BoxBlur::Pass pass, Span valid,
              Span want) {
  const Span span = reached(valid, want, pass);
  if (span.empty()) return {};
  const std::ptrdiff_t lo = pass.before, hi = pass.after;
  const std::uint32_t d = static_cast<std::uint32_t>(lo + hi + 1);
  std::uint32_t sum = 0;
  for (std::ptrdiff_t k = std::max(valid.lo, span.lo - lo); k <= span.lo + hi && k < valid.hi; ++k) sum += in[k * step];
  for (std::ptrdiff_t x = span.lo; x < span.hi; ++x) {
    out[x * step] = static_cast<std::uint8_t>((sum + d / 2) / d);
    if (const std::ptrdiff_t k = x + 1 + hi; k >= valid.lo && k < valid.hi) sum += in[k * step];
    if (const std::ptrdiff_t k = x - lo; k >= valid.lo && k < valid.hi) sum -= in[k * step];
  }
  return span;
}

// One box pass down rows `in_stride` and `out_stride` bytes apart, `row_bytes` columns at once
// (rows stay in cache), with `box_line`'s `valid` and `want` in rows.
Span box_rows(const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
              std::size_t row_bytes, BoxBlur::Pass pass, Span valid, Span want, std::vector<std::uint32_t>& sums) {
  const Span span = reached(valid, want, pass);
  if (span.empty()) return {};
  const std::ptrdiff_t lo = pass.before, hi = pass.after;
  const std::uint32_t d = static_cast<std::uint32_t>(lo + hi + 1);
  sums.assign(row_bytes, 0);
  auto add = [&](std::ptrdiff_t y, bool minus) {
    if (y < valid.lo || y >= valid.hi) return;
    const std::uint8_t* r = in + y * std::ptrdiff_t(in_stride);
    if (minus) for (std::size_t i = 0; i < row_bytes; ++i) sums[i] -= r[i];
    else for (std::size_t i = 0; i < row_bytes; ++i) sums[i] += r[i];
  };
  for (std::ptrdiff_t k = std::max(valid.lo, span.lo - lo); k <= span.lo + hi && k < valid.hi; ++k) add(k, false);
  for (std::ptrdiff_t y = span.lo; y < span.hi; ++y) {
    std::uint8_t* o = out + y * std::ptrdiff_t(out_stride);
    for (std::size_t i = 0; i < row_bytes; ++i) o[i] = static_cast<std::uint8_t>((sums[i] + d / 2) / d);
    add(y + 1 + hi, false);
    add(y - lo, true);
  }
  return span;
}

// The smallest span holding both; an empty one adds nothing.
Span hull(Span a, Span b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

// The first and one past the last sample of a row with a byte other than 0.
Span drawn(const std::uint8_t* row, std::ptrdiff_t w, int channels) {
  auto blank = [&](std::ptrdiff_t x) {
    for (int c = 0; c < channels; ++c)
      if (row[x * channels + c] != 0) return false;
    return true;
  };
  std::ptrdiff_t lo = 0, hi = w;
  while (lo < hi && blank(lo)) ++lo;
  while (hi > lo && blank(hi - 1)) --hi;
  return {lo, hi};
}

// Blurs `channels` interleaved channels of a `w` × `h` plane in place, rows then columns, each
// through the three passes, exactly as over the whole plane with samples past its edges 0, but
// only over the columns [x0, x1) and rows [y0, y1) that are shown. Elsewhere the plane keeps its
// input: the caller's 0 where nothing was drawn. Every pass rounds to bytes, so the result depends
// on the plane alone.
void blur_plane(std::uint8_t* data, std::size_t stride, int w, int h, int channels, const BoxBlur& box,
                std::ptrdiff_t x0, std::ptrdiff_t y0, std::ptrdiff_t x1, std::ptrdiff_t y1) {
  if (box.reach == 0 || w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return;
  const auto& p = box.passes;
  const Span cols3{x0, x1}, cols2 = needed_before(cols3, p[2], w), cols1 = needed_before(cols2, p[1], w);
  const auto row_tmp = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(w) * channels);
  std::uint8_t* const t = row_tmp.get();
  Span rows_drawn{h, 0};
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = data + std::size_t(y) * stride;
    const Span in = drawn(row, w, channels);
    if (in.empty()) continue;  // a blank row blurs to blank
    rows_drawn = {std::min<std::ptrdiff_t>(rows_drawn.lo, y), y + 1};
    for (int c = 0; c < channels; ++c) {
      const Span s1 = box_line(row + c, t + c, channels, p[0], in, cols1);
      const Span s2 = box_line(t + c, row + c, channels, p[1], s1, cols2);
      const Span s3 = box_line(row + c, t + c, channels, p[2], s2, cols3);
      // The shown columns take the last pass (0 where it reached nothing); the second pass's
      // output around them goes back to 0.
      for (std::ptrdiff_t x = hull(s2, cols3).lo; x < hull(s2, cols3).hi; ++x)
        row[x * channels + c] = x >= s3.lo && x < s3.hi ? t[x * channels + c] : 0;
    }
  }
  if (rows_drawn.empty()) return;
  // Down the shown columns only; `tmp` holds them for every row, `row_bytes` a row.
  const std::size_t row_bytes = std::size_t(x1 - x0) * channels;
  const auto col_tmp = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(h) * row_bytes);
  std::uint8_t* const cols = data + x0 * channels;
  std::uint8_t* const tmp = col_tmp.get();
  const Span rows3{y0, y1}, rows2 = needed_before(rows3, p[2], h), rows1 = needed_before(rows2, p[1], h);
  std::vector<std::uint32_t> sums;
  const Span s1 = box_rows(cols, stride, tmp, row_bytes, row_bytes, p[0], rows_drawn, rows1, sums);
  const Span s2 = box_rows(tmp, row_bytes, cols, stride, row_bytes, p[1], s1, rows2, sums);
  const Span s3 = box_rows(cols, stride, tmp, row_bytes, row_bytes, p[2], s2, rows3, sums);
  const Span touched = hull(s2, rows3);
  for (std::ptrdiff_t y = touched.lo; y < touched.hi; ++y) {
    std::uint8_t* o = cols + y * std::ptrdiff_t(stride);
    if (y >= s3.lo && y < s3.hi) std::memcpy(o, tmp + std::size_t(y) * row_bytes, row_bytes);
    else std::memset(o, 0, row_bytes);
  }
}

// A layer: its own surface over the part of the surface below its content reaches (the output),
// grown by a filter's reach so that every output pixel sees all it depends on, whichever band it
// falls in.
struct Layer {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  Area area;
  Area out;  // the part shown: pixels outside it never land, or are 0 whatever the filter
  const RasterContext::Op* op = nullptr;
};

// Cairo draws over on a surface it knows to be clear as a copy, which rounds differently, and a
// surface stays "clear" until an op touches it, which depends on the band. Every fresh surface is
// therefore marked drawn on (its pixels are unchanged), so all bands take the same path.
void forget_clear(cairo_surface_t* s) {
  cairo_surface_flush(s);
  cairo_surface_mark_dirty(s);
}

// A filtered layer reads its content a reach beyond what it shows. Where the surface below cuts
// what it shows, that reach is widened to a line between runs of columns (or to the layer's own
// side), so that the content it reads is drawn with the same cuts as on the whole canvas.
Area layer_area(const Area& out, const geom::Rect& bounds, std::uint32_t reach) {
  Area a = out.grown(reach);
  if (reach == 0) return a;
  const double r = reach, left = std::floor(bounds.x0), right = std::ceil(bounds.x1);
  if (double(out.x0) > left) a.x0 = std::int64_t(std::max(double(floor_div(a.x0, kColumn) * kColumn), left - r));
  if (double(out.x1) < right) a.x1 = std::int64_t(std::min(double(-floor_div(-a.x1, kColumn) * kColumn), right + r));
  return a;
}

Layer open_layer(const RasterContext::Op& op, const Area& out, std::uint32_t reach, RasterStats& stats) {
  Layer f;
  f.op = &op;
  f.area = layer_area(out, op.bounds, reach);
  f.out = out;
  int w = static_cast<int>(f.area.x1 - f.area.x0), h = static_cast<int>(f.area.y1 - f.area.y0);
  f.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  auto status = cairo_surface_status(f.surface);
  if (status != CAIRO_STATUS_SUCCESS) cairo_surface_destroy(f.surface);
  VT_CHECK(status == CAIRO_STATUS_SUCCESS,
           fmt::format("a {}×{} layer surface could not be made: {}", w, h, cairo_status_to_string(status)));
  count(stats.layer_pixels, f.area);
  forget_clear(f.surface);
  cairo_surface_set_device_offset(f.surface, -double(f.area.x0), -double(f.area.y0));
  f.cr = cairo_create(f.surface);
  return f;
}

// Filters the layer and composites it onto `cr`, the surface it was opened over.
void close_layer(Layer& f, cairo_t* cr) {
  auto status = cairo_status(f.cr);
  cairo_destroy(f.cr);
  cairo_surface_flush(f.surface);
  if (status == CAIRO_STATUS_SUCCESS) {
    const auto box = box_blur(filter_deviation(f.op->filter));
    unsigned char* data = cairo_image_surface_get_data(f.surface);
    const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(f.surface));
    const int w = cairo_image_surface_get_width(f.surface), h = cairo_image_surface_get_height(f.surface);
    const std::ptrdiff_t x0 = f.out.x0 - f.area.x0, y0 = f.out.y0 - f.area.y0;
    const std::ptrdiff_t x1 = f.out.x1 - f.area.x0, y1 = f.out.y1 - f.area.y0;
    if (const auto* shadow = std::get_if<DropShadow>(&f.op->filter)) {
      // Only coverage matters: blur the alpha alone, then paint the colour through it.
      std::vector<std::uint8_t> alpha(std::size_t(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) alpha[std::size_t(y) * w + x] = data[std::size_t(y) * stride + std::size_t(x) * 4 + 3];
      blur_plane(alpha.data(), std::size_t(w), w, h, 1, box, x0, y0, x1, y1);
      const auto& c = shadow->color;
      auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
      const unsigned a = byte(c.a), bgra[4] = {byte(c.b * c.a), byte(c.g * c.a), byte(c.r * c.a), a};
      for (std::ptrdiff_t y = y0; y < y1; ++y)
        for (std::ptrdiff_t x = x0; x < x1; ++x) {
          unsigned k = alpha[std::size_t(y) * w + x];
          unsigned char* px = data + std::size_t(y) * stride + std::size_t(x) * 4;
          for (int ch = 0; ch < 4; ++ch) px[ch] = static_cast<unsigned char>((bgra[ch] * k + 127) / 255);
        }
    } else {
      blur_plane(data, stride, w, h, 4, box, x0, y0, x1, y1);  // premultiplied channels blur alike
    }
    cairo_surface_mark_dirty(f.surface);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, f.surface, 0, 0);  // placed by its device offset
    cairo_set_operator(cr, layer_operator(f.op->composite, f.op->mix));
    cairo_paint_with_alpha(cr, f.op->opacity);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
  }
  cairo_surface_destroy(f.surface);
  VT_CHECK(status == CAIRO_STATUS_SUCCESS, fmt::format("a raster layer failed: {}", cairo_status_to_string(status)));
}

using Clear = std::optional<std::array<std::uint8_t, 4>>;

// A stroke's outline in device pixels, made in each tile that draws it and dropped after: kept
// for every stroke at once, a page of small strokes held a gigabyte of outlines.
BezPath outlined(const RasterContext::Op& op) {
  BezPath out = outline_stroke(op.path, *op.stroke, op.stroke_tolerance);
  out.apply_affine(op.stroke_transform);
  return out;
}

// The tile's pixels in Cairo's order: the caller's swapped, or laid in the clear colour.
void open_tile(std::uint8_t* buffer, std::size_t stride, const RasterContext::Tile& t, const Clear& clear) {
  const std::uint32_t w = t.x1 - t.x0;
  for (std::uint32_t y = t.y0; y < t.y1; ++y) {
    std::uint8_t* row = buffer + y * stride + std::size_t{t.x0} * 4;
    if (!clear) {
      swap_red_blue(row, w);
    } else if ((*clear)[0] == (*clear)[1] && (*clear)[1] == (*clear)[2] && (*clear)[2] == (*clear)[3]) {
      std::memset(row, (*clear)[0], std::size_t{w} * 4);
    } else {
      for (std::uint32_t x = 0; x < w; ++x) std::memcpy(row + std::size_t{x} * 4, clear->data(), 4);
    }
  }
}

// Paints the op's paint through its coverage, read in place as an A8 surface at a whole-pixel
// offset: no resampling, so each pixel's result depends on its own coverage alone, in any band.
void replay_mask(cairo_t* cr, const RasterContext::Op& op, const Paint& paint, const std::vector<ColorStop>& stops,
                 std::vector<std::uint8_t>& scratch) {
  const CoverageMask& m = *op.mask;
  cairo_surface_t* coverage = cairo_image_surface_create_for_data(
      const_cast<std::uint8_t*>(m.alpha.data()), CAIRO_FORMAT_A8, static_cast<int>(m.width),
      static_cast<int>(m.height), static_cast<int>(m.stride));  // Cairo only reads a mask
  cairo_surface_t* image = nullptr;
  cairo_identity_matrix(cr);
  Affine to_pattern;
  cairo_pattern_t* pat = make_pattern(paint, stops, scratch, &image, &to_pattern);
  cairo_matrix_t pm = to_cairo(on_fixed_grid(to_pattern * op.paint_inverse, anchor(op.bounds)));
  cairo_pattern_set_matrix(pat, &pm);
  cairo_set_source(cr, pat);
  cairo_mask_surface(cr, coverage, op.bounds.x0, op.bounds.y0);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_pattern_destroy(pat);
  if (image) cairo_surface_destroy(image);
  cairo_surface_destroy(coverage);
}

// Replays every command over one tile of the caller's buffer.
void replay_tile(const std::vector<RasterContext::Op>& ops, const std::vector<Paint>& paints,
                 const std::vector<std::vector<ColorStop>>& stops, std::uint8_t* buffer, std::size_t stride,
                 const RasterContext::Tile& t, const Clear& clear, RasterStats& stats) {
  open_tile(buffer, stride, t, clear);
  auto* surface = cairo_image_surface_create_for_data(buffer + t.y0 * stride + std::size_t{t.x0} * 4,
                                                      CAIRO_FORMAT_ARGB32, static_cast<int>(t.x1 - t.x0),
                                                      static_cast<int>(t.y1 - t.y0), static_cast<int>(stride));
  cairo_surface_set_device_offset(surface, -static_cast<double>(t.x0), -static_cast<double>(t.y0));
  cairo_t* const top = cairo_create(surface);
  // The open clips and layers, innermost last, each with the cairo context drawn into and the
  // pixels its surface holds.
  struct Frame {
    enum class Kind : std::uint8_t { clip, layer } kind;
    cairo_t* cr;
    Area area;
    Clip clip;
    Layer layer;
  };
  std::vector<Frame> frames;
  const Area tile{t.x0, t.y0, t.x1, t.y1};
  auto current = [&] { return frames.empty() ? top : frames.back().cr; };
  auto area = [&] { return frames.empty() ? tile : frames.back().area; };
  using K = RasterContext::Op::Kind;
  // Moves `i` from a clip or layer to the pop that closes it, past all it holds.
  auto skip_content = [&](std::size_t& i) {
    for (std::size_t depth = 1; depth > 0;) {
      const auto k = ops[++i].kind;
      depth += k == K::clip || k == K::layer ? 1 : k == K::pop ? -1 : 0;
    }
  };
  std::vector<std::uint8_t> scratch;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto& op = ops[i];
    cairo_t* cr = current();
    switch (op.kind) {
      case K::fill: {
        if (area().meet(op.bounds).empty()) break;  // culled
        // The source is set in device space, so its matrix reaches Cairo exactly as recorded.
        cairo_identity_matrix(cr);
        const bool held = set_source(cr, paints[op.paint], stops[op.paint], op.paint_inverse, anchor(op.bounds), scratch);
        if (op.stroke) fill_in_columns(cr, area(), op.bounds, outlined(op), op.rule);
        else fill_in_columns(cr, area(), op.bounds, op.path, op.rule);
        if (held) cairo_set_source_rgba(cr, 0, 0, 0, 0);
        break;
      }
      case K::mask:
        if (!area().meet(op.bounds).empty()) replay_mask(cr, op, paints[op.paint], stops[op.paint], scratch);
        break;
      case K::clip: {
        // Nothing outside the path's box can change, so a clip that misses the surface is skipped.
        const Area a = area().meet(op.bounds);
        if (a.empty()) {
          ++stats.clips_skipped;
          skip_content(i);
          break;
        }
        ++stats.clips;
        Frame f{Frame::Kind::clip, nullptr, a, open_clip(cr, op, a, stats), {}};
        f.cr = f.clip.cr;
        frames.push_back(f);
        break;
      }
      case K::layer: {
        const Area out = area().meet(op.bounds);
        if (out.empty()) {
          // Nothing of the layer reaches this surface; only destination-in still acts, clearing it.
          // Cairo then knows the surface clear, which it is not where the layer reaches another part
          // of the canvas: it is marked drawn on again, so that what follows rounds alike.
          if (op.composite == Composite::destination_in) {
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            forget_clear(cairo_get_target(cr));
          }
          ++stats.layers_skipped;
          skip_content(i);
          break;
        }
        ++stats.layers;
        const auto reach = box_blur(filter_deviation(op.filter)).reach;  // 0 without a filter
        Frame f{Frame::Kind::layer, nullptr, {}, {}, open_layer(op, out, reach, stats)};
        f.cr = f.layer.cr;
        f.area = f.layer.area;
        frames.push_back(f);
        break;
      }
      case K::pop: {
        Frame f = frames.back();
        frames.pop_back();
        if (f.kind == Frame::Kind::clip) close_clip(f.clip, stats);
        else close_layer(f.layer, current());
        break;
      }
    }
  }
  VT_CHECK(frames.empty(), "the recording ended inside a clip or layer");
  cairo_surface_flush(surface);
  auto status = cairo_status(top);
  cairo_destroy(top);
  cairo_surface_destroy(surface);
  for (std::uint32_t y = t.y0; y < t.y1; ++y) swap_red_blue(buffer + y * stride + std::size_t{t.x0} * 4, t.x1 - t.x0);
  VT_CHECK(status == CAIRO_STATUS_SUCCESS, fmt::format("a raster band failed: {}", cairo_status_to_string(status)));
}

}  // namespace

BoxBlur box_blur(double deviation) {
  BoxBlur b;
  if (!(deviation > 0)) return b;
  const double sigma = std::min(deviation, kMaxBlurDeviation);
  b.size = static_cast<std::uint32_t>(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
  const std::uint32_t d = b.size, half = d / 2;
  if (d < 2) return b;  // a box of one pixel leaves the plane as it is
  if (d % 2 == 1) b.passes = {{{half, half}, {half, half}, {half, half}}};
  else b.passes = {{{half, half - 1}, {half - 1, half}, {half, half}}};
  for (const auto& p : b.passes) b.reach += p.before;
  return b;
}

std::expected<RasterContext, std::string> RasterContext::make(std::uint32_t width, std::uint32_t height,
                                                              std::uint16_t threads) {
  if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxPixels)
    return std::unexpected(fmt::format("a {}×{} pixel raster is not possible: at most {} pixels and no empty side",
                                       width, height, kMaxPixels));
  RasterContext cx(width, height, threads);
  cx.paints_.push_back(SolidPaint{});
  cx.stops_.emplace_back();
  return cx;
}

void RasterContext::reset() {
  transform_ = paint_transform_ = Affine{};
  paints_.assign(1, SolidPaint{});
  stops_.assign(1, {});
  paint_ = 0;
  ops_.clear();
  open_.clear();
}

void RasterContext::set_paint(Paint p) {
  if (auto* img = std::get_if<ImagePaint>(&p)) {
    VT_CHECK(img->image && img->image->rgba.size() == std::size_t{img->image->width} * img->image->height * 4 &&
                 img->image->width <= kCairoMaxSide && img->image->height <= kCairoMaxSide,
             "an image paint needs width × height × 4 bytes and sides Cairo accepts");
  }
  // The colour in force again needs no new paint.
  if (const auto* solid = std::get_if<SolidPaint>(&p); solid && stops_[paint_].empty())
    if (const auto* now = std::get_if<SolidPaint>(&paints_[paint_]); now && now->color == solid->color) return;
  paints_.push_back(std::move(p));
  stops_.emplace_back();
  paint_ = static_cast<std::uint32_t>(paints_.size() - 1);
}

void RasterContext::set_gradient(Paint p, std::vector<ColorStop> stops) {
  VT_CHECK((std::holds_alternative<LinearPaint>(p) || std::holds_alternative<RadialPaint>(p)) && !stops.empty(),
           "gradient stops need a linear or radial paint and at least one stop");
  set_paint(std::move(p));
  stops_.back() = std::move(stops);
}

void RasterContext::fill_rect(const geom::Rect& r) { draw(geom::rect_path(r), geom::FillRule::non_zero); }

void RasterContext::fill_path(const BezPath& path, geom::FillRule rule) { draw(path, rule); }

void RasterContext::draw(BezPath path, geom::FillRule rule) {
  // What Cairo cannot draw draws nothing: a non-finite path or transform, a singular paint transform.
  if (!path.is_finite() || !transform_.is_finite() || !paint_transform_.is_invertible()) return;
  path.apply_affine(transform_);
  auto box = control_box(path);
  if (!box) return;
  Op op;
  op.rule = rule;
  op.paint = paint_;
  op.paint_inverse = paint_inverse_of(paint_transform_);
  op.bounds = {box->x0 - 1, box->y0 - 1, box->x1 + 1, box->y1 + 1};
  op.path = std::move(path);
  if (!open_.empty()) {
    auto& c = open_.back().content;
    c = c ? c->union_with(op.bounds) : op.bounds;
  }
  ops_.push_back(std::move(op));
}

void RasterContext::stroke_path(const BezPath& path, const Stroke& stroke) {
  // Cairo's stroker trims its work to the surface's extent, which differs per band; outlining
  // and filling keeps strokes as band-independent as fills. The outline is made in user space (the
  // pen takes the transform) within a tenth of a device pixel, when rendering, on the worker
  // threads: it is most of the cost of a page of small strokes.
  if (!path.is_finite() || !transform_.is_invertible() || !std::isfinite(stroke.width) || stroke.width <= 0 ||
      !paint_transform_.is_invertible())
    return;
  geom::StrokeStyle style;
  style.width = stroke.width;
  style.join = stroke.join == Join::round ? geom::Join::round : stroke.join == Join::bevel ? geom::Join::bevel : geom::Join::miter;
  style.miter_limit = stroke.miter_limit;
  style.start_cap = style.end_cap = stroke.cap == Cap::round    ? geom::Cap::round
                                    : stroke.cap == Cap::square ? geom::Cap::square
                                                                : geom::Cap::butt;
  style.dash_pattern = stroke.dashes;
  style.dash_offset = stroke.dash_offset;
  const auto& m = transform_;
  auto box = control_box(path, m);
  if (!box) return;
  // The outline lies within the pen's reach of the control points, through the transform (its
  // Frobenius norm bounds its stretch), and a pixel more for the flattening and the edge.
  double reach = pen_reach(stroke) * std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d) + 1;
  if (!std::isfinite(reach)) return;
  Op op;
  op.paint = paint_;
  op.paint_inverse = paint_inverse_of(paint_transform_);
  op.bounds = {box->x0 - reach, box->y0 - reach, box->x1 + reach, box->y1 + reach};
  op.path = path;
  op.stroke = std::move(style);
  op.stroke_transform = m;
  op.stroke_tolerance = 0.1 / std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  if (!open_.empty()) {
    auto& c = open_.back().content;
    c = c ? c->union_with(op.bounds) : op.bounds;
  }
  ops_.push_back(std::move(op));
}

Columns whole_columns(std::uint32_t x0, std::uint32_t x1, std::uint32_t width) {
  const std::uint64_t to = (std::uint64_t{std::min(x1, width)} + kColumn - 1) / kColumn * kColumn;
  return {std::min(x0, width) / kColumn * kColumn, static_cast<std::uint32_t>(std::min<std::uint64_t>(to, width))};
}

double pen_reach(const Stroke& stroke) {
  const double factor = std::max(stroke.join == Join::miter ? std::max(stroke.miter_limit, 1.0) : 1.0,
                                 stroke.cap == Cap::square ? std::numbers::sqrt2 : 1.0);
  return stroke.width / 2 * factor;
}

CoverageMask CoverageMask::blank(std::uint32_t width, std::uint32_t height) {
  CoverageMask m;
  if (width == 0 || height == 0) return m;
  m.width = width;
  m.height = height;
  m.stride = static_cast<std::uint32_t>(cairo_format_stride_for_width(CAIRO_FORMAT_A8, static_cast<int>(width)));
  VT_CHECK(m.stride >= width, fmt::format("a coverage mask {} pixels wide is not possible", width));
  m.alpha.assign(std::size_t{m.stride} * height, 0);
  return m;
}

void RasterContext::fill_mask(std::shared_ptr<const CoverageMask> mask, std::int64_t x, std::int64_t y) {
  if (!mask || mask->width == 0 || mask->height == 0 || !paint_transform_.is_invertible()) return;
  VT_CHECK(mask->stride >= mask->width && mask->stride % 4 == 0 && mask->width <= kCairoMaxSide &&
               mask->height <= kCairoMaxSide && mask->alpha.size() >= std::size_t{mask->stride} * mask->height,
           "a coverage mask needs a stride of at least its width, a multiple of 4, stride × height bytes and "
           "sides Cairo accepts");
  Op op;
  op.kind = Op::Kind::mask;
  op.paint = paint_;
  op.paint_inverse = paint_inverse_of(paint_transform_);
  op.bounds = {double(x), double(y), double(x) + mask->width, double(y) + mask->height};
  op.mask = std::move(mask);
  if (!open_.empty()) {
    auto& c = open_.back().content;
    c = c ? c->union_with(op.bounds) : op.bounds;
  }
  ops_.push_back(std::move(op));
}

void RasterContext::push_clip(const BezPath& path, geom::FillRule rule) {
  Op op;
  op.kind = Op::Kind::clip;
  op.rule = rule;
  if (path.is_finite() && transform_.is_finite()) op.path = path.transformed(transform_);  // else clips all away
  if (auto box = control_box(op.path)) op.bounds = {box->x0 - 1, box->y0 - 1, box->x1 + 1, box->y1 + 1};
  open_.push_back({ops_.size(), {}});
  ops_.push_back(std::move(op));
}

void RasterContext::push_layer(Composite composite, Mix mix, double opacity, Filter filter) {
  // One Cairo operator stands for both, so no layer may ask for two.
  VT_CHECK(composite == Composite::source_over || mix == Mix::normal,
           "a layer composites other than source-over or mixes other than normal, not both");
  Op op;
  op.kind = Op::Kind::layer;
  op.composite = composite;
  op.mix = mix;
  op.opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
  // The deviation is kept in device pixels; a singular or broken transform blurs nothing.
  double scale = std::sqrt(std::abs(transform_.determinant()));
  auto to_device = [&](double d) {
    double v = d * scale;
    return std::isfinite(v) ? std::clamp(v, 0.0, kMaxBlurDeviation) : 0.0;
  };
  if (auto* b = std::get_if<Blur>(&filter)) b->deviation = to_device(b->deviation);
  if (auto* d = std::get_if<DropShadow>(&filter)) d->deviation = to_device(d->deviation);
  op.filter = filter;
  open_.push_back({ops_.size(), {}});
  ops_.push_back(std::move(op));
}

void RasterContext::pop() {
  VT_CHECK(!open_.empty(), "pop without an open clip or layer");
  auto [index, content] = open_.back();
  open_.pop_back();
  if (Op& opened = ops_[index]; opened.kind == Op::Kind::layer) {
    // A layer is drawn over its content spread by its filter, and nowhere else.
    double r = box_blur(filter_deviation(opened.filter)).reach;
    opened.bounds = content ? geom::Rect{content->x0 - r, content->y0 - r, content->x1 + r, content->y1 + r}
                            : geom::Rect{};
    content = content ? std::optional(opened.bounds) : std::nullopt;
  } else if (content) {
    // What a clip holds shows only within its path's box.
    const auto shown = content->intersect(opened.bounds);
    content = shown.is_empty() ? std::nullopt : std::optional(shown);
  }
  if (content && !open_.empty()) {
    auto& c = open_.back().content;
    c = c ? c->union_with(*content) : *content;
  }
  Op op;
  op.kind = Op::Kind::pop;
  ops_.push_back(std::move(op));
}

void RasterContext::flush() {
  while (!open_.empty()) pop();
}

bool RasterContext::splits_work() const noexcept {
  return threads_ > 1 || width_ > kTileSide || height_ > kTileSide;
}

std::vector<std::vector<RasterContext::Tile>> RasterContext::plan() const {
  std::uint32_t bands = std::clamp<std::uint32_t>(threads_, 1, height_);
  std::vector<std::vector<Tile>> out;
  for (std::uint32_t b = 0; b < bands; ++b) {
    std::uint32_t y0 = static_cast<std::uint32_t>(std::uint64_t{height_} * b / bands);
    std::uint32_t y1 = static_cast<std::uint32_t>(std::uint64_t{height_} * (b + 1) / bands);
    // A band of many rows is drawn in a few pieces, so that workers slowed by a loaded machine
    // hand their remaining rows to idle ones instead of holding up the render's end.
    const std::uint32_t pieces =
        bands > 1 ? std::clamp<std::uint32_t>((y1 - y0) / kMinPieceRows, 1, kPiecesPerBand) : 1;
    std::vector<Tile> tiles;
    for (std::uint32_t p = 0; p < pieces; ++p) {
      const std::uint32_t py0 = y0 + static_cast<std::uint32_t>(std::uint64_t{y1 - y0} * p / pieces);
      const std::uint32_t py1 = y0 + static_cast<std::uint32_t>(std::uint64_t{y1 - y0} * (p + 1) / pieces);
      for (std::uint32_t ty = py0; ty < py1; ty += kTileSide)
        for (std::uint32_t tx = 0; tx < width_; tx += kTileSide)
          tiles.push_back({tx, ty, std::min(width_, tx + kTileSide), std::min(py1, ty + kTileSide)});
    }
    out.push_back(std::move(tiles));
  }
  return out;
}

void RasterContext::render_into(std::span<std::uint8_t> rgba) { replay(rgba, std::nullopt); }

void RasterContext::render_into(std::span<std::uint8_t> rgba, const Rgba& background) {
  // Channels past 0 to 1 (or not numbers) are cut to it, so the pixel is a valid premultiplied one.
  auto unit = [](double v) { return v > 0 ? std::min(v, 1.0) : 0.0; };
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  const double a = unit(background.a);
  replay(rgba, std::array{byte(unit(background.b) * a), byte(unit(background.g) * a), byte(unit(background.r) * a),
                          byte(a)});
}

void RasterContext::replay(std::span<std::uint8_t> rgba, const Clear& clear) {
  VT_CHECK(rgba.size() == std::size_t{width_} * height_ * 4, "the pixel buffer is not width × height × 4 bytes");
  flush();
  auto bands = plan();
  std::size_t stride = std::size_t{width_} * 4;
  std::vector<Tile> tiles;
  for (const auto& band : bands) tiles.insert(tiles.end(), band.begin(), band.end());
  stats_ = {};
  std::mutex stats_lock;
  auto run_tile = [&](std::size_t i) {
    RasterStats s;
    replay_tile(ops_, paints_, stops_, rgba.data(), stride, tiles[i], clear, s);
    std::lock_guard lock(stats_lock);
    stats_.clips += s.clips, stats_.clips_skipped += s.clips_skipped;
    stats_.clip_pixels_copied += s.clip_pixels_copied, stats_.clip_pixels_blended += s.clip_pixels_blended;
    stats_.layers += s.layers, stats_.layers_skipped += s.layers_skipped, stats_.layer_pixels += s.layer_pixels;
  };
  if (threads_ <= 1) {
    for (std::size_t i = 0; i < tiles.size(); ++i) run_tile(i);
  } else {
    std::mutex failed_lock;
    std::exception_ptr failed;
    auto guarded = [&](auto& work, std::size_t i) {
      tbb::this_task_arena::isolate([&] {
        try {
          work(i);
        } catch (...) {
          std::lock_guard lock(failed_lock);
          if (!failed) failed = std::current_exception();
        }
      });
    };
    tbb::task_arena arena(threads_);
    arena.execute([&] {
      tbb::parallel_for(std::size_t{0}, tiles.size(), [&](std::size_t i) { guarded(run_tile, i); });
    });
    if (failed) std::rethrow_exception(failed);
  }
  reset();
}

}  // namespace vt::render
