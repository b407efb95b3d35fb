/*
 * Checks how Table elements become document tables: the size they may have, the rows, columns,
 * cells and spans they give, and the warnings for what was cut or moved. Most tests build an
 * element with table_el and cell_el, pass it to Importer::table and compare both the table
 * returned and the importer's warnings. The importer carries the count of cells used, the count of
 * rotated cells and the warnings from one table to the next, so a test that needs a clean count
 * makes its own. Cell names put the column first, while cell() on a table takes the row first.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "doc/table_grid.h"
#include "idml/import/entry.h"
#include "idml/import/importer.h"
#include "idml/import/tables.h"
#include "idml/tests/import_seed.h"

namespace vt::idml::import {
namespace {

using xml::El;

/// A `Table` of `rows` × `cols` `Row` and `Column` elements and no cells.
El table_el(std::size_t rows, std::size_t cols) {
  // Called with 0 and 0 it gives a bare Table, to which a test pushes rows and columns with
  // settings of their own.
  El t = El::make("Table").attr("Self", "tb");
  for (std::size_t r = 0; r < rows; ++r) t.push(El::make("Row").attr("Name", fmt::format("{}", r)));
  for (std::size_t c = 0; c < cols; ++c) t.push(El::make("Column").attr("Name", fmt::format("{}", c)));
  return t;
}

// The text sits in Content inside a character range inside a paragraph range. The element is
// returned by value, so a test can chain further attributes such as ColumnSpan onto it.
El cell_el(std::string_view name, std::string text) {
  return El::make("Cell").attr("Name", name).child(
      El::make("ParagraphStyleRange").child(El::make("CharacterStyleRange").child(El::make("Content").text(std::move(text)))));
}

TEST(IdmlTables, SizeWithinTheTableLimitsAndTheImportBudget) {
  constexpr std::uint64_t k_max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::size_t rows, cols;
    std::uint64_t used;
    std::optional<TableSize> want;
  };
  // One table holds at most 10'000 rows, 1000 columns and 250'000 cells, and all tables together
  // 400'000. Columns are cut first, so a million squared becomes 1000 columns and 250'000 / 1000 =
  // 250 rows. With 399'990 used, 10 cells are left and 10 / 4 gives 2 whole rows; with 1 left not
  // even a row of 4 fits, so the columns shrink too. The flag is set only when the budget did the
  // cutting. The k_max case needs a comparison before any subtraction, as 400'000 - k_max wraps
  // round to 400'001.
  const std::vector<Case> cases = {
      {3, 2, 0, TableSize{3, 2, false}},
      {1, 2000, 0, TableSize{1, 1000, false}},
      {1'000'000, 1'000'000, 0, TableSize{250, 1000, false}},
      {20'000, 1, 0, TableSize{10'000, 1, false}},
      {250, 1000, 150'000, TableSize{250, 1000, false}},
      {250, 1000, 150'001, TableSize{249, 1000, true}},
      {5, 4, 399'980, TableSize{5, 4, false}},
      {5, 4, 399'990, TableSize{2, 4, true}},
      {5, 4, 399'999, TableSize{1, 1, true}},
      {1, 1, 400'000, std::nullopt},
      {1, 1, k_max, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} x {} after {}", c.rows, c.cols, c.used));
    const auto got = budgeted_size(c.rows, c.cols, c.used);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    // The assertion above has shown that both sides are empty here, so there are no sizes to
    // compare.
    if (!got) continue;
    EXPECT_EQ(got->rows, c.want->rows);
    EXPECT_EQ(got->cols, c.want->cols);
    EXPECT_EQ(got->budget_cut, c.want->budget_cut);
  }
}

TEST(IdmlTables, TheBudgetIsSharedByTheImportsTablesAndReportedOnce) {
  Importer im({}, {});
  // Setting the count directly leaves 20 cells, exactly 5 x 4, without reading hundreds of
  // thousands first.
  im.table_cells_used = 399'980;
  const El five_by_four = table_el(5, 4);
  // The last cells of the budget read whole; one cell more finds it spent.
  const auto whole = im.table(five_by_four, "story a");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->nrows(), 5u);
  EXPECT_EQ(im.table_cells_used, 400'000u);
  EXPECT_TRUE(im.warnings.empty());
  // A spent budget gives no table at all, not an empty one. Two tables are refused here, and the
  // single entry below shows that the second adds no warning.
  EXPECT_FALSE(im.table(table_el(1, 1), "story b"));
  EXPECT_FALSE(im.table(five_by_four, "story c"));
  EXPECT_EQ(im.warnings.entries(),
            (std::vector<std::string>{"the tables in this file claim more than 400000 cells between them: the rest of them were not read"}));

  // A fresh importer starts with no warnings and with the spent-budget report not yet made. It has
  // 10 cells left, so the table is cut to 2 rows of 4 and still returned.
  Importer near({}, {});
  near.table_cells_used = 399'990;
  const auto cut = near.table(five_by_four, "story a");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->nrows(), 2u);
  EXPECT_EQ(cut->ncols(), 4u);
  EXPECT_EQ(near.warnings.entries(), (std::vector<std::string>{"a table of 5 rows and 4 columns was read as 2 x 4: more than the "
                                                               "tables in one file can hold between them"}));
}

TEST(IdmlTables, ShrunkTablesAreReportedOneByOneUpToTheCap) {
  Importer im({}, {});
  const El wide = table_el(1, 2000);
  // Each pass uses 1000 cells, 25'000 in all, so the shared budget stays far from spent and these
  // warnings come from the column limit alone.
  for (int i = 0; i < 25; ++i) {
    const auto t = im.table(wide, "story st");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ncols(), 1000u);
  }
  const auto entries = im.warnings.entries();
  // Twenty-five cuts leave 20 entries: 19 that each describe a table, then one that stands for all
  // the rest.
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries[18], "a table of 1 rows and 2000 columns was read as 1 x 1000: more than a table can hold");
  EXPECT_EQ(entries[19], "more than 20 tables were read smaller than this file claims");
}

TEST(IdmlTables, RowsColumnsCellsAndSpans) {
  Importer im({}, {});
  El t = table_el(0, 0);
  t.set("HeaderRowCount", "1");
  t.set("FooterRowCount", "1");
  // Only the header is told not to repeat. The footer has no such setting and is expected to
  // repeat by default.
  t.set("HeaderBehavior", "RepeatOnce");
  t.push(El::make("Row").attr("Name", "0").attr("MinimumHeight", "20"));
  t.push(El::make("Row").attr("Name", "1").attr("AutoGrow", "false"));
  t.push(El::make("Row").attr("Name", "2"));
  t.push(El::make("Row").attr("Name", "3"));
  t.push(El::make("Column").attr("Name", "0").attr("SingleColumnWidth", "1"));
  t.push(El::make("Column").attr("Name", "1"));
  t.push(El::make("Column").attr("Name", "2").attr("SingleColumnWidth", "100"));
  t.push(cell_el("0:0", "head"));
  // A leading plus sign is read as part of the number, so this is column 1, row 1.
  t.push(cell_el("+1:1", "plus"));
  // Starts at column 1 of 3, so of the 5 columns claimed only 2 exist.
  t.push(cell_el("1:0", "wide").attr("ColumnSpan", "5"));
  // The priority is read through the spaces around it. The top edge states nothing else, and the
  // bottom edge states a stroke that draws nothing.
  t.push(cell_el("0:1", "edge").attr("TopEdgeStrokePriority", " 5 ").attr("BottomEdgeStrokeWeight", "0"));
  // Three parts, a letter, an empty part, a negative number, column 3 of 3 and row 4 of 4. Such
  // cells are dropped without a warning, and the table around them is still read.
  for (const char* bad : {"1:2:3", "a:1", ":1", "-1:0", "3:0", "0:4"}) t.push(cell_el(bad, "skipped"));
  const auto got = im.table(t, "story st");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->nrows(), 4u);
  ASSERT_EQ(got->ncols(), 3u);
  EXPECT_EQ(got->header_rows(), 1u);
  EXPECT_EQ(got->footer_rows(), 1u);
  EXPECT_FALSE(got->options.repeat_header);
  EXPECT_TRUE(got->options.repeat_footer);
  EXPECT_EQ(got->rows[0].height, 20.0);
  EXPECT_EQ(got->rows[0].mode, doc::RowHeightMode::at_least);
  // AutoGrow false makes the height exact, and with no SingleRowHeight stated it falls back to 12.
  // Row 2, which may grow and states nothing, gets 3 instead.
  EXPECT_EQ(got->rows[1].height, 12.0);
  EXPECT_EQ(got->rows[1].mode, doc::RowHeightMode::exactly);
  EXPECT_EQ(got->rows[2].height, 3.0);
  // A width of 1 is raised to 3, a missing one becomes 72 and 100 is kept. Raising the narrow
  // column adds no warning, as the check for empty warnings below shows.
  EXPECT_EQ((std::vector<double>{got->columns[0].width, got->columns[1].width, got->columns[2].width}),
            (std::vector<double>{3.0, 72.0, 100.0}));
  EXPECT_EQ(got->cell(0, 0)->text.text(), "head");
  EXPECT_EQ(got->cell(1, 1)->text.text(), "plus");
  // The span past the edge is clipped to the table's last column.
  EXPECT_EQ(got->cell(0, 1)->text.text(), "wide");
  EXPECT_EQ(got->cell(0, 1)->col_span, 2u);
  const doc::Cell& edge = *got->cell(1, 0);
  EXPECT_EQ(edge.text.text(), "edge");
  EXPECT_EQ(edge.stroke_priorities[0], 5);
  // A priority alone, without weight or colour, is enough to mark the side as overridden.
  EXPECT_TRUE(edge.border_overrides[0]);
  // No border is defined, so the invisible bottom edge overrides it.
  EXPECT_TRUE(edge.border_overrides[2]);
  EXPECT_TRUE(edge.stroke_defined[2]);
  EXPECT_FALSE(edge.border_overrides[1]);
  // This check is expected to give false on a sound table, whereas the document's check in the
  // fuzz seed test is expected to give true, so the two must not be read alike.
  EXPECT_FALSE(got->check());
  EXPECT_TRUE(im.warnings.empty()) << fmt::format("{}", fmt::join(im.warnings.entries(), "\n"));

  // Header and footer rows that leave no body row are both ignored.
  El three = table_el(3, 1);
  // 2 + 1 takes up all 3 rows.
  three.set("HeaderRowCount", "2");
  three.set("FooterRowCount", "1");
  const auto ignored = im.table(three, "story st");
  ASSERT_TRUE(ignored);
  EXPECT_EQ(ignored->header_rows(), 0u);
  EXPECT_EQ(ignored->footer_rows(), 0u);
}

TEST(IdmlTables, SizesOutsideTheTableCommandsRangesAreMovedAndReportedOncePerTable) {
  Importer im({}, {});
  El t = table_el(0, 0);
  t.push(El::make("Row").attr("Name", "0").attr("MinimumHeight", "-5"));
  // The exact height is the one tested at its upper limit. The 10000 in the next row is within
  // range and must pass unchanged and unreported.
  t.push(El::make("Row").attr("Name", "1").attr("AutoGrow", "false").attr("SingleRowHeight", "1e308"));
  t.push(El::make("Row").attr("Name", "2").attr("MinimumHeight", "10000"));
  t.push(El::make("Column").attr("Name", "0").attr("SingleColumnWidth", "1e308"));
  t.push(El::make("Column").attr("Name", "1").attr("SingleColumnWidth", "10000"));
  // An angle of -90 is stored as 270. It is the same turn, yet it counts as moved and is named in
  // the warning.
  t.push(cell_el("0:0", "a").attr("TopInset", "-2").attr("LeftInset", "1e308").attr("RotationAngle", "-90").attr(
      "TopEdgeStrokeWeight", "1e308"));
  // 30 is no quarter turn and falls to 0, so this cell is not counted as rotated. An inset of 0 is
  // the lower end of the range and is not reported.
  t.push(cell_el("1:0", "b").attr("RotationAngle", "30").attr("BottomInset", "0"));
  t.push(cell_el("0:1", "c").attr("RotationAngle", "180"));
  const auto got = im.table(t, "story st");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->rows[0].height, 0.0);
  EXPECT_EQ(got->rows[1].height, k_max_row_height);
  EXPECT_EQ(got->rows[2].height, 10000.0);
  EXPECT_EQ(got->columns[0].width, k_max_column_width);
  EXPECT_EQ(got->columns[1].width, 10000.0);
  const doc::Cell& a = *got->cell(0, 0);
  EXPECT_EQ(a.insets[0], 0.0);
  EXPECT_EQ(a.insets[1], k_max_cell_inset);
  EXPECT_EQ(a.rotation, 270.0);
  EXPECT_EQ(a.strokes[0].weight, doc::k_max_cell_stroke_weight);
  EXPECT_EQ(got->cell(0, 1)->rotation, 0.0);
  EXPECT_EQ(got->cell(0, 1)->insets[2], 0.0);
  EXPECT_EQ(got->cell(1, 0)->rotation, 180.0);
  // The cells at 270 and 180 count; the one moved to 0 does not.
  EXPECT_EQ(im.rotated_cells, 2u);
  // One entry serves the whole table. It lists the attributes in reading order, rows, then
  // columns, then cells, and repeats a name for each cell where it was moved, as with
  // RotationAngle.
  EXPECT_EQ(im.warnings.entries(),
            (std::vector<std::string>{fmt::format("story st, table {}: MinimumHeight, SingleRowHeight, SingleColumnWidth, TopInset, "
                                                  "LeftInset, RotationAngle, TopEdgeStrokeWeight, RotationAngle kept within what the "
                                                  "table commands take",
                                                  got->id)}));
}

}  // namespace
}  // namespace vt::idml::import

namespace vt::idml::import {
namespace {

// The fuzz seed of tables opens with both tables in place: the styled one with its spans, nested
// table, footnote and sizes moved into range, the wide one cut to a table's column limit.
TEST(IdmlTables, TheFuzzSeedsTablesOpenAndPassTheCheck) {
  const std::vector<std::uint8_t> bytes = kit::import_seed("tables.idml");
  ASSERT_FALSE(bytes.empty());
  const auto done = import_idml_report_with_previews(bytes, {}, {});
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_TRUE(done->document.check());
  const doc::Story& s = *done->document.stories->begin()->second;
  ASSERT_EQ(s.tables.size(), 2u);
  // The checks rely on the styled table being the first in the story's map and the wide one the
  // next.
  const doc::Table& t = *s.tables.begin()->second;
  const doc::Table& wide = *std::next(s.tables.begin())->second;
  // The whole list is compared, so the order counts too: the style's entry, the styled table's,
  // the cut of the wide one, and last the count of rotated cells for the whole import.
  EXPECT_EQ(done->report, (std::vector<std::string>{
                              "table style \"Grid\": TopBorderStrokeWeight kept within what the table commands take",
                              fmt::format("story a, table {}: MinimumHeight, MinimumHeight, SingleColumnWidth, TopInset, LeftInset, "
                                          "RotationAngle kept within what the table commands take",
                                          t.id),
                              "a table of 1 rows and 1200 columns was read as 1 x 1000: more than a table can hold",
                              "1 table cell(s) have rotated text (Cell Options › Text › Rotation): the angle is kept and written "
                              "back, but the text is composed horizontally"}));
  ASSERT_EQ(t.nrows(), 4u);
  ASSERT_EQ(t.ncols(), 3u);
  EXPECT_EQ(wide.ncols(), 1000u);
  EXPECT_EQ(t.style, "Grid");
  EXPECT_EQ(t.header_rows(), 1u);
  EXPECT_EQ(t.footer_rows(), 1u);
  // The header cell keeps the style chain's values: its own stroke, its base's fill and inset.
  const doc::Cell& head = *t.cell(0, 0);
  EXPECT_EQ(head.style, "Head");
  EXPECT_EQ(head.row_span, 2u);
  EXPECT_EQ(head.strokes[0].weight, 2.0);
  EXPECT_EQ(head.fill, "[Black]");
  EXPECT_EQ(head.insets[0], 2.0);
  EXPECT_EQ(t.cell(0, 1)->col_span, 2u);
  EXPECT_EQ(t.cell(1, 2)->rotation, 90.0);
  // The footnote, cross-reference source and nested table stay in the cell's own story.
  const doc::Story& note = t.cell(2, 0)->text;
  EXPECT_EQ(note.notes.size(), 1u);
  EXPECT_EQ(note.xrefs.size(), 1u);
  ASSERT_EQ(note.tables.size(), 1u);
  EXPECT_EQ(note.tables.begin()->second->cell(0, 0)->text.text(), "inner");
  EXPECT_EQ(t.cell(3, 2)->text.text(), "foot");
}

// Later packages name a cell's insets "TextTopInset" and so on: those count first, then the older
// names, on each side alone.
TEST(IdmlTables, CellInsetsUnderEitherName) {
  Importer im({}, {});
  El t = table_el(0, 0);
  t.push(El::make("Row").attr("Name", "0"));
  t.push(El::make("Column").attr("Name", "0"));
  t.push(El::make("Column").attr("Name", "1"));
  // Top has both names and takes 6 over 2, left has only the newer name and bottom only the older
  // one, so the choice is made side by side and not once for the cell.
  t.push(cell_el("0:0", "a").attr("TextTopInset", "6").attr("TopInset", "2").attr("TextLeftInset", "3").attr("BottomInset", "4"));
  t.push(cell_el("1:0", "b").attr("TextRightInset", "-1"));
  const auto got = im.table(t, "story st");
  ASSERT_TRUE(got);
  const doc::Cell& a = *got->cell(0, 0);
  EXPECT_EQ(a.insets[0], 6.0);
  EXPECT_EQ(a.insets[1], 3.0);
  EXPECT_EQ(a.insets[2], 4.0);
  EXPECT_EQ(got->cell(0, 1)->insets[3], 0.0);
  // The warning gives the name the value was read from, here the newer one.
  EXPECT_EQ(im.warnings.entries(),
            (std::vector<std::string>{fmt::format("story st, table {}: TextRightInset kept within what the table commands take", got->id)}));
}

}  // namespace
}  // namespace vt::idml::import
