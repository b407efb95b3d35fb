/*
 * Draws icon operations with cairo and converts the result to RGBA bytes or a PNG. cairo_raster
 * opens an image surface, wraps its context in a CairoTarget and replays the operations that
 * aren't text in order. The target's drawing methods set their colour on each call, because
 * cairo's state carries over, and shift points by the origin. Raster holds straight alpha while
 * cairo's pixels are premultiplied, so cairo_raster divides alpha out and write_png multiplies it
 * back in.
 */
#include "app-ui/kit/icons/tests/cairo_replay.h"

#include <cairo.h>

#include <string>

namespace vt::app_ui::icons {
namespace {

void set(cairo_t* cr, ui::Rgba8 c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

// Adds to the current path without clearing it, which lets triangles gather many shapes before one
// fill. An empty span adds nothing.
void path(cairo_t* cr, std::span<const ui::Vec2> p, ui::Vec2 o) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i == 0) cairo_move_to(cr, p[i].x - o.x, p[i].y - o.y);
    else cairo_line_to(cr, p[i].x - o.x, p[i].y - o.y);
  }
}

}  // namespace

void CairoTarget::polyline(std::span<const ui::Vec2> points, ui::Rgba8 colour, float width, bool closed) {
  set(cr_, colour);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  path(cr_, points, origin_);
  // Closing joins the last point to the first with a mitre; merely repeating the first point would
  // leave two butt ends there.
  if (closed) cairo_close_path(cr_);
  cairo_set_line_width(cr_, width);
  cairo_stroke(cr_);
}

void CairoTarget::convex_fill(std::span<const ui::Vec2> points, ui::Rgba8 colour) {
  set(cr_, colour);
  path(cr_, points, origin_);
  cairo_close_path(cr_);
  cairo_fill(cr_);
}

// Takes corners in threes and ignores a remainder: 7 corners give two triangles.
void CairoTarget::triangles(std::span<const ui::Vec2> corners, ui::Rgba8 colour) {
  set(cr_, colour);
  // One path of every triangle: they share edges, so filling them apart would leave seams.
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    path(cr_, corners.subspan(i, 3), origin_);
    cairo_close_path(cr_);
  }
  // With the even-odd rule, an area covered by two triangles would become a hole; winding keeps it
  // filled when both turn the same way.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr_);
}

void CairoTarget::text(ui::Vec2 pos, float size, ui::Rgba8 colour, std::string_view text) {
  // cairo needs a terminated string, which a string_view doesn't promise.
  const std::string z(text);
  set(cr_, colour);
  cairo_set_font_size(cr_, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  // pos is the top of the line but cairo draws from the baseline, hence the ascent: 20 with origin
  // 5 and ascent 9 gives 24.
  cairo_move_to(cr_, pos.x - origin_.x, pos.y - origin_.y + fe.ascent);
  cairo_show_text(cr_, z.c_str());
  // cairo_show_text leaves a current point after the last glyph; this drops it.
  cairo_new_path(cr_);
}

// The width is the advance, so trailing spaces count, and the height depends on the font and size,
// not on the letters. The font size stays set afterwards.
ui::Vec2 CairoTarget::measure(float size, std::string_view text) {
  const std::string z(text);
  cairo_set_font_size(cr_, size);
  cairo_text_extents_t te;
  cairo_text_extents(cr_, z.c_str(), &te);
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  return {static_cast<float>(te.x_advance), static_cast<float>(fe.ascent + fe.descent)};
}

Raster cairo_raster(std::span<const Op> ops, int width, int height, ui::Vec2 origin) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  CairoTarget target(cr, origin);
  for (const Op& op : ops)
    if (op.kind != Op::Kind::text) replay(op, target);
  cairo_destroy(cr);
  // Pending drawing must reach memory before the pixels are read.
  cairo_surface_flush(surface);
  Raster out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows may be padded, so step by stride and not by width * 4.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // ARGB32 is a native-endian 32-bit value, so shifts find the channels on either byte order.
      const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
      const unsigned a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
      std::uint8_t* o = &out.rgba[(std::size_t(y) * width + x) * 4];
      // Divides alpha out with rounding: c = 64 at a = 128 gives 128. Zero alpha gives 0 and
      // avoids dividing by zero.
      const auto straight = [a](unsigned c) { return static_cast<std::uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
      o[0] = straight(r), o[1] = straight(g), o[2] = straight(b), o[3] = static_cast<std::uint8_t>(a);
    }
  cairo_surface_destroy(surface);
  return out;
}

bool write_png(const Raster& raster, const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.width, raster.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < raster.height; ++y)
    for (int x = 0; x < raster.width; ++x) {
      const std::uint8_t* p = &raster.rgba[(std::size_t(y) * raster.width + x) * 4];
      const unsigned a = p[3];
      // Premultiplies with rounding: 128 at alpha 128 becomes 64, and 255 becomes alpha itself.
      const auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
      reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  // Tells cairo that the pixels were changed directly, before it reads them for the PNG.
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace vt::app_ui::icons
