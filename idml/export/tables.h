#pragma once
// A story's table as IDML: `Table` with its options, borders and alternating fills and strokes,
// `Row` and `Column` elements, then one `Cell` per merged area's owner, named "column:row", with
// its spans, style, fill, insets, justification, rotation, edge strokes and priorities, its text
// written as a story's paragraphs (so tables nest in cells). Every setting is written in the form
// the import's table reader reads.

#include <string>
#include <string_view>

#include "doc/table_grid.h"
#include "doc/table_styles.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

/// The `Self` of a table style, "[Basic Table]" for the empty name.
[[nodiscard]] std::string table_style_self(std::string_view name);
/// The `Self` of a cell style, "[None]" for the empty name.
[[nodiscard]] std::string cell_style_self(std::string_view name);

/// The fields the override sets, named by `stem` ("TopEdge", "StartRow") as the import's stroke
/// families are; the same for alternating fills and strokes by `kind` ("Row", "Column").
void cell_stroke_attrs(const Ex& ex, xml::El& element, std::string_view stem, const doc::CellStrokeAttrs& attrs);
void alt_fill_attrs(const Ex& ex, xml::El& element, std::string_view kind, const doc::AltFillsAttrs& attrs);
void alt_stroke_attrs(const Ex& ex, xml::El& element, std::string_view kind, const doc::AltStrokesAttrs& attrs);
/// A complete pattern as the override that sets every field of it.
[[nodiscard]] doc::AltFillsAttrs fills_attrs(const doc::AltFills& fills);
[[nodiscard]] doc::AltStrokesAttrs strokes_attrs(const doc::AltStrokes& strokes);

[[nodiscard]] xml::El table_el(Ex& ex, const doc::Table& table);

}  // namespace vt::idml::exporter
