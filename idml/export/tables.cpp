// Tables of stories in the form the import's table reader reads: rows, columns and the table's
// options first, then the owner of each merged area with its settings and text.
#include "idml/export/tables.h"

#include <array>

#include <fmt/format.h>

#include "idml/export/stories.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"

namespace vt::idml::exporter {

namespace {

using xml::El;

constexpr std::array<std::string_view, 4> k_edges = {"TopEdge", "LeftEdge", "BottomEdge", "RightEdge"};
constexpr std::array<std::string_view, 4> k_borders = {"TopBorder", "LeftBorder", "BottomBorder", "RightBorder"};
constexpr std::array<std::string_view, 4> k_insets = {"TopInset", "LeftInset", "BottomInset", "RightInset"};

void stroke_attrs(const Ex& ex, El& e, std::string_view stem, const doc::CellStroke& s) {
  const auto name = [&](std::string_view suffix) { return fmt::format("{}{}", stem, suffix); };
  e.set(name("StrokeWeight"), values::num(s.weight));
  e.set(name("StrokeColor"), ex.sw(s.color));
  e.set(name("StrokeTint"), pct(s.tint));
  e.set(name("StrokeType"), ex.stroke_ref(s.kind));
  e.set(name("StrokeGapColor"), ex.sw(s.gap_color));
  e.set(name("StrokeGapTint"), pct(s.gap_tint));
}

void alt_fills(const Ex& ex, El& e, std::string_view kind, const doc::AltFills& f) {
  e.set(fmt::format("Start{}FillCount", kind), f.first);
  e.set(fmt::format("Start{}FillColor", kind), ex.sw(f.first_color));
  e.set(fmt::format("Start{}FillTint", kind), pct(f.first_tint));
  e.set(fmt::format("End{}FillCount", kind), f.next);
  e.set(fmt::format("End{}FillColor", kind), ex.sw(f.next_color));
  e.set(fmt::format("End{}FillTint", kind), pct(f.next_tint));
  e.set(fmt::format("SkipFirstAlternatingFill{}s", kind), f.skip_first);
  e.set(fmt::format("SkipLastAlternatingFill{}s", kind), f.skip_last);
}

void alt_strokes(const Ex& ex, El& e, std::string_view kind, const doc::AltStrokes& s) {
  stroke_attrs(ex, e, fmt::format("Start{}", kind), s.first_stroke);
  stroke_attrs(ex, e, fmt::format("End{}", kind), s.next_stroke);
  e.set(fmt::format("Start{}StrokeCount", kind), s.first);
  e.set(fmt::format("End{}StrokeCount", kind), s.next);
  e.set(fmt::format("SkipFirstAlternatingStroke{}s", kind), s.skip_first);
  e.set(fmt::format("SkipLastAlternatingStroke{}s", kind), s.skip_last);
}

El cell_el(Ex& ex, const doc::Cell& cell, std::size_t r, std::size_t c) {
  El e = El::make("Cell")
             .attr("Self", ex.fresh())
             .attr("Name", fmt::format("{}:{}", c, r))
             .attr("RowSpan", cell.row_span)
             .attr("ColumnSpan", cell.col_span)
             .attr("AppliedCellStyle", cell_style_self(cell.style))
             .attr("FillColor", ex.sw(cell.fill))
             .attr("FillTint", pct(cell.fill_tint));
  for (std::size_t side = 0; side < 4; ++side) e.set(k_insets[side], values::num(cell.insets[side]));
  e.set("VerticalJustification", names::vj_out(cell.vj));
  e.set("FirstBaselineOffset", names::first_baseline_out(cell.first_baseline));
  e.set("MinimumFirstBaselineOffset", values::num(cell.first_baseline_min));
  e.set("RotationAngle", values::num(cell.rotation));
  // A side stated on the element reads back as set on the cell; a stroke the cell only took from
  // its style is written too, so that it reads back the same whatever styles the package holds.
  for (std::size_t side = 0; side < 4; ++side) {
    if (cell.stroke_defined[side] || cell.strokes[side] != doc::CellStroke{}) stroke_attrs(ex, e, k_edges[side], cell.strokes[side]);
    if (cell.stroke_priorities[side] != 0) e.set(fmt::format("{}StrokePriority", k_edges[side]), cell.stroke_priorities[side]);
  }
  for (El& para : story_paras(ex, cell.text)) e.push(std::move(para));
  return e;
}

}  // namespace

std::string table_style_self(std::string_view name) {
  return values::style_self("TableStyle", values::k_table_builtins, name.empty() ? std::string_view("[Basic Table]") : name);
}

std::string cell_style_self(std::string_view name) {
  return values::style_self("CellStyle", values::k_cell_builtins, name.empty() ? std::string_view("[None]") : name);
}

El table_el(Ex& ex, const doc::Table& t) {
  const std::size_t header = t.header_rows(), footer = t.footer_rows();
  const doc::TableOptions& o = t.options;
  El e = El::make("Table")
             .attr("Self", ex.fresh())
             .attr("HeaderRowCount", header)
             .attr("FooterRowCount", footer)
             .attr("BodyRowCount", t.nrows() - header - footer)
             .attr("ColumnCount", t.ncols())
             .attr("AppliedTableStyle", table_style_self(t.style))
             .attr("TableDirection", o.direction == doc::TextDirection::right_to_left ? "RightToLeftDirection" : "LeftToRightDirection")
             .attr("SpaceBefore", values::num(o.space_before))
             .attr("SpaceAfter", values::num(o.space_after))
             .attr("HeaderBehavior", o.repeat_header ? "RepeatOnEveryTextColumn" : "RepeatOnce")
             .attr("FooterBehavior", o.repeat_footer ? "RepeatOnEveryTextColumn" : "RepeatOnce");
  // The reader knows borders by side only: the table-wide border is written on every side when it
  // is not the default one, else only the sides that replace it.
  const bool own_border = o.border != doc::TableOptions{}.border;
  for (std::size_t side = 0; side < 4; ++side)
    if (own_border || o.borders[side]) stroke_attrs(ex, e, k_borders[side], o.border_for(side));
  if (o.alt_rows) alt_fills(ex, e, "Row", *o.alt_rows);
  if (o.alt_cols) alt_fills(ex, e, "Column", *o.alt_cols);
  if (o.row_strokes) alt_strokes(ex, e, "Row", *o.row_strokes);
  if (o.column_strokes) alt_strokes(ex, e, "Column", *o.column_strokes);
  for (std::size_t r = 0; r < t.nrows(); ++r) {
    El row = El::make("Row").attr("Self", ex.fresh()).attr("Name", r);
    const bool exact = t.rows[r].mode == doc::RowHeightMode::exactly;
    row.set("AutoGrow", !exact);
    row.set(exact ? "SingleRowHeight" : "MinimumHeight", values::num(t.rows[r].height));
    e.push(std::move(row));
  }
  for (std::size_t c = 0; c < t.ncols(); ++c)
    e.push(El::make("Column").attr("Self", ex.fresh()).attr("Name", c).attr("SingleColumnWidth", values::num(t.columns[c].width)));
  // Covered positions have no element: the reader makes them blank as merging does.
  const std::vector<doc::GridPos> owners = t.owners();
  for (std::size_t r = 0; r < t.nrows(); ++r)
    for (std::size_t c = 0; c < t.ncols(); ++c)
      if (owners[r * t.ncols() + c] == doc::GridPos{r, c})
        if (const doc::Cell* cell = t.cell(r, c)) e.push(cell_el(ex, *cell, r, c));
  return e;
}

}  // namespace vt::idml::exporter
