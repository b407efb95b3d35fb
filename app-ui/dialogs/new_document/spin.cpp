// The New Document dialog's arrowed field: a frameless text field and an arrow strip on its
// trailing side, the arrows and the Up and Down keys stepping through the model's `nudge`.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>

#include "app-ui/dialogs/widgets.h"
#include "app-ui/dialogs/new_document/draw.h"
#include "app-ui/dialogs/new_document/paint.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::new_document {

ui::WidgetId spin_arrow_id(std::string_view key, int direction) noexcept {
  return ui::dock_id(0, "nd_spin_arrow", key, direction);
}

int focused_step(ui::Context& ctx, bool focused) {
  // Only the bare keys step, and they are taken so that nothing after this field sees them.
  if (!focused) return 0;
  const auto up = int(ui::take_key(ctx, "ArrowUp")), down = int(ui::take_key(ctx, "ArrowDown"));
  return up - down;
}

bool spin(ui::Context& ctx, Dialog& d, std::string_view key, Kind kind, float width, double minimum, bool rtl) {
  Pen pen(ctx);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ui::Rect box{{at.x, at.y}, {at.x + width, at.y + k_spin_height}};
  const ui::Rect strip = rtl ? ui::Rect{box.min, {box.min.x + k_arrow_strip, box.max.y}}
                             : ui::Rect{{box.max.x - k_arrow_strip, box.min.y}, box.max};
  const float mid = (box.min.y + box.max.y) * 0.5f;
  pen.painter.fill_rect(box, pen.tokens.field_bg);
  pen.painter.stroke_rect(box, 1.0f, pen.tokens.control_border, ui::StrokeAlign::inside);
  pen.painter.line({rtl ? strip.max.x : strip.min.x, box.min.y}, {rtl ? strip.max.x : strip.min.x, box.max.y}, 1.0f,
                   pen.tokens.control_border);
  pen.painter.line({strip.min.x, mid}, {strip.max.x, mid}, 1.0f, pen.tokens.control_border);

  bool written = false;
  int step = 0;
  for (const int direction : {1, -1}) {
    const ui::Rect half = direction > 0 ? ui::Rect{strip.min, {strip.max.x, mid}} : ui::Rect{{strip.min.x, mid}, strip.max};
    const ui::Response r = ui::interact(ctx, spin_arrow_id(key, direction), half, ui::Sense::clicks());
    if (r.hovered) pen.painter.fill_rect(half, pen.tokens.hover_bg);
    const float cx = (half.min.x + half.max.x) * 0.5f, cy = (half.min.y + half.max.y) * 0.5f;
    const float tip = direction > 0 ? -2.0f : 2.0f;
    const ui::Vec2 tri[] = {{cx - 3.5f, cy - tip}, {cx + 3.5f, cy - tip}, {cx, cy + tip}};
    pen.painter.fill_convex(tri, r.hovered ? pen.tokens.text_strong : pen.tokens.icon);
    if (r.clicked) step = direction;
  }

  // The text part: 6 points in from the leading edge, 4 short of the strip.
  const float text_w = width - k_arrow_strip - 10.0f;
  ImGui::SetCursorScreenPos({rtl ? strip.max.x + 4.0f : box.min.x + 6.0f, box.min.y + (k_spin_height - ImGui::GetFrameHeight()) * 0.5f});
  {
    const ui::scope::StyleColor frame(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    const ui::scope::StyleVar border(ImGuiStyleVar_FrameBorderSize, 0.0f);
    const ui::scope::StyleVar pad(ImGuiStyleVar_FramePadding, ImVec2(0.0f, ImGui::GetStyle().FramePadding.y));
    // A step by key drops the field's own copy of its text; the focus comes back with the new one.
    const ui::MemoryId refocus = ui::MemoryId::of("nd_spin_refocus").with(ui::MemoryId::of(key).value);
    if (ctx.memory().take<bool>(refocus)) ImGui::SetKeyboardFocusHere();
    written = dialogs::widgets::text_field(ctx, d, key, text_w);
    const int by_key = focused_step(ctx, ImGui::IsItemActive());
    if (by_key != 0) {
      step += by_key;
      ctx.memory().set_temporary(refocus, true);
    }
  }
  for (int i = 0; i < std::abs(step); ++i) {
    nudge(d, key, kind, step > 0 ? 1 : -1, minimum);
    written = true;
  }
  ImGui::SetCursorScreenPos({box.min.x, box.max.y});
  ImGui::Dummy({0.0f, 0.0f});
  return written;
}

}  // namespace vt::app_ui::new_document
