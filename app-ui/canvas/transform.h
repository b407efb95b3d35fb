#pragma once
// The canvas-to-screen transform of one frame: canvas points (64-bit) to screen points (32-bit, the
// toolkit's logical coordinates) and back, with the view's zoom and origin and a turn of the whole
// canvas by quarter turns about the centre of the canvas rectangle. Every conversion between the two
// spaces goes through these operations, so rounding and rotation agree everywhere: canvas positions
// keep their full precision and a screen position is rounded once, at the narrowing in `to_screen`
// or at the widening in `to_canvas`. A value rebuilt whenever needed, never kept across frames.

#include <array>
#include <cstdint>

#include "app-ui/kit/state/nested.h"
#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"
#include "ui/toolkit.h"

namespace vt::app_ui::canvas {

/// A screen vector turned clockwise on screen (y down) by `turns` quarter turns, in 32 bits.
[[nodiscard]] ui::Vec2 rotate(ui::Vec2 d, std::uint8_t turns) noexcept;

struct Xf {
  /// The canvas point at the top-left corner of the unturned canvas rectangle.
  std::array<double, 2> origin{};
  ui::Vec2 screen_min;
  /// Screen points per canvas point.
  double zoom = 1.0;
  /// The pivot of the turn, computed in 32 bits.
  ui::Vec2 centre;
  /// Clockwise quarter turns, 0 to 3.
  std::uint8_t turns = 0;

  /// The view on the canvas rectangle (its turn taken modulo 4).
  [[nodiscard]] static Xf make(const ui::Rect& rect, const state::View& view) noexcept;

  /// The subtraction and multiplication in 64 bits, the product narrowed before the addition.
  [[nodiscard]] ui::Vec2 to_screen(double x, double y) const noexcept;
  [[nodiscard]] ui::Vec2 to_screen(geom::Point p) const noexcept { return to_screen(p.x, p.y); }
  /// The subtraction in 32 bits, the division and addition in 64.
  [[nodiscard]] geom::Point to_canvas(float sx, float sy) const noexcept;
  [[nodiscard]] geom::Point to_canvas(ui::Vec2 s) const noexcept { return to_canvas(s.x, s.y); }
  /// The screen rectangle spanned by both corners, well formed under every turn.
  [[nodiscard]] ui::Rect rect(const geom::Rect& canvas) const noexcept;
  /// The screen position with the turn taken out, to relate it to `screen_min` along unturned axes.
  [[nodiscard]] ui::Vec2 unrotate(float sx, float sy) const noexcept;
  /// A screen distance with the turn taken out, as a change of `origin` wants it.
  [[nodiscard]] ui::Vec2 unrotate_delta(float dx, float dy) const noexcept;
  /// In 64 bits: p ↦ scale × (R(screen_min + zoom × (p − origin)) − (ox, oy)), R the turn about
  /// `centre`. With the pixels per point and a pixel buffer's top-left corner it maps canvas points
  /// into that buffer.
  [[nodiscard]] geom::Affine affine(double scale, double ox, double oy) const noexcept;
};

}  // namespace vt::app_ui::canvas
