/*
 * Draws a 3 × 3 grid of small squares joined by lines and reports which one was clicked. Hit
 * areas, lines and squares all take their positions from `ref_point_centre`, so they stay aligned
 * when the geometry changes. A call senses first and paints second, because the squares' colours
 * need the hover flags that the sensing loop gathers. Nothing is kept between frames: the caller
 * stores the returned index and passes it back as `current`.
 */
#include "app-ui/chrome/controls/ref_point.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>

#include "app-ui/chrome/controls/paint.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object {
namespace {

constexpr float k_point_half = 3.0f;
constexpr float k_hit_grow = 1.5f;
constexpr ui::Premul k_marked{255, 255, 255, 255};

}  // namespace

ui::Vec2 ref_point_centre(ui::Rect r, std::uint8_t n) noexcept {
  // Points count row by row from the top left, and the cell size comes from the width alone. With
  // a width of 30 the cell is 10, so point 5 (column 2, row 1) lies at (25, 15) from the corner.
  const float cell = r.width() / 3.0f;
  return {r.min.x + cell * float(n % 3) + cell / 2.0f, r.min.y + cell * float(n / 3) + cell / 2.0f};
}

std::optional<std::uint8_t> ref_point_proxy(ui::Context& ctx, ui::Rect r, std::uint8_t current) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  const theme::Tokens t = theme::Tokens::get(ctx);
  std::optional<std::uint8_t> clicked;
  std::array<bool, 9> hovered{};
  {
    // 2.
    const ui::scope::Id scope{"refpt"};
    for (std::uint8_t n = 0; n < 9; ++n) {
      const ui::Vec2 c = ref_point_centre(r, n);
      // 4.5 to each side gives 9 × 9 hit areas, which overlap once a cell is narrower than 9.
      const float g = k_point_half + k_hit_grow;
      const ui::Response hit =
          ui::interact(ctx, ImGui::GetCurrentWindow()->GetID(int(n)), {{c.x - g, c.y - g}, {c.x + g, c.y + g}}, ui::Sense::clicks());
      hovered[n] = hit.hovered;
      // 5.
      if (hit.clicked) clicked = n;
    }
  }
  paint_here(ctx, [&](ui::Painter& p) {
    // 4.
    for (std::uint8_t n = 0; n < 9; ++n) {
      const ui::Vec2 c = ref_point_centre(r, n);
      // Linking only rightwards and downwards draws each of the 12 lines once.
      if (n % 3 < 2) {
        const ui::Vec2 next = ref_point_centre(r, std::uint8_t(n + 1));
        p.line({c.x + k_point_half, c.y}, {next.x - k_point_half, next.y}, 1.0f, t.icon);
      }
      if (n / 3 < 2) {
        const ui::Vec2 below = ref_point_centre(r, std::uint8_t(n + 3));
        p.line({c.x, c.y + k_point_half}, {below.x, below.y - k_point_half}, 1.0f, t.icon);
      }
    }
    // 3.
    for (std::uint8_t n = 0; n < 9; ++n) {
      const ui::Vec2 c = ref_point_centre(r, n);
      const ui::Rect square{{c.x - k_point_half, c.y - k_point_half}, {c.x + k_point_half, c.y + k_point_half}};
      if (n == current)
        p.fill_rect({{square.min.x - 0.5f, square.min.y - 0.5f}, {square.max.x + 0.5f, square.max.y + 0.5f}}, k_marked);
      else
        p.stroke_rect(square, 1.0f, hovered[n] ? t.text_strong : t.icon, ui::StrokeAlign::inside);
    }
  });
  return clicked;
}

}  // namespace vt::app_ui::panels::properties::object
