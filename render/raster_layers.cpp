// Clips and layers as a replay draws them: each on a surface of its own over whole device pixels,
// laid back in exact arithmetic, so that bands and tiles compose the same pixels as the whole.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/fault.h"
#include "render/raster_internal.h"

namespace vt::render::detail {

namespace {

// A composite other than source-over decides the operator alone. Source-over leaves the switch,
// and the mix picks from the table below. `push_layer` lets only one of the two differ from its
// default, so no mix is dropped here.
cairo_operator_t layer_operator(Composite c, Mix m) {
  switch (c) {
    case Composite::destination_in: return CAIRO_OPERATOR_DEST_IN;
    case Composite::destination_out: return CAIRO_OPERATOR_DEST_OUT;
    case Composite::xor_: return CAIRO_OPERATOR_XOR;
    case Composite::source_over: break;
  }
  // Indexed by the value of `Mix`, so the order must follow that enum entry for entry, from
  // `normal` (0, plain OVER) to `luminosity` (15).
  static constexpr cairo_operator_t mixes[] = {
      CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_MULTIPLY,   CAIRO_OPERATOR_SCREEN,     CAIRO_OPERATOR_OVERLAY,
      CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,    CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
      CAIRO_OPERATOR_HARD_LIGHT,  CAIRO_OPERATOR_SOFT_LIGHT, CAIRO_OPERATOR_DIFFERENCE, CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,
      CAIRO_OPERATOR_HSL_LUMINOSITY};
  return mixes[static_cast<std::size_t>(m)];
}

// The area must not be empty or inverted: a negative side would wrap to a huge unsigned number.
void count(std::uint64_t& counter, const Area& a) {
  counter += std::uint64_t(a.x1 - a.x0) * std::uint64_t(a.y1 - a.y0);
}

// A filtered layer reads its content a reach beyond what it shows. Where the surface below cuts
// what it shows, that reach is widened to a line between runs of columns (or to the layer's own
// side), so that the content it reads is drawn with the same cuts as on the whole canvas.
Area layer_area(const Area& out, const geom::Rect& bounds, std::uint32_t reach) {
  Area a = out.grown(reach);
  if (reach == 0) return a;
  // Take a reach of 10 and an output cut at columns 300 on both sides in turn. On the left, 290
  // goes down to 256, but no further than the layer's own left side less 10. On the right, 310
  // goes up to 384 (the double negation makes the floor a ceiling), but no further than the right
  // side plus 10. The limits are worked out in double because the bounds may be too large for an
  // integer. Rows are not widened.
  const double r = reach, left = std::floor(bounds.x0), right = std::ceil(bounds.x1);
  if (double(out.x0) > left) a.x0 = std::int64_t(std::max(double(floor_div(a.x0, kColumn) * kColumn), left - r));
  if (double(out.x1) < right) a.x1 = std::int64_t(std::min(double(-floor_div(-a.x1, kColumn) * kColumn), right + r));
  return a;
}

}  // namespace

// Drawing goes to the returned `cr` until `close_clip`. The clip keeps a pointer to `op`, whose
// path is needed again then, so the op must outlive it.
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
  // Copied row by row, since the surface below may be wider than the clip and so have another
  // stride.
  for (int y = 0; y < h; ++y) std::memcpy(to + std::ptrdiff_t{y} * ts, from + std::ptrdiff_t{y} * fs, std::size_t(w) * 4);
  count(stats.clip_pixels_copied, area);
  cairo_surface_mark_dirty(c.copy);
  // Ops keep their device coordinates: with the area starting at column 40, device column 45 lands
  // in column 5 of the copy.
  cairo_surface_set_device_offset(c.copy, -double(area.x0), -double(area.y0));
  c.cr = cairo_create(c.copy);
  return c;
}

void close_clip(Clip& c, RasterStats& stats) {
  // Read before the context is destroyed, as the context holds any error from the drawing inside
  // the clip.
  auto status = cairo_status(c.cr);
  cairo_destroy(c.cr);
  cairo_surface_flush(c.copy);
  const int w = cairo_image_surface_get_width(c.copy), h = cairo_image_surface_get_height(c.copy);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_surface_set_device_offset(mask, -double(c.area.x0), -double(c.area.y0));
  cairo_t* m = cairo_create(mask);
  // A new context's source is opaque black, so on this A8 surface, which starts at 0, the fill
  // leaves the path's bare coverage.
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
          // The weights add up to 255, so the result stays within a byte, and 127 rounds to
          // nearest. With source 200, destination 100 and coverage 128: (25600 + 12700 + 127) /
          // 255 = 150. Equal source and destination give the same value back at any coverage.
          dst[i] = static_cast<unsigned char>((src[i] * k + dst[i] * (255 - k) + 127) / 255);
        }
      }
    }
    count(stats.clip_pixels_blended, c.area);
    cairo_surface_mark_dirty(c.below);
  }
  // Both surfaces go before the check, so a failed clip does not keep them. `below` belongs to
  // whoever opened it.
  cairo_surface_destroy(mask);
  cairo_surface_destroy(c.copy);
  VT_CHECK(status == CAIRO_STATUS_SUCCESS, fmt::format("a raster clip failed: {}", cairo_status_to_string(status)));
}

void forget_clear(cairo_surface_t* s) {
  cairo_surface_flush(s);
  cairo_surface_mark_dirty(s);
}

Layer open_layer(const RasterContext::Op& op, const Area& out, std::uint32_t reach, RasterStats& stats) {
  Layer f;
  f.op = &op;
  // The surface covers the output and the filter's reach, while `out` remembers which part of it
  // is shown.
  f.area = layer_area(out, op.bounds, reach);
  f.out = out;
  int w = static_cast<int>(f.area.x1 - f.area.x0), h = static_cast<int>(f.area.y1 - f.area.y0);
  f.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  auto status = cairo_surface_status(f.surface);
  // Cairo returns an error surface rather than null, so it is let go here and the saved status
  // reports the failure.
  if (status != CAIRO_STATUS_SUCCESS) cairo_surface_destroy(f.surface);
  VT_CHECK(status == CAIRO_STATUS_SUCCESS,
           fmt::format("a {}×{} layer surface could not be made: {}", w, h, cairo_status_to_string(status)));
  count(stats.layer_pixels, f.area);
  forget_clear(f.surface);
  cairo_surface_set_device_offset(f.surface, -double(f.area.x0), -double(f.area.y0));
  f.cr = cairo_create(f.surface);
  return f;
}

void close_layer(Layer& f, cairo_t* cr) {
  auto status = cairo_status(f.cr);
  cairo_destroy(f.cr);
  cairo_surface_flush(f.surface);
  // After an error in the layer's drawing nothing is composited, and the surface below stays as it
  // was.
  if (status == CAIRO_STATUS_SUCCESS) {
    // Without a filter the deviation is 0, the box has no reach and `blur_plane` returns at once.
    const auto box = box_blur(filter_deviation(f.op->filter));
    unsigned char* data = cairo_image_surface_get_data(f.surface);
    const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(f.surface));
    const int w = cairo_image_surface_get_width(f.surface), h = cairo_image_surface_get_height(f.surface);
    // The shown part in the layer surface's own pixels: output from column 300 on a surface from
    // 256 starts at 44.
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
      // Premultiplied in the surface's byte order. Red at alpha 0.5 gives {0, 0, 128, 128}, and
      // blurred coverage of 128 then brings each 128 down to 64.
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
    // The layer is already in device pixels, and the source is fixed under the matrix in force
    // when it is set, so the reset must come first.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, f.surface, 0, 0);  // placed by its device offset
    cairo_set_operator(cr, layer_operator(f.op->composite, f.op->mix));
    cairo_paint_with_alpha(cr, f.op->opacity);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Replacing the source drops the context's reference to the layer surface, so that the destroy
    // below can free its pixels.
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
  }
  cairo_surface_destroy(f.surface);
  VT_CHECK(status == CAIRO_STATUS_SUCCESS, fmt::format("a raster layer failed: {}", cairo_status_to_string(status)));
}

}  // namespace vt::render::detail
