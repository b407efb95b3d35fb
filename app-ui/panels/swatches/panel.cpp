/*
 * Draws the Swatches panel anew each frame from the active document and turns clicks, typed values
 * and drops into named commands. show takes a shared hold on the document, then draws the header,
 * the list and the footer in that order, and sends the command for a dropped gradient last. The
 * header and the footer note what was clicked in locals while they draw, and run most of their
 * commands after their last control. The rows leave the picked swatch's name in the context's
 * memory, where the footer finds it. Which of fill and stroke is meant comes from
 * app.state.stroke_in_front.
 */
#include "app-ui/panels/swatches/panel.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/chrome/controls/color_target.h"
#include "app-ui/chrome/controls/swatch_draw.h"
#include "app-ui/panels/swatches/swatch_rows.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/translatable.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/dnd.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::swatches {
namespace {

using Json = base::json::Value;

constexpr float k_square = 16.0f;
// Leaves a hole of 16 - 2 × 4 = 8 units in the middle of the stroke square.
constexpr float k_stroke_inset = 4.0f;
constexpr float k_header_gap = 4.0f;
constexpr float k_tint_gap = 6.0f;

ui::Rect square_at(ui::Rect area, float x, float y) {
  return {{area.min.x + x, area.min.y + y}, {area.min.x + x + k_square, area.min.y + y + k_square}};
}

/// Keeps where a widget kit button stands, so scripts and tests find it by its name.
ui::Response placed(ui::Context& ctx, ui::Response r) {
  ui::rects::record(ctx, r.id, r.rect);
  return r;
}

/// The swatch last clicked when it still names an unlocked swatch of the document.
const color::Swatch* picked_swatch(ui::Context& ctx, const doc::Document& doc) {
  // Memory holds a name and not a pointer, so a swatch deleted or renamed since the click is
  // simply not found and gives null.
  const std::optional<std::string> name = picked(ctx);
  if (!name) return nullptr;
  const color::Swatch* s = doc.swatch(*name);
  return s && !s->locked ? s : nullptr;
}

/// A menu entry with a translated label, greyed and inert when `enabled` is off.
bool entry(AppCore& app, ui::Context& ctx, std::string_view english, bool enabled = true) {
  // Lasts until the function returns, so it covers both the selectable and the record published
  // for it.
  const ui::scope::Disabled off(!enabled);
  const std::string label = app.tr(english);
  const bool chosen = ImGui::Selectable(rtl::Shown(ctx, label).c_str());
  detail::publish_last(ctx, label);
  // Callers may rely on this: true means `enabled` was true, so an entry enabled by a pointer test
  // may use that pointer without testing it again.
  return chosen && enabled;
}

/// A check box in a menu; `label` may be user text, so it never becomes a toolkit label.
bool menu_check(ui::Context& ctx, std::string_view id, const std::string& label, bool on, bool enabled) {
  // Every check below has the toolkit label "##check", so this scope is what tells two of them
  // apart.
  const ui::scope::Id scope(int(ImHashStr(id.data(), id.size())));
  const ui::scope::Disabled off(!enabled);
  // The toolkit flips this copy only. The state shown next frame comes from the caller again, so a
  // command that fails leaves the box as it was.
  bool value = on;
  const bool changed = ImGui::Checkbox("##check", &value);
  detail::publish_last(ctx, label);
  ImGui::SameLine();
  // Drawn apart from the box because "##" in a label would hide the rest of the text and become
  // part of the ID.
  rtl::text(ctx, label);
  return changed && enabled;
}

// Asks the session for the inks each time it is drawn and keeps no copy, so the checks show the
// result of the last command.
void ink_manager(AppCore& app, ui::Context& ctx) {
  // 1.
  const engine::CmdResult listed = app.session.execute("ink.list", Json::object());
  // A failed command, or a result of another shape, leaves the menu empty.
  if (!listed || !listed->is_object()) return;
  const Json& list = *listed;
  // 2.
  const bool all = list.contains("allToProcess") && list["allToProcess"] == true;
  if (menu_check(ctx, "all", app.tr(TR_NOOP("All Spots to Process")), all, true)) {
    (void)app.run("ink.options", Json{{"allToProcess", !all}});
    // Unlike a selectable, a check box does not close the popup it stands in.
    ImGui::CloseCurrentPopup();
  }
  // 3.
  ImGui::Separator();
  // 4.
  const Json* inks = list.contains("inks") && list["inks"].is_array() ? &list["inks"] : nullptr;
  // A missing list, one of the wrong type and an empty one all end in the same line of text.
  if (!inks || inks->empty()) {
    const std::string none = app.tr(TR_NOOP("No spot inks"));
    rtl::text(ctx, none);
    detail::publish_last(ctx, none);
    return;
  }
  // 5.
  for (std::size_t i = 0; i < inks->size(); ++i) {
    const Json& ink = (*inks)[i];
    // An ink without a usable name still gets its row, with an empty name.
    const std::string name = ink.contains("name") && ink["name"].is_string() ? ink["name"].get<std::string>() : "";
    const bool process = ink.contains("process") && ink["process"] == true;
    // The index makes the ID ("ink0", "ink1"), so equal names do not clash. While all spots go to
    // process the single checks are greyed but still show each ink's own setting.
    if (menu_check(ctx, fmt::format("ink{}", i), fmt::format("{} → process", name), process, !all)) {
      (void)app.run("ink.options", Json{{"ink", name}, {"toProcess", !process}});
      ImGui::CloseCurrentPopup();
    }
  }
}

void panel_menu(AppCore& app, ui::Context& ctx, const color::Swatch* picked_one) {
  menus::bar::menu_button(app, ctx, "swatches_menu", "\u2630", [&] {
    // The null test comes first, and entry is true only when enabled, so the next line can read
    // the name. A hidden swatch greys this entry, though the footer's delete button still accepts
    // it.
    if (entry(app, ctx, TR_NOOP("Swatch Options…"), picked_one && !picked_one->hidden))
      (void)app.run("app.swatchOptionsDialog", Json{{"name", picked_one->name}});
    if (entry(app, ctx, TR_NOOP("Color Theme…"))) menus::invoke::activate(app, "swatch.addColorTheme", nullptr);
    menus::bar::menu_button(app, ctx, "ink_manager", app.tr(TR_NOOP("Ink Manager")), [&] { ink_manager(app, ctx); });
    if (entry(app, ctx, TR_NOOP("New Color Group"))) (void)app.run("swatch.newColorGroup", Json::object());
    if (entry(app, ctx, TR_NOOP("Load Swatches…"))) (void)app.run("app.loadSwatches", Json::object());
    if (entry(app, ctx, TR_NOOP("Save Swatches for Exchange…"))) (void)app.run("app.saveSwatches", Json::object());
  });
}

/// `doc` is held by the caller for the frame, so a swatch of it outlives the commands run here.
void footer(AppCore& app, ui::Context& ctx, const doc::Document& doc) {
  // Looked up once, so the delete button and the menu act on the same swatch. Null greys both the
  // button and the options entry.
  const color::Swatch* picked_one = picked_swatch(ctx, doc);
  bool remove = false;
  {
    // The braces end this scope before the next button, which must stay usable with nothing
    // picked.
    const ui::scope::Disabled off(picked_one == nullptr);
    // `remove` also needs a picked swatch, which lets the code after the last control use the
    // pointer without a test.
    remove = placed(ctx, widgets::icon_toggle_sized(ctx, "trash", false, app.tr(TR_NOOP("Delete Swatch")),
                                                    k_footer_button, k_footer_button))
                 .clicked &&
             picked_one;
  }
  ImGui::SameLine();
  const bool add = placed(ctx, widgets::icon_toggle_sized(ctx, "plus", false, app.tr(TR_NOOP("New Swatch")),
                                                          k_footer_button, k_footer_button))
                       .clicked;
  ImGui::SameLine();
  const bool group = folder_button(ctx, app.tr(TR_NOOP("New Color Group"))).clicked;
  ImGui::SameLine();
  panel_menu(app, ctx, picked_one);
  if (remove) {
    (void)app.run("swatch.delete", Json{{"name", picked_one->name}});
    // Cleared after the command has read the name, and whether or not it succeeded. A name left
    // here would pick any later swatch that was given the same one.
    clear_picked(ctx);
  }
  if (add) (void)app.run("swatch.new", Json{{"target", app.state.stroke_in_front ? "stroke" : "fill"}});
  if (group) (void)app.run("swatch.newColorGroup", Json::object());
}

}  // namespace

void paint_proxy(ui::Painter& p, ui::Rect area, const widgets::Paint& fill, const widgets::Paint& stroke,
                 bool stroke_in_front, ui::Premul outline, ui::Premul background) {
  // In a 27 unit area the fill covers 1 to 17 across and 2 to 18 down, and the stroke 10 to 26
  // both ways. They overlap from 10 to 17 across and 10 to 18 down, and there the order of
  // painting decides what is seen.
  const ui::Rect f = square_at(area, 1.0f, 2.0f), s = square_at(area, 10.0f, 10.0f);
  const auto paint_fill = [&] {
    widgets::paint_chip(p, f, fill);
    p.stroke_rect(f, 1.0f, outline, ui::StrokeAlign::inside);
  };
  const auto paint_stroke = [&] {
    widgets::paint_chip(p, s, stroke);
    const ui::Rect inner{{s.min.x + k_stroke_inset, s.min.y + k_stroke_inset},
                         {s.max.x - k_stroke_inset, s.max.y - k_stroke_inset}};
    // The hole is painted in the background colour and is not left open, so with the stroke in
    // front it also covers the fill beneath.
    p.fill_rect(inner, background);
    p.stroke_rect(inner, 1.0f, outline, ui::StrokeAlign::inside);
    p.stroke_rect(s, 1.0f, outline, ui::StrokeAlign::inside);
  };
  if (stroke_in_front) {
    paint_fill();
    paint_stroke();
  } else {
    paint_stroke();
    paint_fill();
  }
}

ui::Response folder_button(ui::Context& ctx, std::string_view tooltip) {
  const ui::Rect a = detail::take(k_footer_button, k_footer_button);
  // The ID is a fixed name under the current ID scope, so two of these buttons in one panel need
  // scopes of their own.
  const ui::Response r = ui::interact(ctx, ImGui::GetID("folder_button"), a, ui::Sense::clicks());
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = std::string(tooltip)});
  const theme::Tokens t = theme::Tokens::get(ctx);
  // Drawn before the glyph, which would otherwise lie under the hover colour.
  if (r.hovered) detail::fill_rounded(a, t.hover_bg, 3.0f);
  detail::paint_here(ctx, [&](ui::Painter& p) {
    const float cx = (a.min.x + a.max.x) / 2.0f, cy = (a.min.y + a.max.y) / 2.0f;
    // 14 × 10 about the centre, which in a 20 × 20 button leaves 3 units at the sides and 5 above
    // and below.
    const ui::Rect box{{cx - 7.0f, cy - 5.0f}, {cx + 7.0f, cy + 5.0f}};
    const float c = 1.5f;
    // Eight points once round the box, two at each corner, which cut it off by 1.5 units. The
    // first point is not repeated at the end.
    const ui::Vec2 outline[] = {{box.min.x + c, box.min.y}, {box.max.x - c, box.min.y}, {box.max.x, box.min.y + c},
                                {box.max.x, box.max.y - c}, {box.max.x - c, box.max.y}, {box.min.x + c, box.max.y},
                                {box.min.x, box.max.y - c}, {box.min.x, box.min.y + c}};
    p.polyline(outline, 1.2f, t.icon, true);
    p.line({box.min.x + 1.0f, box.min.y + 3.0f}, {box.max.x - 1.0f, box.min.y + 3.0f}, 1.0f, t.icon);
  });
  if (r.hovered && !tooltip.empty()) rtl::tooltip(ctx, tooltip);
  return r;
}

void header(AppCore& app, ui::Context& ctx) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state || !ui::in_pass(ctx)) return;
  // Keeps the document alive while the proxy is painted from it below.
  const base::Shared<doc::Document> doc = state->doc;
  const std::optional<ColorTarget> target = color_target_or_defaults(app);
  const bool stroke_front = app.state.stroke_in_front;
  const bool to_text = colors_affect_text(app);
  // Only decides which of the two buttons is lit. Where a typed tint goes depends on to_text
  // alone, so the text button can be lit while the tint still goes to the object.
  const bool text_mode = to_text || app.state.formatting_affects_text;
  const theme::Tokens t = theme::Tokens::get(ctx);
  ImGui::Dummy({0.0f, k_header_top});
  // 1.
  const ui::Rect area = detail::take(k_proxy_side, k_proxy_side);
  const ui::Response proxy = ui::interact(ctx, ImGui::GetID("fill_stroke_proxy"), area, ui::Sense::clicks());
  const std::string proxy_name = app.tr(stroke_front ? TR_NOOP("Stroke") : TR_NOOP("Fill"));
  ui::access::publish(ctx, {.id = proxy.id, .role = ui::access::Role::button, .label = proxy_name});
  detail::paint_here(ctx, [&](ui::Painter& p) {
    // Without a target the proxy shows the none swatch as fill and the black swatch as stroke,
    // both at full tint.
    const std::string fill = target ? target->fill : std::string(color::k_none_swatch);
    const std::string stroke = target ? target->stroke : std::string(color::k_black_swatch);
    paint_proxy(p, area, widgets::swatch_colors(*doc, fill, target ? target->fill_tint : 1.0f),
                widgets::swatch_colors(*doc, stroke, target ? target->stroke_tint : 1.0f), stroke_front, t.text_muted,
                t.panel_bg);
  });
  if (proxy.hovered) rtl::tooltip(ctx, proxy_name);
  // 2.
  ImGui::SameLine(0.0f, k_header_gap);
  // Empty means neither button was clicked, which differs from false, the container button.
  std::optional<bool> affects;
  if (placed(ctx, widgets::icon_toggle_sized(ctx, "format-container", !text_mode,
                                             app.tr(TR_NOOP("Formatting affects container (J)")), 20.0f, 20.0f))
          .clicked)
    affects = false;
  ImGui::SameLine(0.0f, 0.0f);
  if (placed(ctx, widgets::icon_toggle_sized(ctx, "format-text", text_mode,
                                             app.tr(TR_NOOP("Formatting affects text (J)")), 20.0f, 20.0f))
          .clicked)
    affects = true;
  // 3.
  ImGui::SameLine(0.0f, k_tint_gap);
  const std::string tint_caption = app.tr(TR_NOOP("Tint:"));
  rtl::text(ctx, tint_caption);
  ImGui::SameLine();
  // Tints are kept from 0 to 1 and shown as percent: 0.25 shows as 25. Without a target the field
  // shows 100.
  const double shown = target ? double(stroke_front ? target->stroke_tint : target->fill_tint) * 100.0 : 100.0;
  const std::string tint_name = app.tr(TR_NOOP("Tint"));
  const ImVec2 field_at = ImGui::GetCursorScreenPos();
  const std::optional<double> typed =
      widgets::NumField::number("swatches_tint", shown, "", 0).width(k_tint_width).name(tint_name).show(ctx);
  // The field hands back only its number, so its ID is looked up by label and role among the
  // published nodes. The rectangle starts at the cursor position read before the field was drawn.
  for (const ui::access::Node& n : ui::access::nodes(ctx))
    if (n.label == tint_name && n.role == ui::access::Role::text_field)
      ui::rects::record(ctx, n.id,
                        {{field_at.x, field_at.y}, {field_at.x + k_tint_width, field_at.y + widgets::k_field_height}});
  ImGui::SameLine();
  ImGui::TextUnformatted("%");
  // Sent after the last control, so a command that replaces the document comes after drawing.
  if (proxy.clicked) (void)app.run("color.toggleFillStroke", Json::object());
  if (affects) (void)app.run("app.formattingAffectsText", Json{{"on", *affects}});
  if (typed) {
    // Typing 40 gives 0.4, 150 is held to 1.0 and -5 to 0.0.
    const double tint = std::clamp(*typed, 0.0, 100.0) / 100.0;
    // With the stroke in front, 40 becomes strokeTint 0.4 for text, or tint 0.4 sent to
    // object.stroke. Both flags were read before drawing, so the tint goes to the side the field
    // showed even if a command just above changed it.
    if (to_text)
      (void)app.run("type.char", Json{{"attrs", {{stroke_front ? "strokeTint" : "fillTint", tint}}}});
    else
      (void)app.run(stroke_front ? "object.stroke" : "object.fill", Json{{"tint", tint}});
  }
}

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  // Held by value: a row's command installs a new document while the list still draws this one.
  const base::Shared<doc::Document> doc = state->doc;
  // May run commands, so the colour target is read after it and not before.
  header(app, ctx);
  const std::optional<ColorTarget> target = color_target_or_defaults(app);
  // A view into the strings of `target`, which must therefore live until the list is drawn.
  std::optional<std::string_view> current;
  if (target) current = app.state.stroke_in_front ? target->stroke : target->fill;
  // As high as its rows: the panel's own scroll area scrolls it, and a floating panel sized from
  // its content fits it (a height taken from the room left would shrink such a panel frame by
  // frame). Rows outside the visible part are still skipped.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Three rows give three row heights, and an empty list still gets one, so there is a place to
  // drop a gradient. list_body asks for the same order again and normally gets the remembered one.
  const float height = std::max(k_row_height, k_row_height * float(shown_order(ctx, doc)->size()));
  const std::optional<GradientDrag> dropped = list_body(app, ctx, doc, current, height);
  // The list's top as drawn and the bottom of what the panel shows of it.
  const float shown_bottom = std::min(ImGui::GetItemRectMax().y, ImGui::GetCurrentWindow()->ClipRect.Max.y);
  control::add_shown_field(ctx, "swatchList", {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                               {ImGui::GetItemRectMax().x, shown_bottom}});
  // The drop zone: outlined while a gradient is carried.
  if (ui::dnd::held<GradientDrag>(ctx)) {
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    ImGui::GetWindowDrawList()->AddRect(at, {at.x + w, at.y + height},
                                        ImGui::GetColorU32(ImGuiCol_DragDropTarget), 0.0f, 0, 2.0f);
  }
  ImGui::Dummy({0.0f, k_footer_gap});
  footer(app, ctx, *doc);
  // Runs last, when nothing more is drawn from the document. Only a hidden swatch is sent on: a
  // visible one needs no adding, and a name the held document does not know is dropped.
  if (dropped)
    if (const color::Swatch* s = doc->swatch(dropped->name); s && s->hidden)
      (void)app.run("swatch.new", Json{{"swatch", s->name}});
}

void add_body(dock::BodyTable& bodies) { bodies.set("swatches", show); }

}  // namespace vt::app_ui::panels::swatches
