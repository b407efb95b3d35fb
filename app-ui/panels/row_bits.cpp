/*
 * Small drawing helpers that panels call while building a row. Each visible piece is drawn through
 * ImGui first, then its item rectangle is recorded and an access entry published under a readable
 * name. The order matters, because the rectangle is read from ImGui's last item, so nothing else
 * may be drawn between the two steps.
 */
#include "app-ui/panels/row_bits.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <string>
#include <vector>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/flow.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "ui/access.h"
#include "ui/caret_memory.h"
#include "ui/field.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::rows {
namespace {

constexpr float k_button_pad = 14.0f;

// Must directly follow the field it describes: both the id and the rectangle come from ImGui's
// last item.
void published(ui::Context& ctx, const std::string& name) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::text_field, .label = name});
}

}  // namespace

base::json::Value member_or_null(const base::json::Value& record, std::string_view key) {
  const auto it = record.find(key);
  return it == record.end() ? base::json::Value() : *it;
}

std::string text_of(const base::json::Value& record, std::string_view key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

ui::Response coloured_label(ui::Context& ctx, std::string_view text, ui::Premul c, float size, bool wrapped) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
  // The window scale is 1 outside this label, so the current size is the interface font's.
  ImGui::SetWindowFontScale(size / ImGui::GetFontSize());
  if (wrapped) {
    rtl::wrapped(ctx, text);
  } else {
    rtl::text(ctx, text);
  }
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopStyleColor();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::Response r;
  // Plain text has no ImGui id of its own, so one is derived from the text; two equal labels in
  // the same id scope therefore share an id.
  r.id = ImGui::GetID(text.data(), text.data() + text.size());
  r.rect = {{a.x, a.y}, {b.x, b.y}};
  r.hovered = ImGui::IsItemHovered();
  r.clicked = ImGui::IsItemClicked();
  ui::rects::record(ctx, r.id, r.rect);
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::label, .label = std::string(text)});
  return r;
}

void hint(ui::Context& ctx, std::string_view text, float size) {
  (void)coloured_label(ctx, text, theme::Tokens::get(ctx).text_muted, size, true);
}

std::optional<std::size_t> buttons(ui::Context& ctx, std::span<const RowButton> row, bool mirrored,
                                   std::string_view shown) {
  std::vector<ui::Vec2> sizes;
  // All widths are measured up front because the flow needs them to place the row: a label 30 wide
  // takes 30 + 14 = 44.
  for (const RowButton& b : row) sizes.push_back({ImGui::CalcTextSize(b.label.c_str()).x + k_button_pad, 20.0f});
  std::optional<std::size_t> clicked;
  flow(ctx, sizes, {4.0f, 4.0f}, mirrored, [&](std::size_t i) {
    const ui::scope::Disabled off(!row[i].enabled);
    const ui::Response r = widgets::outline_button(ctx, row[i].label, sizes[i].x);
    ui::rects::record(ctx, r.id, r.rect);
    if (!shown.empty()) control::add_shown_field(ctx, std::string(shown) + ":" + std::to_string(i), r.rect);
    // The index refers to `row`, not to the place on screen, so mirroring does not change what a
    // caller's switch receives.
    if (r.clicked && row[i].enabled) clicked = i;
  });
  return clicked;
}

bool named_text(ui::Context& ctx, const char* id, std::string& text, const std::string& hint, float width) {
  ImGui::SetNextItemWidth(width < 0 ? -1.0f : width);
  const bool changed = rtl::text_field_hinted(ctx, id, text, hint);
  published(ctx, hint);
  return changed;
}

unsigned read_only_text(ui::Context& ctx, const char* id, const std::string& text, const std::string& name) {
  ctx.want_glyphs(text);
  // ImGui edits through a mutable buffer, so the field works on a copy and the caller's text stays
  // untouched.
  std::string shown = text;
  ImGui::SetNextItemWidth(-1.0f);
  rtl::FieldFace face(ctx, id, shown);
  ImGui::InputText(id, &shown, ImGuiInputTextFlags_ReadOnly);
  face.paint();
  const unsigned field = ImGui::GetItemID();
  ui::remember_caret(ctx, field);
  published(ctx, name);
  return field;
}

}  // namespace vt::app_ui::panels::rows
