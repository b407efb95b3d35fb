/*
 * Draws the building blocks of dialog bodies with ImGui and reports them to the rectangle and
 * accessibility records under the same widget id. Checks, radios, fields and menus hide their
 * ImGui label behind "##", so the readable name is drawn or published separately. Reporting
 * depends on ImGui's last item or on values taken before the widget, which makes the order of
 * calls inside each function matter. A check writes its dialog field itself, while radios, buttons
 * and menus only return what was clicked and leave the writing to the caller.
 */
#include "app-ui/dialogs/bodies/rows.h"

#include <imgui_internal.h>

#include <fmt/format.h>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/interact.h"

namespace vt::app_ui::dialogs::rows {
namespace {

constexpr float k_heading_size = 12.0f;

rtl::WidgetArea area(ui::Context& ctx, std::string_view language) {
  return rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text}, .language = std::string(language)};
}

}  // namespace

// Call it directly after the widget it describes: id and rectangle are those of the last item, and
// another widget in between would be reported in its place.
void publish_last(ui::Context& ctx, ui::access::Role role, std::string name, std::optional<bool> selected) {
  // A window that skips its items this frame added none: the last item is someone else's.
  if (ImGui::GetCurrentWindow()->SkipItems) return;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = role, .label = std::move(name), .selected = selected});
}

void label(ui::Context& ctx, std::string_view language, std::string text) { rtl::label(area(ctx, language), std::move(text)); }

void text(const rtl::WidgetArea& a, std::string text) {
  const ui::Response r = rtl::label(a, text);
  if (ImGui::GetCurrentWindow()->SkipItems) return;
  // A plain label has no ImGui id of its own, so one is hashed from the text and the current id
  // stack. It changes when the text does.
  const ui::WidgetId id = ImGui::GetID(text.c_str());
  ui::rects::record(a.context, id, r.rect);
  ui::access::publish(a.context, {.id = id, .role = ui::access::Role::label, .label = std::move(text)});
}

void text(ui::Context& ctx, std::string_view language, std::string t) { text(area(ctx, language), std::move(t)); }

void cell_label(ui::Context& ctx, std::string_view language, std::string text) {
  ImGui::TableNextColumn();
  label(ctx, language, std::move(text));
}

bool field(ui::Context& ctx, Dialog& d, std::string_view key, float width, std::string name, Text kind) {
  const bool changed =
      kind == Text::measure ? widgets::measure_field(ctx, d, key, width) : widgets::text_field(ctx, d, key, width);
  publish_last(ctx, ui::access::Role::text_field, std::move(name));
  // What the field holds is said after its name.
  if (auto node = ui::access::node(ctx, ImGui::GetItemID())) {
    node->description = d.s(key);
    ui::access::publish(ctx, std::move(*node));
  }
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  control::add_shown_field(ctx, fmt::format("dialog:{}", key), {{a.x, a.y}, {b.x, b.y}});
  return changed;
}

bool cell_field(ui::Context& ctx, Dialog& d, std::string_view key, float width, std::string name, Text kind) {
  ImGui::TableNextColumn();
  return field(ctx, d, key, width, std::move(name), kind);
}

bool check(ui::Context& ctx, std::string_view language, Dialog& d, std::string_view key, std::string text) {
  bool on = d.b(key);
  const std::string id = fmt::format("##{}", key);
  const bool changed = ImGui::Checkbox(id.c_str(), &on);
  publish_last(ctx, ui::access::Role::check_box, text);
  // Written only on a click, so drawing the row does not create a missing field. The write
  // precedes the return, and the caller can read the new value in the same frame.
  if (changed) d.fields[std::string(key)] = on;
  ImGui::SameLine();
  label(ctx, language, std::move(text));
  return changed;
}

bool radio(ui::Context& ctx, std::string_view language, std::string_view id, std::string text, bool selected) {
  const std::string hidden = fmt::format("##{}", id);
  const bool clicked = ImGui::RadioButton(hidden.c_str(), selected);
  publish_last(ctx, ui::access::Role::button, text, selected);
  ImGui::SameLine();
  label(ctx, language, std::move(text));
  return clicked;
}

bool button(ui::Context& ctx, std::string text) {
  // The temporary that holds the shown text lives until the end of this statement, so its pointer
  // stays valid during the call. The text published below is the plain one, not the form prepared
  // for display.
  const bool clicked = ImGui::Button(rtl::Shown(ctx, text).c_str());
  publish_last(ctx, ui::access::Role::button, std::move(text));
  return clicked;
}

std::optional<std::size_t> menu(ui::Context& ctx, std::string_view id, const std::string& closed,
                                std::span<const Choice> choices, float width, std::string name) {
  const std::string hidden = fmt::format("##{}", id);
  // Where the closed box stands and its id, taken before an open popup becomes the current window.
  const ImGuiID combo = ImGui::GetID(hidden.c_str());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Worked out by hand instead of read from the last item, which may belong to the popup once it
  // is open. At (10, 40) with width 120 and a frame height of 20, the box runs to (130, 60).
  const ui::Rect box{{at.x, at.y}, {at.x + width, at.y + ImGui::GetFrameHeight()}};
  const bool skipped = ImGui::GetCurrentWindow()->SkipItems;
  ImGui::SetNextItemWidth(width);
  const bool open = ImGui::BeginCombo(hidden.c_str(), rtl::shown(ctx, closed).c_str());
  // Comes before the early return, so a closed menu is reported too, with expanded set to false.
  if (!skipped) {
    ui::rects::record(ctx, combo, box);
    control::add_shown_field(ctx, fmt::format("dialog:{}", id), box);
    ui::access::publish(ctx, {.id = combo,
                              .role = ui::access::Role::combo_box,
                              .label = std::move(name),
                              .expanded = open,
                              .description = closed});
  }
  // EndCombo may be called only when BeginCombo returned true, so a closed menu leaves here.
  if (!open) return std::nullopt;
  std::optional<std::size_t> picked;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The index enters the id, so two choices with the same label remain separate lines.
    ImGui::PushID(static_cast<int>(i));
    // The loop runs on after a pick, so the remaining lines are still drawn and published in this
    // frame. The result is an index into choices, which callers map back to their own lists.
    if (ImGui::Selectable(rtl::shown(ctx, choices[i].label).c_str(), choices[i].selected)) picked = i;
    publish_last(ctx, ui::access::Role::button, choices[i].label, choices[i].selected);
    control::add_shown_field(ctx, fmt::format("dialog:{}:{}", id, choices[i].label),
                             {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                              {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
    ImGui::PopID();
  }
  ImGui::EndCombo();
  return picked;
}

void group_heading(ui::Context& ctx, std::string_view language, std::string text) {
  rtl::WidgetArea a = area(ctx, language);
  a.style.family = std::string(theme::k_semibold);
  a.style.size = k_heading_size;
  rtl::label(a, std::move(text));
}

}  // namespace vt::app_ui::dialogs::rows
