// The tokens as ImGui's style. ImGui has fewer slots than the theme has roles, so one slot can
// stand for several: it takes the colour of the role that ImGui draws most with it (a field's
// outline, not a window's, is what `ImGuiCol_Border` outlines most of the time).

#include <imgui.h>

#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/theme/tokens_internal.h"
#include "ui/theme.h"

namespace vt::app_ui::theme {

namespace {

// Straight alpha at this boundary only: ImGui blends its vertex colours unmultiplied.
ImVec4 straight(ui::Premul c) {
  const ui::Rgba8 s = ui::to_straight(c);
  return {float(s.r) / 255.0f, float(s.g) / 255.0f, float(s.b) / 255.0f, float(s.a) / 255.0f};
}

// The widget visuals of a theme: the palette of the five states (non-interactive, idle, hovered,
// pressed, open), then the idle fills of their own.
ui::theme::WidgetVisuals widget_visuals(const Tokens& t) {
  ui::theme::WidgetVisuals v;
  const ui::theme::WidgetPalette palette{{t.panel_bg, t.control_bg, t.hover_bg, t.active_bg, t.hover_bg}};
  palette.apply_to(v, ui::theme::CornerRadius::same(float(t.widget_radius)), {1.0f, t.text});
  // Text fields and check boxes at rest sit on the field colour; plain buttons at rest draw nothing.
  v.inactive.bg_fill = t.field_bg;
  v.inactive.weak_bg_fill = ui::Premul{};
  return v;
}

// The same in every theme.
constexpr ui::Vec2 k_item_spacing{6.0f, 4.0f};

}  // namespace

void fill_style(const Tokens& t, ImGuiStyle& s) {
  s = ImGuiStyle();
  // 3. The base, whose settings stay wherever nothing below names them.
  if (t.dark)
    ImGui::StyleColorsDark(&s);
  else
    ImGui::StyleColorsLight(&s);
  ImVec4* c = s.Colors;

  // 4. Widget states.
  const ui::theme::WidgetVisuals w = widget_visuals(t);
  c[ImGuiCol_MenuBarBg] = c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = c[ImGuiCol_TitleBgCollapsed] =
      straight(w.noninteractive.bg_fill);
  c[ImGuiCol_FrameBg] = straight(w.inactive.bg_fill);
  c[ImGuiCol_Button] = straight(w.inactive.weak_bg_fill);
  c[ImGuiCol_FrameBgHovered] = straight(w.hovered.bg_fill);
  c[ImGuiCol_ButtonHovered] = c[ImGuiCol_HeaderHovered] = straight(w.hovered.weak_bg_fill);
  c[ImGuiCol_FrameBgActive] = straight(w.active.bg_fill);
  c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = straight(w.active.weak_bg_fill);
  // An open menu or combo box is drawn with the header colour.
  c[ImGuiCol_Header] = straight(w.open.bg_fill);
  s.FrameRounding = s.GrabRounding = s.TabRounding = w.inactive.corner_radius.nw;
  c[ImGuiCol_CheckMark] = straight(w.inactive.fg_stroke.color);
  // Outlines: the non-interactive one on separators and table rules, the interactive one on frames.
  c[ImGuiCol_Separator] = c[ImGuiCol_TableBorderStrong] = c[ImGuiCol_TableBorderLight] = straight(t.divider);
  c[ImGuiCol_Border] = straight(t.control_border);
  s.FrameBorderSize = 1.0f;

  // 5. The remaining visuals.
  c[ImGuiCol_Text] = straight(t.text);
  c[ImGuiCol_WindowBg] = c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = straight(t.panel_bg);
  s.WindowBorderSize = s.PopupBorderSize = 1.0f;
  s.WindowRounding = s.PopupRounding = 4.0f;
  c[ImGuiCol_TableRowBgAlt] = straight(t.faint_bg);
  c[ImGuiCol_ScrollbarBg] = straight(t.field_bg);
  c[ImGuiCol_TextSelectedBg] = straight(t.accent_strong);
  // Roles ImGui draws from slots of their own, which the base would otherwise colour.
  c[ImGuiCol_TextDisabled] = straight(t.text_disabled);
  c[ImGuiCol_NavHighlight] = straight(t.accent);    // focus outlines
  c[ImGuiCol_DragDropTarget] = straight(t.accent);  // drop lines
  c[ImGuiCol_Tab] = c[ImGuiCol_TabUnfocused] = straight(t.tab_strip_bg);
  c[ImGuiCol_TabHovered] = straight(t.hover_bg);
  c[ImGuiCol_TabActive] = c[ImGuiCol_TabUnfocusedActive] = straight(t.panel_bg);

  // 7. The same in every theme.
  s.ItemSpacing = {k_item_spacing.x, k_item_spacing.y};
  s.FramePadding = {6.0f, 2.0f};
}

ui::Visuals visuals(const Tokens& t) {
  ui::Visuals v;
  v.dark = t.dark;
  v.widgets = widget_visuals(t);
  v.widgets.hovered.fg_stroke.color = v.widgets.active.fg_stroke.color = t.text_strong;
  v.weak_text_color = t.text_muted;
  v.selection_bg = t.selected_bg;
  v.selection_stroke = t.accent;
  v.extreme_bg = t.field_bg;
  // The themes leave warnings and errors to the base look, light or dark.
  v.warn_fg = t.dark ? ui::Premul{255, 143, 0, 255} : ui::Premul{255, 100, 0, 255};
  v.error_fg = ui::Premul{255, 0, 0, 255};
  v.corner_radius = float(t.widget_radius);
  v.item_spacing = k_item_spacing;
  return v;
}

void apply(ui::Context& ctx, const Tokens& tokens) {
  // 1.
  ctx.memory().set_temporary(tokens_key(), tokens);
  // 2–7; the text styles are the sizes the fonts are baked at.
  ImGuiContext* imgui = ctx.imgui_context();
  if (!imgui) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(imgui);
  fill_style(tokens, ImGui::GetStyle());
  ImGui::SetCurrentContext(previous);
}

}  // namespace vt::app_ui::theme
