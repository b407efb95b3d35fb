// Paints as Cairo sources, sampled at the same points whichever part of the canvas is drawn.

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>
#include <vector>

#include "render/raster_internal.h"

namespace vt::render::detail {

using geom::Affine;

namespace {

void add_stop(cairo_pattern_t* p, double offset, const Rgba& c) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}

constexpr int kStrip = 256;

}  // namespace

Affine on_fixed_grid(const Affine& m, geom::Point at) {
  auto snap = [](double v, double step) { return std::round(v / step) * step; };
  constexpr double c = 1.0 / 32768, t = 1.0 / 65536;
  const Affine linear{snap(m.a, c), snap(m.b, c), snap(m.c, c), snap(m.d, c), 0, 0};
  const geom::Point p = m * at, q = linear * at;  // q exact: a 2^-15 grid times whole pixels
  return {linear.a, linear.b, linear.c, linear.d, snap(p.x, t) - q.x, snap(p.y, t) - q.y};
}

const Affine& paint_inverse_of(const Affine& m) {
  thread_local Affine last, inverse;
  if (!(m == last)) {
    inverse = m.inverse();
    last = m;
  }
  return inverse;
}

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

}  // namespace vt::render::detail
