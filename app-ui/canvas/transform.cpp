/*
 * Scales canvas points about the view's origin, then turns the result about the middle of the
 * canvas rectangle; the way back takes the turn out first and then divides by the zoom. `make`
 * copies what one frame needs and keeps the turn in 0 to 3. `affine` folds the same steps into one
 * matrix, so a buffer drawn through it lines up with points placed by `to_screen`, apart from
 * 32-bit rounding.
 */
#include "app-ui/canvas/transform.h"

#include <algorithm>

namespace vt::app_ui::canvas {
namespace {

ui::Vec2 sub(ui::Vec2 a, ui::Vec2 b) noexcept { return {a.x - b.x, a.y - b.y}; }
ui::Vec2 add(ui::Vec2 a, ui::Vec2 b) noexcept { return {a.x + b.x, a.y + b.y}; }
// The outer modulo turns the 4 that an unturned canvas would give back into 0: 0 stays 0, 1
// becomes 3, 2 stays 2 and 3 becomes 1.
std::uint8_t inverse(std::uint8_t turns) noexcept { return static_cast<std::uint8_t>((4 - turns % 4) % 4); }

// Exact for quarter turns, where sin and cos of turns × π/2 would leave residues of 1e-16.
struct CosSin {
  double cos;
  double sin;
};
constexpr std::array<CosSin, 4> k_quarter = {{{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}}};

}  // namespace

ui::Vec2 rotate(ui::Vec2 d, std::uint8_t turns) noexcept {
  switch (turns % 4) {
    case 1: return {-d.y, d.x};
    case 2: return {-d.x, -d.y};
    case 3: return {d.y, -d.x};
    default: return d;
  }
}

Xf Xf::make(const ui::Rect& rect, const state::View& view) noexcept {
  Xf xf;
  xf.origin = view.origin;
  xf.zoom = view.zoom;
  xf.turns = static_cast<std::uint8_t>(view.rotation % 4);
  xf.screen_min = rect.min;
  xf.centre = {(rect.min.x + rect.max.x) * 0.5f, (rect.min.y + rect.max.y) * 0.5f};
  return xf;
}

ui::Vec2 Xf::to_screen(double x, double y) const noexcept {
  const auto nx = static_cast<float>((x - origin[0]) * zoom);
  const auto ny = static_cast<float>((y - origin[1]) * zoom);
  ui::Vec2 s{screen_min.x + nx, screen_min.y + ny};
  if (turns != 0) s = add(centre, rotate(sub(s, centre), turns));
  return s;
}

geom::Point Xf::to_canvas(float sx, float sy) const noexcept {
  const ui::Vec2 s = unrotate(sx, sy);
  const float dx = s.x - screen_min.x;
  const float dy = s.y - screen_min.y;
  return {origin[0] + static_cast<double>(dx) / zoom, origin[1] + static_cast<double>(dy) / zoom};
}

// A turn changes which corner is leftmost or topmost: after one quarter turn the canvas top-left
// lands at the top right, so the edges are sorted again here.
ui::Rect Xf::rect(const geom::Rect& canvas) const noexcept {
  const ui::Vec2 a = to_screen(canvas.x0, canvas.y0);
  const ui::Vec2 b = to_screen(canvas.x1, canvas.y1);
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

ui::Vec2 Xf::unrotate(float sx, float sy) const noexcept {
  const ui::Vec2 s{sx, sy};
  if (turns == 0) return s;
  return add(centre, rotate(sub(s, centre), inverse(turns)));
}

ui::Vec2 Xf::unrotate_delta(float dx, float dy) const noexcept { return rotate({dx, dy}, inverse(turns)); }

geom::Affine Xf::affine(double scale, double ox, double oy) const noexcept {
  const CosSin r = k_quarter[turns % 4];
  const double cx = centre.x, cy = centre.y;
  // screen_min + zoom × (p − origin) − centre, at p = 0.
  const double ux = static_cast<double>(screen_min.x) - zoom * origin[0] - cx;
  // Example without a turn: screen_min.x 100, zoom 2, origin 10, scale 2 and ox 100 give a = 4 and
  // e = 2 × (100 − 20 − 100) = −40, so canvas x 10 lands at 0, the buffer's left edge.
  const double uy = static_cast<double>(screen_min.y) - zoom * origin[1] - cy;
  geom::Affine m;
  m.a = scale * r.cos * zoom;
  m.b = scale * r.sin * zoom;
  m.c = -scale * r.sin * zoom;
  m.d = scale * r.cos * zoom;
  m.e = scale * (cx + r.cos * ux - r.sin * uy - ox);
  m.f = scale * (cy + r.sin * ux + r.cos * uy - oy);
  return m;
}

}  // namespace vt::app_ui::canvas
