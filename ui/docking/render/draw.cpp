/*
 * Paints the docking surface's fills, outlines and single text lines into the toolkit's current
 * window. Each painting call looks that window up afresh and draws nothing without a toolkit
 * context, and premultiplied colours all pass through one conversion. No state is kept between
 * calls, so what ends up on top follows from call order alone.
 */
#include "ui/docking/render/draw.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace vt::ui::docking::render::draw {

std::optional<Vec2> pointer(Context& ctx) {
  const ImGuiContext* g = ctx.imgui_context();
  if (!g || !ImGui::IsMousePosValid(&g->IO.MousePos)) return std::nullopt;
  return Vec2{g->IO.MousePos.x, g->IO.MousePos.y};
}

// The toolkit blends with straight alpha; handing it premultiplied channels would apply alpha
// twice and darken translucent colours.
std::uint32_t colour(Premul c) {
  const Rgba8 s = to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

namespace {
/// The window drawn into; none outside a pass.
ImGuiWindow* window() { return ImGui::GetCurrentContext() ? ImGui::GetCurrentWindow() : nullptr; }
}  // namespace

void fill(Rect r, Premul c) {
  if (ImGuiWindow* w = window()) w->DrawList->AddRectFilled({r.min.x, r.min.y}, {r.max.x, r.max.y}, colour(c));
}

void fill_edge(Rect r, float width, Premul c) {
  // A 10 by 6 rectangle with width 3 is filled whole, since 6 <= 2 * 3 leaves no middle. Otherwise
  // the side strips stop short of the top and bottom ones, so a translucent colour is not blended
  // twice at the corners.
  if (r.width() <= 2 * width || r.height() <= 2 * width) return fill(r, c);
  fill({r.min, {r.max.x, r.min.y + width}}, c);
  fill({{r.min.x, r.max.y - width}, r.max}, c);
  fill({{r.min.x, r.min.y + width}, {r.min.x + width, r.max.y - width}}, c);
  fill({{r.max.x - width, r.min.y + width}, {r.max.x, r.max.y - width}}, c);
}

void stroke(Rect r, float width, Premul c) {
  ImGuiWindow* w = window();
  if (!w || !(width > 0.0f)) return;
  // The toolkit centres a line on its path, so the path moves in by half the width to keep the
  // outer half inside `r`.
  const float h = width / 2;
  w->DrawList->AddRect({r.min.x + h, r.min.y + h}, {r.max.x - h, r.max.y - h}, colour(c), 0.0f, 0, width);
}

namespace {
/// Whether every glyph of one line drawn at `at` lies inside `r`, placed as the toolkit places
/// them; a line break answers no.
bool glyphs_inside(const ImFont& font, float size, ImVec2 at, std::string_view text, Rect r) {
  const float scale = size / font.FontSize;
  // Glyphs start at whole pixels when drawn, so the test must floor the position too.
  float x = IM_FLOOR(at.x);
  const float y = IM_FLOOR(at.y);
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    unsigned int c = static_cast<unsigned char>(*s);
    if (c < 0x80) ++s;
    else s += ImTextCharFromUtf8(&c, s, end);
    if (c == '\n' || c == '\r') return false;
    const ImFontGlyph* g = font.FindGlyph(static_cast<ImWchar>(c));
    if (!g) continue;
    if (g->Visible && (x + g->X0 * scale < r.min.x || x + g->X1 * scale > r.max.x || y + g->Y0 * scale < r.min.y ||
                       y + g->Y1 * scale > r.max.y))
      return false;
    x += g->AdvanceX * scale;
  }
  return true;
}
}  // namespace

void text_in(Rect r, std::string_view text, Premul c, bool centred, float inset) {
  ImGuiWindow* w = window();
  if (!w) return;
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  // Centred text wider than `r` starts left of it: edges 10 and 110 with 140 wide text give x =
  // -10, and the clip then cuts both ends.
  const float x = centred ? (r.min.x + r.max.x - size.x) / 2 : r.min.x + inset;
  const float y = (r.min.y + r.max.y - size.y) / 2;
  // A line wholly inside its rectangle is drawn alike without the clip, and without it joins the
  // draw call before it.
  const bool clipped = !glyphs_inside(*ImGui::GetFont(), ImGui::GetFontSize(), {x, y}, text, r);
  if (clipped) w->DrawList->PushClipRect({r.min.x, r.min.y}, {r.max.x, r.max.y}, true);
  w->DrawList->AddText({x, y}, colour(c), text.data(), text.data() + text.size());
  if (clipped) w->DrawList->PopClipRect();
}

bool headerless(std::span<const PanelId> panels, DockContent& content) {
  // Tested first because an empty list has no `panels[0]`.
  if (panels.size() != 1) return false;
  const Permissions p = content.permissions(panels[0]);
  return !p.movable && !p.closable && !p.tab_target;
}

}  // namespace vt::ui::docking::render::draw
