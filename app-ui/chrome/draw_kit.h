#pragma once
// What the chrome's drawing parts share: a painter over the current toolkit window's draw list, a
// text format in one call, and a design token as the toolkit's colour.

#include <imgui.h>

#include <string>
#include <string_view>

#include "app-ui/kit/rtl/rtl.h"
#include "ui/font_atlas.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui::chrome::draw {

inline ImU32 im(ui::Premul c) {
  const ui::Rgba8 s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

inline rtl::TextFormat text_format(float size, ui::Premul color, std::string_view family = ui::k_proportional) {
  rtl::TextFormat f;
  f.family = std::string(family);
  f.size = size;
  f.color = color;
  return f;
}

/// A bar or panel fixed in the window's frame: no decoration, never moved, focused or saved, and
/// never brought in front of what opens over it.
inline constexpr ImGuiWindowFlags k_fixed_window = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse |
                                                 ImGuiWindowFlags_NoBringToFrontOnFocus;

/// A painter over the current window's draw list, clipped to it.
struct Paint {
  explicit Paint(ui::Context& ctx) : Paint(ctx, *ImGui::GetWindowDrawList()) {}
  /// Over `over`, clipped to its current clip rectangle.
  Paint(ui::Context& ctx, ImDrawList& over)
      : list(over),
        target(list, *ImGui::GetFont()),
        painter(target, ctx.viewport().pixels_per_point,
                {{list.GetClipRectMin().x, list.GetClipRectMin().y}, {list.GetClipRectMax().x, list.GetClipRectMax().y}}) {}
  ImDrawList& list;
  ui::DrawListTarget target;
  ui::Painter painter;
};

}  // namespace vt::app_ui::chrome::draw
