/*
 * Builds the document-wide preferences part as one XML tree and returns its text. Small helpers
 * translate settings into the names IDML uses and build the larger elements, and
 * `preferences_part` pushes them under the package root in a fixed order. Most values come from
 * the document's settings; the margins come from a page, the footnote options from their own
 * object, and a few attributes are constants. The document is only read.
 */
#include "idml/export/preferences.h"

#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "idml/export/spreads.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {

namespace {

// Compares exactly, without a tolerance: four offsets of 3 are uniform, while 3, 3, 3 and 3.5 are
// not. NaN is never uniform.
bool uniform(const std::array<double, 4>& v) {
  return !std::isnan(v[0]) && v[0] == v[1] && v[0] == v[2] && v[0] == v[3];
}

// Like the three mappings after it, this one has a default branch that also catches values outside
// the named enumerators, so a valid name always comes out.
std::string_view intent_out(doc::Intent intent) {
  switch (intent) {
    case doc::Intent::web: return "WebIntent";
    case doc::Intent::mobile: return "MobileIntent";
    default: return "PrintIntent";
  }
}

// Spread is the fallback origin; only page and spine are matched by name.
std::string_view ruler_origin_out(doc::RulerOrigin origin) {
  switch (origin) {
    case doc::RulerOrigin::page: return "PageOrigin";
    case doc::RulerOrigin::spine: return "SpineOrigin";
    default: return "SpreadOrigin";
  }
}

// Anything but a page, spread or section restart means that numbering runs on.
std::string_view restart_out(doc::NoteRestart restart) {
  switch (restart) {
    case doc::NoteRestart::page: return "PageRestart";
    case doc::NoteRestart::spread: return "SpreadRestart";
    case doc::NoteRestart::section: return "SectionRestart";
    default: return "DontRestart";
  }
}

// Tells where a note number's prefix and suffix appear: in the reference, in the note text, in
// both, or nowhere by default.
std::string_view affix_out(doc::AffixIn affix) {
  switch (affix) {
    case doc::AffixIn::reference: return "PrefixSuffixReference";
    case doc::AffixIn::text: return "PrefixSuffixMarker";
    case doc::AffixIn::both: return "PrefixSuffixBoth";
    default: return "NoPrefixSuffix";
  }
}

// The page count is a constant 1 here, not the number of pages in the document. The primary text
// frame setting feeds two attributes, "CreatePrimaryTextFrame" and "MasterTextFrame", which have
// to agree.
xml::El document_preference(const doc::DocSettings& s) {
  // Bleed and slug share one index order: top, bottom, inside or left, outside or right. This is
  // not the top, left, bottom, right order used for paragraph sides, so the arrays must not be
  // swapped for one another. The uniform flags are derived from the values and not stored.
  const auto& b = s.bleed;
  const auto& g = s.slug;
  return xml::El::make("DocumentPreference")
      .attr("PageHeight", values::num(s.page_height))
      .attr("PageWidth", values::num(s.page_width))
      .attr("PagesPerDocument", "1")
      .attr("FacingPages", bool_s(s.facing_pages))
      .attr("DocumentBleedTopOffset", values::num(b[0]))
      .attr("DocumentBleedBottomOffset", values::num(b[1]))
      .attr("DocumentBleedInsideOrLeftOffset", values::num(b[2]))
      .attr("DocumentBleedOutsideOrRightOffset", values::num(b[3]))
      .attr("DocumentBleedUniformSize", bool_s(uniform(b)))
      .attr("SlugTopOffset", values::num(g[0]))
      .attr("SlugBottomOffset", values::num(g[1]))
      .attr("SlugInsideOrLeftOffset", values::num(g[2]))
      .attr("SlugRightOrOutsideOffset", values::num(g[3]))
      .attr("DocumentSlugUniformSize", bool_s(uniform(g)))
      .attr("PreserveLayoutWhenShuffling", "true")
      .attr("AllowPageShuffle", "true")
      .attr("OverprintBlack", bool_s(s.overprint_black))
      .attr("PageBinding", s.right_to_left_binding ? "RightToLeft" : "LeftToRight")
      .attr("ColumnDirection", "Horizontal")
      .attr("Intent", intent_out(s.intent))
      .attr("CreatePrimaryTextFrame", bool_s(s.primary_text_frame))
      .attr("ColumnGuideLocked", bool_s(s.column_guides_locked))
      .attr("MasterTextFrame", bool_s(s.primary_text_frame))
      .attr("SnippetImportUsesOriginalLocation", "false");
}

// Finds the page whose margins stand for the whole document. Parent spreads come first, and the
// first one that has pages supplies its first page. The pointer refers into the document and holds
// only as long as that page list is unchanged.
const doc::Page* margin_page(const doc::Document& d) {
  for (const auto& spread : *d.parents)
    if (!spread->pages.empty()) return &spread->pages.front();
  // Reached only when no parent spread has a page.
  for (const auto& spread : *d.spreads)
    if (!spread->pages.empty()) return &spread->pages.front();
  // A document without any page has no margins to offer; the caller has to check for null.
  return nullptr;
}

xml::El grid_preference(const doc::DocSettings& s) {
  // The settings hold one subdivision count, which serves both directions.
  const std::string subdivisions = std::to_string(s.grid.subdivisions);
  return xml::El::make("GridPreference")
      .attr("HorizontalGridlineDivision", values::num(s.grid.horizontal))
      .attr("VerticalGridlineDivision", values::num(s.grid.vertical))
      .attr("HorizontalGridSubdivision", subdivisions)
      .attr("VerticalGridSubdivision", subdivisions)
      .attr("GridsInBack", bool_s(s.grid.in_back))
      .attr("BaselineStart", values::num(s.baseline_grid.start))
      .attr("BaselineDivision", values::num(s.baseline_grid.increment))
      .attr("BaselineViewThreshold", pct(s.baseline_grid.view_threshold))
      .attr("BaselineGridRelativeOption", s.baseline_grid.relative_to == doc::GridRelative::top_margin
                                              ? "TopOfMarginOfBaselineGridRelativeOption"
                                              : "TopOfPageOfBaselineGridRelativeOption");
}

xml::El footnote_option(const Ex& ex, const doc::FootnoteOptions& o) {
  // "[None]" is written as a literal reference to the built-in style for no character style; other
  // names go through the general style reference.
  const std::string marker =
      o.ref_char_style == "[None]" ? std::string("CharacterStyle/$ID/[No character style]")
                                   : values::style_self("CharacterStyle", values::k_character_builtins, o.ref_char_style);
  xml::El el = xml::El::make("FootnoteOption")
                   .attr("StartAt", std::to_string(o.start_at))
                   .attr("Prefix", o.prefix)
                   .attr("Suffix", o.suffix)
                   .attr("FootnoteTextStyle",
                         values::style_self("ParagraphStyle", values::k_paragraph_builtins, o.para_style))
                   .attr("FootnoteMarkerStyle", marker)
                   .attr("SeparatorText", o.separator)
                   .attr("SpaceBetween", values::num(o.space_between))
                   .attr("Spacer", values::num(o.space_before))
                   .attr("FootnoteFirstBaselineOffset", names::first_baseline_out(o.first_baseline))
                   .attr("FootnoteMinimumFirstBaselineOffset", values::num(o.first_baseline_min))
                   .attr("EnableStraddling", bool_s(o.span_columns))
                   .attr("RuleOn", bool_s(o.rule.on))
                   .attr("RuleLineWeight", values::num(o.rule.weight))
                   .attr("RuleTint", pct(o.rule.tint))
                   .attr("RuleLeftIndent", values::num(o.rule.left_indent))
                   .attr("RuleWidth", values::num(o.rule.width))
                   .attr("RuleOffset", values::num(o.rule.offset));
  // These five values are typed property elements rather than attributes, so they are collected
  // apart and joined to the element at the end.
  std::vector<xml::El> props;
  props.push_back(p("FootnoteNumberingStyle", "enumeration", std::string(names::number_style_out(o.style))));
  props.push_back(p("RestartNumbering", "enumeration", std::string(restart_out(o.restart))));
  props.push_back(p("ShowPrefixSuffix", "enumeration", std::string(affix_out(o.affix_in))));
  props.push_back(p("MarkerPositioning", "enumeration", std::string(names::note_marker_out(o.ref_position))));
  props.push_back(p("RuleColor", "object", ex.sw(o.rule.color)));
  return with_props(std::move(el), std::move(props));
}

// Maps the split setting to a flag and a style name. Off writes "false" with the name of the basic
// paragraph style, a split by style writes "true" with that style, and any other kind writes
// "true" without naming one.
xml::El epub_preference(const doc::EpubSplit& split) {
  bool breaks = true;
  std::string style;
  if (split.is_off()) {
    // The style name is still filled in when splitting is off; the flag alone turns it off.
    breaks = false;
    style = values::style_name_out(values::k_paragraph_builtins, "[Basic Paragraph]");
  } else if (const auto* by = std::get_if<doc::EpubSplit::Style>(&split.kind)) {
    // The "$ID/" prefix on the translated name is what marks a built-in style here, so the test
    // has to run on the translated name and not on the stored one.
    const std::string idml = values::style_name_out(values::k_paragraph_builtins, by->name);
    // The two built-in styles go by their IDML names, any other by its reference.
    style = idml.starts_with("$ID/") ? idml
                                     : values::style_self("ParagraphStyle", values::k_paragraph_builtins, by->name);
  }
  return xml::El::make("EPubExportPreference").attr("BreakDocument", bool_s(breaks)).attr("ParagraphStyleName", style);
}

}  // namespace

std::string preferences_part(Ex& ex) {
  const doc::Document& d = ex.document;
  const doc::DocSettings& s = d.settings;
  xml::El root = pkg_root("Preferences");
  root.push(document_preference(s));
  // The margin element is left out when the document has no page at all.
  if (const doc::Page* page = margin_page(d)) root.push(margin_el(*page));
  root.push(xml::El::make("ViewPreference")
                .attr("HorizontalMeasurementUnits", names::unit_out(s.horizontal_units))
                .attr("VerticalMeasurementUnits", names::unit_out(s.vertical_units))
                .attr("RulerOrigin", ruler_origin_out(s.ruler_origin))
                .attr("CursorKeyIncrement", values::num(s.keyboard_increment))
                .attr("PointsPerInch", "72"));
  root.push(grid_preference(s));
  // The two pasteboard margins are written as one pair in a single attribute.
  root.push(xml::El::make("PasteboardPreference")
                .attr("PasteboardMargins", values::pt(s.pasteboard[0], s.pasteboard[1])));
  // The footnote options are dereferenced without a check, so the document must hold them before
  // this is called.
  root.push(footnote_option(ex, *d.footnote_options));
  // Every blend space other than RGB is written as CMYK.
  root.push(xml::El::make("TransparencyPreference")
                .attr("BlendingSpace", s.blend_space == doc::BlendSpace::rgb ? "RGB" : "CMYK"));
  root.push(epub_preference(s.epub_split));
  root.push(xml::El::make("TextPreference")
                .attr("SuperscriptSize", values::num(s.advanced_type.superscript_size))
                .attr("SuperscriptPosition", values::num(s.advanced_type.superscript_position))
                .attr("SubscriptSize", values::num(s.advanced_type.subscript_size))
                .attr("SubscriptPosition", values::num(s.advanced_type.subscript_position)));
  // These are fixed document-level values, independent of the stories. Each story part writes a
  // preference element of its own with the story's actual settings, and the size of 12 matches the
  // fallback used there.
  root.push(xml::El::make("StoryPreference")
                .attr("OpticalMarginAlignment", "false")
                .attr("OpticalMarginSize", "12")
                .attr("FrameType", "TextFrameType")
                .attr("StoryOrientation", "Horizontal")
                .attr("StoryDirection", "LeftToRightDirection"));
  return xml::document(root);
}

}  // namespace vt::idml::exporter
