// Table and cell stroke families and alternating patterns, by the stem their attributes share.
#include "idml/import/table_attrs.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/name_escape.h"
#include "idml/import/importer.h"
#include "idml/import/text_helpers.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

// A missing attribute, or one that gives no number, stays unset instead of becoming a count of 0.
std::optional<std::uint32_t> count_of(const xml::El& e, std::string_view name) {
  if (const auto v = e.num(name)) return counted(*v);
  return std::nullopt;
}

}  // namespace

// The stem "TopEdge" reads "TopEdgeStrokeWeight", "TopEdgeStrokeColor" and so on; "StartRow" reads
// the same family for a table's alternating strokes. What the element does not state stays unset,
// so the record can serve as an override.
doc::CellStrokeAttrs Importer::cell_stroke_attrs(const xml::El& e, std::string_view stem) {
  const auto name = [&](std::string_view suffix) { return fmt::format("{}{}", stem, suffix); };
  doc::CellStrokeAttrs out;
  if (const auto v = e.num(name("StrokeWeight"))) {
    out.weight = std::clamp(*v, 0.0, doc::k_max_cell_stroke_weight);
    // The name is noted when clamping changed the weight. The list is shared by the whole
    // importer, so whoever calls this has to call `report_table_values` before reading the next
    // style, or the name appears under the wrong label.
    if (*out.weight != *v) table_values_moved.push_back(name("StrokeWeight"));
  }
  if (const auto v = e.prop(name("StrokeColor"))) out.color = swatch_ref(*v);
  out.tint = values::tint(e.num(name("StrokeTint")));
  if (const auto v = e.prop(name("StrokeType"))) out.kind = values::stroke_type_in(*v);
  if (const auto v = e.prop(name("StrokeGapColor"))) out.gap_color = swatch_ref(*v);
  out.gap_tint = values::tint(e.num(name("StrokeGapTint")));
  return out;
}

// Drains the names noted since the last call into one entry, such as "TopInset,
// LeftEdgeStrokeWeight" for a cell style with two moved values. Clearing the list keeps them out
// of the next label's entry.
void Importer::report_table_values(std::string_view label) {
  if (table_values_moved.empty()) return;
  warn("table values", fmt::format("{}: {} kept within what the table commands take", label, fmt::join(table_values_moved, ", ")));
  table_values_moved.clear();
}

// `kind` is "Row" or "Column" and goes into the middle of the names: "Row" gives
// "StartRowFillCount" and, with the plural added, "SkipFirstAlternatingFillRows".
doc::AltFillsAttrs Importer::alt_fill_attrs(const xml::El& e, std::string_view kind) {
  doc::AltFillsAttrs out;
  out.first = count_of(e, fmt::format("Start{}FillCount", kind));
  if (const auto v = e.prop(fmt::format("Start{}FillColor", kind))) out.first_color = swatch_ref(*v);
  out.first_tint = values::tint(e.num(fmt::format("Start{}FillTint", kind)));
  out.next = count_of(e, fmt::format("End{}FillCount", kind));
  if (const auto v = e.prop(fmt::format("End{}FillColor", kind))) out.next_color = swatch_ref(*v);
  out.next_tint = values::tint(e.num(fmt::format("End{}FillTint", kind)));
  out.skip_first = count_of(e, fmt::format("SkipFirstAlternatingFill{}s", kind));
  out.skip_last = count_of(e, fmt::format("SkipLastAlternatingFill{}s", kind));
  return out;
}

doc::AltStrokesAttrs Importer::alt_stroke_attrs(const xml::El& e, std::string_view kind) {
  doc::AltStrokesAttrs out;
  out.first_stroke = cell_stroke_attrs(e, fmt::format("Start{}", kind));
  out.next_stroke = cell_stroke_attrs(e, fmt::format("End{}", kind));
  // This runs after the stroke family was read, so for columns a stated "EndColumnLineStyle" wins
  // over "EndColumnStrokeType".
  if (kind == "Column")
    if (const auto v = e.prop("EndColumnLineStyle")) out.next_stroke.kind = values::stroke_type_in(*v);
  out.first = count_of(e, fmt::format("Start{}StrokeCount", kind));
  out.next = count_of(e, fmt::format("End{}StrokeCount", kind));
  out.skip_first = count_of(e, fmt::format("SkipFirstAlternatingStroke{}s", kind));
  out.skip_last = count_of(e, fmt::format("SkipLastAlternatingStroke{}s", kind));
  return out;
}

std::span<const std::string_view> rule_suffixes() {
  // Static storage keeps the returned span valid after the call. `rule` uses the list to decide
  // whether an element states a rule at all, so a setting read there but not listed here would not
  // count as stating one.
  static constexpr std::array<std::string_view, 11> k_suffixes = {
      "", "LineWeight", "Color", "Tint", "Width", "Offset", "LeftIndent", "RightIndent", "Type", "GapColor", "GapTint"};
  return k_suffixes;
}

// Looks at the element first and then at the styles it rests on, nearest first. A style element
// starts from its `BasedOn`, any other element from its `AppliedParagraphStyle`.
std::optional<std::string> Importer::para_setting(const xml::El& e, std::string_view name) const {
  // 1.
  if (auto own = e.prop(name)) return own;
  // 2.
  const auto reference_of = [](std::optional<std::string> text) -> std::optional<std::string> {
    if (!text) return std::nullopt;
    const std::string_view r = xml::trim(*text);
    if (r.starts_with("ParagraphStyle/")) return std::string(r);
    // `para_style_elements` is keyed by `Self`, so a bare name is escaped and prefixed to match:
    // "Body" becomes "ParagraphStyle/Body".
    return "ParagraphStyle/" + base::escape_name(r);
  };
  std::optional<std::string> reference =
      reference_of(e.local() == "ParagraphStyle" ? e.prop("BasedOn") : std::optional<std::string>(e.get("AppliedParagraphStyle")));
  // 3., 4. A chain that loops ends at the bound like a long one.
  for (int step = 0; reference && step < 16; ++step) {
    const auto found = para_style_elements.find(*reference);
    if (found == para_style_elements.end()) return std::nullopt;
    if (auto v = found->second.prop(name)) return v;
    reference = reference_of(found->second.prop("BasedOn"));
  }
  return std::nullopt;
}

// An element that states none of the settings itself gets no rule, even if its styles have one.
// Once it states a single one, say "RuleAboveOffset", the others are filled in from the chain, so
// the result is a complete rule and not an override.
std::optional<doc::Rule> Importer::rule(const xml::El& e, std::string_view stem) {
  const auto name = [&](std::string_view suffix) { return fmt::format("{}{}", stem, suffix); };
  // 1., 2.
  const bool above = stem == "RuleAbove";
  const bool stated = std::ranges::any_of(rule_suffixes(), [&](std::string_view suffix) { return e.prop(name(suffix)).has_value(); }) ||
                      (above && e.prop("KeepRuleAboveInFrame"));
  if (!stated) return std::nullopt;
  // 3., 4.
  const auto setting = [&](std::string_view suffix) { return para_setting(e, name(suffix)); };
  const auto number = [&](std::string_view suffix) -> std::optional<double> {
    const auto text = setting(suffix);
    if (!text) return std::nullopt;
    const auto v = xml::read_number(xml::trim(*text));
    // Text that is no finite number counts as unstated: the weight then keeps the default of
    // `doc::Rule`, while offset and indents become 0.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
  };
  const auto is_true = [](const std::optional<std::string>& text) { return text && xml::trim(*text) == "true"; };
  doc::Rule r;
  // The empty suffix reads the setting named by the stem alone, such as "RuleAbove"; a rule stated
  // nowhere as "true" is off.
  r.on = is_true(setting(""));
  if (const auto v = number("LineWeight")) r.weight = *v;
  if (const auto t = values::tint(number("Tint"))) r.tint = *t;
  const auto width = setting("Width");
  // Column width is the fallback: a missing width or any text other than "TextWidth" selects it.
  r.column_width = !(width && xml::trim(*width) == "TextWidth");
  r.offset = number("Offset").value_or(0.0);
  r.left_indent = number("LeftIndent").value_or(0.0);
  r.right_indent = number("RightIndent").value_or(0.0);
  if (const auto v = setting("Type")) r.type = values::stroke_type_in(xml::trim(*v));
  if (const auto v = setting("GapColor"))
    if (auto color = rule_color_ref(*v)) r.gap_color = std::move(*color);
  if (const auto t = values::tint(number("GapTint"))) r.gap_tint = *t;
  // The name is written out because it does not begin with the stem; a rule below keeps the
  // default.
  if (above) r.keep_in_frame = is_true(para_setting(e, "KeepRuleAboveInFrame"));
  if (const auto v = setting("Color"))
    if (auto color = rule_color_ref(*v)) r.color = std::move(*color);
  return r;
}

// Four edges of equal weight, colour, tint and kind give one stroke; if one edge's weight differs,
// or all four lack a tint, the result is none and the caller keeps the edges as overrides. Gap
// colour and gap tint must match too but may be unstated.
std::optional<doc::CellStroke> uniform_cell_stroke(const doc::EdgeAttrs& edges) {
  const doc::CellStrokeAttrs& first = edges[0];
  if (!std::ranges::all_of(edges, [&](const doc::CellStrokeAttrs& e) { return e == first; })) return std::nullopt;
  if (!first.weight || !first.color || !first.tint || !first.kind) return std::nullopt;
  doc::CellStroke stroke;
  first.apply_to(stroke);
  return stroke;
}

}  // namespace vt::idml::import
