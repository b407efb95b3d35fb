// Footnote Options: the document's options as fields (the rule split into "rule.*" when the
// dialog is made), two tabs, and OK as one "footnote.options" that leaves out every length that
// does not read, so those options keep their stored values.

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/shown.h"
#include "base/translatable.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using widgets::Entry;

constexpr float k_field = 60.0f;
constexpr float k_wide_field = 70.0f;
// A style name as the document stores it, so it stays untranslated here: footnote_style_names
// compares it with stored names, and style_combo makes its label in the user's language.
constexpr std::string_view k_none = "[None]";

// Each entry pairs the value that goes out as "style" with its English label. The list is built
// once and kept, so the label is only marked for translation and translated when the combo is
// drawn; translated here, it would stay in the first language used. The three lists below work the
// same way.
const std::vector<Entry>& styles() {
  static const std::vector<Entry> e = {
      {"arabic", TR_NOOP("1, 2, 3, 4...")},         {"upperRoman", TR_NOOP("I, II, III, IV...")},
      {"lowerRoman", TR_NOOP("i, ii, iii, iv...")}, {"upperLetters", TR_NOOP("A, B, C, D...")},
      {"lowerLetters", TR_NOOP("a, b, c, d...")},   {"arabicLeadingZero", TR_NOOP("01, 02, 03...")},
      {"symbols", TR_NOOP("*, †, ‡, §...")},        {"kanji", TR_NOOP("一, 二, 三, 四...")}};
  return e;
}
const std::vector<Entry>& restarts() {
  static const std::vector<Entry> e = {{"never", TR_NOOP("Never (continuous)")},
                                       {"page", TR_NOOP("Page")},
                                       {"spread", TR_NOOP("Spread")},
                                       {"section", TR_NOOP("Section")}};
  return e;
}
const std::vector<Entry>& affixes() {
  static const std::vector<Entry> e = {{"none", TR_NOOP("None")},
                                       {"reference", TR_NOOP("Footnote Reference")},
                                       {"text", TR_NOOP("Footnote Text")},
                                       {"both", TR_NOOP("Both")}};
  return e;
}
const std::vector<Entry>& positions() {
  static const std::vector<Entry> e = {{"superscript", TR_NOOP("Apply Superscript")},
                                       {"subscript", TR_NOOP("Apply Subscript")},
                                       {"normal", TR_NOOP("Apply Normal")},
                                       {"otSuperscript", TR_NOOP("OpenType Superscript")}};
  return e;
}
const std::vector<Entry>& baselines() {
  static const std::vector<Entry> e = {{"ascent", TR_NOOP("Ascent")},     {"capHeight", TR_NOOP("Cap Height")},
                                       {"leading", TR_NOOP("Leading")},   {"xHeight", TR_NOOP("x Height")},
                                       {"emboxHeight", TR_NOOP("Em Box Height")}, {"fixed", TR_NOOP("Fixed")}};
  return e;
}

/// A length in points with points for bare numbers; null when it does not read.
Json length(const Dialog& d, std::string_view key) {
  // An infinite or not-a-number result counts as unreadable too, since JSON has no such numbers.
  // The sign is not checked, so a negative length passes through.
  const std::optional<double> v = d.pt(key);
  return v && std::isfinite(*v) ? Json(*v) : Json(nullptr);
}

/// 37.118's reading: a number or a decimal text, 1 otherwise; below 0 and not-a-number give 0;
/// saturated, so "1e30" or "4294967297" never wraps into a small number.
std::uint32_t start_at(const Dialog& d) {
  // Unlike a length, this ends in a number for every input, so "startAt" is never dropped from the
  // parameters: "-3" gives 0 and "1e30" gives 4294967295.
  const std::optional<double> v = d.n("startAt");
  if (!v) return 1;
  // Not-a-number needs its own test, because comparing it with 0 is false and it would go on to
  // the conversion.
  if (std::isnan(*v) || *v < 0.0) return 0;
  return trunc_sat<std::uint32_t>(*v);
}

// Looks at the object's own members only; nulls inside a nested object stay, so a nested object
// has to be cleaned by a call of its own.
void drop_nulls(Json& object) {
  // Erasing invalidates the iterator, so the loop goes on from the one erase returns and steps
  // forward only past a member it keeps.
  for (auto it = object.begin(); it != object.end();)
    it = it->is_null() ? object.erase(it) : std::next(it);
}

/// One grid row: the translated label, then the control.
void row(AppCore& app, ui::Context& ctx, std::string_view label) {
  // Leaves the cursor in the second column, so the control must be the next thing drawn.
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  widgets::caption_right(ctx, app.state.language, app.tr(label));
  ImGui::TableNextColumn();
}

/// A grid with the body's spacing, `columns` wide; false when it is not drawn this frame.
bool begin_grid(const char* id, int columns = 2) {
  // The padding is pushed only until this function returns; the rows are drawn after it is popped.
  const ui::scope::StyleVar cell(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
  // ImGui wants EndTable only after a BeginTable that returned true, so callers put their rows and
  // EndTable inside the if.
  return ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit);
}

void heading(AppCore& app, ui::Context& ctx, std::string_view text) {
  widgets::heading(ctx, app.state.language, app.tr(text));
}

/// The rectangle of the last widget, for scripts that click it.
void shown(ui::Context& ctx, std::string_view id) {
  // ImGui keeps the rectangle of the latest item only, so call this straight after the control;
  // another widget in between would be listed in its place.
  control::add_shown_field(ctx, id, {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                     {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
}

// The field holds the stored style name while the list shows its translated form. The entries are
// rebuilt every frame, so they follow changes to the document's styles.
void style_combo(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view key, bool character) {
  std::vector<Entry> entries;
  for (std::string& name : footnote_style_names(app, character)) {
    // Made before the next line moves the name away.
    std::string label(i18n::style_name(app.state.language, name));
    entries.push_back({std::move(name), std::move(label)});
  }
  (void)widgets::combo(ctx, d, key, entries);
}

// Draws straight from and into the dialog's fields. The fields of the tab not drawn stay in the
// dialog untouched, so OK sends both tabs' values.
void layout_tab(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::string& language = app.state.language;
  heading(app, ctx, TR_NOOP("Spacing Options"));
  if (begin_grid("fn_sp")) {
    row(app, ctx, TR_NOOP("Minimum Space Before First Footnote:"));
    (void)widgets::text_field(ctx, d, "spaceBefore", k_wide_field);
    row(app, ctx, TR_NOOP("Space Between Footnotes:"));
    (void)widgets::text_field(ctx, d, "spaceBetween", k_wide_field);
    ImGui::EndTable();
  }
  heading(app, ctx, TR_NOOP("First Baseline"));
  if (begin_grid("fn_fb")) {
    row(app, ctx, TR_NOOP("Offset:"));
    (void)widgets::translated_combo(language, ctx, d, "firstBaseline", baselines());
    row(app, ctx, TR_NOOP("Min:"));
    (void)widgets::text_field(ctx, d, "firstBaselineMin", k_wide_field);
    ImGui::EndTable();
  }
  (void)widgets::check(ctx, d, "spanColumns", app.tr(TR_NOOP("Span Footnotes Across Columns")));
  heading(app, ctx, TR_NOOP("Rule Above"));
  (void)widgets::check(ctx, d, "rule.on", app.tr(TR_NOOP("Rule On")));
  // Four columns hold two label and control pairs per row.
  if (begin_grid("fn_rule", 4)) {
    std::vector<Entry> swatches;
    // Without an active document the colour list is empty. A swatch's name serves as both value
    // and label, so it is shown untranslated.
    if (const engine::DocState* active = app.session.active())
      for (const color::Swatch& s : *active->doc->swatches) swatches.push_back({s.name, s.name});
    row(app, ctx, TR_NOOP("Weight:"));
    (void)widgets::text_field(ctx, d, "rule.weight", k_field);
    // The second pair steps through the columns by hand, as row() would start a new line.
    ImGui::TableNextColumn();
    widgets::caption_right(ctx, language, app.tr(TR_NOOP("Color:")));
    ImGui::TableNextColumn();
    (void)widgets::combo(ctx, d, "rule.color", swatches);
    row(app, ctx, TR_NOOP("Width:"));
    (void)widgets::text_field(ctx, d, "rule.width", k_field);
    ImGui::TableNextColumn();
    widgets::caption_right(ctx, language, app.tr(TR_NOOP("Offset:")));
    ImGui::TableNextColumn();
    (void)widgets::text_field(ctx, d, "rule.offset", k_field);
    row(app, ctx, TR_NOOP("Left Indent:"));
    (void)widgets::text_field(ctx, d, "rule.leftIndent", k_field);
    ImGui::EndTable();
  }
}

void numbering_tab(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::string& language = app.state.language;
  heading(app, ctx, TR_NOOP("Numbering"));
  if (begin_grid("fn_num")) {
    row(app, ctx, TR_NOOP("Style:"));
    (void)widgets::translated_combo(language, ctx, d, "style", styles());
    shown(ctx, "fn:style");
    row(app, ctx, TR_NOOP("Start at:"));
    (void)widgets::text_field(ctx, d, "startAt", k_field);
    shown(ctx, "fn:startAt");
    row(app, ctx, TR_NOOP("Restart Numbering Every:"));
    (void)widgets::translated_combo(language, ctx, d, "restart", restarts());
    row(app, ctx, TR_NOOP("Show Prefix/Suffix in:"));
    (void)widgets::translated_combo(language, ctx, d, "affixIn", affixes());
    row(app, ctx, TR_NOOP("Prefix:"));
    (void)widgets::text_field(ctx, d, "prefix", k_field);
    row(app, ctx, TR_NOOP("Suffix:"));
    (void)widgets::text_field(ctx, d, "suffix", k_field);
    ImGui::EndTable();
  }
  heading(app, ctx, TR_NOOP("Footnote Reference Number in Text"));
  if (begin_grid("fn_ref")) {
    row(app, ctx, TR_NOOP("Position:"));
    (void)widgets::translated_combo(language, ctx, d, "refPosition", positions());
    row(app, ctx, TR_NOOP("Character Style:"));
    // True lists character styles, false, as for the paragraph style below, paragraph styles.
    style_combo(app, ctx, d, "refCharStyle", true);
    ImGui::EndTable();
  }
  heading(app, ctx, TR_NOOP("Footnote Formatting"));
  if (begin_grid("fn_fmt")) {
    row(app, ctx, TR_NOOP("Paragraph Style:"));
    style_combo(app, ctx, d, "paraStyle", false);
    row(app, ctx, TR_NOOP("Separator:"));
    (void)widgets::text_field(ctx, d, "separator", k_field);
    ImGui::EndTable();
  }
}

}  // namespace

std::vector<std::string> footnote_style_names(const AppCore& app, bool character) {
  std::vector<std::string> out;
  const engine::DocState* active = app.session.active();
  // With no document open not even "[None]" is offered.
  if (!active) return out;
  if (character) {
    for (const doc::CharacterStyle& s : active->doc->styles->character) out.push_back(s.name);
    // Added only when missing, so it never appears twice: "A", "B" becomes "[None]", "A", "B",
    // while a document that already has it keeps its own order.
    if (std::find(out.begin(), out.end(), k_none) == out.end()) out.insert(out.begin(), std::string(k_none));
  } else {
    for (const doc::ParagraphStyle& s : active->doc->styles->paragraph) out.push_back(s.name);
  }
  return out;
}

// Turns the flat "rule.*" fields back into one nested "rule" object. Each value is read from the
// field of the same name that the tabs edit.
Json footnote_params(const Dialog& d) {
  Json out = Json::object();
  out["style"] = d.s("style");
  out["startAt"] = start_at(d);
  // An empty text is not null and so is kept: a cleared prefix is sent as "", whereas an
  // unreadable length is not sent at all.
  for (const char* key : {"restart", "prefix", "suffix", "affixIn", "refPosition", "refCharStyle", "paraStyle"})
    out[key] = d.s(key);
  // Only the separator is decoded from its typed codes; prefix and suffix go out as typed.
  out["separator"] = from_codes(d.s("separator"));
  out["spaceBefore"] = length(d, "spaceBefore");
  out["spaceBetween"] = length(d, "spaceBetween");
  out["firstBaseline"] = d.s("firstBaseline");
  out["firstBaselineMin"] = length(d, "firstBaselineMin");
  out["spanColumns"] = d.b("spanColumns");
  Json rule = Json::object();
  rule["on"] = d.b("rule.on");
  rule["weight"] = length(d, "rule.weight");
  rule["color"] = d.s("rule.color");
  rule["width"] = length(d, "rule.width");
  rule["offset"] = length(d, "rule.offset");
  rule["leftIndent"] = length(d, "rule.leftIndent");
  // Cleaned before it is moved into the result, because the last drop_nulls does not look inside
  // it. With "abc" as weight, "weight" goes missing while "on", "color" and the readable lengths
  // remain.
  drop_nulls(rule);
  out["rule"] = std::move(rule);
  drop_nulls(out);
  return out;
}

void footnote_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea) {
  // Copied before the tabs are drawn: a click changes the field, but this frame still draws the
  // old tab's body and the new one follows in the next frame.
  const std::string tab = d.s("tab");
  // Any other value, an empty one included, shows the numbering tab.
  const bool layout = tab == "layout";
  for (const auto& [value, label] : {std::pair{"numbering", TR_NOOP("Numbering and Formatting")},
                                     std::pair{"layout", TR_NOOP("Layout")}}) {
    // Gives each tab an id from its value, so the two stay distinct whatever their translated
    // labels are.
    const ui::scope::Id line(value);
    const std::string text = app.tr(label);
    // Selected when both sides agree: for "numbering" the left side is false, which matches when
    // the layout tab is not shown. The explicit size keeps each tab as wide as its text; by
    // default a Selectable fills the rest of the line.
    if (ImGui::Selectable(rtl::Shown(ctx, text).c_str(), (value == std::string_view("layout")) == layout, 0,
                          ImGui::CalcTextSize(text.c_str())))
      d.fields["tab"] = value;
    shown(ctx, std::string("fn:tab:") + value);
    ImGui::SameLine();
  }
  // Ends the line that SameLine left open after the last tab.
  ImGui::NewLine();
  ImGui::Separator();
  if (layout) layout_tab(app, ctx, d);
  else numbering_tab(app, ctx, d);
}

}  // namespace vt::app_ui::dialogs
