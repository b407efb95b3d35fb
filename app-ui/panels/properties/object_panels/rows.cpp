/*
 * Wraps ImGui items for the docked panels and records the rectangles of all but the caption cell
 * for scripts. Outside a pass each helper returns at once, with nothing drawn or recorded.
 */
#include "app-ui/panels/properties/object_panels/rows.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/widgets/widgets.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object_panels {

bool choice(ui::Context& ctx, int index, std::string_view text, bool selected, float width) {
  if (!ui::in_pass(ctx)) return false;
  // Each row uses the same "##choice" label, so the index scope alone keeps their ImGui IDs apart.
  const ui::scope::Id scoped{index};
  const float w = width > 0.0f ? width : ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
  // Saved before the Selectable moves the cursor, because the text is painted over it afterwards.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Never the toolkit's label: the text may be a user's style name.
  const bool clicked = ImGui::Selectable("##choice", selected, ImGuiSelectableFlags_None, {w, 0.0f});
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = std::string(text),
                            .selected = selected});
  ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.data(), text.data() + text.size());
  return clicked;
}

void caption_cell(ui::Context& ctx, std::string_view text, float w) {
  if (!ui::in_pass(ctx)) return;
  (void)widgets::caption_w(ctx, text, w);
  ImGui::SameLine();
}

void notice(ui::Context& ctx, std::string_view text) {
  if (!ui::in_pass(ctx)) return;
  const ui::Response r = widgets::caption(ctx, text);
  // A caption may come back without an ID; one is then made, as the record needs a key.
  const ui::WidgetId id = r.id ? r.id : ImGui::GetID("notice");
  ui::rects::record(ctx, id, r.rect);
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::label, .label = std::string(text)});
}

std::optional<double> field(ui::Context& ctx, const widgets::NumField& f, float width) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Recorded before `show` moves the cursor, with the row height of 21.
  control::add_shown_field(ctx, f.id(), {{at.x, at.y}, {at.x + width, at.y + 21.0f}});
  return f.show(ctx);
}

}  // namespace vt::app_ui::panels::properties::object_panels
