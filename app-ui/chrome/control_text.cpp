/*
 * Draws the text controls of the bar and translates between the selection's attributes and the
 * fields that show them. `read_shown` flattens the attribute JSON into a `TextShown`, from which
 * either the character or the paragraph groups are drawn. A committed field or click becomes a
 * `PendingEdit`, `command_of` turns that into an engine command, and `run` sends it. Tables hold
 * the rows, so the field, its reading and its edit agree on key, unit and range. `TextShown` is
 * taken once at the start of a frame and stays as it was while commands run, so changes show from
 * the next frame.
 */
#include "app-ui/chrome/control_text.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/control_bar.h"
#include "app-ui/chrome/draw_kit.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/font_menu/pickers.h"
#include "app-ui/chrome/controls/selection.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::chrome {
namespace {

using Json = base::json::Value;
namespace text = panels::properties::text;

// Shared by the font size and leading rows.
constexpr std::array<double, 14> k_size_presets{6, 8, 9, 10, 11, 12, 14, 18, 24, 30, 36, 48, 60, 72};
constexpr std::array<double, 14> k_tracking_presets{-100, -75, -50, -25, -10, -5, 0, 5, 10, 25, 50, 75, 100, 200};
// These are percentages as the field shows them, not the factors stored in the attributes;
// `edit_of` divides by 100 on the way out.
constexpr std::array<double, 11> k_scale_presets{25, 50, 75, 80, 90, 100, 110, 120, 125, 150, 200};

// The bounds of the indent and spacing rows are the paragraph fields' (`para_field_min`), checked
// against them by the tests.
constexpr std::array<NumberRow, k_number_rows> k_rows{{
    {"font-size", TR_NOOP("Font Size"), "csize", "size", false, " pt", 2, 84, k_size_presets, {}, 0.1, 1296, Sends::chars},
    {"leading", TR_NOOP("Leading"), "clead", "leading", false, " pt", 2, 84, k_size_presets, {}, 0, 5000, Sends::leading},
    {"tracking", TR_NOOP("Tracking"), "ctrack", "tracking", false, "", 0, 92, k_tracking_presets, 5.0, -1000, 10000, Sends::chars},
    {"vscale", TR_NOOP("Vertical Scale"), "cvs", "vScale", false, "%", 1, 84, k_scale_presets, {}, 1, 1000, Sends::percent},
    {"hscale", TR_NOOP("Horizontal Scale"), "chs", "hScale", false, "%", 1, 84, k_scale_presets, {}, 1, 1000, Sends::percent},
    {"baseline-shift", TR_NOOP("Baseline Shift"), "cbs", "baselineShift", false, " pt", 2, 76, {}, {}, -5000, 5000, Sends::chars},
    {"skew", TR_NOOP("Skew (False Italic)"), "csk", "skew", false, "\u00b0", 1, 76, {}, {}, -85, 85, Sends::chars},
    {"indent-left", TR_NOOP("Left Indent"), "leftIndent", "leftIndent", true, "", 0, 84, {}, {}, 0, 10000, Sends::para},
    {"indent-first", TR_NOOP("First Line Left Indent"), "firstLineIndent", "firstLineIndent", true, "", 0, 84, {}, {}, -10000, 10000,
     Sends::para},
    {"indent-right", TR_NOOP("Right Indent"), "rightIndent", "rightIndent", true, "", 0, 84, {}, {}, 0, 10000, Sends::para},
    {"indent-last", TR_NOOP("Last Line Right Indent"), "lastLineIndent", "lastLineIndent", true, "", 0, 84, {}, {}, -10000, 10000,
     Sends::para},
    {"space-before", TR_NOOP("Space Before"), "spaceBefore", "spaceBefore", true, "", 0, 84, {}, {}, 0, 10000, Sends::para},
    {"space-after", TR_NOOP("Space After"), "spaceAfter", "spaceAfter", true, "", 0, 84, {}, {}, 0, 10000, Sends::para},
    {"drop-lines", TR_NOOP("Drop Cap Number of Lines"), "cdl", "dropCapLines", false, "", 0, 64, {}, {}, 0, 25, Sends::count},
    {"drop-chars", TR_NOOP("Drop Cap One or More Characters"), "cdc", "dropCapChars", false, "", 0, 64, {}, {}, 0, 150,
     Sends::count},
}};

// The order is the layout: the first three fill the upper row, the last three the lower. An empty
// value marks an on/off attribute; otherwise the button stands for one value of its key, and two
// buttons can share a key, as All Caps and Small Caps do.
constexpr std::array<ToggleRow, 6> k_toggles{{
    {"TT", false, TR_NOOP("All Caps"), "capitalization", "allCaps"},
    {"T\u00b9", false, TR_NOOP("Superscript"), "position", "superscript"},
    {"T\u0332", false, TR_NOOP("Underline"), "underline", ""},
    {"small-caps", false, TR_NOOP("Small Caps"), "capitalization", "smallCaps"},
    {"T\u2081", false, TR_NOOP("Subscript"), "position", "subscript"},
    {"T", true, TR_NOOP("Strikethrough"), "strikethrough", ""},
}};

// The first four stand in the upper row and the other five in the lower. `read_shown` also uses
// the values as the list of known alignments, so a new alignment belongs here and needs the split
// in `paragraph_groups` adjusted.
constexpr std::array<AlignRow, 9> k_aligns{{
    {"palign-left", "left", TR_NOOP("Align left")},
    {"palign-center", "center", TR_NOOP("Align center")},
    {"palign-right", "right", TR_NOOP("Align right")},
    {"palign-spine-towards", "towardsSpine", TR_NOOP("Align towards spine")},
    {"palign-justify-left", "leftJustified", TR_NOOP("Justify with last line aligned left")},
    {"palign-justify-center", "centerJustified", TR_NOOP("Justify with last line aligned center")},
    {"palign-justify-right", "rightJustified", TR_NOOP("Justify with last line aligned right")},
    {"palign-justify-all", "fullyJustified", TR_NOOP("Justify all lines")},
    {"palign-spine-away", "awayFromSpine", TR_NOOP("Align away from spine")},
}};

// The result refers into `o` or to one shared static null, so `o` has to outlive it; do not pass a
// temporary and keep the reference. A missing key, a null value and a non-object `o` all look the
// same to the caller.
const Json& member(const Json& o, std::string_view key) {
  static const Json k_null;
  if (!o.is_object()) return k_null;
  const auto it = o.find(key);
  return it != o.end() ? *it : k_null;
}
// A value of another type reads as absent, so the typed `get` is not reached with a mismatch. The
// text and flag readers below follow the same pattern.
std::optional<double> number_in(const Json& o, std::string_view key) {
  const Json& v = member(o, key);
  return v.is_number() ? std::optional(v.get<double>()) : std::nullopt;
}
std::optional<std::string> text_in(const Json& o, std::string_view key) {
  const Json& v = member(o, key);
  return v.is_string() ? std::optional(v.get<std::string>()) : std::nullopt;
}
bool flag_in(const Json& o, std::string_view key) {
  const Json& v = member(o, key);
  return v.is_boolean() && v.get<bool>();
}
std::uint64_t count_in(const Json& o, std::string_view key) {
  const Json& v = member(o, key);
  // Zero stands for a missing, fractional, negative or non-numeric count. The sign is tested as
  // signed before the unsigned read, so -1 does not turn into a huge number.
  return v.is_number_integer() && v.get<std::int64_t>() > 0 ? v.get<std::uint64_t>() : 0;
}
// Gives the row's position, which is also its slot in `TextShown::numbers`. An unknown key gives
// the table's size, one past the end, and callers have to handle that.
std::size_t index_of(std::string_view key) {
  for (std::size_t i = 0; i < k_rows.size(); ++i)
    if (k_rows[i].key == key) return i;
  return k_rows.size();
}

}  // namespace

std::span<const NumberRow, k_number_rows> number_rows() noexcept { return k_rows; }
// A key missing from the table throws `std::out_of_range` through `at`, so a misspelt key in a
// group fails loudly instead of showing a wrong row.
const NumberRow& number_row(std::string_view key) { return k_rows.at(index_of(key)); }
std::span<const ToggleRow, 6> toggle_rows() noexcept { return k_toggles; }
std::span<const AlignRow, 9> align_rows() noexcept { return k_aligns; }

std::optional<double> TextShown::number(std::string_view key) const {
  const std::size_t i = index_of(key);
  // An unknown key and a value the selection does not have both come back empty, which the field
  // receives as no number.
  return i < numbers.size() ? numbers[i] : std::nullopt;
}

TextShown read_shown(const std::optional<Json>& attrs) {
  TextShown s;
  // Without attributes the result keeps the defaults of `TextShown`; the fallbacks further down
  // apply only once an attribute object exists.
  if (!attrs || !attrs->is_object()) return s;
  // Kept in named locals because `member` hands out references into them until the end of the
  // function.
  const Json chars = panels::shown_chars(*attrs);
  const Json para = panels::shown_para(*attrs);
  s.family = text_in(chars, "fontFamily").value_or("");
  s.style = text_in(chars, "fontStyle").value_or("");
  for (std::size_t i = 0; i < k_rows.size(); ++i) {
    const NumberRow& row = k_rows[i];
    // Paragraph measures and drop cap counts are read from the paragraph attributes, the rest from
    // the character attributes. `edit_of` sends them along the same split.
    const bool in_para = row.sends == Sends::para || row.sends == Sends::count;
    // Percent rows are rescaled next: a stored 0.3333 becomes 333.3, rounds to 333 and shows as
    // 33.3. A missing value stays missing.
    const std::optional<double> v = number_in(in_para ? para : chars, row.key);
    // A factor shows as the nearest tenth of its percentage.
    s.numbers[i] = row.sends == Sends::percent && v ? std::optional(std::round(*v * 1000.0) / 10.0) : v;
  }
  // Leading is an object with a kind, not a plain number, so the loop above could not read it.
  // Both branches here fill its slot.
  const Json& leading = member(chars, "leading");
  const std::size_t lead = index_of("leading");
  if (leading.is_object() && text_in(leading, "kind") == "points") {
    // Only the "points" kind is a fixed leading; in the other branch `auto_leading` keeps its
    // default.
    s.auto_leading = false;
    s.numbers[lead] = number_in(leading, "value");
  } else {
    const std::optional<double> size = number_in(chars, "size");
    const double factor = number_in(para, "autoLeading").value_or(1.2);
    // Automatic leading is computed for display: size 12 with the fallback factor 1.2 shows 14.4,
    // rounded to hundredths. Without a single size there is nothing to multiply, so the field
    // stays empty.
    s.numbers[lead] = size ? std::optional(std::round(*size * factor * 100.0) / 100.0) : std::nullopt;
  }
  // Kept as raw JSON, because it is passed on whole to `kerning_control`.
  s.kerning = member(chars, "kerning");
  // Falling back to "normal" matches no toggle's value, so a missing or mixed setting leaves the
  // buttons that share this key unselected.
  s.capitalization = text_in(chars, "capitalization").value_or("normal");
  s.position = text_in(chars, "position").value_or("normal");
  s.underline = flag_in(chars, "underline");
  s.strikethrough = flag_in(chars, "strikethrough");
  s.language = text_in(chars, "language").value_or("English: USA");
  s.character_style = text_in(*attrs, "characterStyle").value_or("[None]");
  // An alignment that differs over the paragraphs (null) selects no button; anything else that
  // names none of the nine counts as left.
  const Json& align = member(para, "align");
  const std::string a = align.is_string() ? align.get<std::string>() : std::string();
  // `member` returns null for a missing key as well, so `contains` tells the two apart: a null
  // that is present gives the empty string, a missing key gives "left".
  s.align = std::ranges::any_of(k_aligns, [&](const AlignRow& r) { return r.value == a; }) ? a
            : align.is_null() && para.contains("align")                                    ? std::string()
                                                                                            : std::string("left");
  s.shading_on = flag_in(para, "shadingOn");
  s.border_on = flag_in(para, "borderOn");
  s.shading_color = text_in(para, "shadingColor").value_or("[Black]");
  s.border_color = text_in(para, "borderColor").value_or("[Black]");
  const Json& hyphenate = member(para, "hyphenate");
  // Only an explicit false switches it off; a missing or mixed value shows as on.
  s.hyphenate = !(hyphenate.is_boolean() && !hyphenate.get<bool>());
  const std::optional<std::string> grid = text_in(para, "gridAlign");
  // Both grid settings light the one toggle. An absent value equals neither string and reads as
  // off.
  s.grid = grid == "allLines" || grid == "firstLineOnly";
  s.paragraph_style = text_in(*attrs, "paragraphStyle").value_or("");
  // Overrides of either kind set the flag; the amount is not kept.
  s.overrides = count_in(*attrs, "paraOverrides") + count_in(*attrs, "charOverrides") != 0;
  return s;
}

widgets::NumField number_field(const NumberRow& row, const TextShown& shown, geom::Unit unit) {
  const bool lead = row.sends == Sends::leading;
  // Automatic leading gets a salt of its own, so the field for a computed value and the one for a
  // typed value do not share an id.
  const std::string salt = lead && shown.auto_leading ? "cleadauto" : std::string(row.salt);
  // A measure row is shown in the document's unit, so its suffix and decimals in the table go
  // unused; the other rows take both from the table.
  widgets::NumField f = row.measure ? widgets::NumField::measure(salt, shown.number(row.key), unit)
                                    : widgets::NumField::number(salt, shown.number(row.key), std::string(row.suffix),
                                                                row.decimals);
  f.width(row.width).range(row.min, row.max).presets({row.presets.begin(), row.presets.end()});
  // Rows without a step leave the field's own step untouched; tracking is the one row that sets
  // it.
  if (row.step) f.step(*row.step);
  // The parentheses mark a leading that is computed, not set.
  if (lead) f.parens(shown.auto_leading);
  return f;
}

// Reverses the conversions of `read_shown`: 75 in a scale field goes out as 0.75. A committed
// leading is wrapped as a "points" object, so typing into the field replaces automatic leading
// with a fixed one.
PendingEdit edit_of(const NumberRow& row, double value) {
  const std::string key(row.key);
  switch (row.sends) {
    case Sends::chars:
      return CharEdit{Json{{key, value}}};
    case Sends::percent:
      return CharEdit{Json{{key, value / 100.0}}};
    case Sends::leading:
      return CharEdit{Json{{key, Json{{"kind", "points"}, {"value", value}}}}};
    case Sends::para:
      return ParaNumberEdit{key, value, false};
    case Sends::count:
      // Counts leave the switch for the final return, which sets the flag that makes `command_of`
      // send a whole number.
      break;
  }
  return ParaNumberEdit{key, value, true};
}

Command command_of(const PendingEdit& edit) {
  // `std::visit` needs an overload for each kind the variant can hold, so a new kind of edit does
  // not build until it is given a command here.
  struct Visit {
    Command operator()(const CharEdit& e) const { return {"type.char", Json{{"attrs", e.attrs}}}; }
    Command operator()(const AlignEdit& e) const { return {"type.para", Json{{"attrs", Json{{"align", e.value}}}}}; }
    // With `count` set, 2.9 is sent as 2 and -3 as 0. Without it the value passes unchanged, which
    // negative first-line indents rely on.
    Command operator()(const ParaNumberEdit& e) const {
      // Counts travel as whole non-negative numbers.
      const Json v = e.count ? Json(static_cast<std::int64_t>(std::trunc(std::max(e.value, 0.0)))) : Json(e.value);
      return {"type.para", Json{{"attrs", Json{{e.key, v}}}}};
    }
    Command operator()(const ListEdit& e) const { return {e.id, Json{{"on", e.on}}}; }
    Command operator()(const ParaEdit& e) const { return {"type.para", Json{{"attrs", e.attrs}}}; }
    Command operator()(const BordersEdit& e) const { return {"app.paragraphBordersDialog", Json{{"tab", e.tab}}}; }
  };
  return std::visit(Visit{}, edit);
}

// Underline and strikethrough have flags of their own. The other toggles compare with the current
// value of their key, so at most one of a pair sharing a key is selected.
bool toggle_selected(const ToggleRow& row, const TextShown& shown) {
  if (row.key == "underline") return shown.underline;
  if (row.key == "strikethrough") return shown.strikethrough;
  return (row.key == "capitalization" ? shown.capitalization : shown.position) == row.value;
}

// Builds the attribute the click should send, given the present state. Small Caps while All Caps
// is on sends "smallCaps" and so replaces it; clicking the selected one sends "normal". A flag is
// simply negated.
Json toggle_object(const ToggleRow& row, const TextShown& shown) {
  const bool on = toggle_selected(row, shown);
  if (row.value.empty()) return Json{{std::string(row.key), !on}};
  return Json{{std::string(row.key), on ? std::string("normal") : std::string(row.value)}};
}

// [SECTION] Drawing

namespace {

// The id comes from a fixed name, not from the ImGui ID stack, so `paragraph_mode` and
// `mode_button` reach the same entry from different places in the layout.
ui::MemoryId para_mode_key() { return ui::MemoryId::of("ctl_text_para_mode"); }

void run(AppCore& app, const Command& c) { (void)app.run(c.id, c.params); }
// An empty edit does nothing, which lets callers pass the result of `field_pair` straight in on
// frames without a commit.
void run(AppCore& app, const std::optional<PendingEdit>& edit) {
  if (edit) run(app, command_of(*edit));
}

/// The field of a row with its icon, recorded for scripts under "bar:" and its salt.
std::optional<double> row_field(AppCore& app, ui::Context& ui, const NumberRow& row, const TextShown& shown,
                                geom::Unit unit) {
  const widgets::NumField field = number_field(row, shown, unit);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const std::optional<double> v = icon_field(ui, row.icon, app.tr(row.tooltip), field);
  const ImVec2 end = ImGui::GetItemRectMax();
  // The left edge is counted back from the field's right edge, so the recorded rectangle leaves
  // out the icon and the gap before it. The vertical start has to be read before the row is drawn.
  text::record_shown(ui, "bar:" + field.id(), {{end.x - row.width, at.y}, {end.x, end.y}});
  return v;
}

/// Records the last item for scripts under "bar:" and its English name.
void shown_item(ui::Context& ui, std::string_view name) {
  // Reads the last item's rectangle, so it must follow directly after the item it names; another
  // item in between would be recorded instead.
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  text::record_shown(ui, "bar:" + std::string(name), {{lo.x, lo.y}, {hi.x, hi.y}});
}

/// A block of items one above the other, 3 points apart.
template <class F>
void block(F&& f) {
  // Differs from `rows` in adding no row index to the ID stack, so the items inside need ids that
  // differ by themselves.
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 3.0f));
  ImGui::BeginGroup();
  f();
  ImGui::EndGroup();
}

void mode_button(AppCore& app, ui::Context& ui, std::string_view glyph, std::string_view tooltip, bool current,
                 bool paragraph) {
  const theme::Tokens t = theme::Tokens::get(ui);
  const std::string tip = app.tr(tooltip);
  // The untranslated tooltip serves as the id, so the button keeps its identity when the interface
  // language changes; the translated one is used for the label and the tooltip.
  const bool clicked = ImGui::InvisibleButton(std::string(tooltip).c_str(), {24.0f, 22.0f});
  const bool hovered = ImGui::IsItemHovered();
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  draw::Paint p(ui);
  if (current || hovered) p.list.AddRectFilled(lo, hi, draw::im(current ? t.active_bg : t.hover_bg), 2.0f);
  (void)rtl::paint(ui, p.painter, {1, 1}, glyph, draw::text_format(15.0f, current ? t.text_strong : t.text_muted, theme::k_semibold),
                   {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f});
  ui::access::publish(ui, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = tip, .selected = current});
  shown_item(ui, tooltip);
  if (hovered) rtl::tooltip(ui, tip);
  // Stores the mode this button stands for, not the opposite of the current one, so clicking the
  // current button changes nothing.
  if (clicked) ui.memory().set_temporary(para_mode_key(), paragraph);
}

void sub_mode_switch(AppCore& app, ui::Context& ui, bool paragraph) {
  block([&] {
    // The two conditions are opposites, so exactly one button is highlighted. The last argument is
    // the value a click stores.
    mode_button(app, ui, "A", TR_NOOP("Character Formatting Controls"), !paragraph, false);
    mode_button(app, ui, "\u00b6", TR_NOOP("Paragraph Formatting Controls"), paragraph, true);
  });
}

// Leaves the cursor on the same line after the separator, so the caller's next item starts the new
// group beside it.
void next_group(ui::Context& ui) {
  ImGui::SameLine();
  group_separator(ui);
  ImGui::SameLine();
}

/// Two rows of fields, the first row's key and the second's: the committed value of either.
std::optional<PendingEdit> field_pair(AppCore& app, ui::Context& ui, const TextShown& shown, geom::Unit unit,
                                      std::string_view first, std::string_view second) {
  std::optional<PendingEdit> edit;
  // One edit is kept for both rows: should both commit in the same frame, the second row's value
  // replaces the first's.
  rows(ui, [&](int row) {
    const NumberRow& r = number_row(row == 0 ? first : second);
    if (const std::optional<double> v = row_field(app, ui, r, shown, unit)) edit = edit_of(r, *v);
  });
  return edit;
}

// Draws the character mode from left to right. Fields and toggles in a group only note an edit
// while the group is open, and the command runs after it is closed. `shown` is not read again in
// between, so later groups still draw the values from the start of the frame.
void character_groups(AppCore& app, ui::Context& ui, const TextShown& shown) {
  const theme::Tokens t = theme::Tokens::get(ui);
  const geom::Unit unit = panels::properties::units(app);
  // 1. The pickers the Character panel shows too.
  ImGui::BeginGroup();
  panels::font_menu::font_family_picker(app, ui, shown.family, 170.0f);
  panels::font_menu::font_style_picker(app, ui, shown.family, shown.style, 170.0f);
  // Records the style picker, which is the last item at this point; the family picker gets no
  // record here.
  shown_item(ui, "Font Style");
  ImGui::EndGroup();
  next_group(ui);
  // 2.
  run(app, field_pair(app, ui, shown, unit, "size", "leading"));
  next_group(ui);
  // 3. A later click replaces an earlier one.
  std::optional<Json> toggled;
  rows(ui, [&](int row) {
    for (std::size_t k = 0; k < 3; ++k) {
      // Maps the row and column to the table: row 1, column 0 is entry 3, Small Caps.
      const ToggleRow& r = k_toggles[std::size_t(row) * 3 + k];
      if (k > 0) ImGui::SameLine(0.0f, 2.0f);
      if (text_toggle(ui, r.label, r.strike, toggle_selected(r, shown), app.tr(r.tooltip))) toggled = toggle_object(r, shown);
      shown_item(ui, r.tooltip);
    }
  });
  if (toggled) run(app, PendingEdit{CharEdit{*toggled}});
  next_group(ui);
  // 4.
  std::optional<PendingEdit> tracking;
  rows(ui, [&](int row) {
    if (row == 0) {
      // Repeats the measures of `icon_field`: an 18-point icon, 21 high, then a gap of 4. With the
      // same width of 92, the kerning control lines up with the tracking field under it.
      ImGui::Dummy({18.0f, 21.0f});
      const ImVec2 lo = ImGui::GetItemRectMin();
      draw::Paint p(ui);
      icons::paint(p.painter, {{lo.x, lo.y + 1.5f}, {lo.x + 18.0f, lo.y + 19.5f}}, "kerning", t.icon);
      if (ImGui::IsItemHovered()) rtl::tooltip(ui, app.tr("Kerning"));
      ImGui::SameLine(0.0f, 4.0f);
      // The control is handed `app` and returns nothing used here, so only the tracking row
      // contributes to the edit run below.
      text::kerning_control(app, ui, "ckern", shown.kerning, 92.0f);
      return;
    }
    const NumberRow& r = number_row("tracking");
    if (const std::optional<double> v = row_field(app, ui, r, shown, unit)) tracking = edit_of(r, *v);
  });
  run(app, tracking);
  next_group(ui);
  // 5, 6.
  run(app, field_pair(app, ui, shown, unit, "vScale", "hScale"));
  next_group(ui);
  run(app, field_pair(app, ui, shown, unit, "baselineShift", "skew"));
  next_group(ui);
  // 7.
  const std::string_view lang = app.state.language;
  block([&] {
    std::optional<std::string> picked;
    // Dereferenced without a test because `control_text` has returned already when no document is
    // active; this function must not be called without that check. Taken here, it also reflects
    // the commands the earlier groups have just run.
    const base::Shared<doc::Document> held = std::as_const(app.session).active()->doc;
    const bool right_to_left = i18n::is_rtl(lang);
    const std::string style_text(i18n::style_name(lang, shown.character_style));
    const auto styles = ui::combo::ComboBox::from_id_salt("ctl_char_style")
                            .selected_text(style_text)
                            .width(150.0f)
                            .text_painter(rtl::combo_text(ui, style_text, right_to_left))
                            .show_ui(ui, [&] {
                              for (const doc::CharacterStyle& s : held->styles->character) {
                                // Ids and comparisons use the stored style name. The translated
                                // name is for display only, so neither the selection nor the
                                // command depends on the interface language.
                                const ui::scope::Id scoped{s.name.c_str()};
                                const std::string shown_name(i18n::style_name(lang, s.name));
                                if (ImGui::Selectable(rtl::Shown(ui, shown_name).c_str(),
                                                      s.name == shown.character_style))
                                  picked = s.name;
                              }
                            });
    widgets::name_combo(ui, styles.response, app.tr("Character Style"));
    shown_item(ui, "Character Style");
    // Applied after the combo has returned, so no command runs while the list of styles is still
    // being walked.
    if (picked) (void)app.run("style.character.apply", Json{{"name", *picked}});
    const std::string language_text = app.tr(shown.language);
    const auto language = ui::combo::ComboBox::from_id_salt("ctl_language")
                              .selected_text(language_text)
                              .width(150.0f)
                              .text_painter(rtl::combo_text(ui, language_text, right_to_left))
                              .show_ui(ui, [&] { text::language_menu(app, ui, shown.language); });
    widgets::name_combo(ui, language.response, app.tr("Language"));
    shown_item(ui, "Language");
  });
}

// Draws the paragraph mode in the same way: groups note an edit, then send it. Alignment, measures
// and drop caps come from `shown`, while the list state is asked from the session and the swatches
// from the document.
void paragraph_groups(AppCore& app, ui::Context& ui, const TextShown& shown) {
  const geom::Unit unit = panels::properties::units(app);
  // 1.
  std::optional<std::string> aligned;
  rows(ui, [&](int row) {
    // Covers entries 0 to 3 in the upper row and 4 to 8 in the lower; the upper bound 9 is the
    // size of the table.
    const std::size_t from = row == 0 ? 0 : 4, to = row == 0 ? 4 : 9;
    for (std::size_t k = from; k < to; ++k) {
      if (k > from) ImGui::SameLine(0.0f, 2.0f);
      const AlignRow& a = k_aligns[k];
      // An empty `shown.align`, used for mixed paragraphs, equals no entry, so no button is lit.
      if (icons::button(ui, a.icon, shown.align == a.value, app.tr(a.tooltip), 20.0f).clicked) aligned = std::string(a.value);
      shown_item(ui, a.tooltip);
    }
  });
  if (aligned) run(app, PendingEdit{AlignEdit{*aligned}});
  next_group(ui);
  // 2-4. One pending edit for the three groups: the later one wins.
  std::optional<PendingEdit> spacing;
  for (const auto& [first, second] : {std::pair<std::string_view, std::string_view>{"leftIndent", "firstLineIndent"},
                                      {"rightIndent", "lastLineIndent"},
                                      {"spaceBefore", "spaceAfter"}}) {
    // Assigned only when the pair committed something, so an idle later pair does not erase an
    // edit from an earlier one.
    if (std::optional<PendingEdit> e = field_pair(app, ui, shown, unit, first, second)) spacing = std::move(e);
    next_group(ui);
  }
  run(app, spacing);
  // 5.
  run(app, field_pair(app, ui, shown, unit, "dropCapLines", "dropCapChars"));
  next_group(ui);
  // 6.
  const bool bullets = app.session.selection_has_list(doc::ListType::bullets);
  // Both states are read before the rows are drawn, and a click sends the opposite of what its
  // button showed.
  const bool numbers = app.session.selection_has_list(doc::ListType::numbers);
  std::optional<PendingEdit> listed;
  rows(ui, [&](int row) {
    const bool on = row == 0 ? bullets : numbers;
    const std::string_view tip = row == 0 ? TR_NOOP("Bulleted List") : TR_NOOP("Numbered List");
    if (widgets::icon_toggle(ui, row == 0 ? "bullets" : "numbering", on, app.tr(tip)).clicked)
      listed = ListEdit{row == 0 ? "list.bullets" : "list.numbers", !on};
    shown_item(ui, tip);
  });
  run(app, listed);
  next_group(ui);
  // 7. The object first, then the dialog; a colour pick replaces its row's switch.
  const std::array<std::string_view, 2> labels{TR_NOOP("Shading"), TR_NOOP("Border")};
  // One width measured for both labels in the current language, so the buttons after "Shading" and
  // "Border" start at the same x however long the translations are.
  const float label_w = text::caption_width(ui, app.state.language, labels) + k_shading_label_room;
  std::optional<PendingEdit> shading;
  std::optional<std::string> tab;
  const base::Shared<doc::Document> held = std::as_const(app.session).active()->doc;
  rows(ui, [&](int row) {
    const bool shade = row == 0;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // A local copy for the checkbox to change; the edit then carries the new state.
    bool on = shade ? shown.shading_on : shown.border_on;
    // Grouping the checkbox makes it a single item, so the record after it covers the whole
    // control.
    ImGui::BeginGroup();
    if (widgets::checkbox(ui, app.tr(labels[std::size_t(row)]), on).changed)
      shading = ParaEdit{Json{{shade ? "shadingOn" : "borderOn", on}}};
    ImGui::EndGroup();
    shown_item(ui, labels[std::size_t(row)]);
    ImGui::SameLine();
    // `SameLine` keeps the row's line going, then the absolute position overrides its x to reach
    // the common column.
    ImGui::SetCursorScreenPos({start.x + label_w, start.y});
    // Passed as unselected in both rows: it acts as a button that opens the dialog and has no
    // state to show.
    if (widgets::icon_toggle(ui, shade ? "para-shading" : "para-border", false,
                             app.tr("Paragraph Borders and Shading\u2026"))
            .clicked)
      tab = shade ? "shading" : "border";
    shown_item(ui, shade ? "shading dialog" : "border dialog");
    ImGui::SameLine();
    // Writes to the same `shading` as the checkboxes, so one attribute is sent per frame; an edit
    // in the border row likewise replaces one from the shading row.
    if (const std::optional<std::string> name =
            swatch_field(ui, *held, shade ? shown.shading_color : shown.border_color,
                         app.tr(shade ? TR_NOOP("Paragraph Shading") : TR_NOOP("Paragraph Border")), 96.0f))
      shading = ParaEdit{Json{{shade ? "shadingColor" : "borderColor", *name}}};
    shown_item(ui, shade ? "Paragraph Shading" : "Paragraph Border");
  });
  run(app, shading);
  if (tab) run(app, PendingEdit{BordersEdit{*tab}});
  next_group(ui);
  // 8.
  block([&] {
    panels::font_menu::para_style_picker(app, ui, shown.paragraph_style, shown.overrides, 170.0f);
    bool hyphenate = shown.hyphenate;
    if (widgets::checkbox(ui, app.tr("Hyphenate"), hyphenate).changed)
      (void)app.run("type.para", Json{{"attrs", Json{{"hyphenate", hyphenate}}}});
    shown_item(ui, "Hyphenate");
    ImGui::SameLine();
    // With either grid setting active, a click sends "none"; from off it sends "allLines". The
    // first-line-only setting can therefore be shown and cleared here, but not chosen.
    if (widgets::icon_toggle(ui, "grid-baseline", shown.grid, app.tr("Align to Baseline Grid")).clicked)
      (void)app.run("type.para", Json{{"attrs", Json{{"gridAlign", shown.grid ? "none" : "allLines"}}}});
    shown_item(ui, "Align to Baseline Grid");
  });
}

}  // namespace

bool paragraph_mode(ui::Context& ui) {
  const bool* on = ui.memory().temporary<bool>(para_mode_key());
  // Nothing has been stored before the first click, and that reads as the character mode.
  return on && *on;
}

void control_text(AppCore& app, ui::Context& ui) {
  // The bar shows only with a document; the groups read its styles and swatches.
  if (!ui::in_pass(ui) || !std::as_const(app.session).active()) return;
  // 1. One answer a frame for every group; the memo behind it asks the engine at most once.
  const TextShown shown = read_shown(panels::text_attrs(app));
  // Read before the switch is drawn, so a click on it changes the buttons and the groups together
  // on the next frame, not halfway through this one.
  const bool paragraph = paragraph_mode(ui);
  // 2.
  sub_mode_switch(app, ui, paragraph);
  next_group(ui);
  // 3, 4.
  if (paragraph) paragraph_groups(app, ui, shown);
  else character_groups(app, ui, shown);
}

}  // namespace vt::app_ui::chrome
