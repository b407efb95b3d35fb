// The docked Character panel: font, variable axes, language, digits, size, leading, kerning,
// tracking, baseline, colour, the style switches and the underline and strikethrough options.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/chrome/font_menu/pickers.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/panels/properties/text/character.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "fonts/names.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::text {
namespace {

using Json = base::json::Value;

// Returns a reference either into `o` or to a shared static null, so `o` has to outlive the
// result. A missing key and a non-object both give null, which lets callers chain lookups, as
// `shown_leading` does with `leading` and then `kind`.
const Json& member(const Json& o, std::string_view key) {
  static const Json k_null;
  if (!o.is_object()) return k_null;
  const auto it = o.find(key);
  return it != o.end() ? *it : k_null;
}
// A value of the wrong type counts as missing. The empty optional travels on to the number fields,
// so an absent size is not confused with a size of 0.
std::optional<double> number_of(const Json& o, std::string_view key) {
  const Json& v = member(o, key);
  return v.is_number() ? std::optional(v.get<double>()) : std::nullopt;
}
std::string text_of(const Json& o, std::string_view key) {
  const Json& v = member(o, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}
// Only a stored boolean true counts; a missing key, null or a number such as 1 reads as off.
bool on(const Json& o, std::string_view key) {
  const Json& v = member(o, key);
  return v.is_boolean() && v.get<bool>();
}

// Wraps one attribute in the nested shape the command takes: key "size" with value 12 is sent as
// {"attrs": {"size": 12}}.
void char_attr(AppCore& app, std::string_view key, Json value) {
  send(app, "type.char", Json{{"attrs", Json{{std::string(key), std::move(value)}}}});
}

// Packs the characters big-endian, first character in the highest byte, so "wght" becomes
// 0x77676874. The result stands for the whole tag only when the tag has four characters: a longer
// one loses its leading bytes to the shift, which is why the caller checks the length first.
std::uint32_t tag_value(std::string_view tag) noexcept {
  std::uint32_t v = 0;
  for (const char c : tag) v = (v << 8) | static_cast<unsigned char>(c);
  return v;
}

// Looks through this frame's raw input events instead of asking ImGui for the key state. A release
// event does not count, only a press.
bool escape_pressed(ui::Context& ui) {
  for (const ui::InputEvent& e : ui.input_events())
    if (const auto* k = std::get_if<ui::event::Key>(&e); k && k->pressed && k->key == "Escape") return true;
  return false;
}

/// "{} ({})" with the command's shortcut, else the translated label.
std::string command_tip(const AppCore& app, std::string_view label, std::string_view command) {
  const std::string text = app.tr(label);
  if (const auto key = menus::entry_state::shortcut_of(app, command))
    return fmt::format("{} ({})", text, menus::entry_state::shortcut_text(*key));
  return text;
}

// Draws the caption centred vertically in `cell`, starting from the left edge, or ending at the
// right edge in a right-to-left language. The caller has to reserve the cell first.
void paint_caption(AppCore& app, ui::Context& ui, ui::Rect cell, std::string_view text) {
  const theme::Tokens tokens = theme::Tokens::get(ui);
  const bool rtl = i18n::is_rtl(app.state.language);
  paint_here(ui, [&](ui::Painter& p) {
    rtl::TextFormat f;
    f.family = std::string(typography::caption_font().family);
    f.size = typography::caption_font().points;
    f.color = tokens.text;
    const ui::Vec2 at{rtl ? cell.max.x : cell.min.x, (cell.min.y + cell.max.y) / 2.0f};
    (void)rtl::paint(ui, p, rtl::Anchor{std::uint8_t(rtl ? 2 : 0), 1}, text, f, at);
  });
}

}  // namespace

// [SECTION] The fonts and the swatch chooser

fonts::ScopedFonts document_fonts(const AppCore& app) {
  // With no active document the lookup falls back to font scope 0, so callers need no check of
  // their own before asking for fonts.
  const engine::DocState* state = app.session.active();
  return fonts::FontDb::global().scoped(state ? state->doc->font_scope : 0);
}

// Draws a combo of the active document's swatches and passes the picked name to `chosen`. Nothing
// is drawn without an active document, and with no `current` the closed combo shows empty text and
// no entry is marked.
void swatch_combo(AppCore& app, ui::Context& ui, std::string_view id, std::optional<std::string_view> current,
                  const std::function<void(const std::string&)>& chosen) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  // Holds its own handle on the document while the popup loop runs. `chosen` may send an edit in
  // the middle of that loop, and the swatch list being iterated must stay alive until the loop
  // ends.
  const base::Shared<doc::Document> held = state->doc;
  const auto shown = rtl::with_face(ui::combo::ComboBox::from_id_salt(std::string(id)), ui,
                                    std::string(current.value_or("")), i18n::is_rtl(app.state.language))
                         .width(120.0f)
                         .show_ui(ui, [&] {
                           for (const color::Swatch& s : *held->swatches) {
                             const ui::scope::Id scoped{s.name.c_str()};
                             if (ImGui::Selectable(rtl::Shown(ui, s.name).c_str(), current == s.name))
                               chosen(s.name);
                           }
                         });
  widgets::name_combo(ui, shown.response, app.tr("Color:"));
}

// [SECTION] Pure rules

std::vector<fonts::AxisRecord> usable_axes(std::vector<fonts::AxisRecord> axes) {
  // The negated comparison drops an axis whose range is reversed and also one with a NaN limit,
  // since any comparison with NaN is false. An axis with min equal to max is kept. The clamps in
  // `variable_font_axes` depend on min <= max.
  std::erase_if(axes, [](const fonts::AxisRecord& a) { return !(a.min <= a.max); });
  return axes;
}

// A range narrower than `k_fine_axis_span` moves in hundredths, any other in whole units; a range
// exactly that wide counts as wide. `axis_decimals` repeats the same test, and the two must agree,
// or the shown text would hide part of a step.
double axis_step(const fonts::AxisRecord& a) noexcept { return a.max - a.min < k_fine_axis_span ? 0.01 : 1.0; }
std::uint16_t axis_decimals(const fonts::AxisRecord& a) noexcept { return a.max - a.min < k_fine_axis_span ? 2 : 0; }

std::string variable_font_style(std::string_view base, std::span<const std::pair<std::string, double>> values) {
  std::string out(base);
  out += " {";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    // Two fixed decimals guarantee a point in the text, so stripping zeros stops there: "400.00"
    // becomes "400." and then "400", never "4".
    std::string v = fmt::format("{:.2f}", values[i].second);
    while (v.ends_with('0')) v.pop_back();
    if (v.ends_with('.')) v.pop_back();
    // A tiny negative value such as -0.001 formats as "-0.00" and is stripped to "-0"; it is
    // written as plain zero so that equal settings give equal names.
    if (v == "-0") v = "0";
    out += values[i].first;
    out += ':';
    out += v;
  }
  out += '}';
  return out;
}

// Several flags can be set in one frame, for example by a held slider that also moved, so the
// order decides: a commit beats a preview, and a preview beats a hold.
AxisAction axis_action(AxisFlags f) noexcept {
  if (f.commit) return AxisAction::commit;
  if (f.preview) return AxisAction::preview;
  if (f.hold) return AxisAction::hold;
  return AxisAction::none;
}

// Any leading whose kind is not "points", including a missing one, counts as automatic and is
// worked out from the size. Size 10 with no `autoLeading` gives 10 * 1.2 = 12, flagged automatic.
// Without a size the value stays empty but the flag is still true.
ShownLeading shown_leading(const Json& chars, const Json& para) {
  const Json& leading = member(chars, "leading");
  if (text_of(leading, "kind") == "points") return {number_of(leading, "value"), false};
  const std::optional<double> size = number_of(chars, "size");
  const double factor = number_of(para, "autoLeading").value_or(1.2);
  return {size ? std::optional(*size * factor) : std::nullopt, true};
}

// Stored weight and offset win; each missing one is derived from the text size on its own. At size
// 14 the weight is 1, and the offset is 1.68 for an underline or 4.2 for a strikethrough. A
// missing size counts as 12.
std::pair<double, double> decoration_defaults(const Json& chars, std::string_view kind) {
  const double size = number_of(chars, "size").value_or(12.0);
  const std::string k(kind);
  return {number_of(chars, k + "Weight").value_or(size / 14.0),
          number_of(chars, k + "Offset").value_or(size * (kind == "underline" ? 0.12 : 0.3))};
}

// An unknown or missing value selects the first choice. The panel indexes the choice list with
// this result directly, so the list must not be empty.
std::size_t digits_index(const Json& chars) {
  const std::string v = text_of(chars, "digits");
  const auto d = typography::digit_choices();
  for (std::size_t i = 0; i < d.size(); ++i)
    if (d[i].value == v) return i;
  return 0;
}

// The default applies when the attribute is missing or not a string; an empty string is returned
// as it stands.
std::string language_of(const Json& chars) {
  const Json& v = member(chars, "language");
  return v.is_string() ? v.get<std::string>() : std::string("English: USA");
}

// Draws one captioned number field on a row of its own and returns the newly entered value, or
// nothing if there is none. Sending it is left to the caller.
std::optional<double> char_field(AppCore& app, ui::Context& ui, std::string_view label, float label_width,
                                 const widgets::NumField& field) {
  if (!ui::in_pass(ui)) return std::nullopt;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const ui::Rect row = block(ui, 21);
  // The field takes what the caption and one gap leave: a 200 wide row with a 50 wide caption and
  // a gap of 6 leaves 144. In a very narrow row it stays 40 wide and runs past the row's edge.
  const float fw = std::max(40.0f, row.width() - label_width - spacing);
  // Right to left, the caption column sits at the right and the field left of it.
  const bool rtl = i18n::is_rtl(app.state.language);
  const ui::Rect cell = rtl ? sub({row.max.x - label_width, row.min.y}, 0, 0, label_width, 21)
                            : sub(row.min, 0, 0, label_width, 21);
  const ui::Rect at = rtl ? sub({row.max.x - label_width - spacing - fw, row.min.y}, 0, 0, fw, 21)
                          : sub(row.min, label_width + spacing, 0, fw, 21);
  paint_caption(app, ui, cell, app.tr(label));
  // The caller's field is const, so the width is set on a copy.
  widgets::NumField f = field;
  f.width(fw);
  return new_value_of(show_or_clear(ui, at, f.id(), f));
}

// [SECTION] The Variable Font block

void variable_font_axes(AppCore& app, ui::Context& ui, std::string_view family, std::string_view style) {
  if (!ui::in_pass(ui)) return;
  // 1.
  const fonts::ScopedFonts fonts = document_fonts(app);
  const std::vector<fonts::AxisRecord> axes = usable_axes(fonts.axes(family, style));
  if (axes.empty()) return;
  // 2.
  const std::string_view base = fonts::names::base_style(style);
  const fonts::SharedFace face = fonts.face(family, style);
  // Runs parallel to `axes`: entry i holds the tag and value of axis i, and the loop below indexes
  // both with the same i.
  std::vector<std::pair<std::string, double>> values;
  for (const fonts::AxisRecord& a : axes) {
    // Starts from the axis default and takes the face's own setting where one matches. Without a
    // face, or with a tag that is not four characters long, the default stays.
    double v = a.def;
    if (a.tag.size() == 4 && face)
      for (const fonts::Variation& c : face->variations())
        if (c.tag == tag_value(a.tag)) v = c.value;
    values.emplace_back(a.tag, v);
  }
  // 3.
  widgets::caption(ui, app.tr("Variable Font"));
  std::vector<std::string_view> names;
  for (const fonts::AxisRecord& a : axes) names.push_back(a.name);
  // One width measured over all axis names makes the sliders line up in a column.
  const float label_w = caption_width(ui, "", names);
  // 4, 5.
  AxisFlags flags;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  for (std::size_t i = 0; i < axes.size(); ++i) {
    const fonts::AxisRecord& a = axes[i];
    const ui::Rect row = block(ui, 21);
    paint_caption(app, ui, sub(row.min, 0, 0, label_w, 21), a.name);
    // Leaves room for the caption, the 52 wide number field and two gaps. In a 300 wide row with a
    // 60 wide caption and gaps of 6 the slider gets 176, and the number field runs from 248 to
    // 300.
    const float slider_w = std::max(40.0f, row.width() - label_w - 52.0f - 2.0f * spacing);
    const ui::Rect sr = sub(row.min, label_w + spacing, 0, slider_w, 21);
    const std::string vf = "vf" + a.tag;
    record_shown(ui, vf + "_slider", sr);
    const double step = axis_step(a);
    // Set inside the callback but handled after it, because a return in the lambda would leave
    // only the lambda and not the function.
    bool cancel = false;
    place(ui, sr, [&](ui::Context&) {
      const ui::scope::Id scoped{vf.c_str()};
      ImGui::SetNextItemWidth(slider_w);
      // ImGui edits this float copy; the double in `values` changes only once the result has been
      // snapped.
      float v = static_cast<float>(values[i].second);
      const bool changed =
          ImGui::SliderFloat("##slider", &v, a.min, a.max, axis_decimals(a) == 2 ? "%.2f" : "%.0f");
      const bool active = ImGui::IsItemActive();
      ui::access::Node node{ImGui::GetItemID(), ui::access::Role::splitter, a.name};
      node.orientation = ui::access::Orientation::horizontal;
      node.value = values[i].second;
      node.min = a.min;
      node.max = a.max;
      node.step = step;
      ui::access::publish(ui, std::move(node));
      if (active) flags.hold = true;
      // The toolkit ends the drag itself on Escape, before this frame's widgets run.
      const bool was_active = active || ImGui::GetCurrentContext()->ActiveIdPreviousFrame == ImGui::GetItemID();
      // Without a running preview Escape has nothing to undo here and is ignored.
      if (was_active && app.live_preview_active && escape_pressed(ui)) cancel = true;
      if (changed && (active || ImGui::IsItemFocused())) {
        // Steps are counted from the axis minimum, not from zero: with minimum 100 and step 1,
        // 437.6 becomes 100 + 338 = 438. The clamp matters where the range is not a whole number
        // of steps: from 0 to 62.6 in steps of 1, the top end would round to 63.
        const double snapped = std::clamp(a.min + std::round((v - a.min) / step) * step, double(a.min), double(a.max));
        // Mouse movement that stays within the same step raises no preview; the tolerance absorbs
        // floating-point noise from the snapping.
        if (std::abs(snapped - values[i].second) > 1e-9) {
          values[i].second = snapped;
          (active ? flags.preview : flags.commit) = true;
        }
      }
      return 0;
    });
    if (cancel) {
      // Escape drops the drag's preview: the document goes back to before it began.
      ImGui::ClearActiveID();
      app.live_preview_active = false;
      app.live_preview_held = false;
      send(app, "edit.cancelPreview", Json::object());
      // Leaves before the switch at the end, so that a preview flagged earlier in this frame
      // cannot be sent after the cancel. The remaining rows are missing for this one frame.
      return;
    }
    // Shows the value the slider has just produced, so both controls agree within the same frame
    // during a drag.
    const auto typed = new_value_of(show_or_clear(
        ui, sub(row.min, label_w + 2.0f * spacing + slider_w, 0, 52, 21), vf,
        widgets::NumField::number(vf, values[i].second, "", axis_decimals(a)).width(52.0f).name(a.name)));
    // Infinity and NaN are refused before the clamp, since a NaN would pass through it into the
    // style name. Finite input outside the range is pulled to the nearest limit: 1200 on an axis
    // ending at 900 becomes 900.
    if (typed && std::isfinite(*typed)) {
      values[i].second = std::clamp(*typed, double(a.min), double(a.max));
      flags.commit = true;
    }
  }
  // 6.
  Json params{{"attrs", Json{{"fontStyle", variable_font_style(base, values)}}}};
  // At most one action runs per frame, whichever slider or field raised it. The hold case covers a
  // slider that is held still: there is no new value to preview, but the running preview is kept
  // up.
  switch (axis_action(flags)) {
    case AxisAction::commit:
      // The running preview is closed first, so the final value goes out as an ordinary command
      // and not as part of the preview.
      app.end_live_preview();
      send(app, "type.char", std::move(params));
      break;
    case AxisAction::preview: (void)app.live_preview("Variable Font", "type.char", std::move(params)); break;
    case AxisAction::hold: app.hold_live_preview(); break;
    case AxisAction::none: break;
  }
}

// [SECTION] The panel

namespace {

/// One selectable glyph of the switch row; true when clicked.
bool glyph_switch(ui::Context& ui, std::string_view id, std::string_view glyph, bool selected, const std::string& tip,
                  ImFont* font = nullptr) {
  // The scope makes the id depend on the switch and not just on its glyph, so two switches may
  // show the same letter.
  const ui::scope::Id scoped{std::string(id).c_str()};
  if (font) ImGui::PushFont(font);
  const bool clicked =
      ImGui::Selectable(rtl::Shown(ui, std::string(glyph)).c_str(), selected, 0, {22.0f, 21.0f});
  // The font is popped before the tooltip, which would otherwise be set in the glyph's font.
  if (font) ImGui::PopFont();
  if (ImGui::IsItemHovered()) rtl::tooltip(ui, tip);
  ui::access::Node node{ImGui::GetItemID(), ui::access::Role::button, tip};
  node.selected = selected;
  ui::access::publish(ui, std::move(node));
  return clicked;
}

// Serves both decorations by building the attribute keys from `kind`: "underline" leads to
// `underlineWeight`, `underlineOffset` and `underlineColor`. The name must therefore match the
// attribute prefix exactly.
void decoration_options(AppCore& app, ui::Context& ui, const Json& chars, std::string_view kind) {
  const std::string k(kind);
  const auto [weight, offset] = decoration_defaults(chars, kind);
  std::optional<double> w, o;
  {
    const ui::scope::Id scoped{"opts"};
    const ui::Rect row = block(ui, 21);
    // With captions 44 wide and fields 60 wide the row runs: caption at 0, field at 50, caption at
    // 116, field at 166, ending at 226.
    const float cap = 44.0f;
    paint_caption(app, ui, sub(row.min, 0, 0, cap, 21), app.tr("Weight"));
    w = new_value_of(show_or_clear(ui, sub(row.min, cap + 6, 0, 60, 21), k + "w",
                                   widgets::NumField::number(k + "w", weight, " pt", 2).width(60.0f)));
    paint_caption(app, ui, sub(row.min, cap + 72, 0, cap, 21), app.tr("Offset"));
    o = new_value_of(show_or_clear(ui, sub(row.min, 2 * cap + 78, 0, 60, 21), k + "o",
                                   widgets::NumField::number(k + "o", offset, " pt", 2).width(60.0f)));
  }
  // A negative weight is raised to 0, while the offset may take either sign.
  if (w) char_attr(app, k + "Weight", std::max(*w, 0.0));
  if (o) char_attr(app, k + "Offset", *o);
  const std::string colour = text_of(chars, k + "Color");
  widgets::caption(ui, app.tr("Color:"));
  ImGui::SameLine();
  // No stored colour means the line follows the text: no swatch is marked and "(Text Color)" is
  // shown beside the combo.
  swatch_combo(app, ui, k + "c", colour.empty() ? std::nullopt : std::optional<std::string_view>(colour),
               [&](const std::string& name) { char_attr(app, k + "Color", name); });
  ImGui::SameLine();
  rtl::text(ui, colour.empty() ? app.tr("(Text Color)") : colour);
}

// TR_NOOP only marks a literal for translation and leaves it unchanged. The panel passes its
// labels to `tr` separately, so a label reworded there needs the same wording here.
[[maybe_unused]] constexpr std::string_view k_panel_texts[] = {
    TR_NOOP("Select text or a text frame."), TR_NOOP("Variable Font"), TR_NOOP("Language"), TR_NOOP("Digits"),
    TR_NOOP("Size"), TR_NOOP("Kerning"), TR_NOOP("Baseline"), TR_NOOP("Leading"), TR_NOOP("Tracking"),
    TR_NOOP("Color:"), TR_NOOP("Bold"), TR_NOOP("Italic"), TR_NOOP("All Caps"), TR_NOOP("Underline"),
    TR_NOOP("Strikethrough"), TR_NOOP("Superscript"), TR_NOOP("OpenType"), TR_NOOP("Show the Typography panel"),
    TR_NOOP("Underline Options"), TR_NOOP("Strikethrough Options"), TR_NOOP("Weight"), TR_NOOP("Offset"),
    TR_NOOP("(Text Color)"), TR_NOOP("Font Family"), TR_NOOP("Font Style")};

}  // namespace

void character_panel(AppCore& app, ui::Area& area) {
  ui::Context& ui = area.context;
  if (!ui::in_pass(ui)) return;
  // Applies until the function returns. `char_field` and the axis rows read the gap from the
  // style, so their widths follow this value.
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{6.0f, 5.0f});
  // 1.
  const std::optional<Json> attrs = panels::text_attrs(app);
  if (!attrs || !app.session.active()) {
    widgets::caption(ui, app.tr("Select text or a text frame."));
    return;
  }
  // Both are copies taken before any control is drawn. Edits sent further down do not alter them,
  // so every row of this frame shows the same state.
  const Json chars = panels::shown_chars(*attrs);
  const Json para = panels::shown_para(*attrs);
  const std::string_view lang = app.state.language;
  // 2.
  const std::string family = text_of(chars, "fontFamily");
  const std::string style = text_of(chars, "fontStyle");
  font_menu::font_family_picker(app, ui, family, 220.0f);
  font_menu::font_style_picker(app, ui, family, style, 220.0f);
  // 3.
  if (!family.empty()) variable_font_axes(app, ui, family, style);
  // 4.
  const std::string language = language_of(chars);
  widgets::caption(ui, app.tr("Language"));
  const auto lang_combo = rtl::with_face(ui::combo::ComboBox::from_id_salt("char_language"), ui,
                                         app.tr(language), i18n::is_rtl(lang))
                              .width(170.0f)
                              .show_ui(ui, [&] { language_menu(app, ui, language); });
  widgets::name_combo(ui, lang_combo.response, app.tr("Language"));
  // 5.
  const auto digits = typography::digit_choices();
  const std::size_t current_digits = digits_index(chars);
  widgets::caption(ui, app.tr("Digits"));
  // The pick is only noted inside the popup and sent once the combo is finished.
  std::optional<std::size_t> digit_pick;
  const auto digit_combo =
      rtl::with_face(ui::combo::ComboBox::from_id_salt("char_digits"), ui,
                     typography::digit_label(lang, digits[current_digits]), i18n::is_rtl(lang))
          .width(150.0f)
          .show_ui(ui, [&] {
            for (std::size_t i = 0; i < digits.size(); ++i) {
              const ui::scope::Id scoped{int(i)};
              if (ImGui::Selectable(rtl::Shown(ui, typography::digit_label(lang, digits[i])).c_str(),
                                    i == current_digits))
                digit_pick = i;
            }
          });
  widgets::name_combo(ui, digit_combo.response, app.tr("Digits"));
  if (digit_pick) char_attr(app, "digits", digits[*digit_pick].value);
  // 6.
  const ShownLeading leading = shown_leading(chars, para);
  // 7.
  static constexpr std::string_view k_left[] = {TR_NOOP("Size"), TR_NOOP("Kerning"), TR_NOOP("Baseline")};
  static constexpr std::string_view k_right[] = {TR_NOOP("Leading"), TR_NOOP("Tracking")};
  // Each column is measured over its own captions, so the fields line up within a column while the
  // two columns may differ.
  const float lw = caption_width(ui, lang, k_left);
  const float rw = caption_width(ui, lang, k_right);
  // Three rows of 21 at offsets 0, 26 and 52 end at 73. The cells below are placed by hand inside
  // this block, so a further row needs a taller one.
  const ui::Rect cols = block(ui, 73);
  const float half = (cols.width() - 10.0f) / 2.0f;
  const bool rtl = i18n::is_rtl(lang);
  // Right to left, the first column is the right one.
  const float left_x = rtl ? half + 10.0f : 0.0f, right_x = rtl ? 0.0f : half + 10.0f;
  const auto cell = [&](float x, float y) { return sub(cols.min, x, y, half, 21); };
  const auto in_cell = [&](float x, float y, std::string_view label, float label_w, const widgets::NumField& f) {
    return place(ui, cell(x, y), [&](ui::Context& c) { return char_field(app, c, label, label_w, f); });
  };
  const auto size = in_cell(left_x, 0, "Size", lw, widgets::NumField::number("pcs", number_of(chars, "size"), " pt", 2));
  // The kerning control is not a `NumField`, so this cell repeats the geometry of `char_field` by
  // hand; a layout change in one has to be made in the other.
  place(ui, cell(left_x, 26), [&](ui::Context& c) {
    const ui::Rect row = block(c, 21);
    const float w = std::max(40.0f, row.width() - lw - ImGui::GetStyle().ItemSpacing.x);
    const ui::Rect lab = rtl ? sub({row.max.x - lw, row.min.y}, 0, 0, lw, 21) : sub(row.min, 0, 0, lw, 21);
    const ui::Rect at = rtl ? sub(row.min, row.width() - lw - ImGui::GetStyle().ItemSpacing.x - w, 0, w, 21)
                            : sub(row.min, lw + ImGui::GetStyle().ItemSpacing.x, 0, w, 21);
    paint_caption(app, c, lab, app.tr("Kerning"));
    place(c, at, [&](ui::Context& cc) { kerning_control(app, cc, "pck", member(chars, "kerning"), w); return 0; });
    return 0;
  });
  const auto baseline =
      in_cell(left_x, 52, "Baseline", lw, widgets::NumField::number("pcb", number_of(chars, "baselineShift"), " pt", 2));
  // Automatic leading is shown in parentheses to set the computed value apart from a stored one.
  const auto lead =
      in_cell(right_x, 0, "Leading", rw, widgets::NumField::number("pcl", leading.value, " pt", 2).parens(leading.automatic));
  const auto track = in_cell(right_x, 26, "Tracking", rw, widgets::NumField::number("pct", number_of(chars, "tracking"), "", 0));
  if (size) char_attr(app, "size", *size);
  if (baseline) char_attr(app, "baselineShift", *baseline);
  // A typed leading is sent with kind "points", so typing over an automatic value makes it fixed.
  if (lead) char_attr(app, "leading", Json{{"kind", "points"}, {"value", *lead}});
  if (track) char_attr(app, "tracking", *track);
  // 8.
  const Json& fill = member(chars, "fill");
  const std::optional<std::string_view> fill_name =
      fill.is_string() ? std::optional<std::string_view>(fill.get_ref<const std::string&>()) : std::nullopt;
  widgets::caption(ui, app.tr("Color:"));
  ImGui::SameLine();
  swatch_combo(app, ui, "tfill", fill_name, [&](const std::string& name) { char_attr(app, "fill", name); });
  ImGui::SameLine();
  rtl::text(ui, fill_name.value_or(""));
  // 9.
  const auto [weight, italic] = document_fonts(app).traits_of(family, style);
  const std::string caps = text_of(chars, "capitalization"), position = text_of(chars, "position");
  const bool underline = on(chars, "underline"), strike = on(chars, "strikethrough");
  if (glyph_switch(ui, "sw_bold", "B", weight >= k_bold_weight, command_tip(app, "Bold", "type.bold"),
                   theme::font(ui, theme::semibold(13.0f))))
    send(app, "type.bold", Json::object());
  ImGui::SameLine();
  if (glyph_switch(ui, "sw_italic", "I", italic, command_tip(app, "Italic", "type.italic")))
    send(app, "type.italic", Json::object());
  ImGui::SameLine();
  // Capitalization is one attribute with several values, so clicking while it is "smallCaps"
  // replaces that with "allCaps"; only a click on an active switch returns to "normal".
  // Superscript works the same way through `position`.
  const bool all_caps = caps == "allCaps";
  if (glyph_switch(ui, "sw_caps", "TT", all_caps, app.tr("All Caps")))
    char_attr(app, "capitalization", all_caps ? "normal" : "allCaps");
  ImGui::SameLine();
  if (glyph_switch(ui, "sw_under", "U", underline, app.tr("Underline"))) char_attr(app, "underline", !underline);
  ImGui::SameLine();
  if (glyph_switch(ui, "sw_strike", "S", strike, app.tr("Strikethrough"))) char_attr(app, "strikethrough", !strike);
  ImGui::SameLine();
  const bool sup = position == "superscript";
  if (glyph_switch(ui, "sw_sup", "T\u00B9", sup, app.tr("Superscript")))
    char_attr(app, "position", sup ? "normal" : "superscript");
  ImGui::SameLine();
  if (widgets::outline_button(ui, app.tr("OpenType"), 70.0f).clicked) typography::show_typography_panel(app);
  if (ImGui::IsItemHovered()) rtl::tooltip(ui, app.tr("Show the Typography panel"));
  // 10.
  if (underline &&
      ImGui::CollapsingHeader(rtl::Shown(ui, app.tr("Underline Options") + "###underline").c_str()))
    decoration_options(app, ui, chars, "underline");
  // The options appear only while the decoration is on. ImGui takes the header's id from the part
  // after ###, so whether it is open does not depend on the translated title.
  if (strike &&
      ImGui::CollapsingHeader(rtl::Shown(ui, app.tr("Strikethrough Options") + "###strikethrough").c_str()))
    decoration_options(app, ui, chars, "strikethrough");
}

}  // namespace vt::app_ui::panels::properties::text
