#pragma once
// A story's table as IDML: `Table` with its options, borders and alternating fills and strokes,
// `Row` and `Column` elements, then one `Cell` per merged area's owner, named "column:row", with
// its spans, style, fill, insets, justification, rotation, edge strokes and priorities, its text
// written as a story's paragraphs (so tables nest in cells). Every setting is written in the form
// the import's table reader reads.

#include "doc/table_grid.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

/// The `Self` of a table style, "[Basic Table]" for the empty name.
[[nodiscard]] std::string table_style_self(std::string_view name);
/// The `Self` of a cell style, "[None]" for the empty name.
[[nodiscard]] std::string cell_style_self(std::string_view name);

[[nodiscard]] xml::El table_el(Ex& ex, const doc::Table& table);

}  // namespace vt::idml::exporter
