/*
 * Draws the sections that edit character attributes: general, basic formats, advanced formats,
 * colour and OpenType features. `connect_char_sections` registers a small body function for each,
 * which unpacks the `SectionContext` and calls the drawing function. Those functions read a value
 * through `CharFields`, draw the control, and write back only when the user changed something, so
 * that an inherited value does not become an own one just by being shown. In tri-state mode a null
 * can be stored to clear an attribute. Controls also record their rectangles under fixed ids,
 * which scripts and tests use to find them.
 */
#include "base/json.h"

#include "app-ui/dialogs/style/char_sections.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/chrome/font_menu/data.h"
#include "app-ui/chrome/font_menu/pickers.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "color/swatch.h"
#include "doc/char_attrs.h"
#include "doc/document.h"
#include "doc/otf.h"
#include "doc/styles.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/mirror.h"
#include "ui/scopes.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;
namespace fm = panels::font_menu;
namespace otf = doc::otf;

// Stands for "no parent" and is the last fallback in `general_body`.
constexpr std::string_view k_no_character_style = "[None]";
constexpr float k_column_gap = 8.0f;
constexpr float k_row_gap = 6.0f;
constexpr float k_check_column_gap = 16.0f;
constexpr float k_check_row_gap = 4.0f;
constexpr float k_set_gap = 2.0f;
// Both the table's column count and the point where `open_type_features` starts a new row.
constexpr int k_sets_per_row = 10;

// The order here is the order on screen, filled row by row in two columns: "dlig" and "frac" share
// the first row, and the fifteenth entry, "ital", stands alone in the last. Figure styles and
// stylistic sets live in the same feature list but have controls of their own.
constexpr auto k_features = std::to_array<FeatureBox>({
    {"dlig", TR_NOOP("Discretionary Ligatures")},
    {"frac", TR_NOOP("Fractions")},
    {"ordn", TR_NOOP("Ordinal")},
    {"swsh", TR_NOOP("Swash")},
    {"titl", TR_NOOP("Titling Alternates")},
    {"calt", TR_NOOP("Contextual Alternates")},
    {"zero", TR_NOOP("Slashed Zero")},
    {"palt", TR_NOOP("Proportional Metrics")},
    {"hkna", TR_NOOP("Horizontal Kana")},
    {"locl", TR_NOOP("Localized Forms")},
    {"mark", TR_NOOP("Mark Positioning")},
    {"hist", TR_NOOP("Historical Forms")},
    {"salt", TR_NOOP("Stylistic Alternates")},
    {"jalt", TR_NOOP("Justification Alternates")},
    {"ital", TR_NOOP("Roman Italics")},
});

using Choices = std::vector<std::pair<Json, std::string>>;

// Kerning is stored as an object with a "kind" member, not as a plain string like case and
// position. The list is built once and the reference stays valid.
const Choices& kerning_choices() {
  static const Choices c = [] {
    Choices out;
    for (const auto& e : panels::properties::text::k_kerning_entries)
      out.emplace_back(Json{{"kind", std::string(e.kind)}}, std::string(e.label));
    return out;
  }();
  return c;
}

// Each pair is the value to store and its English label, which is marked here for translation.
const Choices& case_choices() {
  static const Choices c{{Json("normal"), TR_NOOP("Normal")},
                         {Json("allCaps"), TR_NOOP("All Caps")},
                         {Json("smallCaps"), TR_NOOP("Small Caps")},
                         {Json("openTypeAllSmallCaps"), TR_NOOP("OpenType All Small Caps")}};
  return c;
}

const Choices& position_choices() {
  static const Choices c{{Json("normal"), TR_NOOP("Normal")},
                         {Json("superscript"), TR_NOOP("Superscript")},
                         {Json("subscript"), TR_NOOP("Subscript")},
                         {Json("otSuperscript"), TR_NOOP("OpenType Superscript")},
                         {Json("otSubscript"), TR_NOOP("OpenType Subscript")},
                         {Json("otNumerator"), TR_NOOP("OpenType Numerator")},
                         {Json("otDenominator"), TR_NOOP("OpenType Denominator")}};
  return c;
}

const Choices& language_choices() {
  static const Choices c = [] {
    Choices out;
    // A language's name serves as both its stored value and its label.
    for (const std::string_view name : panels::properties::text::languages())
      out.emplace_back(Json(std::string(name)), std::string(name));
    return out;
  }();
  return c;
}

/// A table of `columns` with the given gaps between its columns and rows.
class Grid {
 public:
  Grid(const char* id, int columns, float column_gap, float row_gap) {
    // Each cell gets half the gap on either side, so two neighbours add up to the whole: a gap of
    // 8 gives 4 + 4.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {column_gap / 2.0f, row_gap / 2.0f});
    open_ = ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit);
  }
  ~Grid() {
    // ImGui wants `EndTable` only after a `BeginTable` that returned true, while the style
    // variable was pushed in either case and must be popped in either case.
    if (open_) ImGui::EndTable();
    ImGui::PopStyleVar();
  }
  // A copy would end the table and pop the style variable a second time.
  Grid(const Grid&) = delete;
  Grid& operator=(const Grid&) = delete;
  [[nodiscard]] bool open() const noexcept { return open_; }

 private:
  bool open_ = false;
};

std::string tr(std::string_view language, std::string_view english) { return std::string(i18n::tr(language, english)); }

/// The next cell holding a translated caption, then the next cell for its control.
void caption_cell(ui::Context& ctx, std::string_view language, std::string_view english) {
  // Needs an open table, and leaves the cursor in the second cell so that the caller can draw its
  // control at once.
  ImGui::TableNextColumn();
  text_label(ctx, language, tr(language, english));
  ImGui::TableNextColumn();
}

/// The last item's rectangle under `id`, for scripts and tests that click it.
void mark_item(ui::Context& ctx, std::string_view id) {
  // Reads ImGui's last item, so it must directly follow the control, before anything else is
  // drawn.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  control::add_shown_field(ctx, id, {{a.x, a.y}, {b.x, b.y}});
}

/// A control `width` wide of one field's height drawn at `at`, under `id`.
void mark_field(ui::Context& ctx, std::string_view id, ImVec2 at, float width) {
  control::add_shown_field(ctx, id, {{at.x, at.y}, {at.x + width, at.y + app_ui::widgets::k_field_height}});
}

void number_row(ui::Context& ctx, Dialog& d, const CharFields& fields, const CharNumberRow& row) {
  // Taken before the control is drawn, because drawing moves the cursor.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  (void)char_number(ctx, d, fields, row.key, std::string(row.suffix), row.scale, row.lowest, row.highest);
  mark_field(ctx, fmt::format("cs{}", row.key), at, k_char_number_width);
}

void choice_row(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                std::string_view key, const Choices& choices) {
  (void)char_choice(language, ctx, d, fields, key, choices);
  mark_item(ctx, fmt::format("cs{}", key));
}

void check_cell(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                std::string_view key, std::string_view english) {
  ImGui::TableNextColumn();
  // The box itself, drawn first in the cell's line.
  const ImVec2 a = ImGui::GetCursorScreenPos();
  // An ImGui check box is a square of the frame height; only that square is recorded, not the
  // label beside it.
  const float side = ImGui::GetFrameHeight();
  (void)char_check(ctx, d, fields, key, tr(language, english));
  control::add_shown_field(ctx, fmt::format("cs{}", key), {{a.x, a.y}, {a.x + side, a.y + side}});
}

// Anything but a string, null included, becomes an empty text, which the callers treat as no
// value.
std::string text_of(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

void leading_field(ui::Context& ctx, Dialog& d, const CharFields& fields) {
  // Tells an own value from an inherited one: this looks for the dialog's own field, while
  // `fields.get` below can also give the inherited value.
  const bool has = d.field("c.leading") != nullptr;
  const Json v = fields.get(d, "leading");
  std::optional<double> points;
  // Only leading of kind "points" carries a number to show; with another kind the field stays
  // empty and has no hint.
  if (v.is_object() && v.value("kind", Json()) == Json("points")) points = number_of(&v["value"]);
  const app_ui::widgets::NumKind kind = app_ui::widgets::NumKind::number(" pt", 2);
  // Only an own value is put in the field as its content. With 14 points inherited and nothing
  // written, the field is empty and 14 appears as the hint.
  app_ui::widgets::NumField field =
      app_ui::widgets::NumField::number("pslead", has ? points : std::nullopt, " pt", 2)
          .range(k_leading_lowest, k_leading_highest)
          .width(k_leading_width);
  // Unwritten, the inherited value is the hint, so typing that very value still writes it.
  if (!has && points) field.empty_text(kind.format(*points));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const app_ui::widgets::NumOutcome out = field.show_or_clear(ctx);
  mark_field(ctx, "cslead", at, k_leading_width);
  // Typing a number makes the leading one of kind "points", whatever kind it was. Emptying the
  // field stores null in tri-state mode and is ignored otherwise, where there is no cleared state.
  if (out.kind == app_ui::widgets::NumOutcome::Kind::new_value)
    fields.set(d, "leading", Json{{"kind", "points"}, {"value", out.value}});
  else if (out.kind == app_ui::widgets::NumOutcome::Kind::cleared && fields.tristate)
    fields.set(d, "leading", Json(nullptr));
}

void font_style_field(AppCore& app, ui::Context& ctx, Dialog& d, const CharFields& fields,
                      const std::string& family) {
  const std::string style = text_of(fields.get(d, "fontStyle"));
  // Without a family there are no styles to list, so a tri-state dialog takes the style as free
  // text instead.
  if (fields.tristate && family.empty()) {
    const ui::scope::Id scoped{"psstytext"};
    std::string typed = style;
    ImGui::SetNextItemWidth(k_font_field_width);
    bool changed = false;
    {
      // Moved whole in a reflected body, so that the caret stays with the text.
      const ui::mirror::Keep whole(ctx);
      rtl::FieldFace face(ctx, "##style", typed);
      changed = ImGui::InputText("##style", &typed);
      face.paint();
    }
    // Written only on an edit; a text that is blank becomes null through `typed_font_style`.
    if (changed) fields.set(d, "fontStyle", typed_font_style(typed));
    ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::text_field,
                              .label = app.tr("Font Style")});
    mark_item(ctx, "pssty");
    return;
  }
  // Filled inside the popup and stored after the combo is finished, so the field does not change
  // while the list is being drawn.
  std::optional<Json> chosen;
  const auto shown = ui::combo::ComboBox::from_id_salt("pssty")
                         .selected_text(style)
                         .width(k_font_field_width)
                         .text_painter(rtl::combo_text(ctx, style, i18n::is_rtl(app.state.language)))
                         .show_ui(ctx, [&] {
                           // The blank first line clears the style and is offered only in
                           // tri-state mode.
                           if (fields.tristate && fm::list_line(ctx, 0, " ", style.empty())) chosen = Json(nullptr);
                           // Listed only while open.
                           const std::vector<std::string> styles = fm::fonts(app).styles(family);
                           for (std::size_t i = 0; i < styles.size(); ++i) {
                             if (fm::list_line(ctx, i + 1, styles[i], styles[i] == style)) chosen = Json(styles[i]);
                             mark_item(ctx, "pssty:" + styles[i]);
                           }
                         });
  app_ui::widgets::name_combo(ctx, shown.response, app.tr("Font Style"));
  control::add_shown_field(ctx, "pssty", shown.response.rect);
  if (chosen) fields.set(d, "fontStyle", std::move(*chosen));
}

/// A selectable text with its accessible name, sized to the text.
bool selectable_label(ui::Context& ctx, std::string_view id, const std::string& text, bool selected,
                      ImVec2 size = {0.0f, 0.0f}) {
  const ui::scope::Id scoped{std::string(id).c_str()};
  // Without a width the item takes the size of its text; ImGui would otherwise stretch a zero-wide
  // selectable over the space available. Only the width is tested, so a caller that gives one must
  // give the height too.
  if (size.x <= 0.0f) size = ImGui::CalcTextSize(text.c_str());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The selectable itself has a hidden label, since the text is drawn by hand below to centre it:
  // a text 10 wide in a box 24 wide starts 7 from the left.
  const bool clicked = ImGui::Selectable("##sel", selected, 0, size);
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = text,
                            .selected = selected});
  control::add_shown_field(ctx, id, {{at.x, at.y}, {at.x + size.x, at.y + size.y}});
  const ImVec2 text_size = ImGui::CalcTextSize(text.c_str());
  ImGui::GetWindowDrawList()->AddText({at.x + (size.x - text_size.x) / 2.0f, at.y + (size.y - text_size.y) / 2.0f},
                                      ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
  return clicked;
}

void general_body(const SectionContext& c) {
  const doc::Styles& styles = *c.doc.styles;
  // Null for a new style and for a name the document does not have; both cases go on with empty
  // attributes and "[None]" as parent.
  const doc::CharacterStyle* style = c.d.b("new") ? nullptr : styles.char_style(c.d.s("name"));
  // The parent is looked for in order: the choice made in this dialog, the stored style's own
  // parent, then "[None]".
  const Json* field = c.d.field("basedOn");
  const std::string based_on = field && field->is_string() ? field->get<std::string>()
                               : style && style->based_on  ? *style->based_on
                                                           : std::string(k_no_character_style);
  character_style_general(c.app, c.ctx, c.d, styles, style ? style->chars : doc::CharAttrs{}, based_on);
}

// These wrappers give the drawing functions the one signature that `add_section` takes.
void basic_body(const SectionContext& c) { basic_character_formats(c.app, c.ctx, c.d, c.chars); }
void advanced_body(const SectionContext& c) { advanced_character_formats(c.app.state.language, c.ctx, c.d, c.chars); }
void color_body(const SectionContext& c) { character_color(c.app.state.language, c.ctx, c.d, c.chars, c.doc); }
void open_type_body(const SectionContext& c) { open_type_features(c.app.state.language, c.ctx, c.d, c.chars); }

}  // namespace

// The span points at a constant table, so callers may keep it.
std::span<const FeatureBox> feature_boxes() noexcept { return k_features; }

std::string character_style_summary(std::string_view language, const Dialog& d, const doc::CharAttrs& own,
                                    std::string_view based_on) {
  std::string out(i18n::style_name(language, based_on));
  // Starts from the style's stored attributes and lays the dialog's edits over them, so the text
  // tells what the style would hold with the edits applied.
  Json attrs = own.to_value();
  if (!attrs.is_object()) return out;
  for (const auto& [name, value] : d.fields.items()) {
    if (!name.starts_with(k_char_prefix)) continue;
    const std::string key = name.substr(k_char_prefix.size());
    // Null takes the attribute out, anything else replaces it. Stored "underline" with the edits
    // "c.underline": null and "c.noBreak": true leaves only "noBreak".
    if (value.is_null()) attrs.erase(key);
    else attrs[key] = value;
  }
  std::vector<std::string> keys;
  for (const auto& [key, value] : attrs.items()) keys.push_back(key);
  // Sorted by stored key, not by translated label, so the order is the same in each language.
  std::ranges::sort(keys);
  for (const std::string& key : keys)
    out += fmt::format(" + {}: {}", widgets::setting_label(language, key), widgets::setting_text(attrs[key]));
  return out;
}

// An absent field or any other value means the fill.
bool color_target_is_stroke(const Dialog& d) { return d.s("colorTarget") == "stroke"; }

Json swatch_pick_value(const Json& current, std::string_view name, bool tristate) {
  // In tri-state mode a click on the swatch in force clears it: with "Black" current, "Black"
  // gives null and "Red" gives "Red". Otherwise the name clicked is stored as it is.
  if (tristate && current.is_string() && current.get<std::string>() == name) return Json(nullptr);
  return Json(std::string(name));
}

std::vector<std::string> feature_list(const Json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  // Entries that are not strings are skipped, so they also drop out of the field the next time the
  // list is stored.
  for (const Json& e : v)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

void store_font_pick(Dialog& d, const CharFields& fields, const panels::font_menu::FontPick& pick) {
  fields.set(d, "fontFamily", Json(pick.family));
  // A pick without a style leaves the style field untouched.
  if (pick.style) fields.set(d, "fontStyle", Json(*pick.style));
}

Json typed_font_style(std::string_view text) {
  // Blankness is only tested, nothing is trimmed: " Bold" is stored with its space, while "  "
  // gives null.
  const bool blank = text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
  return blank ? Json(nullptr) : Json(std::string(text));
}

void character_style_general(AppCore& app, ui::Context& ctx, Dialog& d, const doc::Styles& styles,
                             const doc::CharAttrs& own, std::string_view based_on) {
  const std::string& language = app.state.language;
  {
    const Grid grid("csg", 2, k_column_gap, k_row_gap);
    if (grid.open()) {
      ImGui::TableNextRow();
      // The typed name goes into "rename" and leaves "name" alone, because `general_body` and the
      // parent list still look the style up by "name".
      caption_cell(ctx, language, TR_NOOP("Style Name:"));
      (void)widgets::text_field_named(ctx, d, "rename", k_general_control_width, app.tr("Style Name"));
      mark_item(ctx, "styleName");

      ImGui::TableNextRow();
      caption_cell(ctx, language, TR_NOOP("Based On:"));
      const std::vector<std::string> candidates = char_based_on_candidates(styles, d.s("name"), d.b("new"));
      // The scope gives the combo, whose own id is just "##combo", an id of its own.
      const ui::scope::Id scoped{"csbased"};
      const std::optional<std::size_t> picked = user_combo(
          ctx, "##combo", std::string(i18n::style_name(language, based_on)), candidates.size(),
          [&](std::size_t i) { return std::string(i18n::style_name(language, candidates[i])); },
          [&](std::size_t i) { return candidates[i] == based_on; }, k_general_control_width);
      // Uses the last item's id, so it has to come straight after the combo.
      ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::combo_box,
                                .label = app.tr("Based On")});
      mark_item(ctx, "csbased");
      // The untranslated name is stored; only the shown text is translated.
      if (picked) d.fields["basedOn"] = candidates[*picked];
    }
  }
  // The line takes up room only when there is a status to show.
  if (const std::string status = d.s("status"); !status.empty())
    text_label(ctx, language, status, theme::Tokens::get(ctx).text_strong);
  ImGui::Dummy({0.0f, k_column_gap});
  widgets::heading(ctx, language, TR_NOOP("Style Settings:"));
  rtl::WidgetArea a{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text_muted},
                    .language = std::string(language)};
  a.wrap = rtl::WrapMode::wrap;
  rtl::label(a, character_style_summary(language, d, own, based_on));
}

void basic_character_formats(AppCore& app, ui::Context& ctx, Dialog& d, const CharFields& fields) {
  const std::string& language = app.state.language;
  // Read once before the combo, so after a new family is picked the style list below follows it
  // from the next frame.
  const std::string family = text_of(fields.get(d, "fontFamily"));
  {
    const Grid grid("psc", 2, k_column_gap, k_row_gap);
    if (grid.open()) {
      ImGui::TableNextRow();
      caption_cell(ctx, language, TR_NOOP("Font Family:"));
      if (const std::optional<fm::FontPick> pick = fm::font_combo(app, ctx, "psfam", family, k_font_field_width))
        store_font_pick(d, fields, *pick);
      ImGui::TableNextRow();
      caption_cell(ctx, language, TR_NOOP("Font Style:"));
      font_style_field(app, ctx, d, fields, family);
    }
  }
  {
    // Four columns hold two pairs of caption and control. It is a table of its own so that the
    // wide font fields above do not set its column widths.
    const Grid grid("psc2", 4, k_column_gap, k_row_gap);
    if (grid.open()) {
      ImGui::TableNextRow();
      caption_cell(ctx, language, TR_NOOP("Size:"));
      number_row(ctx, d, fields, k_size_row);
      caption_cell(ctx, language, TR_NOOP("Leading:"));
      leading_field(ctx, d, fields);
      ImGui::TableNextRow();
      caption_cell(ctx, language, TR_NOOP("Kerning:"));
      choice_row(language, ctx, d, fields, "kerning", kerning_choices());
      caption_cell(ctx, language, TR_NOOP("Tracking:"));
      number_row(ctx, d, fields, k_tracking_row);
      ImGui::TableNextRow();
      caption_cell(ctx, language, TR_NOOP("Case:"));
      choice_row(language, ctx, d, fields, "capitalization", case_choices());
      caption_cell(ctx, language, TR_NOOP("Position:"));
      choice_row(language, ctx, d, fields, "position", position_choices());
    }
  }
  ImGui::Dummy({0.0f, k_check_row_gap});
  // This table stays open until the function returns, so anything added after the check boxes
  // would land inside it.
  const Grid grid("pscb", 2, k_check_column_gap, k_check_row_gap);
  if (!grid.open()) return;
  ImGui::TableNextRow();
  check_cell(language, ctx, d, fields, "underline", TR_NOOP("Underline"));
  check_cell(language, ctx, d, fields, "ligatures", TR_NOOP("Ligatures"));
  ImGui::TableNextRow();
  check_cell(language, ctx, d, fields, "strikethrough", TR_NOOP("Strikethrough"));
  check_cell(language, ctx, d, fields, "noBreak", TR_NOOP("No Break"));
}

void advanced_character_formats(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields) {
  const Grid grid("csa", 2, k_column_gap, k_row_gap);
  if (!grid.open()) return;
  // Each entry pairs a caption with the row description that supplies the key, suffix, scale and
  // limits to `number_row`.
  constexpr std::array<std::pair<std::string_view, const CharNumberRow*>, 4> k_rows{{
      {TR_NOOP("Horizontal Scale:"), &k_hscale_row},
      {TR_NOOP("Vertical Scale:"), &k_vscale_row},
      {TR_NOOP("Baseline Shift:"), &k_baseline_row},
      {TR_NOOP("Skew:"), &k_skew_row},
  }};
  for (const auto& [caption, row] : k_rows) {
    ImGui::TableNextRow();
    caption_cell(ctx, language, caption);
    number_row(ctx, d, fields, *row);
  }
  ImGui::TableNextRow();
  caption_cell(ctx, language, TR_NOOP("Language:"));
  choice_row(language, ctx, d, fields, "language", language_choices());

  ImGui::TableNextRow();
  caption_cell(ctx, language, TR_NOOP("Digits:"));
  const std::span<const panels::properties::typography::DigitChoice> digits =
      panels::properties::typography::digit_choices();
  const Json current = fields.get(d, "digits");
  // The number of entries before the real choices: tri-state mode puts a blank one first, so there
  // a pick of 2 means `digits[1]`, and otherwise `digits[2]`. The labels, the tick and the stored
  // value must all use this same offset.
  const std::size_t first = fields.tristate ? 1 : 0;
  std::vector<std::string> labels;
  if (fields.tristate) labels.emplace_back(" ");
  std::string face;
  for (const auto& choice : digits) {
    labels.push_back(panels::properties::typography::digit_label(language, choice));
    // With no matching choice `face` stays empty and the closed combo shows no text.
    if (face.empty() && current == Json(std::string(choice.value))) face = labels.back();
  }
  const ui::scope::Id outer{"cs"};
  const ui::scope::Id inner{"digits"};
  const std::optional<std::size_t> picked = user_combo(
      ctx, "##digits", face, labels,
      [&](std::size_t i) { return i < first ? current.is_null() : current == Json(std::string(digits[i - first].value)); },
      k_digits_width);
  mark_item(ctx, "csdigits");
  if (picked) fields.set(d, "digits", *picked < first ? Json(nullptr) : Json(std::string(digits[*picked - first].value)));
}

void character_color(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                     const doc::Document& doc) {
  // Read before the two labels are drawn, so a click on one of them switches the list and the tint
  // row in the next frame.
  const bool stroke = color_target_is_stroke(d);
  const std::string_view key = stroke ? "stroke" : "fill";
  if (selectable_label(ctx, "csfilltarget", tr(language, TR_NOOP("Fill")), !stroke)) d.fields["colorTarget"] = "fill";
  ImGui::SameLine();
  if (selectable_label(ctx, "csstroketarget", tr(language, TR_NOOP("Stroke")), stroke))
    d.fields["colorTarget"] = "stroke";

  const Json current = fields.get(d, key);
  const std::string current_name = text_of(current);
  std::optional<std::string> picked;
  {
    // The key in the id keeps the fill list and the stroke list apart.
    const ui::ScrollArea scroll(ctx, fmt::format("cscolor{}", key), 0.0f, k_color_list_height);
    const float width = ImGui::GetContentRegionAvail().x;
    const doc::SwatchList& list = *doc.swatches;
    // Only the rows in view are drawn.
    ImGuiListClipper clipper;
    // The clipper works out the visible rows from this height, so it must equal what one row takes
    // up, spacing included; otherwise rows would be missing or the scroll range wrong.
    clipper.Begin(static_cast<int>(list.size()), panels::k_swatch_menu_row_height + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        // The list index keeps the ids of rows distinct.
        const ui::scope::Id row{i};
        const std::string& name = list[static_cast<std::size_t>(i)].name;
        if (panels::swatch_menu_row(ctx, doc, name, current_name, width)) picked = name;
        mark_item(ctx, "csswatch:" + name);
      }
  }
  // Stored after the list is done, so that all its rows are drawn against the same current colour.
  if (picked) fields.set(d, key, swatch_pick_value(current, *picked, fields.tristate));

  const Grid grid("cscg", 2, k_column_gap, k_row_gap);
  if (!grid.open()) return;
  ImGui::TableNextRow();
  caption_cell(ctx, language, TR_NOOP("Tint:"));
  // Only the tint follows the chosen target; the weight and the check box below it belong to the
  // stroke and are shown for the fill too.
  number_row(ctx, d, fields, stroke ? k_stroke_tint_row : k_fill_tint_row);
  ImGui::TableNextRow();
  caption_cell(ctx, language, TR_NOOP("Weight:"));
  number_row(ctx, d, fields, k_stroke_weight_row);
  ImGui::TableNextRow();
  // Leaves the caption cell empty; `check_cell` moves on one column by itself, which puts the box
  // under the other controls.
  ImGui::TableNextColumn();
  check_cell(language, ctx, d, fields, "strokeBehindFill", TR_NOOP("Stroke Behind Fill"));
}

void open_type_features(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields) {
  // A working copy that the check boxes, the figure combo and the set buttons all change in turn;
  // the field is written once at the end.
  std::vector<std::string> list = feature_list(fields.get(d, "otfFeatures"));
  bool changed = false;
  {
    const Grid grid("csot", 2, k_check_column_gap, k_check_row_gap);
    if (grid.open()) {
      for (std::size_t i = 0; i < k_features.size(); ++i) {
        if (i % 2 == 0) ImGui::TableNextRow();
        ImGui::TableNextColumn();
        const FeatureBox& box = k_features[i];
        bool on = otf::is_on(list, box.tag);
        const std::string id = fmt::format("cs{}", box.tag);
        const ui::scope::Id scoped{id.c_str()};
        if (ImGui::Checkbox("##feature", &on)) {
          // Applied at once, so the figure style and the sets read further down already see this
          // change.
          otf::set(list, box.tag, on);
          changed = true;
        }
        mark_item(ctx, id);
        const std::string label = tr(language, box.label);
        ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::check_box, .label = label,
                                  .selected = on});
        ImGui::SameLine();
        text_label(ctx, language, label);
      }
    }
  }
  ImGui::Dummy({0.0f, k_row_gap});
  text_label(ctx, language, tr(language, TR_NOOP("Figure Style:")));
  ImGui::SameLine();
  // Figure styles are kept as features in the same list, so the current one is worked out from the
  // list rather than read from a field.
  const std::string_view figures = otf::figures(list);
  std::vector<std::string> labels;
  std::string face;
  for (const otf::FigureStyle& f : otf::k_figure_styles) {
    labels.push_back(tr(language, f.label));
    if (f.name == figures) face = labels.back();
  }
  {
    const ui::scope::Id scoped{"csfig"};
    const std::optional<std::size_t> picked = user_combo(
        ctx, "##figures", face, labels, [&](std::size_t i) { return otf::k_figure_styles[i].name == figures; },
        k_figure_width);
    mark_item(ctx, "csfig");
    if (picked) {
      // `set_figures` changes the list in place, so the old one is needed for the comparison.
      const std::vector<std::string> before = list;
      // Choosing the style already in force leaves the list, and so the field, as they were.
      if (otf::set_figures(list, otf::k_figure_styles[*picked].name) && list != before) changed = true;
    }
  }
  ImGui::Dummy({0.0f, k_check_row_gap});
  text_label(ctx, language, tr(language, TR_NOOP("Stylistic Sets")));
  {
    // A bit mask in which set n is bit n − 1: set 3 is 1 << 2 = 4.
    const std::uint32_t sets = otf::stylistic_sets(list);
    const Grid grid("csss", k_sets_per_row, k_set_gap, k_set_gap);
    if (grid.open()) {
      for (unsigned n = 1; n <= otf::k_stylistic_set_count; ++n) {
        // Starts a row at set 1, then 11, and so on.
        if ((n - 1) % k_sets_per_row == 0) ImGui::TableNextRow();
        ImGui::TableNextColumn();
        const std::uint32_t bit = std::uint32_t(1) << (n - 1);
        if (selectable_label(ctx, fmt::format("csss{}", n), std::to_string(n), (sets & bit) != 0,
                             {k_set_button_width, k_set_button_height})) {
          // Flips just the clicked set and keeps the others: with sets 1 and 3 on (mask 5), a
          // click on 3 gives 5 ^ 4 = 1, which leaves set 1.
          otf::set_stylistic_sets(list, sets ^ bit);
          changed = true;
        }
      }
    }
  }
  // Without this return, showing the section would be enough to write an inherited list into the
  // dialog's own fields.
  if (!changed) return;
  // The whole list is stored, not the difference: with "dlig" inherited, ticking "frac" writes
  // both tags. Switching off the last feature stores an empty array, not null.
  Json stored = Json::array();
  for (std::string& f : list) stored.push_back(std::move(f));
  fields.set(d, "otfFeatures", std::move(stored));
}

void connect_char_sections() {
  // Only the character style dialog gets "general"; the other four go to both dialogs. The ids are
  // the keys by which the dialogs find a section's body, so they must match the ids in the section
  // lists.
  add_section(false, "general", &general_body);
  for (const bool paragraph : {true, false}) {
    add_section(paragraph, "chars", &basic_body);
    add_section(paragraph, "advanced", &advanced_body);
    add_section(paragraph, "color", &color_body);
    add_section(paragraph, "openType", &open_type_body);
  }
}

}  // namespace vt::app_ui::dialogs::style
