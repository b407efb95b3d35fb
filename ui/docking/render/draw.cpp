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

void stroke(Rect r, float width, Premul c) {
  ImGuiWindow* w = window();
  if (!w || !(width > 0.0f)) return;
  const float h = width / 2;
  w->DrawList->AddRect({r.min.x + h, r.min.y + h}, {r.max.x - h, r.max.y - h}, colour(c), 0.0f, 0, width);
}

void text_in(Rect r, std::string_view text, Premul c, bool centred, float inset) {
  ImGuiWindow* w = window();
  if (!w) return;
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  const float x = centred ? (r.min.x + r.max.x - size.x) / 2 : r.min.x + inset;
  const float y = (r.min.y + r.max.y - size.y) / 2;
  w->DrawList->PushClipRect({r.min.x, r.min.y}, {r.max.x, r.max.y}, true);
  w->DrawList->AddText({x, y}, colour(c), text.data(), text.data() + text.size());
  w->DrawList->PopClipRect();
}

bool headerless(std::span<const PanelId> panels, DockContent& content) {
  if (panels.size() != 1) return false;
  const Permissions p = content.permissions(panels[0]);
  return !p.movable && !p.closable && !p.tab_target;
}

}  // namespace vt::ui::docking::render::draw
