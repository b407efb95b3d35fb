/*
 * Writes a table as an element whose attributes come first, then its rows, columns and cells.
 * `table_mark` is the entry from the mark table; it calls `table`, which resolves the styles once
 * and shares that `TableStyles` with the lookups for the table, its rows, its columns and its
 * cells. `cell_element` passes a cell's text to `ranges`, with the cell's own id as the base for
 * ids inside it. Attributes belong to the element started last, so they must be written before its
 * first child, which fixes the order of the numbered steps.
 */
#include "indd/idml/story/tables.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <unordered_set>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/attrs/kind.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/format.h"
#include "indd/idml/items/item.h"
#include "indd/idml/state.h"
#include "indd/idml/story/ranges.h"
#include "indd/idml/styles/styles_part.h"
#include "indd/idml/write.h"
#include "indd/tables.h"

namespace vt::indd::idml::story {

using model::table::Cell;
using model::table::Table;
using model::table::TableStyles;

namespace {

/// The pairs of the text-cell rows whose values `value_of` finds and turns into a text.
template <typename Lookup>
Pairs text_cell_pairs(const Writer& w, Lookup value_of) {
  // The pairs keep the order of the mapping rows. A code with no value, or with a value that has
  // no text form, gives no pair, so the attribute is absent instead of empty.
  Pairs out;
  for (const kind::Row& row : mapping::text_cell_rows()) {
    const model::attrs::Value* v = value_of(row.code);
    if (v == nullptr) continue;
    if (auto text = kind::value_text(w, row.kind, *v)) out.emplace_back(std::string(row.name), std::move(*text));
  }
  return out;
}

void attrs_into(vt::idml::xml::Xml& x, const Pairs& pairs) {
  for (const auto& [name, value] : pairs) x.attr(name, value);
}

bool at_least_11(const Writer& w) { return w.document.major >= 11; }

// Indexes into `mapping::edge_rows()` and so into the result of `edge_texts`; they must follow
// that table's order, and it must hold the weight and colour rows, which are read without a bounds
// check.
constexpr std::size_t k_weight_row = 0, k_color_row = 2, k_priority_row = 4;
constexpr std::size_t k_right = 1, k_bottom = 3;

/// The edge texts of `cell`, per edge row the slots left, right, top, bottom.
std::vector<std::array<std::optional<std::string>, 4>> edge_texts(const Writer& w, const Table& t, const Cell& cell) {
  // Each side holds a list of optional format indexes, one list per edge; `along` puts the lists
  // in the slot order left, right, top, bottom that the `codes` of a row use too.
  const model::table::EdgeFormats edges = model::table::edge_formats(t, cell);
  const std::array<const std::vector<std::optional<std::size_t>>*, 4> along = {&edges.left, &edges.right, &edges.top,
                                                                              &edges.bottom};
  const model::table::CellFormat* own =
      cell.format && *cell.format < t.cell_formats.size() ? &t.cell_formats[*cell.format] : nullptr;
  // A missing index and one past the end of the formats both count as no format.
  const auto format_at = [&](const std::optional<std::size_t>& index) -> const model::table::CellFormat* {
    return index && *index < t.cell_formats.size() ? &t.cell_formats[*index] : nullptr;
  };
  const std::span<const mapping::EdgeRow> rows = mapping::edge_rows();
  std::vector<std::array<std::optional<std::string>, 4>> out(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t edge = 0; edge < 4; ++edge) {
      const std::uint32_t code = rows[r].codes[edge];
      const model::attrs::Value* value = nullptr;
      // Priority is read from the cell's own format, not from the formats along the edge as in the
      // other rows. Without it a plain edge stays empty.
      if (r == k_priority_row) {
        value = own != nullptr ? own->attrs.get(code) : nullptr;
        if (value == nullptr) {
          // A spanning cell's far edge runs along several cells; any priority there counts as one.
          const bool spanning = (edge == k_right && cell.column_span > 1) || (edge == k_bottom && cell.row_span > 1);
          // For a cell two columns wide with no right priority of its own, one format along the
          // right edge that holds the code is enough to write "1", whatever value it holds.
          if (spanning && std::ranges::any_of(*along[edge], [&](const std::optional<std::size_t>& f) {
                const model::table::CellFormat* format = format_at(f);
                return format != nullptr && format->attrs.get(code) != nullptr;
              }))
            out[r][edge] = "1";
          continue;
        }
      } else {
        const std::vector<std::optional<std::size_t>>& formats = *along[edge];
        if (formats.empty()) continue;
        const model::table::CellFormat* first = format_at(formats.front());
        value = first != nullptr ? first->attrs.get(code) : nullptr;
        if (value == nullptr) continue;
        // The formats along an edge must agree, since the cell has one attribute for the whole
        // edge. Weights 1 and 1 give that weight; 1 and 2, or 1 and a format without the code,
        // leave the slot empty.
        const bool alike = std::all_of(formats.begin() + 1, formats.end(), [&](const std::optional<std::size_t>& f) {
          const model::table::CellFormat* format = format_at(f);
          const model::attrs::Value* other = format != nullptr ? format->attrs.get(code) : nullptr;
          return other != nullptr && *other == *value;
        });
        if (!alike) continue;
      }
      const auto converted = kind::value(w, rows[r].kind, *value);
      if (!converted) {
        // A code that an enumeration has no name for is noted on the cell's own format, and the
        // slot stays empty.
        if (rows[r].kind.enumeration_like() && own != nullptr) own->attrs.unknown_code(code, *value);
        continue;
      }
      if (const auto* text = std::get_if<std::string>(&converted->second)) out[r][edge] = *text;
    }
  }
  // An edge painted with no swatch draws nothing, whatever weight the format gives it.
  for (std::size_t edge = 0; edge < 4; ++edge)
    if (out[k_color_row][edge] == "Swatch/None" && out[k_weight_row][edge]) out[k_weight_row][edge] = "0";
  return out;
}

void cell_element(const Writer& w, vt::idml::xml::Xml& x, const Table& t, const Cell& cell, const model::story::Story& s,
                  const std::string& id, const TableStyles& table_styles) {
  // 1.
  x.start("Cell")
      .attr("Self", id)
      .attr("Name", fmt::format("{}:{}", cell.column, cell.row))
      .attr("RowSpan", std::to_string(cell.row_span))
      .attr("ColumnSpan", std::to_string(cell.column_span));
  // 2.
  if (at_least_11(w)) {
    x.attr("CellType", cell.graphic ? "GraphicTypeCell" : "TextTypeCell");
    attrs_into(x, text_cell_values(w, t, cell, table_styles));
  }
  // 3.–5.
  auto edges = edge_texts(w, t, cell);
  attrs_into(x, mapping::edge_list(edges));
  // 6.
  const model::table::CellFormat* own =
      cell.format && *cell.format < t.cell_formats.size() ? &t.cell_formats[*cell.format] : nullptr;
  // Three outcomes: style 0 names [None] with the format's priority, a known style is named with
  // that priority, and a style the document lacks writes neither attribute. A cell without a
  // usable format gets [None] and priority 0.
  if (own != nullptr) {
    attrs_into(x, mapping::cell_attrs(w, own->attrs));
    if (own->cell_style == 0) {
      x.attr("AppliedCellStyle", "CellStyle/$ID/[None]");
      x.attr("AppliedCellStylePriority", std::to_string(own->priority));
    } else if (const auto style = w.document.cell_styles.find(own->cell_style); style != w.document.cell_styles.end()) {
      x.attr("AppliedCellStyle", styles::table_style_ref(w, "CellStyle", style->second));
      x.attr("AppliedCellStylePriority", std::to_string(own->priority));
    }
  } else {
    x.attr("AppliedCellStyle", "CellStyle/$ID/[None]");
    x.attr("AppliedCellStylePriority", "0");
  }
  // 7.
  ranges(w, x, cell.runs, s, id, true);
  // 8.
  for (const model::item::PageItem& item : cell.items) items::page_item(w, x, item, true, {1, 0, 0, 1, 0, 0});
  // 9. The cell's last return is left out by the ranges; the deletions attached to it are not.
  if (!cell.runs.empty() && cell.runs.back().text.ends_with('\r')) {
    // Position of the return itself: a last run starting at 10 with 5 units has its return at 14.
    const std::size_t at = cell.runs.back().start + cell.runs.back().units() - 1;
    if (s.deletions.contains(at)) {
      const MarkWriter& deleted = w.marks[static_cast<std::size_t>(MarkKind::deletions)];
      if (deleted) {
        // `ranges` has finished by now, so the deletions get a fresh `Text` with no character
        // range open.
        Text text(w, x);
        deleted(w, x, Mark{MarkKind::deletions, at, s, id, text});
      } else {
        // The count is kept so that `warn_marks_left_out` can report it.
        ++w.marks_left_out[static_cast<std::size_t>(MarkKind::deletions)];
      }
    }
  }
  // 10.
  x.end();
}

}  // namespace

Pairs text_cell_values(const Writer& w, const Table& t, const TableStyles& table_styles) {
  return text_cell_pairs(w, [&](std::uint32_t code) { return model::table::value(t, code, table_styles); });
}

Pairs text_cell_values(const Writer& w, const Table& t, const Cell& cell, const TableStyles& table_styles) {
  return text_cell_pairs(w, [&](std::uint32_t code) { return model::table::cell_value(t, cell, code, table_styles); });
}

void table(const Writer& w, vt::idml::xml::Xml& x, const Table& t, const model::story::Story& s, std::string_view base_id) {
  const model::document::Document& d = w.document;
  // 1.
  const TableStyles table_styles(d.table_styles, d.table_style_values, d.cell_styles, d.cell_style_values);
  // 2.
  const std::string id = fmt::format("{}i{:x}", base_id, t.uid);
  // 3.
  const std::uint64_t repeated = std::min<std::uint64_t>(std::uint64_t{t.header_rows} + t.footer_rows,
                                                         std::numeric_limits<std::uint32_t>::max());
  // The sum is taken in 64 bits so that large header and footer counts cannot wrap. Ten rows with
  // 2 header rows and 1 footer row leave 7; when the two counts reach or exceed the rows, the body
  // is 0 and the subtraction is skipped.
  const std::size_t body = t.rows.size() > repeated ? t.rows.size() - static_cast<std::size_t>(repeated) : 0;
  x.start("Table")
      .attr("Self", id)
      .attr("HeaderRowCount", std::to_string(t.header_rows))
      .attr("FooterRowCount", std::to_string(t.footer_rows))
      .attr("BodyRowCount", std::to_string(body))
      .attr("ColumnCount", std::to_string(t.column_widths.size()));
  // 4.
  if (t.style)
    if (const auto style = d.table_styles.find(*t.style); style != d.table_styles.end())
      x.attr("AppliedTableStyle", styles::table_style_ref(w, "TableStyle", style->second));
  // 5.
  x.attr("TableDirection", t.right_to_left ? "RightToLeftDirection" : "LeftToRightDirection");
  // 6.
  attrs_into(x, mapping::table_attrs(w, t.attrs, false));
  // 7.
  const bool text_cells = at_least_11(w);
  if (text_cells) attrs_into(x, text_cell_values(w, t, table_styles));
  // The first cell of each row and column, found in one pass.
  std::vector<const Cell*> first_in_row(t.rows.size(), nullptr), first_in_column(t.column_widths.size(), nullptr);
  // The first cell in list order wins. Cells placed outside the table's rows or columns are passed
  // over here, though they are still written in step 10. A column that no cell starts in, such as
  // one covered by a span, keeps null.
  for (const Cell& c : t.cells) {
    if (c.row < first_in_row.size() && first_in_row[c.row] == nullptr) first_in_row[c.row] = &c;
    if (c.column < first_in_column.size() && first_in_column[c.column] == nullptr) first_in_column[c.column] = &c;
  }
  // A line with no first cell falls back to the table's own values.
  const auto line_values = [&](const Cell* first) {
    return first != nullptr ? text_cell_values(w, t, *first, table_styles) : text_cell_values(w, t, table_styles);
  };
  // 8.
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    const model::table::Row& row = t.rows[i];
    // Self takes the index in hexadecimal and Name in decimal: row 10 ends in "Rowa" and is named
    // "10".
    x.start("Row").attr("Self", fmt::format("{}Row{:x}", id, i)).attr("Name", std::to_string(i));
    if (text_cells) attrs_into(x, line_values(first_in_row[i]));
    if (row.height) x.attr("SingleRowHeight", format::num(*row.height));
    if (row.minimum_height) x.attr("MinimumHeight", format::num(*row.minimum_height));
    attrs_into(x, kind::attr_values(w, row.attrs, mapping::row_rows()));
    x.end();
  }
  // 9.
  for (std::size_t j = 0; j < t.column_widths.size(); ++j) {
    x.start("Column").attr("Self", fmt::format("{}Column{:x}", id, j)).attr("Name", std::to_string(j));
    if (text_cells) attrs_into(x, line_values(first_in_column[j]));
    x.attr("SingleColumnWidth", format::num(t.column_widths[j]));
    x.end();
  }
  // 10. A file can give two slots one id; the later cells are named by their place as well, so
  // that every Self stays unique.
  std::unordered_set<std::uint32_t> used;
  std::size_t shared = 0;
  for (const Cell& c : t.cells) {
    std::string cell_id = fmt::format("{}i{:x}", id, c.uid);
    // `insert` reports false for an id already seen. A second cell with id 5 at row 1, column 2
    // gets "i5Slot1_2" after the table's id, while the first keeps the plain "i5".
    if (!used.insert(c.uid).second) {
      cell_id += fmt::format("Slot{:x}_{:x}", c.row, c.column);
      ++shared;
    }
    cell_element(w, x, t, c, s, cell_id, table_styles);
  }
  if (shared != 0)
    warn(w, fmt::format("story {}: table {}: {} cells share an id with an earlier cell; named by their place", s.uid, t.uid, shared));
  // 11.
  x.end();
}

void table_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  // The table has to sit inside a character range, so one is opened before the element starts. The
  // lookup that follows requires a table at the mark's position.
  m.text.open_csr();
  table(w, x, m.story.tables.at(m.at), m.story, m.base_id);
}

}  // namespace vt::indd::idml::story
