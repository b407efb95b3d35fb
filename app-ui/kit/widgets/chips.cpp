/*
 * Resolves a swatch name to the colours a small chip shows, and paints that chip as a fill or
 * stroke sample. `swatch_colors` gives a solid colour, a gradient's two ends or neither;
 * `paint_chip` draws each case, and `paint_stroke_chip` then works over its middle.
 */
#include <algorithm>
#include <cmath>

#include "app-ui/kit/widgets/widgets.h"
#include "color/swatch.h"
#include "doc/document.h"

namespace vt::app_ui::widgets {

namespace {

// Adding 127 rounds to the nearest value where plain division would round down: 10 at alpha 100
// gives 1127 / 255 = 4, not 3.
ui::Premul premultiplied(ui::Rgba8 c) noexcept {
  const auto times = [&](std::uint8_t v) { return std::uint8_t((v * c.a + 127) / 255); };
  return {times(c.r), times(c.g), times(c.b), c.a};
}

ui::Rgba8 opaque(const color::Color& c) {
  const std::array<std::uint8_t, 4> v = c.to_rgba8(1.0f);
  return {v[0], v[1], v[2], 255};
}

void no_paint(ui::Painter& painter, ui::Rect r) {
  painter.fill_rect(r, {255, 255, 255, 255});
  painter.line({r.min.x, r.max.y}, {r.max.x, r.min.y}, 1.5f, k_no_paint_slash);
}

}  // namespace

Paint swatch_colors(const doc::Document& doc, std::string_view name, float tint) {
  Paint p;
  // A gradient wins over a plain colour of the same name. Its middle stops and `tint` play no
  // part.
  const color::Gradient* g = color::resolve_gradient(*doc.swatches, name);
  if (g && !g->stops.empty()) {
    p.gradient = {opaque(g->stops.front().color), opaque(g->stops.back().color)};
    return p;
  }
  if (const std::optional<color::Color> c = doc.resolve_color(name, tint)) p.solid = opaque(*c);
  return p;
}

ui::Rgba8 gradient_strip(const std::pair<ui::Rgba8, ui::Rgba8>& ends, int i) noexcept {
  // Dividing by the count less one makes the first and last strips exactly the end colours; it
  // needs at least two strips.
  const float t = float(i) / float(k_gradient_strips - 1);
  const auto mix = [&](std::uint8_t a, std::uint8_t b) {
    return std::uint8_t(std::min(255.0f, float(a) * (1.0f - t) + float(b) * t));
  };
  const auto& [a, b] = ends;
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255};
}

void paint_chip(ui::Painter& painter, ui::Rect r, const Paint& paint) {
  if (paint.solid) {
    painter.fill_rect(r, premultiplied(*paint.solid));
  } else if (paint.gradient) {
    const float w = r.width();
    for (int i = 0; i < k_gradient_strips; ++i) {
      // Each strip reaches half a point into the next, so no seam shows between them.
      const float left = r.min.x + w * float(i) / float(k_gradient_strips);
      painter.fill_rect({{left, r.min.y}, {left + w / float(k_gradient_strips) + 0.5f, r.max.y}},
                        premultiplied(gradient_strip(*paint.gradient, i)));
    }
  } else {
    no_paint(painter, r);
  }
}

void paint_stroke_chip(ui::Painter& painter, ui::Rect r, const Paint& paint, ui::Premul background) {
  // The width sets the inset on all four sides: a chip 20 wide keeps bands of 6 around a middle 8
  // wide.
  const float inset = 0.3f * r.width();
  const ui::Rect inner{{r.min.x + inset, r.min.y + inset}, {r.max.x - inset, r.max.y - inset}};
  paint_chip(painter, r, paint);
  if (paint.solid || paint.gradient)
    painter.fill_rect(inner, background);
  else
    painter.stroke_rect(inner, 1.0f, k_no_paint_outline, ui::StrokeAlign::center);
}

void chevron_down(ui::Painter& painter, ui::Vec2 at, ui::Premul colour) {
  const ui::Vec2 points[] = {{at.x - 4.0f, at.y - 2.0f}, {at.x, at.y + 2.0f}, {at.x + 4.0f, at.y - 2.0f}};
  painter.polyline(points, 1.0f, colour);
}

}  // namespace vt::app_ui::widgets
