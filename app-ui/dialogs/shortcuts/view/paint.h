#pragma once
// The views' conversions into the toolkit's drawing types, and the small pieces they share.

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/painter.h"

namespace vt::keymap::ui::view {

inline ImU32 col(vt::ui::Premul c) {
  const vt::ui::Rgba8 s = vt::ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

inline ImVec2 im(vt::ui::Vec2 v) { return {v.x, v.y}; }

/// The rectangle of the toolkit's last item.
inline vt::ui::Rect item_rect() {
  return {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y}, {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
}

/// A selectable list entry over user text: the text is painted, never parsed as an identity.
inline bool entry(std::size_t index, const std::string& text, bool selected) {
  ImGui::PushID(static_cast<int>(index));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = text.empty() ? 0.0f : ImGui::CalcTextSize(text.c_str()).x;
  const bool clicked = ImGui::Selectable("##entry", selected, 0, {std::max(width, ImGui::GetContentRegionAvail().x), 0.0f});
  ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
  ImGui::PopID();
  return clicked;
}

/// A clickable text; the identity is `salt` alone, so user text never takes part in it.
inline bool link(const std::string& text, std::string_view salt, vt::ui::Premul color) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(color)));
  ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
  const bool clicked = ImGui::SmallButton((text + "###" + std::string(salt)).c_str());
  ImGui::PopStyleColor(2);
  return clicked;
}

}  // namespace vt::keymap::ui::view
