#pragma once
// A story's table at its mark: the Table element with its counts, style and attributes, its rows
// and columns, then each cell with its edges, cell style, text (through `ranges`, so nested tables
// and anchored items recurse under the mark guard), page items and the deletions at its last mark.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/idml/story/marks.h"
#include "indd/model/story.h"

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::model::table {
class TableStyles;
}

namespace vt::indd::idml::story {

using Pairs = std::vector<std::pair<std::string, std::string>>;

/// The text-cell values in effect for the table (its own, else its style chain's).
[[nodiscard]] Pairs text_cell_values(const Writer& w, const model::table::Table& t, const model::table::TableStyles& styles);
/// The text-cell values in effect for one cell (its format, cell styles, regions, the table).
[[nodiscard]] Pairs text_cell_values(const Writer& w, const model::table::Table& t, const model::table::Cell& cell,
                                     const model::table::TableStyles& styles);

/// The table's "Table" element; its rows, columns and cells are named under `base_id`.
void table(const Writer& w, vt::idml::xml::Xml& x, const model::table::Table& t, const model::story::Story& s,
           std::string_view base_id);

/// The mark writer of tables: the table inside the open character range.
void table_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m);

}  // namespace vt::indd::idml::story
