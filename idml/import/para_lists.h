#pragma once
// The paragraph rows of bullets and numbering, their lists and restart, ragged balance, and the
// paragraph's shading and border boxes with their corners; read by `Importer::para_attrs` beside
// the rows of `para_attrs.h`.

#include <span>

#include "idml/import/para_attrs.h"

namespace vt::idml::import {

/// The list name and numbering start, read right after the space before.
[[nodiscard]] std::span<const ParaRow> para_list_start_rows();
/// The other rows, read after the tab stops, in reading order.
[[nodiscard]] std::span<const ParaRow> para_list_rows();

/// The rows with rules of their own among the list, border and shading rows.
void read_para_list_row(const xml::El& e, const ParaRow& row, doc::ParaAttrs& out);

}  // namespace vt::idml::import
