// The Text Frame section (columns, gutter, Options) and the text Appearance section (the fill and
// stroke of the selected text, its stroke weight and Stroke Behind Fill).

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/response.h"

#include <algorithm>
#include <cmath>

#include "app-ui/kit/dialog/picker_fields.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/panels/properties/swatch_menu.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::text {
namespace {

using Json = base::json::Value;

// The colour is premultiplied, but with an alpha of 0xff the channels are the plain colour values.
constexpr ui::Premul k_stroke_chip_bg{0x14, 0x14, 0x14, 0xff};

/// The text frame the section works on: the first selected item, or the text selection's frame.
const doc::TextFrame* frame_of(const engine::DocState& state) {
  // Selected items win over a text selection, and only the first item counts: if it is no text
  // frame the result is null, even when a later one is. An id the document does not resolve gives
  // null too. The pointer leads into the document, so the caller must keep that document while
  // using it.
  const doc::Selection& sel = state.selection;
  std::optional<doc::ItemId> id;
  if (!sel.items.empty()) id = sel.items.front();
  else if (sel.text) id = sel.text->frame;
  if (!id) return nullptr;
  const doc::Item* item = state.doc->item(*id);
  return item ? item->text_frame() : nullptr;
}

// A member that is missing or not a string reads as "[None]", so callers get a swatch name in
// every case.
std::string text_member(const Json& chars, std::string_view key) {
  const auto it = chars.find(key);
  return it != chars.end() && it->is_string() ? it->get<std::string>() : std::string("[None]");
}

/// One chip 17 × 17 at `r`: the fill with its "T", or the stroke over a dark ground. A click opens
/// the text's swatch menu under it, a double click the colour picker on the text's colour.
void chip(AppCore& app, ui::Context& ui, const doc::Document& doc, ui::Rect r, const widgets::Paint& paint,
          bool fill, std::string_view label, const std::string& swatch) {
  const std::string_view name = fill ? "text-fill-chip" : "text-stroke-chip";
  // The ID is hashed from the exact range of the string_view, so no terminating zero is needed.
  // The two names differ, which keeps the fill and stroke chips apart.
  const ui::Response resp = ui::interact(ui, ImGui::GetID(name.data(), name.data() + name.size()), r, ui::Sense::clicks());
  ui::access::publish(ui, {.id = resp.id, .role = ui::access::Role::button, .label = std::string(name)});
  if (resp.hovered) {
    const std::string tip = fmt::format(fmt::runtime(app.tr("{}: {}")), app.tr(label), swatch);
    rtl::tooltip(ui, tip);
  }
  // This is called in every frame with the chip's response, not just after a click.
  object::swatch_menu(app, ui, resp, doc, swatch, !fill, true, true);
  // The first click's menu lies over the window by the second click: the chip counts it all the same.
  const bool double_clicked =
      resp.double_clicked || (ImGui::IsMouseDoubleClicked(0) && ImGui::IsMouseHoveringRect({r.min.x, r.min.y}, {r.max.x, r.max.y}) &&
                              ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup));
  if (double_clicked) {
    // Closes the swatch menu that the first click opened before the picker appears; modal popups
    // stay open.
    ImGui::ClosePopupsExceptModals();
    dialogs::open_color_picker(app, doc, swatch, !fill, true);
  }
  const theme::Tokens tokens = theme::Tokens::get(ui);
  paint_here(ui, [&](ui::Painter& p) {
    if (fill) {
      widgets::paint_chip(p, r, paint);
      // A paint without a solid colour gets a white letter, because black_letter answers false for
      // an empty value.
      const ui::Premul letter = black_letter(paint.solid) ? ui::Premul{0, 0, 0, 255} : ui::Premul{255, 255, 255, 255};
      p.text({r.min.x + r.width() / 2.0f - 3.5f, r.min.y + 1.0f}, 12.0f, letter, "T");
    } else {
      widgets::paint_stroke_chip(p, r, paint, k_stroke_chip_bg);
    }
    // The border comes last and inside the rectangle, so it lies over the chip's edge without
    // making the chip larger.
    p.stroke_rect(r, 1.0f, tokens.border, ui::StrokeAlign::inside);
  });
}

}  // namespace

// Adds the three channels, giving 0 for black, 255 for pure red and 765 for white, and asks for a
// black letter only strictly above the threshold. No colour gives false.
bool black_letter(const std::optional<ui::Rgba8>& solid) noexcept {
  return solid && int(solid->r) + int(solid->g) + int(solid->b) > k_dark_letter_above;
}

std::uint32_t columns_of(double entered) noexcept {
  // Written as a negation so that NaN, for which every ordered comparison is false, also ends up
  // as 1.
  if (!(entered >= 1.0)) return 1;
  // Fractions are cut off, so 2.9 becomes 2. The cap comes before the cast because converting a
  // double beyond the range of the integer type is undefined behaviour.
  return static_cast<std::uint32_t>(std::min(std::trunc(entered), 4294967295.0));
}

void text_frame_section(AppCore& app, ui::Context& ui) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state || !ui::in_pass(ui)) return;
  // The frame pointer below leads into this document, so the handle is held for the rest of the
  // function, across the commands sent at its end.
  const base::Shared<doc::Document> held = state->doc;
  const doc::TextFrame* tf = frame_of(*state);
  if (!tf) return;
  const std::uint32_t columns = tf->options.columns;
  const double gutter = tf->options.gutter;
  const geom::Unit unit = units(app);
  const ui::Rect b = block(ui, 21);
  const ui::Vec2 o = b.min;
  accent_icon(ui, sub(o, 0, 1, 19, 19), "text-columns");
  const auto cols = place_field(ui, sub(o, 22, 0, 54, 21), "tfcols",
                                widgets::NumField::number("tfcols", columns, "", 0).width(54.0f).spinner().range(1.0, 40.0));
  accent_icon(ui, sub(o, 83, 1, 19, 19), "text-gutter");
  const auto gut = place_field(ui, sub(o, 105, 0, 54, 21), "tfgut",
                               widgets::NumField::measure("tfgut", gutter, unit).width(54.0f).spinner().range(0.0, 1440.0));
  // The button starts at 164 and ends 8 before the right edge: a block 240 wide gives 240 - 172 =
  // 68, ending at 232. In a narrow panel the width stops at 0 instead of going negative.
  const float w = std::max(0.0f, b.width() - 172.0f);
  const bool options = place(ui, sub(o, 164, 0.5f, w, 20),
                             [&](ui::Context& c) { return widgets::outline_button(c, app.tr("Options"), w).clicked; });
  // Fields and button are all drawn before anything is sent. Each command carries only the member
  // that was committed, so columns and gutter go out separately.
  if (cols) send(app, "object.textFrameOptions", Json{{"columns", columns_of(*cols)}});
  if (gut) send(app, "object.textFrameOptions", Json{{"gutter", *gut}});
  if (options) app.open_dialog("textFrameOptions", Json::object());
}

void text_appearance_section(AppCore& app, ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  // 1.
  const std::optional<Json> attrs = panels::text_attrs(app);
  const engine::DocState* state = std::as_const(app.session).active();
  if (!attrs || !state) return;
  const base::Shared<doc::Document> held = state->doc;
  // Static, so that chars can be a reference in both cases: either into attrs, which lives until
  // the end of the function, or to this empty object. With the empty one, each lookup below falls
  // back to its default.
  static const Json k_empty = Json::object();
  const auto found = attrs->find("chars");
  const Json& chars = found != attrs->end() && found->is_object() ? *found : k_empty;
  const theme::Tokens tokens = theme::Tokens::get(ui);
  // 2.
  for (const bool fill : {true, false}) {
    const std::string swatch = text_member(chars, fill ? "fill" : "stroke");
    const widgets::Paint paint = widgets::swatch_colors(*held, swatch, 1.0f);
    // The English text is kept here and translated where it is used, since chip takes the
    // untranslated label and calls app.tr itself.
    const std::string_view label = fill ? TR_NOOP("Fill") : TR_NOOP("Stroke");
    const ui::Vec2 o = block(ui, 21).min;
    chip(app, ui, *held, sub(o, 4, 2, 17, 17), paint, fill, label, swatch);
    // The fill row has a plain painted label, while the stroke row has a link to the stroke panel
    // and a weight field.
    if (fill) {
      const std::string text = app.tr(label);
      paint_here(ui, [&](ui::Painter& p) {
        p.text({o.x + 34.0f, o.y + 10.5f - 7.0f}, 11.5f, tokens.text, rtl::Shown(ui, text).view());
      });
    } else {
      const bool link = place(ui, sub(o, 34, 0, 56, 21),
                              [&](ui::Context& c) { return widgets::link_label(c, app.tr(label), 56.0f).clicked; });
      if (link) show_panel(app, ui, "stroke");
      const auto weight_member = chars.find("strokeWeight");
      // A weight that is missing or not a number is passed on as no value, which keeps it distinct
      // from a real weight of 0.
      const std::optional<double> weight = weight_member != chars.end() && weight_member->is_number()
                                               ? std::optional<double>(weight_member->get<double>())
                                               : std::nullopt;
      const auto v = place_field(ui, sub(o, 96, 0, 69, 21), "tsw",
                                 widgets::NumField::number("tsw", weight, " pt", 3)
                                     .width(69.0f)
                                     .spinner()
                                     .range(0.0, 100.0)
                                     .presets({0, 0.25, 0.5, 0.75, 1, 2, 3, 4, 5, 10}));
      if (v) send(app, "type.char", Json{{"attrs", Json{{"strokeWeight", *v}}}});
    }
    space(4);
  }
  // 3.
  const auto behind = chars.find("strokeBehindFill");
  // Not const, because the checkbox writes the new state into it; the command then sends that new
  // state. A missing or non-boolean member shows as unchecked.
  bool on = behind != chars.end() && behind->is_boolean() && behind->get<bool>();
  if (widgets::checkbox(ui, app.tr("Stroke Behind Fill"), on).changed)
    send(app, "type.char", Json{{"attrs", Json{{"strokeBehindFill", on}}}});
}

}  // namespace vt::app_ui::panels::properties::text
