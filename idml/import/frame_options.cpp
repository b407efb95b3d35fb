/*
 * Reads text frame options, a text wrap and a baseline grid reference out of IDML settings
 * elements. Prefs walks its elements in order for one setting at a time, so a frame may override a
 * single value of its style and still take the others from further down the chain.
 * text_frame_options starts from the defaults of the doc type: most absent or unreadable values
 * leave them alone, while the on/off switches become false. Names are trimmed there before they
 * are mapped to enum values. Nothing is kept between calls.
 */
#include "idml/import/frame_options.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "idml/names/enums.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

/// The first element's `Properties` child of that name or its attribute, whichever it has.
struct Found {
  const xml::El* property = nullptr;
  std::optional<std::string_view> attribute;
};

// Within one element the attribute is preferred to the property. An element that has either ends
// the search, even if insets_of later refuses the value. Exactly one member of the result is set,
// which lets insets_of follow property without a test once attribute is empty.
std::optional<Found> first_with(const Prefs& prefs, std::string_view name) {
  for (const xml::El* e : prefs.elements) {
    if (const auto value = e->get(name)) return Found{nullptr, value};
    if (const xml::El* property = e->prop_el(name)) return Found{property, std::nullopt};
  }
  return std::nullopt;
}

// Non-finite numbers are refused here because std::clamp passes a NaN through unchanged, and the
// cast of the column count would then be undefined.
std::optional<double> finite_number(std::string_view text) {
  const auto v = xml::read_number(xml::trim(text));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

/// Four `ListItem` numbers, or one number for all four sides; none for anything else.
std::optional<doc::Sides> insets_of(const Found& found) {
  if (found.attribute) {
    const auto v = finite_number(*found.attribute);
    if (!v) return std::nullopt;
    return doc::Sides{*v, *v, *v, *v};
  }
  const xml::El& p = *found.property;
  // Either sign is enough to take the value as a list, so a list without its type attribute is
  // still read item by item.
  const bool listed = p.get("type") == "list" || p.find("ListItem") != nullptr;
  if (listed) {
    doc::Sides sides{};
    std::size_t n = 0;
    for (const xml::El& item : p.elements()) {
      // The count is tested before the write, so a fifth item refuses the whole value instead of
      // running past the array. Three items are refused after the loop: a partial inset is not
      // filled up.
      if (item.local() != "ListItem" || n == sides.size() || !std::ranges::empty(item.elements())) return std::nullopt;
      const auto v = finite_number(item.text_content());
      if (!v) return std::nullopt;
      sides[n++] = *v;
    }
    if (n != sides.size()) return std::nullopt;
    return sides;
  }
  if (!std::ranges::empty(p.elements())) return std::nullopt;
  const auto v = finite_number(p.text_content());
  if (!v) return std::nullopt;
  return doc::Sides{*v, *v, *v, *v};
}

// The position in the table, row by row, is the result: TopLeftPoint gives 0, CenterPoint 4 and
// BottomRightPoint 8. An unknown name gives 1, the same as TopCenterPoint.
std::uint8_t reference_point_in(std::string_view name) {
  static constexpr std::array<std::string_view, 9> k_points = {
      "TopLeftPoint",    "TopCenterPoint",    "TopRightPoint",    "LeftCenterPoint",  "CenterPoint",
      "RightCenterPoint", "BottomLeftPoint", "BottomCenterPoint", "BottomRightPoint"};
  const auto at = std::ranges::find(k_points, name);
  return at == k_points.end() ? 1 : static_cast<std::uint8_t>(at - k_points.begin());
}

}  // namespace

std::optional<std::string> Prefs::prop(std::string_view name) const {
  for (const xml::El* e : elements)
    if (auto value = e->prop(name)) return value;
  return std::nullopt;
}

std::optional<double> Prefs::num(std::string_view name) const {
  const auto value = prop(name);
  return value ? finite_number(*value) : std::nullopt;
}

bool Prefs::on(std::string_view name) const {
  const auto value = prop(name);
  return value && xml::trim(*value) == "true";
}

doc::TextFrameOptions text_frame_options(const Prefs& prefs) {
  // Each step overwrites a default. The column count is clamped before the cast cuts its fraction:
  // 0 becomes 1, 3.7 becomes 3 and 500 becomes 216.
  doc::TextFrameOptions o;
  // 1.
  if (const auto n = prefs.num("TextColumnCount")) o.columns = static_cast<std::uint32_t>(std::clamp(*n, 1.0, 216.0));
  // 2.
  if (const auto g = prefs.num("TextColumnGutter")) o.gutter = *g;
  // 3.
  const bool fixed = prefs.on("UseFixedColumnWidth");
  // Fixed width wins when both switches are on. With neither on, TextColumnFixedWidth is not read
  // and the kind keeps its default.
  if (fixed || prefs.on("UseFlexibleColumnWidth")) {
    o.columns_kind = fixed ? doc::ColumnsKind::fixed_width : doc::ColumnsKind::flexible_width;
    if (const auto w = prefs.num("TextColumnFixedWidth")) o.column_width = *w;
  }
  // 4.
  o.balance_columns = prefs.on("VerticalBalanceColumns");
  // 5.
  if (const auto found = first_with(prefs, "InsetSpacing"))
    if (const auto sides = insets_of(*found)) o.inset = *sides;
  // 6.
  if (const auto vj = prefs.prop("VerticalJustification")) o.vertical_justification = names::vj_in(xml::trim(*vj));
  if (const auto v = prefs.num("VerticalThreshold")) o.vj_paragraph_spacing_limit = *v;
  // 7.
  if (const auto fb = prefs.prop("FirstBaselineOffset")) o.first_baseline = names::first_baseline_in(xml::trim(*fb));
  if (const auto v = prefs.num("MinimumFirstBaselineOffset")) o.first_baseline_min = *v;
  // 8.
  o.ignore_wrap = prefs.on("IgnoreWrap");
  // 9.
  if (const auto a = prefs.prop("AutoSizingType")) o.auto_size = names::auto_size_in(xml::trim(*a));
  // 10.
  if (const auto r = prefs.prop("AutoSizingReferencePoint")) o.auto_size_ref = reference_point_in(xml::trim(*r));
  // 11.
  o.auto_size_use_min_height = prefs.on("UseMinimumHeightForAutoSizing");
  // The two minimum sizes are written even when absent, as 0, unlike the settings that keep the
  // default of the doc type.
  o.auto_size_min_height = std::clamp(prefs.num("MinimumHeightForAutoSizing").value_or(0.0), 0.0, 10'000.0);
  o.auto_size_use_min_width = prefs.on("UseMinimumWidthForAutoSizing");
  o.auto_size_min_width = std::clamp(prefs.num("MinimumWidthForAutoSizing").value_or(0.0), 0.0, 10'000.0);
  o.auto_size_no_line_breaks = prefs.on("UseNoLineBreaksForAutoSizing");
  // 12.
  o.column_rule = prefs.on("ColumnRuleOverride");
  if (const auto w = prefs.num("ColumnRuleStrokeWidth")) o.column_rule_weight = std::clamp(*w, 0.0, 1'000.0);
  // Clamped after the conversion, so the stored tint stays within 0 to 1 whatever the element
  // says.
  if (const auto t = values::tint(prefs.num("ColumnRuleStrokeTint"))) o.column_rule_tint = std::clamp(*t, 0.0f, 1.0f);
  // The offset and the two insets may be negative, so their range runs both ways, while the weight
  // above starts at 0.
  if (const auto v = prefs.num("ColumnRuleOffset")) o.column_rule_offset = std::clamp(*v, -1'440.0, 1'440.0);
  if (const auto v = prefs.num("ColumnRuleTopInset")) o.column_rule_top_inset = std::clamp(*v, -1'440.0, 1'440.0);
  if (const auto v = prefs.num("ColumnRuleBottomInset")) o.column_rule_bottom_inset = std::clamp(*v, -1'440.0, 1'440.0);
  return o;
}

doc::TextWrap text_wrap(const xml::El& p) {
  doc::TextWrap w;
  // 1.–4.
  w.mode = names::wrap_mode_in(p.get("TextWrapMode").value_or("None"));
  w.invert = p.get("Inverse") == "true";
  w.side = names::wrap_side_in(p.get("TextWrapSide").value_or("BothSides"));
  // A missing ContourOption and one without a ContourType end in the same contour, since both pass
  // the name SameAsClipping.
  const xml::El* contour = p.find("ContourOption");
  w.contour = names::contour_type_in(contour ? contour->get("ContourType").value_or("SameAsClipping") : "SameAsClipping");
  // 5.
  if (const xml::El* offset = p.prop_el("TextWrapOffset")) {
    // Each side falls back to 0 by itself, so one missing or non-finite side does not discard the
    // other three.
    const auto side = [&](std::string_view name) { return values::finite(offset->num(name)).value_or(0.0); };
    w.offsets = {side("Top"), side("Left"), side("Bottom"), side("Right")};
  }
  return w;
}

// The suffix is cut first so that long and short spellings meet:
// "TopOfMarginOfBaselineFrameGridRelativeOption" and "TopOfMargin" both give top_margin. Any other
// text, the empty one included, gives top_of_page.
doc::FrameGridRelative frame_grid_relative(std::string_view text) {
  constexpr std::string_view k_suffix = "OfBaselineFrameGridRelativeOption";
  if (text.ends_with(k_suffix)) text.remove_suffix(k_suffix.size());
  if (text == "TopOfMargin" || text == "TopMargin") return doc::FrameGridRelative::top_margin;
  if (text == "TopOfFrame") return doc::FrameGridRelative::top_of_frame;
  if (text == "TopOfInset" || text == "TopInset") return doc::FrameGridRelative::top_inset;
  return doc::FrameGridRelative::top_of_page;
}

}  // namespace vt::idml::import
