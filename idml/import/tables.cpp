// Tables of stories: the size within the import's cell budget, rows, columns, the table style and
// options, then each cell over what the style gave it, and the merges last.
#include "idml/import/tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "doc/table_grid.h"
#include "idml/import/importer.h"
#include "idml/names/enums.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

// Works out the size in cells after `doc::clamped_size` has applied a single table's own limits.
// The early return on a spent budget keeps the subtraction from wrapping and leaves `rest` at
// least 1. Columns are kept before rows: with 10 cells left, 100 x 4 becomes 2 x 4, and with 3
// left it becomes 1 x 3.
std::optional<TableSize> budgeted_size(std::size_t rows, std::size_t cols, std::uint64_t used) {
  // 1.
  const auto [clamped_rows, clamped_cols] = doc::clamped_size(rows, cols);
  // 2.
  if (used >= k_table_cell_budget) return std::nullopt;
  // 3. Both clamped counts are far below 2^32, so their product cannot overflow.
  const std::uint64_t rest = k_table_cell_budget - used;
  // `budget_cut` stays false even when the clamp above made the table smaller; the caller words
  // its warning by this difference.
  if (std::uint64_t(clamped_rows) * clamped_cols <= rest) return TableSize{clamped_rows, clamped_cols, false};
  // 4.
  const std::size_t c = std::min<std::uint64_t>(clamped_cols, rest);
  // `c` is at most `rest`, so the quotient is at least 1. The division needs a column count above
  // zero, which `Importer::table` provides by claiming at least one.
  const std::size_t r = std::clamp<std::uint64_t>(rest / c, 1, clamped_rows);
  return TableSize{r, c, true};
}

namespace {

/// An unsigned decimal with an optional leading "+", digits only.
std::optional<std::size_t> cell_index(std::string_view text) {
  // `std::from_chars` takes no plus sign, so one is dropped here; a second one fails the digit
  // test below.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char ch) { return ch >= '0' && ch <= '9'; })) return std::nullopt;
  std::size_t v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // With digits alone in the text, what is left to fail here is a number too large for
  // `std::size_t`.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

/// (row, column) of a cell's `Name`, "column:row".
std::optional<std::pair<std::size_t, std::size_t>> cell_place(const xml::El& e) {
  // The two halves are swapped on the way out: "2:0" gives row 0, column 2. The split is at the
  // first colon, so "1:2:3" fails because "2:3" is not all digits.
  const auto name = e.get("Name");
  if (!name) return std::nullopt;
  const std::size_t colon = name->find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto col = cell_index(name->substr(0, colon));
  const auto row = cell_index(name->substr(colon + 1));
  if (!col || !row) return std::nullopt;
  return std::pair{*row, *col};
}

std::size_t whole_count(std::optional<double> v) {
  if (!v || !(*v > 0)) return 0;
  if (*v >= double(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::size_t>(std::trunc(*v));
}

// Anything but a whole number that fits 32 bits, such as "5x", counts as 0, the same as no
// attribute. The cell loop treats 0 as no claim over the table's border.
std::int32_t priority_of(const xml::El& e, std::string_view name) {
  const auto text = e.prop(name);
  if (!text) return 0;
  const std::string_view t = xml::trim(*text);
  std::int32_t v = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
  return error == std::errc{} && end == t.data() + t.size() ? v : 0;
}

/// The nearest of 0, 90, 180 and 270 degrees, the only turns a cell takes.
double quarter_turn(double degrees) {
  // 450 degrees is 5 turns and leaves 1, so 90. −90 leaves −1, which the next line lifts to 3, so
  // 270. A tie such as 45 rounds away from zero, to 90.
  const double turns = std::fmod(std::round(degrees / 90.0), 4.0);
  // Adding 0.0 turns a negative zero, as −30 degrees would leave, into a plain zero.
  return (turns < 0 ? turns + 4.0 : turns) * 90.0 + 0.0;
}

// Top, left, bottom, right: the position in these lists is the `side` index into the strokes,
// borders and insets below, so all the lists must keep one order.
constexpr std::array<std::string_view, 4> k_edges = {"TopEdge", "LeftEdge", "BottomEdge", "RightEdge"};
constexpr std::array<std::string_view, 4> k_borders = {"TopBorder", "LeftBorder", "BottomBorder", "RightBorder"};

}  // namespace

// Reads in layers, each laid over the one before: grid, row and column sizes, table style, the
// element's own options, then the cells. Cell texts may hold tables that come back through here,
// so the members this changes are shared between nesting levels. The result is none when the
// budget is spent or when the finished table fails its own check.
std::optional<doc::Table> Importer::table(const xml::El& e, std::string_view label) {
  // 1.
  std::vector<const xml::El*> row_elements, column_elements;
  // Rows and columns count by their order among the children; the nth `Row` element sizes row n.
  // The pointers reach into `e`, which must stay in place while they are used.
  for (const xml::El& child : e.elements()) {
    if (child.local() == "Row") row_elements.push_back(&child);
    else if (child.local() == "Column") column_elements.push_back(&child);
  }
  // A table without `Row` or `Column` elements still gets one of each.
  const std::size_t claimed_rows = std::max<std::size_t>(row_elements.size(), 1);
  const std::size_t claimed_cols = std::max<std::size_t>(column_elements.size(), 1);
  const auto size = budgeted_size(claimed_rows, claimed_cols, table_cells_used);
  if (!size) {
    // One warning serves the whole import, however many tables follow.
    if (!table_budget_reported)
      warn("table budget", fmt::format("the tables in this file claim more than {} cells between them: the rest of them were not read",
                                 k_table_cell_budget));
    table_budget_reported = true;
    return std::nullopt;
  }
  // 2.
  const std::uint64_t cells = std::uint64_t(size->rows) * size->cols;
  // The cells are booked before any cell text is read, so a table nested in this one finds them
  // already spent. The sum saturates rather than wraps.
  table_cells_used = cells > std::numeric_limits<std::uint64_t>::max() - table_cells_used ? std::numeric_limits<std::uint64_t>::max()
                                                                                       : table_cells_used + cells;
  // 3.
  if (size->rows < row_elements.size() || size->cols < column_elements.size()) {
    ++tables_cut;
    if (tables_cut <= k_cut_tables_reported)
      warn("table size", fmt::format("a table of {} rows and {} columns was read as {} x {}: {}", claimed_rows, claimed_cols, size->rows,
                                 size->cols,
                                 size->budget_cut ? "more than the tables in one file can hold between them" : "more than a table can hold"));
    else if (tables_cut == k_cut_tables_reported + 1)
      warn("table size", fmt::format("more than {} tables were read smaller than this file claims", k_cut_tables_reported + 1));
  }
  // A table nested in a cell reports its own values, not those its outer table moved so far.
  std::vector<std::string> outer_moved = std::exchange(table_values_moved, {});
  // 4.
  doc::Table t = doc::Table::make(next_id(), size->rows, size->cols, 0, 0, 0.0);
  // 5.
  if (e.get("TableDirection") == "RightToLeftDirection") t.options.direction = doc::TextDirection::right_to_left;
  // 6. Sizes the table commands would refuse are moved into their ranges and named in the report.
  const auto kept = [&](std::optional<double> v, double fallback, double low, double high, std::string_view name) {
    // A missing value takes the fallback without a mention. A stated one is recorded whenever the
    // result differs from it: a minimum height of −5 becomes 0 and is named.
    if (!v) return fallback;
    // Finiteness is tested first because `std::clamp` hands NaN back unchanged; infinity takes the
    // fallback too, not the upper limit.
    const double out = std::isfinite(*v) ? std::clamp(*v, low, high) : fallback;
    if (out != *v) table_values_moved.push_back(std::string(name));
    return out;
  };
  // The table may have fewer rows than elements after a cut, or one row and no element, so the
  // loop stops at the smaller count.
  for (std::size_t r = 0; r < std::min(t.nrows(), row_elements.size()); ++r) {
    const xml::El& row = *row_elements[r];
    // Just the text "false" fixes the height; a row without `AutoGrow` may grow from its minimum.
    if (row.get("AutoGrow") == "false") {
      t.rows[r].mode = doc::RowHeightMode::exactly;
      t.rows[r].height = kept(row.num("SingleRowHeight"), 12.0, 0.0, k_max_row_height, "SingleRowHeight");
    } else {
      t.rows[r].mode = doc::RowHeightMode::at_least;
      t.rows[r].height = kept(row.num("MinimumHeight"), 3.0, 0.0, k_max_row_height, "MinimumHeight");
    }
  }
  // 7. Narrow columns widen to the model's least width as a matter of course; only the widest
  // are moved.
  for (std::size_t c = 0; c < std::min(t.ncols(), column_elements.size()); ++c) {
    auto width = column_elements[c]->num("SingleColumnWidth");
    // Raising the width before `kept` sees it keeps it out of the report. NaN fails this
    // comparison and goes on to `kept`, which puts 72 in its place and records it.
    if (width && *width < doc::k_min_column_width) width = doc::k_min_column_width;
    t.columns[c].width = kept(width, 72.0, doc::k_min_column_width, k_max_column_width, "SingleColumnWidth");
  }
  // 8.
  const std::size_t header = whole_count(e.num("HeaderRowCount"));
  const std::size_t footer = whole_count(e.num("FooterRowCount"));
  // At least one body row must remain, otherwise both counts are ignored: 2 header and 3 footer
  // rows in a table of 5 leave it with neither.
  if (header + footer < t.nrows()) t.set_header_footer(header, footer);
  // 9.
  std::string style_name = e.get("AppliedTableStyle") ? table_style_ref(*e.get("AppliedTableStyle")) : "[Basic Table]";
  if (!styles.table_style(style_name)) style_name = "[Basic Table]";
  const doc::TableStyle style = styles.resolve_table_style(style_name);
  style.apply_to(t, styles.cell);
  // The formatting from the table style stays and the style names go, so a cell ends up with a
  // name just when its own element applies a known style. `mut` is called for the cells that need
  // the change, not for all.
  for (std::size_t i = 0; i < t.cells.size(); ++i)
    if (!t.cells[i].style.empty()) t.cells.mut(i).style.clear();
  // 10.
  bool no_border = !style.border && doc::no_edge_attrs(style.borders);
  // 11. A side the element is silent on keeps following the table's border, as a table the
  // commands make does.
  for (std::size_t side = 0; side < 4; ++side) {
    const doc::CellStrokeAttrs attrs = cell_stroke_attrs(e, k_borders[side]);
    if (attrs.is_empty()) continue;
    // Starting from the border in force lets a partial statement work: an element that gives a
    // weight alone keeps the rest of that border.
    doc::CellStroke border = t.options.border_for(side);
    attrs.apply_to(border);
    t.options.borders[side] = border;
    no_border = false;
  }
  // 12.
  if (const auto v = e.num("SpaceBefore"); v && std::isfinite(*v)) t.options.space_before = *v;
  if (const auto v = e.num("SpaceAfter"); v && std::isfinite(*v)) t.options.space_after = *v;
  // 13.
  t.options.repeat_header = e.get("HeaderBehavior") != "RepeatOnce";
  // Both flags are assigned whatever the style set, and a missing attribute means repeating.
  t.options.repeat_footer = e.get("FooterBehavior") != "RepeatOnce";
  // 14.
  const auto laid = [&](auto over_style, auto own) {
    // The merge works on a copy, so `style` stays as it was resolved.
    over_style.merge(own);
    return over_style;
  };
  laid(style.row_fills, alt_fill_attrs(e, "Row")).apply_to(t.options.alt_rows);
  laid(style.column_fills, alt_fill_attrs(e, "Column")).apply_to(t.options.alt_cols);
  laid(style.row_strokes, alt_stroke_attrs(e, "Row")).apply_to(t.options.row_strokes);
  laid(style.column_strokes, alt_stroke_attrs(e, "Column")).apply_to(t.options.column_strokes);
  // 15.
  std::vector<doc::CellRange> merges;
  for (const xml::El& ce : e.elements()) {
    if (ce.local() != "Cell") continue;
    // 1.
    const auto place = cell_place(ce);
    // A cell without a readable place, or outside the grid after a cut, is skipped: "5:0" has no
    // home in a table cut to 4 columns.
    if (!place || place->first >= t.nrows() || place->second >= t.ncols()) continue;
    const auto [r, c] = *place;
    // 2.
    const auto span = [](double v, std::size_t room) {
      // `room` is at least 1 since the place was checked. NaN and values below 1 give 1; a span of
      // 5 from the last column also gives 1.
      if (!(v >= 1)) return std::size_t{1};
      return v >= double(room) ? room : static_cast<std::size_t>(std::trunc(v));
    };
    const std::size_t row_span = span(values::span(ce, "RowSpan"), t.nrows() - r);
    const std::size_t col_span = span(values::span(ce, "ColumnSpan"), t.ncols() - c);
    // 3.
    const doc::Cell* at = t.cell(r, c);
    // The work is done on a copy of the styled cell, so what the element leaves unsaid stays as
    // the table style set it. The copy is stored once complete.
    doc::Cell cell = at ? *at : doc::Cell{};
    // 4.
    std::string cell_style = ce.get("AppliedCellStyle") ? cell_style_ref(*ce.get("AppliedCellStyle")) : "[None]";
    if (cell_style != "[None]" && !styles.cell_style(cell_style)) cell_style = "[None]";
    if (cell_style != "[None]") {
      // The cell style goes over the table style's formatting and under the attributes read below;
      // moving it later would overwrite them.
      doc::resolve_cell_style(styles.cell, cell_style).apply_to(cell);
      cell.style = cell_style;
    } else {
      cell.style.clear();
    }
    // 5. A cell's text is a story of its own, its tables and notes read as a story's are.
    const doc::ParaFormat first = cell.text.para_count() > 0 ? cell.text.para_format(0) : doc::ParaFormat{};
    // Entries from this index on were added while reading this cell's text, those of nested tables
    // included. Each level puts its step in front, after the inner levels have put theirs, so a
    // path runs from the outermost cell inwards.
    const std::size_t held = cell_sources.size();
    cell.text = story_with_para(doc::StoryId{0}, ce, first);
    for (auto it = cell_sources.begin() + static_cast<std::ptrdiff_t>(held); it != cell_sources.end(); ++it)
      it->second.path.insert(it->second.path.begin(), XrefStep{0, t.id, r, c});
    // 6.
    if (const auto v = ce.prop("FillColor")) cell.fill = swatch_ref(*v);
    if (const auto tint = values::tint(ce.num("FillTint"))) cell.fill_tint = *tint;
    // 7.
    // Packages of later versions name a cell's insets "TextTopInset" and so on, earlier ones
    // "TopInset": the first found counts.
    constexpr std::array<std::string_view, 4> k_insets = {"TopInset", "LeftInset", "BottomInset", "RightInset"};
    constexpr std::array<std::string_view, 4> k_text_insets = {"TextTopInset", "TextLeftInset", "TextBottomInset", "TextRightInset"};
    for (std::size_t side = 0; side < 4; ++side) {
      // The newer name wins when it yields a number; otherwise the older one is tried, and without
      // either the styled inset stays.
      const std::string_view name = ce.num(k_text_insets[side]) ? k_text_insets[side] : k_insets[side];
      if (const auto v = ce.num(name)) cell.insets[side] = kept(v, cell.insets[side], 0.0, k_max_cell_inset, name);
    }
    // 8.
    if (const auto v = ce.prop("VerticalJustification")) cell.vj = names::vj_in(xml::trim(*v));
    // An unknown name is read as the ascent, so it replaces what the styles gave.
    if (const auto v = ce.prop("FirstBaselineOffset")) cell.first_baseline = names::first_baseline_in(xml::trim(*v));
    if (const auto v = ce.num("MinimumFirstBaselineOffset"); v && std::isfinite(*v)) cell.first_baseline_min = std::clamp(*v, 0.0, 8640.0);
    // 9. Only quarter turns are what the cell commands take.
    if (const auto v = ce.num("RotationAngle")) {
      cell.rotation = std::isfinite(*v) ? quarter_turn(*v) : 0.0;
      // The comparison is exact, so −90 read as 270 is named in the report, and so is 360 read as
      // 0.
      if (cell.rotation != *v) table_values_moved.push_back("RotationAngle");
    }
    // Counts a turn that came from a style as well as a stated one.
    if (cell.rotation != 0) ++rotated_cells;
    // 10.
    for (std::size_t side = 0; side < 4; ++side) {
      const doc::CellStrokeAttrs attrs = cell_stroke_attrs(ce, k_edges[side]);
      attrs.apply_to(cell.strokes[side]);
      if (!attrs.is_empty()) cell.stroke_defined[side] = true;
      cell.stroke_priorities[side] = priority_of(ce, fmt::format("{}StrokePriority", k_edges[side]));
      // Looks at what the cell itself states; an invisible stroke from a style does not count.
      const bool invisible = (attrs.weight && *attrs.weight == 0.0) || (attrs.color && *attrs.color == "[None]");
      // In a table without any border, a cell that states a weight of 0 still overrides on that
      // side. Flags are raised here and not lowered, so those a style set remain.
      if (cell.stroke_priorities[side] > 0 || (no_border && invisible)) cell.border_overrides[side] = true;
    }
    // 11.
    if (doc::Cell* slot = t.cell_mut(r, c)) *slot = std::move(cell);
    // Both ends are inclusive: row 1, column 2 with spans 2 and 3 covers (1, 2) to (2, 4). Merging
    // waits until every cell is stored at its own place.
    if (row_span != 1 || col_span != 1) merges.push_back(doc::CellRange::make(r, c, r + row_span - 1, c + col_span - 1));
  }
  // 16.
  for (const doc::CellRange& range : merges) (void)t.merge(range);
  // The report must come before the outer table's list is put back, or that table's values would
  // be reported under this one's id.
  report_table_values(fmt::format("{}, table {}", label, t.id));
  table_values_moved = std::move(outer_moved);
  if (const auto refused = t.check()) {
    warn("table check", fmt::format("{}: a table was left out: {}", label, *refused));
    return std::nullopt;
  }
  return t;
}

}  // namespace vt::idml::import
