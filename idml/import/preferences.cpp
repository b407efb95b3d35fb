#include "idml/import/preferences.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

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
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto v = e.num(names[i]);
    if (!v) continue;
    into[i] = std::clamp(*v, 0.0, k_max_page_side);
    if (into[i] != *v)
      report.add("bleed and slug", fmt::format("DocumentPreference {}: {} pt is outside 0 … 216 in; {} pt is used",
                                               names[i], values::num(*v), values::num(into[i])));
  }
}

void read_document(const xml::El& e, doc::DocSettings& s, Report& report) {
  if (const auto v = e.get("OverprintBlack")) s.overprint_black = *v != "false";
  set_page_side(e, "PageWidth", s.page_width, report);
  set_page_side(e, "PageHeight", s.page_height, report);
  set_bool(e, "FacingPages", s.facing_pages);
  if (const auto v = e.get("PageBinding")) s.right_to_left_binding = *v == "RightToLeft";
  set_offsets(e,
              {"DocumentBleedTopOffset", "DocumentBleedBottomOffset", "DocumentBleedInsideOrLeftOffset",
               "DocumentBleedOutsideOrRightOffset"},
              s.bleed, report);
  set_offsets(e, {"SlugTopOffset", "SlugBottomOffset", "SlugInsideOrLeftOffset", "SlugRightOrOutsideOffset"}, s.slug,
              report);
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
  if (const auto v = e.get("RulerOrigin")) {
    if (*v == "SpreadOrigin") s.ruler_origin = doc::RulerOrigin::spread;
    else if (*v == "PageOrigin") s.ruler_origin = doc::RulerOrigin::page;
    else if (*v == "SpineOrigin") s.ruler_origin = doc::RulerOrigin::spine;
  }
}

void read_grid(const xml::El& e, doc::DocSettings& s) {
  set_num(e, "BaselineStart", s.baseline_grid.start);
  set_num(e, "BaselineDivision", s.baseline_grid.increment);
  if (const auto v = e.num("BaselineViewThreshold")) s.baseline_grid.view_threshold = *v / 100.0;
  if (const auto v = e.get("BaselineGridRelativeOption"))
    s.baseline_grid.relative_to =
        v->find("Margin") != std::string_view::npos ? doc::GridRelative::top_margin : doc::GridRelative::top_of_page;
  set_num(e, "HorizontalGridlineDivision", s.grid.horizontal);
  set_num(e, "VerticalGridlineDivision", s.grid.vertical);
  if (e.prop("HorizontalGridSubdivision")) {
    const double v = e.num("HorizontalGridSubdivision").value_or(1.0);
    s.grid.subdivisions = static_cast<std::uint32_t>(
        std::trunc(std::clamp(v, 1.0, double(std::numeric_limits<std::uint32_t>::max()))));
  }
  set_bool(e, "GridsInBack", s.grid.in_back);
}

void read_pasteboard(const xml::El& e, doc::DocSettings& s) {
  const auto text = e.get("PasteboardMargins");
  if (!text) return;
  const std::vector<double> v = values::nums(*text);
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
    if (const auto v = e.get("BlendingSpace")) settings.blend_space = *v == "RGB" ? doc::BlendSpace::rgb : doc::BlendSpace::cmyk;
  } else if (name == "PasteboardPreference") read_pasteboard(e, settings);
}

}  // namespace vt::idml::import
