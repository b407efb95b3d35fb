#pragma once
// What the swatch lists and rows draw with: a painter over the current toolkit window's draw
// list, clipped as that window clips, and plain text through the right-to-left-aware painter. For
// this folder and the swatch list only.

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <string_view>

#include "app-ui/chrome/controls/paint.h"
#include "app-ui/kit/rtl/rtl.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui::panels::swatches::detail {

/// Runs `paint` with a painter on the current window (none outside a pass).
using properties::paint_here;

/// A rectangle filled with rounded corners on the current window.
inline void fill_rounded(ui::Rect r, ui::Premul c, float radius) {
  const ui::Rgba8 s = ui::to_straight(c);
  ImGui::GetWindowDrawList()->AddRectFilled({r.min.x, r.min.y}, {r.max.x, r.max.y}, IM_COL32(s.r, s.g, s.b, s.a),
                                            radius);
}

/// `text` at size `size` anchored at `at` (horizontal 0 left, 2 right; vertically centred).
inline ui::Rect text(ui::Context& ctx, ui::Painter& p, std::string_view text, float size, ui::Premul colour,
                     ui::Vec2 at, std::uint8_t horizontal = 0) {
  rtl::TextFormat f;
  f.size = size;
  f.color = colour;
  return rtl::paint(ctx, p, rtl::Anchor{horizontal, 1}, text, f, at);
}

/// `text` centred on `row`'s height, `inset` in from its start: the left edge, or right to left the
/// right one, where the text then ends. The rectangle drawn.
inline ui::Rect start_text(ui::Context& ctx, ui::Painter& p, std::string_view text, float size, ui::Premul colour,
                           ui::Rect row, float inset, bool right_to_left) {
  const float y = (row.min.y + row.max.y) / 2.0f;
  return right_to_left ? detail::text(ctx, p, text, size, colour, {row.max.x - inset, y}, 2)
                       : detail::text(ctx, p, text, size, colour, {row.min.x + inset, y}, 0);
}

/// Takes `w` × `h` from the current window's layout at its cursor: the rectangle.
inline ui::Rect take(float w, float h) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy({w, h});
  return {{p.x, p.y}, {p.x + w, p.y + h}};
}

/// The toolkit's last item, recorded and published under `name` so scripts and tests find it.
inline void publish_last(ui::Context& ctx, std::string name) {
  // A window that skips its items this frame added none: the last item is someone else's.
  if (ImGui::GetCurrentWindow()->SkipItems) return;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = std::move(name)});
}

}  // namespace vt::app_ui::panels::swatches::detail
