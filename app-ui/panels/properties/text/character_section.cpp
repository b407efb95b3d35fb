// The Properties panel's Character section: family and style rows, size, leading, kerning and
// tracking, and behind "More Options" the scales, baseline shift, skew, language, OpenType and six
// switches.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/font_menu/pickers.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/panels/properties/text/character.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::text {
namespace {

using Json = base::json::Value;

// An absent or non-numeric attribute gives an empty optional, which keeps the field from showing a
// made-up zero.
std::optional<double> number_in(const Json& chars, std::string_view key) {
  const auto it = chars.find(key);
  return it != chars.end() && it->is_number() ? std::optional(it->get<double>()) : std::nullopt;
}
std::string text_in(const Json& chars, std::string_view key) {
  const auto it = chars.find(key);
  return it != chars.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Sends a single attribute in the nested form {"attrs": {key: value}}, the same shape that the
// switches build through `switch_value`.
void set_attr(AppCore& app, std::string_view key, Json value) {
  send(app, "type.char", Json{{"attrs", Json{{std::string(key), std::move(value)}}}});
}

// Shared by the size and the leading field, so an entry added here turns up in both.
const std::vector<double> k_size_presets{6, 7, 8, 9, 10, 11, 12, 14, 18, 21, 24, 30, 36, 48, 60, 72};
const std::vector<double> k_tracking_presets{-100, -75, -50, -25, -10, -5, 0, 5, 10, 25, 50, 75, 100, 200};
// Percentages as the fields show them, not the fractions that are stored.
const std::vector<double> k_scale_presets{25, 50, 75, 80, 90, 100, 110, 120, 125, 150, 200};

/// A fraction as the percentage the scale fields show, to one decimal.
std::optional<double> percent(std::optional<double> fraction) {
  // Rounds to a tenth of a percent: 0.8333 becomes 833.3, rounds to 833 and shows as 83.3.
  // `character_more` divides by 100 on the way back.
  return fraction ? std::optional(std::round(*fraction * 1000.0) / 10.0) : std::nullopt;
}

void cell_icon(ui::Context& ui, ui::Rect r, std::string_view icon) {
  const theme::Tokens tokens = theme::Tokens::get(ui);
  paint_here(ui, [&](ui::Painter& p) { icons::paint(p, r, icon, tokens.icon); });
}

// An empty `value` marks a plain on/off attribute; otherwise the switch is on when the attribute
// `key` equals `value`. An empty `glyph` goes with the entry that is drawn as an icon.
struct Switch {
  std::string_view glyph, tip, key, value;
};
// The order is part of the meaning: the paint code in `character_more` treats index 1 as the icon
// and index 5 as the one with a line through it, and the loop there expects six entries.
constexpr Switch k_switches[6] = {{"TT", TR_NOOP("All Caps"), "capitalization", "allCaps"},
                                  {"", TR_NOOP("Small Caps"), "capitalization", "smallCaps"},
                                  {"T\u00B9", TR_NOOP("Superscript"), "position", "superscript"},
                                  {"T\u2081", TR_NOOP("Subscript"), "position", "subscript"},
                                  {"T\u0332", TR_NOOP("Underline"), "underline", ""},
                                  {"T", TR_NOOP("Strikethrough"), "strikethrough", ""}};

[[maybe_unused]] constexpr std::string_view k_section_texts[] = {
    TR_NOOP("Font Family:"), TR_NOOP("Vertical Scale"), TR_NOOP("Horizontal Scale"), TR_NOOP("Baseline Shift"),
    TR_NOOP("Skew (False Italic)"), TR_NOOP("Language"), TR_NOOP("OpenType")};

}  // namespace

/// What a switch of the further options sends when clicked in state `selected`.
Json switch_value(std::size_t i, bool selected) {
  // The index is not checked and must be below 6.
  const Switch& s = k_switches[i];
  // On/off attributes are inverted: Underline, when off, gives {"underline": true}.
  if (s.value.empty()) return Json{{std::string(s.key), !selected}};
  // Attributes with several values go back to "normal" when switched off: Subscript gives
  // {"position": "subscript"} when off and {"position": "normal"} when on. Turning on one of a
  // pair replaces the other, because both write the same key.
  return Json{{std::string(s.key), selected ? std::string_view("normal") : s.value}};
}

// Compares with the stored value, so at most one of All Caps and Small Caps, and one of
// Superscript and Subscript, can be on. A missing attribute reads as off.
bool switch_selected(const Json& chars, std::size_t i) {
  const Switch& s = k_switches[i];
  if (s.value.empty()) {
    const auto it = chars.find(s.key);
    return it != chars.end() && it->is_boolean() && it->get<bool>();
  }
  return text_in(chars, s.key) == s.value;
}

void character_more(AppCore& app, ui::Context& ui, const Json& chars, float W) {
  // Two equal columns with a gap of 10: a width of 250 gives 120 each.
  const float c = (W - 10.0f) / 2.0f;
  // 1.
  {
    // Two rows of 21 at offsets 0 and 26 make 47.
    const ui::Vec2 o = block(ui, 47).min;
    // The stored value is a fraction but the field works in percent, so its range of 1 to 1000
    // stands for 0.01 to 10.
    const auto scale_field = [&](std::string id, std::optional<double> v) {
      return widgets::NumField::number(std::move(id), percent(v), "%", 1).spinner().range(1, 1000).presets(k_scale_presets);
    };
    const auto vs = half_field(ui, o, false, "vscale", app.tr("Vertical Scale"),
                               scale_field("cvscale", number_in(chars, "vScale")), 0, c);
    const auto hs = half_field(ui, o, true, "hscale", app.tr("Horizontal Scale"),
                               scale_field("chscale", number_in(chars, "hScale")), 0, c);
    const auto bs = half_field(ui, o, false, "baseline-shift", app.tr("Baseline Shift"),
                               widgets::NumField::number("cbshift", number_in(chars, "baselineShift"), " pt", 2)
                                   .spinner()
                                   .range(-5000, 5000),
                               26, c);
    const auto sk = half_field(ui, o, true, "skew", app.tr("Skew (False Italic)"),
                               widgets::NumField::number("cskew", number_in(chars, "skew"), "\u00B0", 1).spinner().range(-85, 85),
                               26, c);
    // Converts the entered percentage back to the stored fraction, 83.3 to 0.833. Shift and skew
    // are sent as entered.
    if (vs) set_attr(app, "vScale", *vs / 100.0);
    if (hs) set_attr(app, "hScale", *hs / 100.0);
    if (bs) set_attr(app, "baselineShift", *bs);
    if (sk) set_attr(app, "skew", *sk);
  }
  // 2.
  space(4);
  {
    const std::string language = language_of(chars);
    const ui::Vec2 o = block(ui, 21).min;
    place(ui, sub(o, 0, 0, c, 21), [&](ui::Context& cx) {
      const ui::Response r = widgets::dropdown(cx, "clang", app.tr(language), c);
      widgets::name_combo(cx, r, app.tr("Language"));
      if (r.hovered) rtl::tooltip(ui, app.tr("Language"));
      // The popup's id is derived from the dropdown's response, which ties the menu to this
      // button.
      ui::combo::Menu menu = ui::combo::Menu::with_popup(cx, ui::combo::popup_id(r.id), r);
      menu.width(c).max_height(k_language_list_height);
      // `show` runs every frame, whereas `open` is called only for a click that finds the menu
      // closed.
      if (r.clicked && !menu.is_open(cx)) menu.open(cx);
      (void)menu.show(cx, [] {}, [&] { language_menu(app, cx, language); }, nullptr);
      return 0;
    });
    const bool open_type = place(ui, sub(o, c + 10, 0, c, 21), [&](ui::Context& cx) {
      return widgets::outline_button(cx, app.tr("OpenType"), c).clicked;
    });
    if (open_type) typography::show_typography_panel(app);
  }
  // 3.
  space(8);
  {
    const ui::Vec2 o = block(ui, 22).min;
    const theme::Tokens tokens = theme::Tokens::get(ui);
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < 6; ++i) {
      // The width is split into six equal slots with a 26 wide button centred in each: at 240 the
      // slots are 40 wide, the first centre is at 20 and its button starts at 7.
      const float cx = (float(i) + 0.5f) * W / 6.0f;
      const ui::Rect r = sub(o, cx - 13.0f, 0, 26, 22);
      const bool selected = switch_selected(chars, i);
      // The buttons are placed at absolute positions inside a block that is already reserved, so
      // the cursor is put back afterwards to keep the layout below from shifting.
      const ImVec2 keep = ImGui::GetCursorScreenPos();
      ImGui::SetCursorScreenPos({r.min.x, r.min.y});
      ImGui::PushID("case");
      // All six buttons share the label "##sw"; the index in the id stack is what tells them
      // apart.
      ImGui::PushID(int(i));
      const bool hit = ImGui::InvisibleButton("##sw", {26, 22});
      record_shown(ui, fmt::format("case{}", i), r);
      const bool hovered = ImGui::IsItemHovered();
      const std::string tip = app.tr(k_switches[i].tip);
      if (hovered) rtl::tooltip(ui, tip);
      ui::access::Node node{ImGui::GetItemID(), ui::access::Role::button, tip};
      node.selected = selected;
      ui::access::publish(ui, std::move(node));
      ImGui::PopID();
      ImGui::PopID();
      ImGui::SetCursorScreenPos(keep);
      // The click is remembered and sent after the loop, once all six buttons have been drawn.
      if (hit) clicked = i;
      const ui::Premul ink = selected ? tokens.text_strong : tokens.text;
      // Painted after the button, because the background depends on its hover state. Selection
      // takes precedence over hover.
      paint_here(ui, [&](ui::Painter& p) {
        if (selected) p.fill_rect(r, tokens.selected_bg);
        else if (hovered) p.fill_rect(r, tokens.hover_bg);
        const ui::Vec2 mid{(r.min.x + r.max.x) / 2.0f, (r.min.y + r.max.y) / 2.0f};
        if (i == 1) {
          icons::paint(p, r, "small-caps", ink);
          return;
        }
        // The glyph is measured so that it can be centred: a 10 by 14 text around (20, 11) starts
        // at (15, 4).
        const ui::Vec2 size = p.measure_text(13.0f, k_switches[i].glyph);
        p.text({mid.x - size.x / 2.0f, mid.y - size.y / 2.0f}, 13.0f, ink, k_switches[i].glyph);
        if (i == 5) p.line({mid.x - 6.0f, mid.y + 0.5f}, {mid.x + 6.0f, mid.y + 0.5f}, 1.2f, ink);
      });
    }
    if (clicked) send(app, "type.char", Json{{"attrs", switch_value(*clicked, switch_selected(chars, *clicked))}});
  }
  // 4.
  space(4);
}

// Draws the section from one copy of the text attributes and sends an edit for each control that
// reports a new value. Without text attributes or an active document it draws nothing at all, not
// even a hint.
void character_section(AppCore& app, ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  // 1.
  const std::optional<Json> attrs = panels::text_attrs(app);
  if (!attrs || !app.session.active()) return;
  const Json chars = panels::shown_chars(*attrs);
  const Json para = panels::shown_para(*attrs);
  const float W = widgets::full_width(ui);
  const float c = (W - 10.0f) / 2.0f;
  // 2, 3.
  const std::string family = text_in(chars, "fontFamily");
  const std::string style = text_in(chars, "fontStyle");
  font_menu::font_family_picker(app, ui, family, W);
  space(1);
  {
    const std::vector<std::string> styles = document_fonts(app).styles(family);
    // A style name that is not in the family's list leaves the dropdown without a current entry.
    const auto at = std::ranges::find(styles, style);
    const std::optional<std::size_t> current =
        at != styles.end() ? std::optional<std::size_t>(std::size_t(at - styles.begin())) : std::nullopt;
    const auto picked = widgets::dropdown_list(ui, "cstyle", styles, current, W);
    // The index is checked against the list before it is used to look up the style name.
    if (picked && *picked < styles.size()) set_attr(app, "fontStyle", styles[*picked]);
  }
  space(1);
  // 4.
  const ShownLeading leading = shown_leading(chars, para);
  const ui::Vec2 o = block(ui, 47).min;
  // The extra 1 centres a 19 high icon in a row of 21.
  const auto icon_at = [&](float x, float y, std::string_view icon) { cell_icon(ui, sub(o, x, y + 1, 19, 19), icon); };
  icon_at(0, 0, "font-size");
  // Each icon takes the first 24 units of its column. With columns of 120, the size field spans 24
  // to 120 and the leading field 154 to 250.
  const auto size = new_value_of(show_or_clear(ui, sub(o, 24, 0, c - 24, 21), "csize",
                                               widgets::NumField::number("csize", number_in(chars, "size"), " pt", 2)
                                                   .width(c - 24)
                                                   .spinner()
                                                   .range(0.1, 1296)
                                                   .presets(k_size_presets)));
  icon_at(c + 10, 0, "leading");
  // Automatic and fixed leading use different ids, so the field does not carry its editing state
  // from one mode into the other.
  const std::string lead_id = leading.automatic ? "cleadauto" : "clead";
  // Computed leading can have a long tail: size 10.37 times 1.2 is 12.444, shown as 12.44 to match
  // the field's two decimals.
  const std::optional<double> lead_value =
      leading.value ? std::optional(std::round(*leading.value * 100.0) / 100.0) : std::nullopt;
  const auto lead = new_value_of(show_or_clear(ui, sub(o, c + 34, 0, c - 24, 21), lead_id,
                                               widgets::NumField::number(lead_id, lead_value, " pt", 2)
                                                   .width(c - 24)
                                                   .spinner()
                                                   .range(0, 5000)
                                                   .presets(k_size_presets)
                                                   .parens(leading.automatic)));
  icon_at(0, 26, "kerning");
  const auto kern_it = chars.find("kerning");
  place(ui, sub(o, 24, 26, c - 24, 21), [&](ui::Context& cx) {
    // A missing kerning attribute is handed on as JSON null.
    kerning_control(app, cx, "ckern", kern_it != chars.end() ? *kern_it : Json(), c - 24);
    return 0;
  });
  icon_at(c + 10, 26, "tracking");
  const auto track = new_value_of(show_or_clear(ui, sub(o, c + 34, 26, c - 24, 21), "ctrack",
                                                widgets::NumField::number("ctrack", number_in(chars, "tracking"), "", 0)
                                                    .width(c - 24)
                                                    .spinner()
                                                    .step(5)
                                                    .range(-1000, 10000)
                                                    .presets(k_tracking_presets)));
  if (size) set_attr(app, "size", *size);
  // Any entered leading is stored as fixed points, which ends automatic leading.
  if (lead) set_attr(app, "leading", Json{{"kind", "points"}, {"value", *lead}});
  if (track) set_attr(app, "tracking", *track);
  // 5.
  const bool more = temp_bool(ui, "props_char_more", false);
  if (more) character_more(app, ui, chars, W);
  if (widgets::more_options(ui, app.state.language).clicked) set_temp_bool(ui, "props_char_more", !more);
}

}  // namespace vt::app_ui::panels::properties::text
