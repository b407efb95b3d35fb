/*
 * Draws the bullets and numbering section of a style dialog, together with the small value rules
 * its controls depend on. bullets_section gathers fonts, families and character style names into a
 * ListUi and passes them to bullets_and_numbering, which asks list_rows for the setting keys that
 * suit the current list type and draws a row or two for each. The dialog is the shared state:
 * controls read through para_value, with the base as second source, and write through para_set
 * when the user changes something. Most values are read before their control is drawn, so a change
 * usually shows in dependent controls on the next frame. The helpers that turn stored JSON into
 * numbers, choices and text touch no widgets.
 */
#include "app-ui/dialogs/style/bullets.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/style/fields.h"
#include "app-ui/dialogs/style/rows_internal.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/glyphs.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "ui/field.h"
#include "ui/scopes.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;
namespace fm = panels::font_menu;

// Both shown and stored: picking it writes this text as the character style's name, so it must
// stay untranslated here.
constexpr std::string_view k_no_style = "[None]";
constexpr float k_column_gap = 8.0f;
constexpr float k_row_gap = 6.0f;

// Each entry is compared whole with the stored bulletChar, and its index serves as its widget id.
// A new entry must also go into the want_glyphs text in bullet_char, which repeats this list by
// hand.
constexpr auto k_presets = std::to_array<std::string_view>({"\u2022", "\u2013", "\u2014", "\u00bb", "*"});

// The first of each pair is the key that list_rows compares against, the second the caption.
// Renaming a key here without changing list_rows would send that type to its fallback branch.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_list_types{{
    {"none", TR_NOOP("None")},
    {"bullets", TR_NOOP("Bullets")},
    {"numbers", TR_NOOP("Numbers")},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> k_number_styles{{
    {"arabic", "1, 2, 3, 4..."},
    {"upperRoman", "I, II, III, IV..."},
    {"lowerRoman", "i, ii, iii, iv..."},
    {"upperLetters", "A, B, C, D..."},
    {"lowerLetters", "a, b, c, d..."},
    {"arabicLeadingZero", "01, 02, 03..."},
    {"arabicThreeDigits", "001, 002, 003..."},
    {"arabicFourDigits", "0001, 0002, 0003..."},
    {"symbols", "*, \u2020, \u2021, \u00a7..."},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_aligns{{
    {"left", TR_NOOP("Left")},
    {"center", TR_NOOP("Center")},
    {"right", TR_NOOP("Right")},
}};

std::string tr(std::string_view language, std::string_view english) { return std::string(i18n::tr(language, english)); }

/// A whole number of at least 0, whatever JSON number kind holds it.
std::optional<std::uint64_t> whole(const std::optional<Json>& v) {
  // Unsigned numbers are tested before signed ones, so a value above the signed 64-bit range is
  // not squeezed through int64_t.
  if (!v || !v->is_number()) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    const std::int64_t i = v->get<std::int64_t>();
    return i < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(i));
  }
  const double f = v->get<double>();
  // The bound is 2^64, the first double that no longer fits the result; casting it would be
  // undefined. So 3.0 gives 3, while 2.5, -1.0 and infinity give nothing.
  if (!std::isfinite(f) || f < 0.0 || f != std::trunc(f) || f >= 18446744073709551616.0) return std::nullopt;
  return static_cast<std::uint64_t>(f);
}

// A missing value and one that is not a string both come back empty, which callers take as "not
// chosen": the default list, or the paragraph's font.
std::string text_field_of(const Dialog& d, const Json& base, std::string_view key) {
  const std::optional<Json> v = para_value(d, base, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

/// The next row: its translated caption, then the cell of its control.
void row(ui::Context& ctx, std::string_view language, std::string_view english) {
  // Needs the two-column table to be open, and leaves the cursor in the second column. An empty
  // caption still uses up the first cell, so the control lines up with those above it.
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  if (!english.empty()) text_label(ctx, language, tr(language, english));
  ImGui::TableNextColumn();
}

// The first name is the empty string, which is what gets stored for the default list and is shown
// as "[Default]". Without a document that is the only entry. A stored name the document no longer
// has is still shown on the closed combo, but no entry is marked.
void list_combo(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, const doc::Document* doc) {
  const std::string current = text_field_of(d, base, "listName");
  const std::string fallback = tr(language, TR_NOOP("[Default]"));
  std::vector<std::string> names{std::string()};
  if (doc)
    for (const auto& l : doc->settings.lists) names.push_back(l.name);
  const ui::scope::Id id{"pslist"};
  if (const std::optional<std::size_t> picked = user_combo(
          ctx, "##combo", current.empty() ? fallback : current, names.size(),
          [&](std::size_t k) { return names[k].empty() ? fallback : names[k]; },
          [&](std::size_t k) { return names[k] == current; }, k_bullets_combo_width))
    para_set(d, "listName", Json(names[*picked]));
}

// The mode is not stored by itself: it follows from whether startAt holds a whole number. The
// number field goes by the value read at the top, so after "Start At" is picked it appears on the
// next frame.
void mode_row(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base) {
  const std::optional<std::uint64_t> start = start_number(para_value(d, base, "startAt"));
  const std::array<std::string, 2> labels{tr(language, TR_NOOP("Continue from Previous Number")),
                                          tr(language, TR_NOOP("Start At"))};
  {
    const ui::scope::Id id{"psmode"};
    if (const std::optional<std::size_t> picked =
            user_combo(ctx, "##combo", labels[start ? 1 : 0], labels,
                       [&](std::size_t k) { return (k == 1) == start.has_value(); }, k_bullets_combo_width)) {
      // Picking the mode already in force with a number set yields no value, and the user's number
      // stays.
      if (std::optional<Json> v = mode_choice(start, *picked)) para_set(d, "startAt", std::move(*v));
    }
  }
  if (!start) return;
  ImGui::SameLine();
  if (const std::optional<double> typed =
          app_ui::widgets::NumField::number("psstartat", double(*start), "", 0).width(k_start_at_width).show(ctx))
    para_set(d, "startAt", Json(start_at_value(*typed)));
  rows::mark(ctx, "psstartat");
}

void restart_row(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base) {
  const std::uint32_t level = restart_level(para_value(d, base, "listLevel"));
  // Level 1 has no level above it to restart after, so both controls are greyed out there, though
  // still drawn.
  ImGui::BeginDisabled(level < 2);
  (void)para_check(ctx, d, base, "restartNumbers", tr(language, TR_NOOP("Restart Numbers at This Level After:")));
  ImGui::SameLine();
  // Zero stands for any previous level. After the list level is lowered, the stored number may lie
  // outside the choices, say 5 at level 3; it is then still shown but marks no entry, and is only
  // replaced when the user picks one.
  const std::uint64_t current = whole(para_value(d, base, "restartAfterLevel")).value_or(0);
  const std::vector<std::uint32_t> choices = restart_choices(level);
  const std::string any = tr(language, TR_NOOP("Any Previous Level"));
  const auto label = [&](std::uint64_t v) { return v == 0 ? any : fmt::format("{}", v); };
  {
    const ui::scope::Id id{"psrestartafter"};
    if (const std::optional<std::size_t> picked = user_combo(
            ctx, "##combo", label(current), choices.size(), [&](std::size_t k) { return label(choices[k]); },
            [&](std::size_t k) { return choices[k] == current; }, k_restart_width))
      para_set(d, "restartAfterLevel", Json(std::uint64_t{choices[*picked]}));
  }
  ImGui::EndDisabled();
}

// The checkbox mirrors whether listTab holds a number; unticking it stores null. The position
// field uses the value read before the checkbox, so it appears the frame after ticking.
void tab_row(ui::Context& ctx, Dialog& d, const Json& base, geom::Unit unit) {
  const std::optional<Json> tab = para_value(d, base, "listTab");
  const std::optional<double> at = tab ? number_of(&*tab) : std::nullopt;
  bool on = at.has_value();
  {
    const ui::scope::Id id{"pslisttabon"};
    if (ImGui::Checkbox("##check", &on)) {
      // The new tab starts at the left indent: with an indent of 18 it is stored as 18, and
      // without a positive one the default is used.
      const std::optional<Json> left = para_value(d, base, "leftIndent");
      para_set(d, "listTab", on ? Json(list_tab_on(left ? number_of(&*left) : std::nullopt)) : Json(nullptr));
    }
    rows::mark(ctx, "pslisttabon");
  }
  if (!at) return;
  ImGui::SameLine();
  if (const std::optional<double> typed =
          app_ui::widgets::NumField::measure("pslisttab", *at, unit).width(k_list_tab_width).show(ctx))
    para_set(d, "listTab", Json(list_tab_value(*typed)));
}

}  // namespace

// Leaves the paragraph's family and style empty for the caller to fill in, as they come from the
// character settings and not from the app. Without an active document the character style list is
// empty too.
ListUi ListUi::new_parts(const AppCore& app) {
  ListUi out{.char_styles = {}, .families = fm::font_menu(app), .fonts = fm::fonts(app), .scope = fm::font_scope(app),
             .para_family = {}, .para_style = {}};
  if (const engine::DocState* active = app.session.active())
    for (const doc::CharacterStyle& s : active->doc->styles->character) out.char_styles.push_back(s.name);
  return out;
}

// The span views constant storage, so callers may keep it as long as they like.
std::span<const std::string_view> preset_bullets() noexcept { return k_presets; }

std::string list_type_of(const Dialog& d, const Json& base) {
  const std::optional<Json> v = para_value(d, base, "listType");
  return v && v->is_string() ? v->get<std::string>() : std::string("none");
}

// The order of the keys is the order of the rows on screen. A key added here also needs a branch
// in bullets_and_numbering, or it draws nothing. "none" stops at the type itself; a type that is
// neither bullets nor numbers gets only the level, the alignment and the indents.
std::vector<std::string_view> list_rows(std::string_view list_type) {
  std::vector<std::string_view> out{"listType"};
  if (list_type == "none") return out;
  out.push_back("listLevel");
  if (list_type == "bullets")
    out.insert(out.end(), {"bulletChar", "bulletFont", "listSeparator", "bulletCharStyle", "bulletAlign"});
  else if (list_type == "numbers")
    out.insert(out.end(), {"listName", "numberStyle", "numberExpression", "numberCharStyle", "startAt",
                           "restartNumbers", "numberAlign"});
  else
    out.push_back("numberAlign");
  out.insert(out.end(), {"leftIndent", "firstLineIndent", "listTab"});
  return out;
}

// A missing, negative or fractional level counts as 1, 0 is raised to 1, and anything above the
// maximum is lowered to it.
std::uint32_t restart_level(const std::optional<Json>& level) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(whole(level).value_or(1), 1, k_list_level_max));
}

// Zero, for any previous level, then every level above the given one in the hierarchy: level 4
// gives 0, 1, 2, 3 and level 1 gives just 0. The cap keeps an oversized argument from listing
// levels past the maximum.
std::vector<std::uint32_t> restart_choices(std::uint32_t level) {
  std::vector<std::uint32_t> out{0};
  for (std::uint32_t l = 1; l < std::min(level, k_list_level_max + 1); ++l) out.push_back(l);
  return out;
}

// Rounds before clamping, so 2.6 becomes 3 and -4 becomes 0. Non-finite input is turned away
// first, since clamp passes NaN through and casting that to an integer is undefined.
std::uint64_t start_at_value(double typed) noexcept {
  if (!std::isfinite(typed)) return 1;
  return static_cast<std::uint64_t>(std::clamp(std::round(typed), 0.0, k_start_at_max));
}

// Two kinds of "nothing" differ here: a JSON null is a value to store and means continue, while an
// empty optional means leave startAt alone. With a start of 7, picking entry 1 returns the empty
// optional and 7 survives; with no start it returns 1.
std::optional<Json> mode_choice(std::optional<std::uint64_t> start, std::size_t picked) {
  if (picked == 0) return Json(nullptr);
  if (!start) return Json(std::uint64_t{1});
  return std::nullopt;
}

// An empty result means the numbering continues. Zero is a valid start, so test for presence and
// not for a non-zero value.
std::optional<std::uint64_t> start_number(const std::optional<Json>& v) {
  return whole(v);
}

double list_tab_on(std::optional<double> left_indent) noexcept {
  return left_indent && std::isfinite(*left_indent) && *left_indent > 0.0 ? *left_indent : k_default_list_tab;
}

// The finite test is needed because std::max would hand a NaN straight back. Negative positions
// become 0.
double list_tab_value(double typed) noexcept { return std::isfinite(typed) ? std::max(typed, 0.0) : 0.0; }

// Spells a real tab as the two characters "^t", so "a", tab, "b" shows as "a^tb". Going byte by
// byte cannot split a UTF-8 character, as a tab byte never occurs inside one. There is no way
// back: edited text is stored with the spelling.
std::string shown_list_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\t') out += "^t";
    else out += c;
  }
  return out;
}

// "[None]" comes first, and a style of that very name is dropped so that the entry appears once.
// The other names keep their order.
std::vector<std::string> list_char_styles(std::span<const std::string> char_styles) {
  std::vector<std::string> out{std::string(k_no_style)};
  for (const std::string& s : char_styles)
    if (s != k_no_style) out.push_back(s);
  return out;
}

// Chooses the face the glyph grid draws from. With no bullet font the paragraph's family and style
// are taken as a pair and bulletFontStyle is ignored. With a family but no style, the first style
// the font list reports is used, or "Regular" when it reports none.
GlyphFace glyph_face(const Dialog& d, const Json& base, const ListUi& ui) {
  const std::string family = text_field_of(d, base, "bulletFont");
  if (family.empty()) return {ui.para_family, ui.para_style};
  std::string style = text_field_of(d, base, "bulletFontStyle");
  if (style.empty()) {
    const std::vector<std::string> styles = ui.fonts.styles(family);
    style = styles.empty() ? std::string("Regular") : styles.front();
  }
  return {family, style};
}

// Presets, a free text field and the glyph grid all write the same bulletChar, so the last one
// used wins. The grid takes a second table row, drawn only while bulletGlyphs is set in the
// dialog.
void bullet_char(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, const ListUi& ui) {
  row(ctx, language, TR_NOOP("Bullet Character:"));
  std::string current = text_field_of(d, base, "bulletChar");
  // Holds the presets plus the ellipsis in the "Glyphs…" caption.
  ctx.want_glyphs("\u2022\u2013\u2014\u00bb*\u2026");
  for (std::size_t i = 0; i < k_presets.size(); ++i) {
    const ui::scope::Id id{static_cast<int>(i)};
    if (i > 0) ImGui::SameLine();
    // ImGui shows only what stands before "##", so the suffix goes into the id and not on the
    // button.
    const std::string label = fmt::format("{}##preset", k_presets[i]);
    if (ImGui::Selectable(rtl::Shown(ctx, label).c_str(), current == k_presets[i], 0,
                          {k_preset_width, k_preset_height}))
      para_set(d, "bulletChar", Json(std::string(k_presets[i])));
  }
  ImGui::SameLine();
  {
    const ui::scope::Id id{"psbulletchar"};
    ImGui::SetNextItemWidth(k_bullet_field_width);
    // A character past U+FFFF is shown read-only and so kept byte for byte.
    if (rtl::text_field(ctx, "##text", current)) para_set(d, "bulletChar", Json(current));
    rows::mark(ctx, "psbulletChar");
  }
  ImGui::SameLine();
  const bool open = d.b("bulletGlyphs");
  // The size is measured from the caption because a Selectable of zero width stretches across the
  // rest of the row.
  if (ImGui::Selectable(
          rtl::Shown(ctx, fmt::format("{}##psglyphs", tr(language, TR_NOOP("Glyphs\u2026")))).c_str(), open,
          0, ImGui::CalcTextSize(tr(language, TR_NOOP("Glyphs\u2026")).c_str())))
    d.fields["bulletGlyphs"] = !open;
  rows::mark(ctx, "psbulletGlyphs");
  // Read again instead of using the earlier flag, so the grid opens or closes in the same frame as
  // the click.
  if (!d.b("bulletGlyphs")) return;

  row(ctx, language, {});
  // Room for the search field with its spacing, the grid, and the child window's padding at top
  // and bottom.
  const float height = ImGui::GetFrameHeightWithSpacing() + k_glyph_grid_height + 2.0f * ImGui::GetStyle().WindowPadding.y;
  const ui::scope::Child block("psbnglyphs", {k_glyph_block_width, height});
  std::string query = d.s("bulletGlyphQuery");
  ImGui::SetNextItemWidth(k_glyph_block_width);
  const std::string hint = tr(language, TR_NOOP("Search: character or U+code"));
  if (rtl::text_field_hinted(ctx, "##psglyphquery", query, hint.c_str())) d.fields["bulletGlyphQuery"] = query;
  const GlyphFace face = glyph_face(d, base, ui);
  // Trims spaces and tabs for the search alone; the field keeps what was typed. The view points
  // into query, which must stay unchanged until the grid is drawn.
  const std::string_view search = [&] {
    std::string_view s = query;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  }();
  // Measured after the search field has been placed, so the grid's area begins below it.
  const ImVec2 at = ImGui::GetCursorScreenPos(), room = ImGui::GetContentRegionAvail();
  ui::Area area{ctx, ui::Rect{{at.x, at.y}, {at.x + room.x, at.y + room.y}}};
  const panels::glyphs::Picked picked =
      panels::glyphs::grid(area, ui.fonts, ui.scope, face.family, face.style, search, k_glyph_grid_height);
  if (picked.clicked) para_set(d, "bulletChar", Json(panels::glyphs::utf8(*picked.clicked)));
}

// Entry 0 is the paragraph's font, which moves the families up by one: with three families there
// are four entries, and entry 3 is the family at index 2. When the family list is null only entry
// 0 exists, so name is never asked to look into it.
void bullet_font(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, const ListUi& ui) {
  const std::string family = text_field_of(d, base, "bulletFont");
  const std::string paragraph_font = tr(language, TR_NOOP("(Paragraph Font)"));
  const std::size_t count = ui.families ? ui.families->size() : 0;
  row(ctx, language, TR_NOOP("Font Family:"));
  {
    const ui::scope::Id id{"psbulletfont"};
    const auto name = [&](std::size_t k) { return (*ui.families)[k - 1].name; };
    if (const std::optional<std::size_t> picked = user_combo(
            ctx, "##combo", family.empty() ? paragraph_font : family, count + 1,
            [&](std::size_t k) { return k == 0 ? paragraph_font : name(k); },
            [&](std::size_t k) { return k == 0 ? family.empty() : name(k) == family; }, k_bullets_combo_width)) {
      // Family and style are written together in both branches; otherwise a style of the previous
      // font could stay behind with a family that lacks it.
      if (*picked == 0) {
        para_set(d, "bulletFont", Json(std::string()));
        para_set(d, "bulletFontStyle", Json(std::string()));
      } else {
        const std::string chosen = name(*picked);
        const std::vector<std::string> styles = ui.fonts.styles(chosen);
        para_set(d, "bulletFont", Json(chosen));
        para_set(d, "bulletFontStyle", Json(styles.empty() ? std::string() : styles.front()));
      }
    }
    rows::mark(ctx, "psbulletFont");
  }
  row(ctx, language, TR_NOOP("Font Style:"));
  // Read afresh after the family combo, so the style row already lists the styles of a family
  // picked in this frame.
  const std::string now = text_field_of(d, base, "bulletFont");
  // With the paragraph's font in use there is no separate style to choose, so the combo is
  // disabled and its list left empty.
  ImGui::BeginDisabled(now.empty());
  const std::string style = text_field_of(d, base, "bulletFontStyle");
  const std::vector<std::string> styles = now.empty() ? std::vector<std::string>{} : ui.fonts.styles(now);
  {
    const ui::scope::Id id{"psbulletstyle"};
    if (const std::optional<std::size_t> picked =
            user_combo(ctx, "##combo", style, styles, [&](std::size_t k) { return styles[k] == style; },
                       k_bullets_combo_width))
      para_set(d, "bulletFontStyle", Json(styles[*picked]));
  }
  ImGui::EndDisabled();
}

void list_text(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, std::string_view english,
               std::string_view key) {
  row(ctx, language, english);
  // Nothing is written until the user edits the field, so a stored tab stays a tab when the dialog
  // is merely opened and shown.
  std::string shown = shown_list_text(text_field_of(d, base, key));
  const ui::scope::Id id{fmt::format("pslisttext{}", key).c_str()};
  ImGui::SetNextItemWidth(k_list_text_width);
  // Stored exactly as typed: "^t" stays two characters until the label is built.
  if (rtl::text_field(ctx, "##text", shown)) para_set(d, key, Json(shown));
  rows::mark(ctx, fmt::format("ps{}", key));
}

// Names are translated for display only. Matching and storing use the untranslated name, so the
// setting does not depend on the interface language. A missing value shows as "[None]".
void list_char_style(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, std::string_view key,
                     std::span<const std::string> char_styles) {
  const std::optional<Json> v = para_value(d, base, key);
  const std::string current = v && v->is_string() ? v->get<std::string>() : std::string(k_no_style);
  const std::vector<std::string> names = list_char_styles(char_styles);
  const ui::scope::Id outer{"pslistcs"};
  const ui::scope::Id inner{std::string(key).c_str()};
  if (const std::optional<std::size_t> picked = user_combo(
          ctx, "##combo", std::string(i18n::style_name(language, current)), names.size(),
          [&](std::size_t k) { return std::string(i18n::style_name(language, names[k])); },
          [&](std::size_t k) { return names[k] == current; }, k_bullets_combo_width))
    para_set(d, key, Json(names[*picked]));
}

// The document may be null: measures are then in points and no named lists are offered. The list
// type is read once before any row is drawn, so picking another type changes the set of rows on
// the next frame.
void bullets_and_numbering(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base,
                           const doc::Document* doc, const ListUi& ui) {
  const geom::Unit unit = doc ? doc->settings.horizontal_units : geom::Unit::points;
  const std::string type = list_type_of(d, base);
  const ui::ScrollArea scroll(ctx, "psbnscroll", 0.0f, k_bullets_height);
  // ImGui pads both sides of a cell, so half of each gap is given: 4 on either side makes the 8
  // between columns. It is pushed before the table begins, as the table takes its column padding
  // from the style at that point.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_column_gap / 2.0f, k_row_gap / 2.0f});
  if (ImGui::BeginTable("psbn", 2, ImGuiTableFlags_SizingFixedFit)) {
    for (const std::string_view key : list_rows(type)) {
      if (key == "listType") {
        row(ctx, language, TR_NOOP("List Type:"));
        (void)para_choice(language, ctx, d, base, key, k_list_types);
        rows::mark(ctx, "pslistType");
      } else if (key == "listLevel") {
        row(ctx, language, TR_NOOP("Level:"));
        (void)para_count(ctx, d, base, key, 1, k_list_level_max);
      } else if (key == "bulletChar") {
        bullet_char(language, ctx, d, base, ui);
      } else if (key == "bulletFont") {
        bullet_font(language, ctx, d, base, ui);
      } else if (key == "listSeparator") {
        list_text(language, ctx, d, base, TR_NOOP("Text After:"), key);
      } else if (key == "numberExpression") {
        list_text(language, ctx, d, base, TR_NOOP("Number:"), key);
      } else if (key == "bulletCharStyle" || key == "numberCharStyle") {
        row(ctx, language, TR_NOOP("Character Style:"));
        list_char_style(language, ctx, d, base, key, ui.char_styles);
      } else if (key == "listName") {
        row(ctx, language, TR_NOOP("List:"));
        list_combo(language, ctx, d, base, doc);
      } else if (key == "numberStyle") {
        row(ctx, language, TR_NOOP("Format:"));
        (void)para_choice(language, ctx, d, base, key, k_number_styles);
      } else if (key == "startAt") {
        row(ctx, language, TR_NOOP("Mode:"));
        mode_row(language, ctx, d, base);
      } else if (key == "restartNumbers") {
        // No caption in the first column, because the checkbox carries its own.
        row(ctx, language, {});
        restart_row(language, ctx, d, base);
      } else if (key == "bulletAlign" || key == "numberAlign") {
        row(ctx, language, TR_NOOP("Alignment:"));
        (void)para_choice(language, ctx, d, base, key, k_aligns);
        rows::mark(ctx, fmt::format("ps{}", key));
      } else if (key == "leftIndent") {
        row(ctx, language, TR_NOOP("Left Indent:"));
        (void)para_measure(ctx, d, base, key, unit);
      } else if (key == "firstLineIndent") {
        row(ctx, language, TR_NOOP("First Line Indent:"));
        (void)para_measure(ctx, d, base, key, unit);
      } else if (key == "listTab") {
        row(ctx, language, TR_NOOP("Tab Position:"));
        tab_row(ctx, d, base, unit);
      }
    }
    // Called only if BeginTable returned true, whereas the style pop below runs either way to
    // match its push.
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

// Builds the ListUi anew on each call, so it follows changes to the document's styles. The font
// family and style come from the character settings, for the glyph grid to use when no bullet font
// is set; a value that is not a string becomes empty. A section without a paragraph base passes a
// JSON null in its place.
void bullets_section(const SectionContext& s) {
  ListUi ui = ListUi::new_parts(s.app);
  const Json family = s.chars.get(s.d, "fontFamily");
  const Json style = s.chars.get(s.d, "fontStyle");
  ui.para_family = family.is_string() ? family.get<std::string>() : std::string();
  ui.para_style = style.is_string() ? style.get<std::string>() : std::string();
  bullets_and_numbering(s.app.state.language, s.ctx, s.d, s.para_base ? *s.para_base : Json(nullptr), &s.doc, ui);
}

void connect_bullets_section() { add_section(true, "bullets", bullets_section); }

}  // namespace vt::app_ui::dialogs::style
