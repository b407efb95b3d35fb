#pragma once
// Named vector icons, drawn afresh every frame from short operation lists on a 20 × 20 grid (x to
// the right, y down, (10, 10) the centre) scaled into the centred square of the target rectangle;
// the program ships no icon images. An unknown name draws an outline square, so a misspelt name
// shows a placeholder instead of failing; names are compared byte for byte, never trimmed or
// case-folded. An empty or inverted rectangle draws nothing.
//
// Colours are premultiplied, as the design tokens hold them; an icon's ghost or ramp multiplies
// every channel (alpha too) by its factor, rounding and capping at 255.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui::icons {

inline constexpr float k_grid = 20.0f;
/// The stroke width every icon starts with, in grid units.
inline constexpr float k_start_width = 1.3f;
/// The slash of "none", whatever the colour.
inline constexpr ui::Premul k_none_red{230, 40, 40, 255};
/// The names drawn, in byte order.
inline constexpr std::size_t k_name_count = 231;
/// The icon button insets its icon by this share of its side on every side.
inline constexpr float k_button_inset = 0.16f;
inline constexpr float k_button_radius = 3.0f;

/// Every channel times `f`, rounded to nearest and capped at 255 (a negative or undefined factor
/// gives transparent).
[[nodiscard]] ui::Premul times(ui::Premul colour, float f) noexcept;

/// The drawing state of one icon. Every primitive maps its grid coordinates afresh from the
/// rectangle; strokes scaled to a width of 0 or less are dropped.
struct Pen {
  ui::Painter& painter;
  /// Draws the letters of glyph icons (the semibold interface font); the painter itself when null.
  ui::Painter* glyphs = nullptr;
  ui::Rect rect;
  ui::Premul colour;
  float width = k_start_width;

  /// min(width, height) / 20.
  [[nodiscard]] float scale() const noexcept;
  [[nodiscard]] ui::Vec2 pt(float x, float y) const noexcept;

  void line(std::span<const ui::Vec2> grid_points) const;
  void closed(std::span<const ui::Vec2> grid_points) const;
  void fill(ui::Vec2 a, ui::Vec2 b, ui::Vec2 c) const;
  void rect_outline(float x0, float y0, float x1, float y1) const;
  void frect(float x0, float y0, float x1, float y1) const;
  void circle(float cx, float cy, float r) const;
  void fcircle(float cx, float cy, float r) const;
  /// 32 points around the grid centre.
  void ellipse(float rx, float ry) const;
  /// Centred on the point, `size` grid units high.
  void text(std::string_view text, float x, float y, float size) const;
};

/// Fills a polygon of any shape without stroke (the selection arrow is concave): ear-clipped and
/// filled without smoothing, so no seams show between its triangles, then edged with a physical
/// pixel so its outline is as smooth as the other icons'.
void arrow(const Pen& pen, std::span<const ui::Vec2> grid_points);

/// Draws the icon `name` into `rect` in `colour`; `glyphs` draws the letters of glyph icons.
void paint(ui::Painter& painter, ui::Rect rect, std::string_view name, ui::Premul colour,
           ui::Painter* glyphs = nullptr);

/// The 230 names, in byte order.
[[nodiscard]] std::span<const std::string_view> names() noexcept;
/// Whether `name` has a drawing of its own (else it draws the fallback square).
[[nodiscard]] bool known(std::string_view name) noexcept;

/// The square icon button: `size` points a side, `active_bg` behind it when selected, else
/// `hover_bg` while hovered; the icon inset by 16 % in `text_strong` when selected, else `icon`.
/// A non-empty tooltip shows on hover as one right-to-left-aware label. Outside a toolkit pass it
/// draws nothing and answers an empty response.
ui::Response button(ui::Context& ctx, std::string_view name, bool selected, std::string_view tooltip, float size);

}  // namespace vt::app_ui::icons
