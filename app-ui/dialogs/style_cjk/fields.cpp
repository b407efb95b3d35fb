/*
 * Draws the small controls from which the CJK sections are built, and sends a section id to the
 * function that draws it. A control reads its value from the dialog's written fields or from what
 * they inherit, draws a widget, records its rectangle under a script id, and writes back only
 * after a user's change. Paragraph controls write through `style::para_set`, character controls
 * through `CharFields`. `connect` hands `section_body` to the style dialogs, and that function
 * unpacks their context for `section_ui`. ImGui redraws everything each frame, so no control keeps
 * state of its own between frames.
 */
#include "base/json.h"

#include "app-ui/dialogs/style_cjk/fields.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/dialogs/style_cjk/composition.h"
#include "app-ui/dialogs/style_cjk/kenten.h"
#include "app-ui/dialogs/style_cjk/ruby.h"
#include "app-ui/dialogs/style_cjk/sections.h"
#include "app-ui/dialogs/style_cjk/tcy.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/chrome/font_menu/data.h"
#include "app-ui/chrome/font_menu/menu.h"
#include "app-ui/chrome/font_menu/pickers.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs::style_cjk {
namespace {

using Json = base::json::Value;
namespace fm = panels::font_menu;
namespace aw = app_ui::widgets;

std::string field_key(std::string_view prefix, std::string_view key) { return fmt::format("{}{}", prefix, key); }

std::string text_of(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

void label(ui::Context& ctx, std::string_view language, std::string text) {
  style::text_label(ctx, language, std::move(text));
}

/// Unwritten, the inherited value is the hint, so typing that very value still writes the field.
aw::NumField hinted(aw::NumField field, const aw::NumKind& kind, std::optional<double> value, bool has_field) {
  // With no value at all there is no hint either, and a written field shows its own number
  // instead.
  if (!has_field && value) field.empty_text(kind.format(*value));
  return field;
}

/// The 80-point whole-number field of a count under the bare key, placed for scripts as
/// `shown_prefix` + key.
aw::NumOutcome count_field(ui::Context& ctx, std::string_view key, std::string_view shown_prefix, bool has,
                           std::optional<double> n, std::uint64_t minimum, std::uint64_t maximum) {
  // This kind only formats the hint. Its suffix and decimals must match those of the field on the
  // next line, or an inherited number would look different from a typed one.
  const aw::NumKind kind = aw::NumKind::number("", 0);
  // Only a written field puts its number into the box; an inherited one reaches the user as the
  // hint, so the two stay distinguishable.
  const aw::NumField field = hinted(aw::NumField::number(std::string(key), has ? n : std::nullopt, "", 0), kind, n, has)
                                 .range(static_cast<double>(minimum), static_cast<double>(maximum))
                                 .width(k_count_width);
  // Taken before drawing, because the widget moves the cursor and the recorded rectangle needs the
  // top left corner.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const aw::NumOutcome out = field.show_or_clear(ctx);
  control::add_shown_field(ctx, field_key(shown_prefix, key),
                           {{at.x, at.y}, {at.x + k_count_width, at.y + aw::k_field_height}});
  return out;
}

}  // namespace

std::string tr(std::string_view language, std::string_view english) { return std::string(i18n::tr(language, english)); }

Json para_value(const Dialog& d, const Json& base, std::string_view key) {
  // A written null counts as written: the pointer is then non-null and the null itself is
  // returned, without falling back to `base`.
  if (const Json* f = d.field(field_key(style::k_para_prefix, key))) return *f;
  if (base.is_object())
    if (const auto it = base.find(key); it != base.end()) return *it;
  return Json(nullptr);
}

std::uint64_t count_of(double typed, std::uint64_t minimum, std::uint64_t maximum) {
  return style::count_value(typed, minimum, maximum);
}

bool para_check(ui::Context& ctx, Dialog& d, const Json& base, std::string_view key, std::string_view text) {
  const Json v = para_value(d, base, key);
  // Null and non-boolean values show as unticked. There is no mixed state here, so the first click
  // on an unset field stores true.
  bool on = v.is_boolean() && v.get<bool>();
  // Each checkbox has the same ImGui label, "##check", so the key has to make the id unique;
  // otherwise two checks in one window would share clicks.
  const ui::scope::Id scoped{field_key("cjkps", key).c_str()};
  const bool changed = ImGui::Checkbox("##check", &on);
  // Has to follow the checkbox directly. After the label below, the last item would be another one
  // and the wrong rectangle would be recorded.
  mark_item(ctx, field_key("ps", key));
  if (changed) style::para_set(d, key, Json(on));
  if (!text.empty()) {
    ImGui::SameLine();
    label(ctx, {}, std::string(text));
  }
  return changed;
}

bool para_count(ui::Context& ctx, Dialog& d, const Json& base, std::string_view key, std::uint64_t minimum,
                std::uint64_t maximum) {
  // Asked separately because `para_value` merges written and inherited values, and the field must
  // know which of the two it shows.
  const bool has = d.field(field_key(style::k_para_prefix, key)) != nullptr;
  const Json v = para_value(d, base, key);
  const aw::NumOutcome out = count_field(ctx, key, "ps", has, style::number_of(&v), minimum, maximum);
  // A cleared box ends here too: nothing is written, and the field keeps the count it had.
  if (out.kind != aw::NumOutcome::Kind::new_value) return false;
  style::para_set(d, key, Json(count_of(out.value, minimum, maximum)));
  return true;
}

bool para_choice(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view key, std::string_view current,
                 Choices choices) {
  std::vector<std::string> labels;
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Labels keep the order of `choices`, because the index picked from this list is used to look
    // up the value below.
    labels.push_back(tr(language, choices[i].second));
    // The first match supplies the closed combo's text. With no match `chosen` stays empty and the
    // combo shows blank rather than a wrong label.
    if (!chosen && choices[i].first == current) chosen = i;
  }
  const ui::scope::Id outer{"cjkp"};
  const ui::scope::Id inner{std::string(key).c_str()};
  const std::optional<std::size_t> picked =
      style::user_combo(ctx, "##choice", chosen ? labels[*chosen] : std::string(), labels,
                        [&](std::size_t i) { return choices[i].first == current; }, k_choice_width);
  mark_item(ctx, field_key("ps", key));
  if (!picked) return false;
  // Stores the value text and not the label, so the result does not depend on the interface
  // language.
  style::para_set(d, key, Json(std::string(choices[*picked].first)));
  return true;
}

bool char_count(ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key, std::uint64_t minimum,
                std::uint64_t maximum) {
  const bool has = d.field(field_key(style::k_char_prefix, key)) != nullptr;
  const Json v = fields.get(d, key);
  const aw::NumOutcome out = count_field(ctx, key, "cs", has, style::number_of(&v), minimum, maximum);
  if (out.kind == aw::NumOutcome::Kind::new_value) {
    fields.set(d, key, Json(count_of(out.value, minimum, maximum)));
    return true;
  }
  // Null is only a legal result of clearing while several values may be mixed. Otherwise control
  // falls through to false, and the next frame shows the stored count again.
  if (out.kind == aw::NumOutcome::Kind::cleared && fields.tristate) {
    fields.set(d, key, Json(nullptr));
    return true;
  }
  return false;
}

bool char_auto_number(ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key,
                      std::string_view suffix, double scale, double minimum, double maximum) {
  const bool has = d.field(field_key(style::k_char_prefix, key)) != nullptr;
  const Json v = fields.get(d, key);
  const std::optional<double> stored = style::number_of(&v);
  // Converts the stored number to the displayed unit: with a scale of 100, a stored 0.5 is shown
  // as 50. A missing number stays missing and does not become 0.
  const std::optional<double> n = stored ? std::optional(*stored * scale) : std::nullopt;
  const aw::NumKind kind = aw::NumKind::number(std::string(suffix), 2);
  // The range applies to the displayed number, after scaling, so a caller passes 0 to 100 for a
  // percentage that is stored as 0 to 1.
  const aw::NumField field =
      hinted(aw::NumField::number(std::string(key), has ? n : std::nullopt, std::string(suffix), 2), kind, n, has)
          .range(minimum, maximum)
          .width(style::k_char_number_width);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const aw::NumOutcome out = field.show_or_clear(ctx);
  control::add_shown_field(ctx, field_key("cs", key),
                           {{at.x, at.y}, {at.x + style::k_char_number_width, at.y + aw::k_field_height}});
  if (out.kind == aw::NumOutcome::Kind::new_value) {
    // The inverse of the scaling above: with a scale of 100, a typed 75 is stored as 0.75. A scale
    // of 0 would divide by zero, so the number is then stored as typed.
    fields.set(d, key, Json(scale != 0.0 ? out.value / scale : out.value));
    return true;
  }
  if (out.kind == aw::NumOutcome::Kind::cleared) {
    fields.set(d, key, Json(nullptr));
    return true;
  }
  return false;
}

void store_family(Dialog& d, const CharFields& fields, std::string_view family_key, std::string_view style_key,
                  Json family) {
  // The copy has to come first, since the second call moves the value away.
  fields.set(d, family_key, family);
  fields.set(d, style_key, std::move(family));
}

void font_fields(AppCore& app, ui::Context& ctx, Dialog& d, const CharFields& fields,
                 std::string_view family_key, std::string_view style_key, bool enabled) {
  const std::string& language = app.state.language;
  // 1.
  const Json family_value = fields.get(d, family_key);
  // Empty for null as well as for the parent's font. `family_value` is kept beside it because only
  // the JSON value tells these two apart.
  const std::string family = text_of(family_value);
  const std::string style_text = text_of(fields.get(d, style_key));
  // 2.
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  label(ctx, language, tr(language, TR_NOOP("Font Family:")));
  ImGui::TableNextColumn();
  {
    ImGui::BeginDisabled(!enabled);
    const fm::FamilyList families = fm::font_menu(app);
    // Null and the parent's font both leave the closed field blank; the ticked line in the popup
    // shows which one applies.
    const std::string closed = (family_value.is_null() && fields.tristate) || family.empty()
                                   ? std::string()
                                   : fm::font_label(app, *families, family);
    const std::string salt = field_key("cjkfam", family_key);
    const ui::Response field = aw::dropdown(ctx, salt, closed, k_font_width);
    control::add_shown_field(ctx, salt, field.rect);
    ui::access::publish(ctx, {.id = field.id, .role = ui::access::Role::combo_box, .label = app.tr("Font Family")});
    // `BeginDisabled` only affects ImGui's items, so the popup code checks `enabled` itself.
    if (enabled && ui::in_pass(ctx)) {
      ui::combo::Menu m = ui::combo::Menu::with_popup(ctx, ui::combo::popup_id(field.id), field);
      m.width(std::max(k_font_width, fm::k_min_menu_width))
          .max_height(k_font_popup_height)
          .close_behavior(ui::combo::CloseBehavior::close_on_click_outside);
      if (field.clicked && !m.is_open(ctx)) m.open(ctx);
      // The popup's callbacks only note what was picked, and the fields are written once `show`
      // has returned. The values read at the top therefore stay valid for the whole drawing of the
      // list.
      std::optional<fm::FontMenu> header;
      std::optional<fm::FontPick> pick;
      std::optional<Json> first;
      (void)m.show(
          ctx,
          [&] {
            // The blank line uses index 0 only in tri-state mode, while the parent's line keeps
            // index 1 in both modes.
            if (fields.tristate && fm::list_line(ctx, 0, " ", family_value.is_null())) first = Json(nullptr);
            // Ticked only for a written empty text. Null also gives an empty `family`, hence the
            // test on the JSON type.
            if (fm::list_line(ctx, 1, tr(language, TR_NOOP("Parent's Font")), family_value.is_string() && family.empty()))
              first = Json("");
            mark_item(ctx, salt + ":parent");
            // The menu is set to close on clicks outside it, so a pick of one of these two lines
            // closes it explicitly.
            if (first) ImGui::CloseCurrentPopup();
            header = fm::font_menu_header(app, ctx, families, family, k_font_width);
          },
          [&] {
            // The list works on the header's result, so it is skipped if the header callback has
            // not run.
            if (header) pick = fm::font_menu_list(ctx, *header);
          },
          nullptr);
      if (first) store_family(d, fields, family_key, style_key, std::move(*first));
      if (pick) {
        fields.set(d, family_key, Json(pick->family));
        // A pick without a style changes the family alone and leaves the stored style as it is.
        if (pick->style) fields.set(d, style_key, Json(*pick->style));
      }
    }
    ImGui::EndDisabled();
  }
  // 3.
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  label(ctx, language, tr(language, TR_NOOP("Font Style:")));
  ImGui::TableNextColumn();
  // The styles are looked up by family name, so without a family there is nothing to list and the
  // row is disabled.
  ImGui::BeginDisabled(!enabled || family.empty());
  std::optional<std::string> chosen;
  const std::string salt = field_key("cjksty", style_key);
  const auto shown = ui::combo::ComboBox::from_id_salt(salt)
                         .selected_text(style_text)
                         .width(k_font_width)
                         .text_painter(rtl::combo_text(ctx, style_text, i18n::is_rtl(language)))
                         .show_ui(ctx, [&] {
                           // Listed only while open.
                           const std::vector<std::string> styles = fm::fonts(app).styles(family);
                           // The index keeps the lines apart; the tick compares with the stored
                           // text, so a stored style that this family lacks ticks no line.
                           for (std::size_t i = 0; i < styles.size(); ++i)
                             if (fm::list_line(ctx, i, styles[i], styles[i] == style_text)) chosen = styles[i];
                         });
  aw::name_combo(ctx, shown.response, app.tr("Font Style"));
  control::add_shown_field(ctx, salt, shown.response.rect);
  ImGui::EndDisabled();
  // Written after the combo has closed its scope, under the same condition that enables the row.
  if (chosen && enabled && !family.empty()) fields.set(d, style_key, Json(*chosen));
}

Grid::Grid(const char* id) {
  // Has to precede `BeginTable`, which reads the cell padding when the table starts. Padding
  // applies on both sides of a cell, so half the gap is pushed: 4 + 4 points between columns, 3 +
  // 3 between rows.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_column_gap / 2.0f, k_row_gap / 2.0f});
  // False when the table is not visible, for example clipped away. Callers test `open()` before
  // adding rows.
  open_ = ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit);
}

Grid::~Grid() {
  // ImGui allows `EndTable` only after a `BeginTable` that returned true. The style variable was
  // pushed in either case, so it is popped in either case.
  if (open_) ImGui::EndTable();
  ImGui::PopStyleVar();
}

void Grid::row(ui::Context& ctx, std::string_view language, std::string_view english) const {
  // Needs a current table, so this may only be called while `open()` is true.
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  label(ctx, language, tr(language, english));
  ImGui::TableNextColumn();
}

void gap(float points) { ImGui::Dummy({0.0f, points}); }

void check_row(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key,
               std::string_view english) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The box is a square as high as a frame. Recording just that square keeps the label's width out
  // of the rectangle, so its centre is on the box in any language.
  const float side = ImGui::GetFrameHeight();
  (void)style::char_check(ctx, d, fields, key, tr(language, english));
  control::add_shown_field(ctx, field_key("cs", key), {{at.x, at.y}, {at.x + side, at.y + side}});
}

void number_row(ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key, std::string_view suffix,
                double scale, double lowest, double highest) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  (void)style::char_number(ctx, d, fields, key, std::string(suffix), scale, lowest, highest);
  // The rectangle is built from the fixed field size and the saved corner, so it does not depend
  // on which item `char_number` draws last.
  control::add_shown_field(ctx, field_key("cs", key),
                           {{at.x, at.y}, {at.x + style::k_char_number_width, at.y + aw::k_field_height}});
}

void choice_row(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key,
                style::CharChoices choices) {
  (void)style::char_choice(language, ctx, d, fields, key, choices);
  mark_item(ctx, field_key("cs", key));
}

void sub_heading(ui::Context& ctx, std::string_view language, std::string_view english) {
  gap(k_heading_gap);
  rtl::WidgetArea a{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text}, .language = std::string(language)};
  a.style.family = std::string(theme::k_semibold);
  a.style.size = 12.0f;
  rtl::label(a, tr(language, english));
}

void mark_item(ui::Context& ctx, std::string_view id) {
  // Reads ImGui's last item, so a caller has to call this directly after the widget it means,
  // before any label or gap.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  control::add_shown_field(ctx, id, {{a.x, a.y}, {b.x, b.y}});
}

void section_ui(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view id, const CharFields& chars,
                const Json* para_base, const doc::Document& doc) {
  const std::string& language = app.state.language;
  if (id == "cjk.tcy") return tate_chu_yoko(language, ctx, d, chars);
  // `para_base` is null when there are no paragraph settings. Each paragraph-only section tests it
  // before dereferencing and otherwise draws nothing.
  if (id == "cjk.autoTcy") return para_base ? auto_tate_chu_yoko(language, ctx, d, *para_base) : void();
  if (id == "cjk.grid") return para_base ? grid_settings(language, ctx, d, *para_base) : void();
  if (id == "cjk.composition")
    return para_base ? japanese_composition(language, ctx, d, chars, *para_base, doc) : void();
  if (id == "cjk.kenten") return kenten(app, ctx, d, chars);
  // Both colour sections share one function; the prefix selects the fields, such as "kentenFill"
  // against "rubyFill".
  if (id == "cjk.kentenColor") return adornment_color(language, ctx, d, chars, doc, "kenten");
  if (id == "cjk.rubyColor") return adornment_color(language, ctx, d, chars, doc, "ruby");
  if (id == "cjk.shatai") return shatai(language, ctx, d, chars);
  if (id == "cjk.warichu") return warichu(language, ctx, d, chars);
  if (id == "cjk.rubyPlacement") return ruby_placement(language, ctx, d, chars);
  if (id == "cjk.rubyFont") return ruby_font(app, ctx, d, chars);
  if (id == "cjk.rubyLonger") return ruby_longer(language, ctx, d, chars);
}

namespace {
void section_body(const style::SectionContext& c) {
  section_ui(c.app, c.ctx, c.d, c.section, c.chars, c.para_base, c.doc);
}
}  // namespace

void connect() {
  // Every section is registered for both dialogs, the paragraph-only ones included; `section_ui`
  // is what leaves those empty when there is no `para_base`.
  for (const CjkSection& s : section_table())
    for (const bool paragraph : {true, false}) style::add_section(paragraph, std::string(s.id), &section_body);
  set_ruby_body(&ruby_dialog);
}

}  // namespace vt::app_ui::dialogs::style_cjk
