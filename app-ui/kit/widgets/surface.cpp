/*
 * Provides the ground the widgets stand on: a painter bound to the current ImGui window, colour
 * and rectangle conversions, layout allocation, hit testing and id hashing. A widget builds a
 * Surface, calls allocate for its rectangle, passes that to sense_click or sense_hover, and then
 * paints. Allocation moves the layout cursor without registering an item; the sensing call
 * registers it.
 */
#include "app-ui/kit/widgets/surface_internal.h"

#include "ui/focus.h"
#include "ui/interact.h"

namespace vt::app_ui::widgets::detail {

namespace {
// Needs a clip rectangle on the stack, which a window that has begun provides.
ui::Rect clip_of(ImGuiWindow* w) {
  const ImVec4 c = w->DrawList->_ClipRectStack.back();
  return {{c.x, c.y}, {c.z, c.w}};
}
}  // namespace

// Members initialise in declaration order: `window` must precede `target` and `painter`, and
// `target` must precede `painter`. The clip is read once, so a clip pushed on the window later
// does not reach this painter.
Surface::Surface(ui::Context& c)
    : ctx(c),
      window(ImGui::GetCurrentWindow()),
      tokens(theme::Tokens::get(c)),
      target(*window->DrawList, *ImGui::GetFont()),
      painter(target, c.viewport().pixels_per_point, clip_of(window)) {}

// Returns the rectangle of the painted text, which link_label uses to place its underline.
ui::Rect Surface::text(std::string_view text, float size, ui::Premul colour, ui::Vec2 at, std::uint8_t horizontal,
                       std::string_view family) {
  rtl::TextFormat format;
  format.family = std::string(family);
  format.size = size;
  format.color = colour;
  return rtl::paint(ctx, painter, rtl::Anchor{horizontal, 1}, text, format, at);
}

// With `c` = (10, 10), `d` = 2 and `down` set, the points are (6, 8), (10, 12), (14, 8); otherwise
// the y offsets change sign.
void Surface::chevron(ui::Vec2 c, float d, bool down, ui::Premul colour) {
  const float s = down ? 1.0f : -1.0f;
  const ui::Vec2 points[] = {{c.x - 4.0f, c.y - s * d}, {c.x, c.y + s * d}, {c.x + 4.0f, c.y - s * d}};
  painter.polyline(points, 1.0f, colour);
}

// ImGui blends vertex colours with straight alpha, so premultiplied (128, 128, 128, 128) has to
// become (255, 255, 255, 128) or it would look too dark.
ImU32 vertex(ui::Premul c) noexcept {
  const ui::Rgba8 s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

ui::Rect rect_of(const ImRect& r) noexcept { return {{r.Min.x, r.Min.y}, {r.Max.x, r.Max.y}}; }
ImRect im_rect(const ui::Rect& r) noexcept { return ImRect(r.min.x, r.min.y, r.max.x, r.max.y); }

// The rectangle excludes item spacing: 100 × 21 at (10, 50) ends at (110, 71), and ItemSize adds
// the spacing to the next line's position.
ui::Rect allocate(float w, float h) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 at = window->DC.CursorPos;
  const ImRect bb(at, {at.x + w, at.y + h});
  ImGui::ItemSize(bb);
  return rect_of(bb);
}

ui::Response sense_click(ui::Context& ctx, ui::WidgetId id, ui::Rect rect, bool enabled) {
  ui::Response r;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  r.id = id;
  r.rect = rect;
  // The root window stands for the layer, so widgets in child windows share their parent's.
  r.layer = window->RootWindow ? window->RootWindow->ID : window->ID;
  // Recorded as the facade's own widgets are, so scripts and tests find a panel's buttons by name.
  if (id != 0) ui::rects::record(ctx, id, rect);
  const ImRect bb = im_rect(rect);
  // ItemAdd runs even when `enabled` is false, so the item is still registered. An early return
  // keeps the id, rectangle and layer set above, with no interaction reported.
  if (!ImGui::ItemAdd(bb, id) || !enabled) return r;
  bool hovered = false, held = false;
  r.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  r.hovered = hovered;
  r.dragged = held;
  r.has_focus = ui::focus::has(ctx, id);
  return r;
}

ui::Response sense_hover(ui::Context& /*ctx*/, ui::Rect rect) {
  ui::Response r;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  r.rect = rect;
  r.layer = window->RootWindow ? window->RootWindow->ID : window->ID;
  const ImRect bb = im_rect(rect);
  if (!ImGui::ItemAdd(bb, 0)) return r;
  // IsItemHovered asks about the last item, so it must directly follow the ItemAdd above. That
  // item has id 0 and cannot be clicked or focused.
  r.hovered = ImGui::IsItemHovered();
  return r;
}

ui::WidgetId combine(ui::WidgetId seed, std::string_view text) noexcept {
  // A size of 0 would make the toolkit read up to a terminator.
  return text.empty() ? ImHashStr("", 0, seed) : ImHashStr(text.data(), text.size(), seed);
}
// Hashes the integer's bytes, not its digits, so the number 1 and the text "1" are different
// inputs.
ui::WidgetId combine(ui::WidgetId seed, int n) noexcept { return ImHashData(&n, sizeof n, seed); }

// The flags the next item gets, not the last item's: inside a disabled group the last item may be
// one drawn before the group began.
bool layout_enabled() noexcept { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0; }

}  // namespace vt::app_ui::widgets::detail
