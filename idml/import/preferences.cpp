/*
 * Copies preference elements into `doc::DocSettings` and fills the importer's footnote options and
 * EPUB split rule. `read_preference` picks a reader by the element's local name, and the small
 * setters write only when the element gives a value, so earlier settings survive gaps. The two
 * `Importer` methods instead search a list of elements for the first match and resolve style and
 * swatch references through the importer's tables. They see those tables as they stand at the
 * call, so a style read later is not found.
 */
#include "idml/import/preferences.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "idml/import/importer.h"
#include "idml/import/spreads.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

void set_num(const xml::El& e, std::string_view name, double& into) {
  if (const auto v = e.num(name)) into = *v;
}

void set_bool(const xml::El& e, std::string_view name, bool& into) {
  if (const auto v = e.boolean(name)) into = *v;
}

/// A page side the document setup would refuse keeps the value it had.
void set_page_side(const xml::El& e, std::string_view name, double& into, Report& report) {
  const auto v = e.num(name);
  if (!v) return;
  // Zero is refused and the upper limit accepted. A NaN fails both comparisons, so it would be
  // refused too.
  if (*v > 0.0 && *v <= k_max_page_side) {
    into = *v;
    return;
  }
  report.add("page size", fmt::format("DocumentPreference {}: {} pt is outside 0 < size ≤ 216 in; {} pt is kept", name,
                                      values::num(*v), values::num(into)));
}

/// Bleed and slug offsets lie within 0 … 216 in.
void set_offsets(const xml::El& e, const std::array<std::string_view, 4>& names, std::array<double, 4>& into,
                 Report& report) {
  // Names and values are paired by index, so the caller's names must follow the order of the
  // stored array.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto v = e.num(names[i]);
    if (!v) continue;
    into[i] = std::clamp(*v, 0.0, k_max_page_side);
    // Clamping changes a value only when it was out of range, so the comparison doubles as the
    // test: -3 is stored as 0 and reported, 9 stays 9 without an entry.
    if (into[i] != *v)
      report.add("bleed and slug", fmt::format("DocumentPreference {}: {} pt is outside 0 … 216 in; {} pt is used",
                                               names[i], values::num(*v), values::num(into[i])));
  }
}

void read_document(const xml::El& e, doc::DocSettings& s, Report& report) {
  // Any text but exactly "false" turns this on.
  if (const auto v = e.get("OverprintBlack")) s.overprint_black = *v != "false";
  set_page_side(e, "PageWidth", s.page_width, report);
  set_page_side(e, "PageHeight", s.page_height, report);
  set_bool(e, "FacingPages", s.facing_pages);
  if (const auto v = e.get("PageBinding")) s.right_to_left_binding = *v == "RightToLeft";
  set_offsets(e,
              {"DocumentBleedTopOffset", "DocumentBleedBottomOffset", "DocumentBleedInsideOrLeftOffset",
               "DocumentBleedOutsideOrRightOffset"},
              s.bleed, report);
  // Same order as the bleed: top, bottom, inside or left, outside or right. The last slug name
  // puts its words the other way round, "RightOrOutside", so it cannot be built from the bleed
  // name.
  set_offsets(e, {"SlugTopOffset", "SlugBottomOffset", "SlugInsideOrLeftOffset", "SlugRightOrOutsideOffset"}, s.slug,
              report);
  // An intent that is neither web nor mobile counts as print, where an unknown ruler origin in
  // `read_view` changes nothing.
  if (const auto v = e.get("Intent"))
    s.intent = *v == "WebIntent" ? doc::Intent::web : *v == "MobileIntent" ? doc::Intent::mobile : doc::Intent::print;
  set_bool(e, "CreatePrimaryTextFrame", s.primary_text_frame);
  set_bool(e, "ColumnGuideLocked", s.column_guides_locked);
}

void read_text(const xml::El& e, doc::DocSettings& s) {
  set_num(e, "SuperscriptSize", s.advanced_type.superscript_size);
  set_num(e, "SuperscriptPosition", s.advanced_type.superscript_position);
  set_num(e, "SubscriptSize", s.advanced_type.subscript_size);
  set_num(e, "SubscriptPosition", s.advanced_type.subscript_position);
}

void read_view(const xml::El& e, doc::DocSettings& s) {
  if (const auto v = e.get("HorizontalMeasurementUnits")) s.horizontal_units = names::unit_in(*v);
  if (const auto v = e.get("VerticalMeasurementUnits")) s.vertical_units = names::unit_in(*v);
  set_num(e, "CursorKeyIncrement", s.keyboard_increment);
  // `Importer::guide_of` adds its offsets according to this setting, so it has to be read before
  // the spreads are.
  if (const auto v = e.get("RulerOrigin")) {
    if (*v == "SpreadOrigin") s.ruler_origin = doc::RulerOrigin::spread;
    else if (*v == "PageOrigin") s.ruler_origin = doc::RulerOrigin::page;
    else if (*v == "SpineOrigin") s.ruler_origin = doc::RulerOrigin::spine;
  }
}

void read_grid(const xml::El& e, doc::DocSettings& s) {
  set_num(e, "BaselineStart", s.baseline_grid.start);
  set_num(e, "BaselineDivision", s.baseline_grid.increment);
  // The element gives a percentage and the setting holds a fraction: 75 becomes 0.75.
  if (const auto v = e.num("BaselineViewThreshold")) s.baseline_grid.view_threshold = *v / 100.0;
  // Matched by the word "Margin" anywhere in the value; any other value means the top of the page.
  if (const auto v = e.get("BaselineGridRelativeOption"))
    s.baseline_grid.relative_to =
        v->find("Margin") != std::string_view::npos ? doc::GridRelative::top_margin : doc::GridRelative::top_of_page;
  set_num(e, "HorizontalGridlineDivision", s.grid.horizontal);
  set_num(e, "VerticalGridlineDivision", s.grid.vertical);
  // Presence is tested apart from the number: a property that is there but does not read as a
  // number sets 1, while an absent one keeps the old value.
  if (e.prop("HorizontalGridSubdivision")) {
    const double v = e.num("HorizontalGridSubdivision").value_or(1.0);
    // The clamp must come before the cast, since converting a double outside the range of the
    // integer type is undefined. 0 becomes 1 and 2.9 becomes 2; a double holds the upper bound
    // exactly.
    s.grid.subdivisions = static_cast<std::uint32_t>(
        std::trunc(std::clamp(v, 1.0, double(std::numeric_limits<std::uint32_t>::max()))));
  }
  set_bool(e, "GridsInBack", s.grid.in_back);
}

void read_pasteboard(const xml::El& e, doc::DocSettings& s) {
  const auto text = e.get("PasteboardMargins");
  if (!text) return;
  const std::vector<double> v = values::nums(*text);
  // Both margins are taken or neither: one number, three numbers or a negative one leaves the
  // pasteboard as it was.
  if (v.size() == 2 && v[0] >= 0.0 && v[1] >= 0.0) s.pasteboard = {v[0], v[1]};
}

}  // namespace

void read_preference(const xml::El& e, doc::DocSettings& settings, Report& report) {
  const std::string_view name = e.local();
  if (name == "DocumentPreference") read_document(e, settings, report);
  else if (name == "TextPreference") read_text(e, settings);
  else if (name == "ViewPreference") read_view(e, settings);
  else if (name == "GridPreference") read_grid(e, settings);
  else if (name == "TransparencyPreference") {
    // Any blending space but exactly "RGB" is taken as CMYK.
    if (const auto v = e.get("BlendingSpace")) settings.blend_space = *v == "RGB" ? doc::BlendSpace::rgb : doc::BlendSpace::cmyk;
  } else if (name == "PasteboardPreference") read_pasteboard(e, settings);
}

void Importer::read_footnote_options(Elements all) {
  // Later `FootnoteOption` elements are ignored, and without one the importer's options stay
  // untouched.
  const auto first = std::ranges::find_if(all, [](const xml::El& e) { return e.local() == "FootnoteOption"; });
  if (first == all.end()) return;
  const xml::El& e = *first;
  // Starts from fresh options, not the importer's current ones, so an attribute the element lacks
  // gets the fallback given here or the default of the type.
  doc::FootnoteOptions o;
  // Clamped before the cast, then cut to a whole number: -4 gives 0 and 3.7 gives 3.
  if (const auto v = e.num("StartAt"))
    o.start_at = static_cast<std::uint32_t>(std::trunc(std::clamp(*v, 0.0, double(std::numeric_limits<std::uint32_t>::max()))));
  o.prefix = std::string(e.get("Prefix").value_or(""));
  o.suffix = std::string(e.get("Suffix").value_or(""));
  if (const auto v = e.get("FootnoteTextStyle")) o.para_style = para_style_ref(*v);
  if (const auto v = e.get("FootnoteMarkerStyle")) o.ref_char_style = char_style_ref(*v);
  if (const auto v = e.get("SeparatorText")) o.separator = std::string(*v);
  o.space_between = e.num("SpaceBetween").value_or(0.0);
  o.space_before = e.num("Spacer").value_or(0.0);
  if (const auto v = e.prop("FootnoteFirstBaselineOffset")) o.first_baseline = names::first_baseline_in(xml::trim(*v));
  o.first_baseline_min = e.num("FootnoteMinimumFirstBaselineOffset").value_or(0.0);
  // The two switches have opposite defaults: straddling needs an exact "true", while the rule
  // below is on unless the value is exactly "false".
  o.span_columns = e.get("EnableStraddling") == "true";
  o.rule.on = e.get("RuleOn") != "false";
  o.rule.weight = e.num("RuleLineWeight").value_or(1.0);
  o.rule.tint = values::tint(e.num("RuleTint")).value_or(1.0f);
  o.rule.left_indent = e.num("RuleLeftIndent").value_or(0.0);
  o.rule.width = e.num("RuleWidth").value_or(72.0);
  o.rule.offset = e.num("RuleOffset").value_or(0.0);
  if (const auto v = e.prop("RuleColor")) o.rule.color = swatch_ref(xml::trim(*v));
  if (const auto v = e.prop("FootnoteNumberingStyle")) o.style = names::note_style_in(xml::trim(*v));
  if (const auto v = e.prop("RestartNumbering")) {
    // An unknown value means numbering never restarts; an absent property keeps the default of the
    // type.
    const std::string_view t = *v;
    o.restart = t == "PageRestart"      ? doc::NoteRestart::page
                : t == "SpreadRestart"  ? doc::NoteRestart::spread
                : t == "SectionRestart" ? doc::NoteRestart::section
                                        : doc::NoteRestart::never;
  }
  if (const auto v = e.prop("ShowPrefixSuffix")) {
    const std::string_view t = *v;
    o.affix_in = t == "PrefixSuffixReference" ? doc::AffixIn::reference
                 : t == "PrefixSuffixMarker"  ? doc::AffixIn::text
                 : t == "PrefixSuffixBoth"    ? doc::AffixIn::both
                                              : doc::AffixIn::none;
  }
  if (const auto v = e.prop("MarkerPositioning")) o.ref_position = names::note_marker_in(xml::trim(*v));
  // Stored in one step at the end, replacing the former options as a whole.
  footnote_options = std::move(o);
}

void Importer::read_epub_options(Elements all) {
  const auto first = std::ranges::find_if(all, [](const xml::El& e) { return e.local() == "EPubExportPreference"; });
  // Without the element, or unless `BreakDocument` is exactly "true", the present split setting
  // stays.
  if (first == all.end() || first->get("BreakDocument") != "true") return;
  // 1.
  const std::string_view name = first->get("ParagraphStyleName").value_or("$ID/NormalParagraphStyle");
  // 2.
  if (xml::trim(name).empty()) {
    // Reached only by a name that is present but blank, because a missing attribute was given the
    // normal paragraph style above.
    settings.epub_split.kind = doc::EpubSplit::ExportTags{};
    return;
  }
  // 3.
  std::string style = para_style_ref(name);
  // `para_style_ref` returns a name even when no such style exists, so the name is looked up here,
  // and an unknown one turns splitting off.
  if (styles.para_mut(style)) settings.epub_split.kind = doc::EpubSplit::Style{std::move(style)};
  else settings.epub_split.kind = doc::EpubSplit::Off{};
}

}  // namespace vt::idml::import
