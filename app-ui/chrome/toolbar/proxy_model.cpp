/*
 * Pure functions of their arguments and the header's constants, holding no state; square_at tests
 * the same rectangles that square_rect returns, so a change of geometry moves both.
 */
#include "app-ui/chrome/toolbar/proxy_model.h"

#include <string>

#include "base/translatable.h"
#include "ui/interact.h"

namespace vt::app_ui::toolbar {

ui::Rect square_rect(ui::Vec2 origin, Square which) noexcept {
  const float d = which == Square::stroke ? k_stroke_offset : 0.0f;
  return {{origin.x + d, origin.y + d}, {origin.x + d + k_square, origin.y + d + k_square}};
}

std::optional<Square> square_at(ui::Vec2 origin, ui::Vec2 point, bool stroke_front) noexcept {
  const Square front = stroke_front ? Square::stroke : Square::fill;
  const Square back = stroke_front ? Square::fill : Square::stroke;
  // The front square is tested first because the two overlap: from origin (100, 200), point (115,
  // 215) lies in both.
  if (ui::contains(square_rect(origin, front), point)) return front;
  if (ui::contains(square_rect(origin, back), point)) return back;
  return std::nullopt;
}

ApplyMode apply_mode(bool has_document, std::string_view front, bool front_is_gradient) noexcept {
  // Checked before the name, so "[None]" without a document still gives colour.
  if (!has_document) return ApplyMode::color;
  if (front == "[None]") return ApplyMode::none;
  return front_is_gradient ? ApplyMode::gradient : ApplyMode::color;
}

// The mode's value is the index, so k_apply_rows must keep the enum's order.
const ApplyRow& apply_row(ApplyMode mode) noexcept { return k_apply_rows[std::size_t(mode)]; }

ScreenFace one_column_screen_face(int mode) noexcept {
  if (mode == 1) return {"screen-preview", TR_NOOP("Preview")};
  return {"screen-normal", TR_NOOP("Normal")};
}

std::string view_option_text(bool checked, std::string_view label) {
  std::string out = checked ? "✓" : "   ";
  out += "  ";
  // Appended as given; the caller translates it.
  out += label;
  return out;
}

}  // namespace vt::app_ui::toolbar
