/*
 * Writes the text-frame preferences of an item, leaving out what its object style already
 * supplies, and separately its text-wrap settings. frame_attrs builds the full attribute list,
 * text_frame_preference removes the pairs the style covers, and the baseline-grid and footnote
 * elements follow as siblings. A style counts only for the categories it lists, so an equal value
 * in an unlisted category is still written. Numbers are compared in their written form. The wrap
 * settings take no style and are written in full.
 */
#include "indd/idml/items/frame_prefs.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/defaults.h"
#include "indd/idml/format.h"
#include "indd/idml/properties.h"
#include "indd/idml/spreads/spread.h"
#include "indd/idml/state.h"

namespace vt::indd::idml::items {

namespace {

// Category codes looked up in a style's list: the first governs the insets, the others the
// baseline grid and the footnote options.
constexpr std::uint32_t k_general = 112958, k_baseline = 44488, k_footnotes = 44490;

std::string boolean(bool b) { return b ? "true" : "false"; }

// A missing list counts as one without the code, so the style is then taken to supply nothing.
bool has(const std::optional<std::vector<std::uint32_t>>& list, std::uint32_t code) {
  return list && std::ranges::find(*list, code) != list->end();
}

bool holds(const Pairs& pairs, std::string_view name) {
  return std::ranges::any_of(pairs, [&](const auto& p) { return p.first == name; });
}

/// Footnote layout is IDML's after 13.0, by the header's version or the last saving application's.
bool footnote_layout(const model::document::Document& d) {
  // Strictly above 13.0: 13.0 fails, while 13.1 and 14.0 pass. A header of 12.0 still qualifies
  // when the last writer was 14.0.
  const auto above = [](std::uint32_t major, std::uint32_t minor) { return major > 13 || (major == 13 && minor > 0); };
  return above(d.major, d.minor) || (d.writer_version && above(d.writer_version->first, d.writer_version->second));
}

// An index past the names adds nothing and raises no warning. In frame_attrs the name then stays
// free for the default filled in at the end.
template <std::size_t N>
void add_indexed(Pairs& out, std::string_view name, std::size_t index, const std::array<std::string_view, N>& names) {
  if (index < N) out.emplace_back(name, names[index]);
}

constexpr std::array<std::string_view, 4> k_relative = {"TopOfPage", "TopOfMargin", "TopOfFrame", "TopOfInset"};

void baseline_option(const Writer& w, vt::idml::xml::Xml& x, const model::item::TextFramePrefs& p, const StyleValues* style) {
  (void)w;
  // Stands in for a missing grid on either side, so that an item and a style that both lack one
  // compare as equal. Its values are TopOfInset and an increment of 12.
  model::item::BaselineGrid none;
  none.relative_to = 3;
  none.increment = 12;
  const model::item::BaselineGrid mine = p.baseline_grid.value_or(none);
  const model::item::BaselineGrid theirs = style && style->baseline_grid ? *style->baseline_grid : none;
  // Without a style that lists the category there is nothing to inherit, so even values equal to
  // the defaults are written. With one, only the differences are: an increment of 14 against 12
  // writes that attribute alone.
  const bool always = style == nullptr || !has(style->categories, k_baseline);
  Pairs out;
  const auto add = [&](bool differs, std::string_view name, std::string text) {
    if (differs || always) out.emplace_back(name, std::move(text));
  };
  add(mine.custom != theirs.custom, "UseCustomBaselineFrameGrid", boolean(mine.custom));
  add(!same_value(format::num(mine.start), format::num(theirs.start)), "StartingOffsetForBaselineFrameGrid", format::num(mine.start));
  // The range check protects the array access; a value of 4 or more writes no option.
  if (mine.relative_to < k_relative.size())
    add(mine.relative_to != theirs.relative_to, "BaselineFrameGridRelativeOption", std::string(k_relative[mine.relative_to]));
  add(!same_value(format::num(mine.increment), format::num(theirs.increment)), "BaselineFrameGridIncrement",
      format::num(mine.increment));
  // The document's own baseline-grid colour is not read yet, so choice 0 writes none.
  std::optional<values::Node> colour;
  if ((mine.color != theirs.color || always) && mine.color != 0 && p.grid_color)
    colour = format::ui_color_property("BaselineFrameGridColor", {(*p.grid_color)[0], (*p.grid_color)[1], (*p.grid_color)[2]});
  // With no difference the element is left out entirely. A colour alone is enough to open it.
  if (out.empty() && !colour) return;
  x.start("BaselineFrameGridOption");
  for (const auto& [name, text] : out) x.attr(name, text);
  if (colour) {
    x.start("Properties");
    colour->write(x);
    x.end();
  }
  x.end();
}

// Unlike the baseline grid, this is all or nothing: one differing value writes the whole element.
// Documents before version 12 get none.
void footnote_options(const Writer& w, vt::idml::xml::Xml& x, const model::item::TextFramePrefs& p, const StyleValues* style) {
  if (w.document.major < 12) return;
  const auto [minimum, between] = p.footnote_spacing.value_or(std::pair{12.0, 6.0});
  const bool on = style != nullptr && has(style->categories, k_footnotes);
  const auto same = [&](double a, double b) { return same_value(format::num(a), format::num(b)); };
  // A style with its own footnote record is compared with that record; one that lists the category
  // without a record is compared with no span, 12 and 6. Under the latter, spacings of 12 and 8
  // are written.
  if (style != nullptr && style->footnotes) {
    const auto& f = *style->footnotes;
    if (on && f.span == p.footnotes_span && same(f.minimum, minimum) && same(f.between, between)) return;
  } else if (on && !p.footnotes_span && same(minimum, 12) && same(between, 6)) {
    return;
  }
  x.start("TextFrameFootnoteOptionsObject").attr("EnableOverrides", "false").attr("SpanFootnotesAcross", boolean(p.footnotes_span));
  x.attr("MinimumSpacingOption", format::num(minimum)).attr("SpaceBetweenFootnotes", format::num(between)).end();
}

}  // namespace

// Gives the complete list without regard to any style. The order of the calls is the order of the
// attributes in the output.
Pairs frame_attrs(const Writer& w, const model::item::TextFramePrefs& p) {
  const model::document::Document& d = w.document;
  // Chosen by the major version alone. The list also shows which attributes that version has, and
  // it supplies those the record did not set.
  const values::Attrs defaults = values::when_written("TextFrame/TextFramePreference", d.major);
  const bool footnotes = footnote_layout(d);
  Pairs out;
  // 1.–6.
  out.emplace_back("TextColumnCount", fmt::format("{}", p.column_count));
  out.emplace_back("TextColumnGutter", format::num(p.gutter));
  out.emplace_back("TextColumnFixedWidth", format::num(p.fixed_width));
  add_indexed(out, "FirstBaselineOffset", p.first_baseline,
              std::array<std::string_view, 5>{"LeadingOffset", "AscentOffset", "CapHeight", "EmboxHeight", "XHeight"});
  add_indexed(out, "VerticalJustification", p.vertical_justification,
              std::array<std::string_view, 4>{"TopAlign", "CenterAlign", "BottomAlign", "JustifyAlign"});
  out.emplace_back("VerticalBalanceColumns", boolean(p.balance_columns));
  // 7.–8.
  if (p.auto_sizing_type)
    add_indexed(out, "AutoSizingType", *p.auto_sizing_type,
                std::array<std::string_view, 5>{"Off", "HeightOnly", "WidthOnly", "HeightAndWidth", "HeightAndWidthProportionally"});
  // The points run row by row from the top left: index 4 is CenterPoint and 8 is BottomRightPoint.
  if (p.reference_point)
    add_indexed(out, "AutoSizingReferencePoint", *p.reference_point,
                std::array<std::string_view, 9>{"TopLeftPoint", "TopCenterPoint", "TopRightPoint", "LeftCenterPoint", "CenterPoint",
                                                "RightCenterPoint", "BottomLeftPoint", "BottomCenterPoint", "BottomRightPoint"});
  // 9.–15.
  if (p.max_column_width) out.emplace_back("TextColumnMaxWidth", format::num(*p.max_column_width));
  out.emplace_back("UseFixedColumnWidth", boolean(p.use_fixed_width));
  if (p.auto_sizing) {
    const model::item::AutoSizing& a = *p.auto_sizing;
    out.emplace_back("UseMinimumHeightForAutoSizing", boolean(a.use_min_height));
    out.emplace_back("MinimumHeightForAutoSizing", format::num(a.min_height));
    out.emplace_back("UseMinimumWidthForAutoSizing", boolean(a.use_min_width));
    out.emplace_back("MinimumWidthForAutoSizing", format::num(a.min_width));
    out.emplace_back("UseNoLineBreaksForAutoSizing", boolean(a.no_line_breaks));
  }
  // 16.–17.
  out.emplace_back("IgnoreWrap", boolean(p.ignore_wrap.value_or(false)));
  out.emplace_back("MinimumFirstBaselineOffset", "0");
  // 18.–20.
  if (holds(defaults, "ColumnRuleOffset")) {
    if (p.column_rule) {
      out.emplace_back("ColumnRuleStrokeWidth", format::num(p.column_rule->first));
      // Swatch 0 is written as "n", and other swatches need a known reference. Without one, no
      // colour is added here and the defaults below may supply it.
      if (p.column_rule->second == 0) out.emplace_back("ColumnRuleStrokeColor", "n");
      else if (const auto ref = d.swatch_refs.find(p.column_rule->second); ref != d.swatch_refs.end())
        out.emplace_back("ColumnRuleStrokeColor", ref->second);
    } else {
      out.emplace_back("ColumnRuleStrokeWidth", "1");
      out.emplace_back("ColumnRuleStrokeColor", "Color/Black");
    }
    out.emplace_back("ColumnRuleOverride", boolean(p.column_rule_override.value_or(false)));
  }
  // 21.–23.
  if (footnotes && holds(defaults, "FootnotesEnableOverrides")) {
    const auto [minimum, between] = p.footnote_spacing.value_or(std::pair{12.0, 6.0});
    out.emplace_back("FootnotesSpanAcrossColumns", boolean(p.footnotes_span));
    out.emplace_back("FootnotesMinimumSpacing", format::num(minimum));
    out.emplace_back("FootnotesSpaceBetween", format::num(between));
  }
  // Must run last: a name already in the list keeps the record's value, and only the gaps are
  // filled. The Footnotes names need their own test because 13.0 and 13.1 share a major version,
  // and so the same defaults, but differ in footnote layout.
  for (const auto& [name, value] : defaults)
    if (!holds(out, name) && (footnotes || !name.starts_with("Footnotes"))) out.emplace_back(name, value);
  return out;
}

void text_frame_preference(const Writer& w, vt::idml::xml::Xml& x, const model::item::TextFramePrefs& p, const StyleValues* style,
                           bool plain) {
  const std::uint32_t major = w.document.major;
  Pairs attrs = frame_attrs(w, p);
  // Removes a pair only if its category is known, the style lists that category and the style
  // holds the same value. Failing any one of these keeps the pair.
  if (style != nullptr && style->categories)
    std::erase_if(attrs, [&](const auto& pair) {
      const auto& [name, value] = pair;
      // From these versions on, the two attributes are written even when the style gives the same
      // value.
      if ((name == "TextColumnCount" && major >= 10) || (name == "TextColumnMaxWidth" && major >= 8)) return false;
      const auto category = spreads::frame_category(name);
      if (!category || !has(style->categories, *category)) return false;
      const auto given = style->frame(name);
      return given && same_value(*given, value);
    });
  // Insets are the style's only when equal side by side: a permutation would move an inset to
  // another side once the style supplies them.
  const std::array<double, 4> theirs = style && style->insets ? *style->insets : std::array<double, 4>{};
  // A style without insets counts as four zeros here. The comparison is by position: 4, 0, 0, 0
  // does not match 0, 4, 0, 0, although the values are the same.
  const bool insets_given = style != nullptr && plain && major <= 10 && has(style->categories, k_general) && p.insets == theirs;
  // The element is skipped only when neither attributes nor insets remain. The baseline-grid and
  // footnote elements below are decided on their own.
  if (!(insets_given && attrs.empty())) {
    x.start("TextFramePreference");
    for (const auto& [name, value] : attrs) x.attr(name, value);
    if (!insets_given) {
      x.start("Properties");
      // A plain frame lists its insets one by one in stored order; any other has one uniform value
      // with the type on InsetSpacing itself.
      if (plain) {
        x.start("InsetSpacing").attr("type", "list");
        for (const double inset : p.insets) x.start("ListItem").attr("type", "unit").text(format::num(inset)).end();
        x.end();
      } else {
        x.start("InsetSpacing").attr("type", "unit").text(format::num(p.uniform_inset)).end();
      }
      x.end();
    }
    x.end();
  }
  baseline_option(w, x, p, style);
  footnote_options(w, x, p, style);
}

// Without a wrap record the element is still written, with mode None, side BothSides and zero
// offsets.
void text_wrap_preference(vt::idml::xml::Xml& x, const std::optional<model::item::TextWrap>& wrap,
                          const std::optional<model::item::Contour>& contour) {
  // 1.
  std::string_view mode = "None";
  if (wrap) {
    switch (wrap->mode) {
      case 0: mode = "None"; break;
      case 1: mode = "JumpObjectTextWrap"; break;
      case 3: mode = "BoundingBoxTextWrap"; break;
      case 6: mode = "Contour"; break;
      // Leaves before any element is started, so a mode such as 2 writes nothing, not even the
      // contour, and no element is left open.
      default: return;
    }
  }
  // 2.
  static constexpr std::array<std::string_view, 6> k_sides = {"BothSides",        "LeftSide",          "RightSide",
                                                              "SideTowardsSpine", "SideAwayFromSpine", "LargestArea"};
  x.start("TextWrapPreference").attr("Inverse", "false");
  // The stored word is inverted: 0 means true. A missing record gives false.
  x.attr("ApplyToMasterPageOnly", boolean(wrap && wrap->master_word == 0));
  const std::size_t side = wrap ? wrap->side : 0;
  if (side < k_sides.size()) x.attr("TextWrapSide", k_sides[side]);
  x.attr("TextWrapMode", mode);
  // 3. The offsets are stored left, top, right, bottom.
  x.start("Properties");
  // Paths are written only with an active wrap; under mode None they are dropped even if the
  // record holds some.
  if (wrap && wrap->mode != 0 && !wrap->paths.empty()) geometry_paths(x, "PathGeometry", wrap->paths);
  const std::array<double, 4> o = wrap ? wrap->offsets : std::array<double, 4>{};
  // Picks by index because the written order differs from the stored one: offsets 1, 2, 3, 4 give
  // Top 2, Left 1, Bottom 4 and Right 3.
  x.start("TextWrapOffset").attr("Top", format::num(o[1])).attr("Left", format::num(o[0]));
  x.attr("Bottom", format::num(o[3])).attr("Right", format::num(o[2])).end();
  x.end();
  // 4. The reader keeps the contour's type and inside-edges option only.
  if (contour && contour->kind <= 6) {
    static constexpr std::array<std::string_view, 7> k_types = {"BoundingBox",  "DetectEdges",    "AlphaChannel", "PhotoshopPath",
                                                                "GraphicFrame", "SameAsClipping", "SelectSubject"};
    x.start("ContourOption").attr("ContourType", k_types[contour->kind]);
    // Left out when the record does not say, which keeps an unknown setting distinct from false.
    if (contour->inside_edges) x.attr("IncludeInsideEdges", boolean(*contour->inside_edges));
    x.end();
  }
  // 5.
  x.end();
}

}  // namespace vt::indd::idml::items
