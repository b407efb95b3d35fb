// Table and cell stroke families and alternating patterns, by the stem their attributes share.
#include "idml/import/table_attrs.h"

#include <algorithm>

#include <fmt/format.h>

#include "idml/import/importer.h"
#include "idml/import/text_helpers.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

std::optional<std::uint32_t> count_of(const xml::El& e, std::string_view name) {
  if (const auto v = e.num(name)) return counted(*v);
  return std::nullopt;
}

}  // namespace

doc::CellStrokeAttrs Importer::cell_stroke_attrs(const xml::El& e, std::string_view stem) {
  const auto name = [&](std::string_view suffix) { return fmt::format("{}{}", stem, suffix); };
  doc::CellStrokeAttrs out;
  if (const auto v = e.num(name("StrokeWeight"))) out.weight = std::max(*v, 0.0);
  if (const auto v = e.prop(name("StrokeColor"))) out.color = swatch_ref(*v);
  out.tint = values::tint(e.num(name("StrokeTint")));
  if (const auto v = e.prop(name("StrokeType"))) out.kind = values::stroke_type_in(*v);
  if (const auto v = e.prop(name("StrokeGapColor"))) out.gap_color = swatch_ref(*v);
  out.gap_tint = values::tint(e.num(name("StrokeGapTint")));
  return out;
}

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
  if (kind == "Column")
    if (const auto v = e.prop("EndColumnLineStyle")) out.next_stroke.kind = values::stroke_type_in(*v);
  out.first = count_of(e, fmt::format("Start{}StrokeCount", kind));
  out.next = count_of(e, fmt::format("End{}StrokeCount", kind));
  out.skip_first = count_of(e, fmt::format("SkipFirstAlternatingStroke{}s", kind));
  out.skip_last = count_of(e, fmt::format("SkipLastAlternatingStroke{}s", kind));
  return out;
}

std::optional<doc::CellStroke> uniform_cell_stroke(const doc::EdgeAttrs& edges) {
  const doc::CellStrokeAttrs& first = edges[0];
  if (!std::ranges::all_of(edges, [&](const doc::CellStrokeAttrs& e) { return e == first; })) return std::nullopt;
  if (!first.weight || !first.color || !first.tint || !first.kind) return std::nullopt;
  doc::CellStroke stroke;
  first.apply_to(stroke);
  return stroke;
}

}  // namespace vt::idml::import
