/*
 * Translates an ImGui style into widget visuals, and lays a palette's fills over visuals that
 * already exist. Colours read from the style pass through premul, so the visuals get 8-bit
 * channels already multiplied by alpha.
 */
#include "ui/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace vt::ui::theme {

namespace {

// Alpha is clamped before it scales the channels, and each product is clamped again and rounded:
// (1, 0.5, 0, 0.5) gives (128, 64, 0, 128).
Premul premul(const ImVec4& c) {
  const auto channel = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  const float a = std::clamp(c.w, 0.0f, 1.0f);
  return {channel(c.x * a), channel(c.y * a), channel(c.z * a), channel(a)};
}

}  // namespace

void WidgetPalette::apply_to(WidgetVisuals& visuals, CornerRadius radius, Stroke foreground) const {
  // The order pairs each state with the palette colour of the same index, so colors must not have
  // more than these five entries. Fields not assigned below keep their values.
  WidgetVisual* states[] = {&visuals.noninteractive, &visuals.inactive, &visuals.hovered, &visuals.active,
                            &visuals.open};
  for (std::size_t i = 0; i < colors.size(); ++i) {
    states[i]->bg_fill = states[i]->weak_bg_fill = colors[i];
    states[i]->corner_radius = radius;
    states[i]->fg_stroke = foreground;
  }
}

WidgetVisuals from_style(const ImGuiStyle& s) {
  const ImVec4* c = s.Colors;
  const Stroke text{1.0f, premul(c[ImGuiCol_Text])};
  const Stroke border{s.FrameBorderSize, premul(c[ImGuiCol_Border])};
  const CornerRadius radius = CornerRadius::same(s.FrameRounding);
  const auto state = [&](ImGuiCol fill, ImGuiCol weak, Stroke stroke) {
    return WidgetVisual{premul(c[fill]), premul(c[weak]), stroke, radius, text, 0.0f};
  };
  WidgetVisuals v;
  // This outline has a fixed width of 1, so it stays when FrameBorderSize is 0 and the borders of
  // the other states have no width.
  v.noninteractive = state(ImGuiCol_TitleBg, ImGuiCol_TitleBg, {1.0f, premul(c[ImGuiCol_Separator])});
  v.inactive = state(ImGuiCol_FrameBg, ImGuiCol_Button, border);
  v.hovered = state(ImGuiCol_FrameBgHovered, ImGuiCol_ButtonHovered, border);
  v.active = state(ImGuiCol_FrameBgActive, ImGuiCol_ButtonActive, border);
  // An open menu or combo box is drawn with the header colour.
  v.open = state(ImGuiCol_Header, ImGuiCol_Header, border);
  return v;
}

}  // namespace vt::ui::theme
