/*
 * Draws the popup of a fill or stroke chip and sends at most one command a frame from it.
 * `swatch_menu` settles first whether the paint goes to the frame or its text, then draws the
 * rows, which only note what was clicked or typed. `swatch_change` turns the noted pick or tint
 * into a command and its parameters once the popup has drawn. The fill and stroke differences sit
 * in two constant `SwatchTarget` records, so the drawing code is the same for both. The Frame or
 * Text choice is kept in the toolkit's memory, one flag for each target.
 */
#include "app-ui/panels/properties/swatch_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels {

float sel_tint(const AppCore& app, bool stroke) {
  const engine::DocState* state = app.session.active();
  // The checks run in this order because each step needs the one before: a document, then a first
  // selected id, then the item that id finds. Every miss counts as full tint.
  if (!state || state->selection.items.empty()) return 1.0f;
  const doc::Item* item = state->doc->item(state->selection.items.front());
  if (!item) return 1.0f;
  return stroke ? item->stroke->tint : item->fill->tint;
}

}  // namespace vt::app_ui::panels

namespace vt::app_ui::panels::properties::object {
namespace {

using Json = base::json::Value;

// In order: the colour and tint names among the text attributes, the id of the tint field, and the
// command for objects. The first two serve both to read the text's paint and to write it.
constexpr SwatchTarget k_fill{"fill", "fillTint", "fill_tint", "object.fill"};
constexpr SwatchTarget k_stroke{"stroke", "strokeTint", "stroke_tint", "object.stroke"};
constexpr float k_text_size = 11.5f;
constexpr float k_tint_width = 60.0f;
constexpr float k_menu_width = 220.0f;
constexpr float k_menu_height = 520.0f;

float text_width(ui::Context& ctx, std::string_view text) {
  // Measured at the size the text is painted with, falling back to ImGui's current font if the
  // toolkit has none. Passing the end pointer matters because a string_view need not end in a null
  // character.
  ImFont* font = ctx.font(ui::k_proportional, k_text_size);
  if (!font) font = ImGui::GetFont();
  return font->CalcTextSizeA(k_text_size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

ui::Rect take(float w, float h) {
  // The position must be read before `Dummy`, which reserves the space and moves the cursor on.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy({w, h});
  return {{p.x, p.y}, {p.x + w, p.y + h}};
}

void label(ui::Context& ctx, std::string_view text, float h) {
  const ui::Rect r = take(text_width(ctx, text) + 4.0f, h);
  const theme::Tokens t = theme::Tokens::get(ctx);
  paint_here(ctx, [&](ui::Painter& p) {
    rtl::TextFormat f;
    f.size = k_text_size;
    f.color = t.text;
    (void)rtl::paint(ctx, p, rtl::Anchor{0, 1}, text, f, {r.min.x, (r.min.y + r.max.y) / 2.0f});
  });
}

/// A selectable label: filled while chosen or hovered; true when clicked.
bool choice(ui::Context& ctx, std::string_view text, bool chosen) {
  // The 12 extra points leave 6 on each side of the text, which is painted 6 in from the left
  // edge.
  const ui::Rect r = take(text_width(ctx, text) + 12.0f, 21.0f);
  // The id comes from the text, so two choices with the same words under one ImGui id scope would
  // clash. The interaction precedes the painting because the fill depends on the hover state.
  const ui::Response out = ui::interact(ctx, ImGui::GetID(text.data(), text.data() + text.size()), r,
                                        ui::Sense::clicks());
  ui::access::publish(ctx, {.id = out.id, .role = ui::access::Role::button, .label = std::string(text), .selected = chosen});
  const theme::Tokens t = theme::Tokens::get(ctx);
  paint_here(ctx, [&](ui::Painter& p) {
    if (chosen || out.hovered) p.fill_rect(r, chosen ? t.selected_bg : t.hover_bg);
    rtl::TextFormat f;
    f.size = k_text_size;
    f.color = chosen ? t.text_strong : t.text;
    (void)rtl::paint(ctx, p, rtl::Anchor{0, 1}, text, f, {r.min.x + 6.0f, (r.min.y + r.max.y) / 2.0f});
  });
  return out.clicked;
}

/// The memory holding a target's Apply To choice, shared by every menu offering it.
ui::MemoryId apply_to_text_key(bool stroke) noexcept {
  // The 1 or 0 mixed into the key keeps stroke and fill apart, so choosing Text for one leaves the
  // other as it was.
  return ui::MemoryId::of("swatch_apply_to_text").with(stroke ? 1 : 0);
}

/// The text selection's swatch and tint for the target: an empty name and 1 when the query fails
/// or a member is not of its kind.
std::pair<std::string, double> text_paint(AppCore& app, const SwatchTarget& target) {
  std::pair<std::string, double> out{std::string(), 1.0};
  const std::optional<Json> attrs = text_attrs(app);
  if (!attrs || !attrs->is_object()) return out;
  const auto chars = attrs->find("chars");
  if (chars == attrs->end() || !chars->is_object()) return out;
  // Colour and tint are read independently: if only the colour is missing, the name stays empty
  // but the tint is still taken.
  if (const auto c = chars->find(target.colour_key); c != chars->end() && c->is_string()) out.first = c->get<std::string>();
  if (const auto t = chars->find(target.tint_key); t != chars->end() && t->is_number()) out.second = t->get<double>();
  return out;
}

}  // namespace

const SwatchTarget& swatch_target(bool stroke) noexcept { return stroke ? k_stroke : k_fill; }

bool applies_to_text(ui::Context& ctx, bool stroke, bool text_capable, bool forced_text) {
  // A forced menu ignores the remembered flag. A selection that cannot take text paint ignores it
  // too but does not clear it, so a remembered Text applies again with the next capable selection.
  // With nothing remembered, the answer is the frame.
  if (forced_text) return true;
  if (!text_capable) return false;
  const bool* on = ctx.memory().temporary<bool>(apply_to_text_key(stroke));
  return on && *on;
}

// A tint of 0.125 gives 12.5 and shows as 13, so the field can differ slightly from the stored
// tint.
double tint_percent(double tint) noexcept { return std::round(tint * 100.0); }

std::optional<SwatchChange> swatch_change(bool stroke, bool to_text, const std::optional<std::string>& pick,
                                          std::optional<double> tint) {
  const SwatchTarget& t = swatch_target(stroke);
  // 1. A pick wins over a tint of the same frame.
  Json change;
  // Tests whether a pick exists, not whether its name is empty. For a fill, picking "Red" gives
  // {"swatch": "Red"} for an object and {"fill": "Red"} for text.
  if (pick)
    change = Json{{to_text ? t.colour_key : "swatch", *pick}};
  else if (tint)
    change = Json{{to_text ? t.tint_key : "tint", *tint}};
  else
    return std::nullopt;
  // 2, 3.
  if (to_text) return SwatchChange{"type.char", Json{{"attrs", std::move(change)}}};
  return SwatchChange{std::string(t.command), std::move(change)};
}

void swatch_menu(AppCore& app, ui::Context& ctx, const ui::Response& chip, const doc::Document& doc,
                 std::string_view current, bool stroke, bool text_capable, bool forced_text) {
  if (!ui::in_pass(ctx)) return;
  const SwatchTarget& target = swatch_target(stroke);
  // The popup's id derives from the chip's, so each chip opens a popup of its own.
  ui::combo::Menu menu = ui::combo::Menu::with_popup(ctx, ui::combo::popup_id(chip.id), chip);
  menu.width(k_menu_width).close_behavior(ui::combo::CloseBehavior::close_on_click_outside).max_height(k_menu_height);
  if (chip.clicked && !menu.is_open(ctx)) menu.open(ctx);
  // Fixed before the popup draws. It selects the paint shown, the marked choice and the command
  // sent, which must all agree within a frame.
  const bool to_text = applies_to_text(ctx, stroke, text_capable, forced_text);
  std::optional<bool> chose_text;
  std::optional<std::string> pick;
  std::optional<double> tint;
  (void)menu.show(
      ctx, [] {},
      [&] {
        // Text paint comes from the text selection, while an object uses the caller's `current`
        // and the first selected object's tint. The pair is held by value, so `name` stays valid
        // for the swatch list further down.
        const auto [name, shown_tint] =
            to_text ? text_paint(app, target) : std::pair{std::string(current), double(sel_tint(app, stroke))};
        // 1.
        if (text_capable) {
          label(ctx, app.tr("Apply To:"), 21.0f);
          ImGui::SameLine();
          if (choice(ctx, app.tr("Frame"), !to_text)) chose_text = false;
          ImGui::SameLine();
          if (choice(ctx, app.tr("Text"), to_text)) chose_text = true;
        }
        // 2.
        label(ctx, app.tr("Tint:"), widgets::k_field_height);
        ImGui::SameLine();
        const std::string field(target.tint_field);
        // The field's rectangle is worked out from the cursor before the field is drawn, since
        // drawing it moves the cursor.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        control::add_shown_field(ctx, field, {{at.x, at.y}, {at.x + k_tint_width, at.y + widgets::k_field_height}});
        // The field works in percent while the commands take 0 to 1, hence the division: an entry
        // of 35 is sent as 0.35. The range keeps the result within 0 to 1.
        if (const auto v = widgets::NumField::number(field, tint_percent(shown_tint), "%", 0)
                               .width(k_tint_width)
                               .range(0.0, 100.0)
                               .show(ctx))
          tint = *v / 100.0;
        // 3, 4.
        ImGui::Separator();
        pick = swatch_list(ctx, doc, name);
      },
      nullptr);
  // The choice is kept after the popup drew, so this frame's rows all saw the same one.
  if (chose_text) ctx.memory().set_temporary(apply_to_text_key(stroke), *chose_text);
  // Sent only after `show` has returned, so the document is not changed while the swatch list is
  // still being drawn from it. A frame with neither a pick nor a committed tint sends nothing,
  // even if the Frame or Text choice changed.
  if (const std::optional<SwatchChange> change = swatch_change(stroke, to_text, pick, tint))
    send(app, change->command, change->params);
}

}  // namespace vt::app_ui::panels::properties::object
