/*
 * Lays out, hit-tests and paints a square icon button in the current ImGui window, then publishes
 * it for accessibility. The steps lean on ImGui's state for the last item: the item is added
 * before its behaviour is tested, and its flags are read before the tooltip adds content of its
 * own. The response is filled along the way, so an early return carries only what was known by
 * then.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/access.h"

namespace vt::app_ui::icons {

// Outside a pass, or with a size that is zero, negative or NaN, nothing is laid out and the
// response is the default one.
ui::Response button(ui::Context& ctx, std::string_view name, bool selected, std::string_view tooltip, float size) {
  ui::Response r;
  if (!ui::in_pass(ctx) || !(size > 0.0f)) return r;
  // 1.
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // 2.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The id is hashed from the icon name within the window's id stack, so two buttons with the same
  // icon need different id scopes.
  const ImGuiID id = window->GetID(name.data(), name.data() + name.size());
  const ImVec2 at = window->DC.CursorPos;
  const ImRect bb(at, {at.x + size, at.y + size});
  // Advances the layout cursor even if the item turns out to be clipped, so scrolling does not
  // shift its neighbours.
  ImGui::ItemSize(bb);
  r.id = id;
  r.rect = {{bb.Min.x, bb.Min.y}, {bb.Max.x, bb.Max.y}};
  r.layer = window->RootWindow ? window->RootWindow->ID : window->ID;
  if (!ImGui::ItemAdd(bb, id)) return r;
  bool hovered = false, held = false;
  r.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  r.hovered = hovered;
  // True as long as the button is held down, even if the pointer has not moved.
  r.dragged = held;
  r.has_focus = ui::focus::has(ctx, id);

  const ImVec4 clip = window->DrawList->_ClipRectStack.back();
  const ui::Rect clip_rect{{clip.x, clip.y}, {clip.z, clip.w}};
  const float ppp = ctx.viewport().pixels_per_point;
  ui::DrawListTarget target(*window->DrawList, *ImGui::GetFont());
  ui::Painter painter(target, ppp, clip_rect);
  // 3. Selected wins over hovered.
  const ui::Rect square = r.rect;
  if (selected || hovered) {
    const ui::Rgba8 bg = ui::to_straight(selected ? tokens.active_bg : tokens.hover_bg);
    window->DrawList->AddRectFilled(bb.Min, bb.Max, IM_COL32(bg.r, bg.g, bg.b, bg.a), k_button_radius);
  }
  // 4.
  const float inset = k_button_inset * size;
  const ui::Rect inner{{square.min.x + inset, square.min.y + inset}, {square.max.x - inset, square.max.y - inset}};
  ImFont* semibold = theme::font(ctx, theme::semibold(inner.height()));
  std::optional<ui::DrawListTarget> glyph_target;
  // Declared after the target it draws to, so it is destroyed first.
  std::optional<ui::Painter> glyphs;
  if (semibold) {
    glyph_target.emplace(*window->DrawList, *semibold);
    glyphs.emplace(*glyph_target, ppp, clip_rect);
  }
  paint(painter, inner, name, selected ? tokens.text_strong : tokens.icon, glyphs ? &*glyphs : nullptr);
  // 5.
  ui::access::Node node{id, ui::access::Role::button, std::string(tooltip)};
  node.selected = selected;
  node.enabled = (ImGui::GetItemFlags() & ImGuiItemFlags_Disabled) == 0;
  ui::access::publish(ctx, std::move(node));
  // 6.
  if (!tooltip.empty() && hovered) {
    ImGui::BeginTooltip();
    // A right-to-left text is drawn in its format's colour, not the toolkit's.
    rtl::WidgetArea area{ctx};
    area.style.color = tokens.text;
    (void)rtl::label(area, std::string(tooltip));
    ImGui::EndTooltip();
  }
  return r;
}

}  // namespace vt::app_ui::icons
