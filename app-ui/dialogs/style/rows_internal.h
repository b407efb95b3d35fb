#pragma once
// Pieces the list sections of the style dialogs share (GREP rows, nested style rows, the bullets
// grid): rows that wrap when narrow, the row's delete button and the place of the last item for
// scripts. For this folder only.

#include <imgui.h>

#include <string>
#include <string_view>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs::style::rows {

/// Keeps the next item `width` wide on the line of the last one when it fits there.
inline void flow(float width) {
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + width <= right) ImGui::SameLine();
}
/// `flow` for a label of `text`.
inline void flow_text(std::string_view text) { flow(ImGui::CalcTextSize(text.data(), text.data() + text.size()).x); }

/// The last item's rectangle under `id`, for scripts and tests that click it.
inline void mark(ui::Context& ctx, std::string_view id) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  control::add_shown_field(ctx, id, {{a.x, a.y}, {b.x, b.y}});
}

/// The small "×" button with the tooltip "Delete"; true when clicked.
inline bool delete_button(ui::Context& ctx, std::string_view language) {
  ctx.want_glyphs("\u00d7");
  flow(ImGui::GetFrameHeight());
  const bool clicked = ImGui::SmallButton("\u00d7##delete");
  if (ImGui::IsItemHovered()) {
    const std::string tip(i18n::tr(language, "Delete"));
    ImGui::SetTooltip("%s", tip.c_str());
  }
  return clicked;
}

}  // namespace vt::app_ui::dialogs::style::rows
