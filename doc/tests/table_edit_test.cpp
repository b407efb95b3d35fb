/*
 * Exercises row and column edits on tables with merged areas and with header and footer rows. Most
 * tests build a small table whose texts name their original row and column, edit it and read the
 * texts back to see which cells survived and where they went. Areas are written as first row,
 * first column, rows and columns, and the cell at the first position owns the area's content.
 * Edits must keep the areas, row kinds and cell grid in step, which check() confirms by returning
 * nothing.
 */
#include <gtest/gtest.h>

#include "doc/table_grid.h"

namespace vt::doc {
namespace {

// A table whose cell (r, c) holds the text "rc".
Table lettered(std::size_t nr, std::size_t nc) {
  std::vector<std::vector<std::string>> texts(nr);
  for (std::size_t r = 0; r < nr; ++r) {
    for (std::size_t c = 0; c < nc; ++c) texts[r].push_back(std::to_string(r) + std::to_string(c));
  }
  return Table::from_strings(1, texts, ParaFormat{}, CharFormat{}, 10.0 * static_cast<double>(nc));
}

std::string text_at(const Table& t, std::size_t r, std::size_t c) { return t.cell(r, c)->text.text(); }

TEST(TableEdit, ColumnEditsKeepMergedAreas) {
  {
    Table t = lettered(1, 5);
    // The area covers columns 1 to 3. Deleting column 1 removes its owner, so the text "01" has to
    // pass to the next column, and the width drops from 3 to 2.
    t.set_regions({{0, 1, 1, 3}});
    t.delete_cols(1, 1);
    EXPECT_EQ(t.regions(), (std::vector<Region>{{0, 1, 1, 2}}));
    EXPECT_EQ(text_at(t, 0, 1), "01");
    EXPECT_EQ(t.check(), std::nullopt);
  }
  {
    Table t = lettered(1, 5);
    t.set_regions({{0, 1, 1, 4}});
    t.delete_cols(2, 2);
    EXPECT_EQ(t.regions(), (std::vector<Region>{{0, 1, 1, 2}}));
    EXPECT_EQ(t.plain_text(), "00\t01\t04");
  }
  {
    Table t = lettered(2, 3);
    // Deleting all three columns leaves one, the last, because a table keeps at least one column.
    // The row deletion below starts past the end and does nothing.
    t.delete_cols(0, 3);
    EXPECT_EQ(t.plain_text(), "02\n12");
    t.delete_rows(5, 1);
    EXPECT_EQ(t.nrows(), 2u);
  }
  {
    Table t = lettered(2, 4);
    t.set_regions({{0, 1, 2, 2}});
    t.cells.mut(1).fill = "Red";
    // Column 2 lies inside the area of columns 1 and 2, so the area grows to 4. The new cells
    // don't take over the owner's "Red".
    EXPECT_EQ(t.insert_cols(2, 2, 7.0), 2u);
    EXPECT_EQ(t.regions(), (std::vector<Region>{{0, 1, 2, 4}}));
    EXPECT_EQ(t.cell(0, 2)->fill, "[None]");
    // Column 5 is just behind the area, which now ends at column 4, so it stays 4 wide.
    EXPECT_EQ(t.insert_cols(5, 1, 7.0), 1u);
    EXPECT_EQ(t.regions(), (std::vector<Region>{{0, 1, 2, 4}}));
    EXPECT_EQ(t.columns[5].width, 7.0);
    EXPECT_EQ(t.check(), std::nullopt);
    EXPECT_EQ(text_at(t, 1, 6), "13");
  }
}

TEST(TableEdit, RowEditsKeepMergedAreasAndKinds) {
  Table t = lettered(4, 2);
  t.set_header_footer(1, 1);
  t.rows[3].height = 20.0;
  t.cells.mut(6).fill = "Blue";
  t.set_regions({{1, 0, 2, 1}});
  // The new row takes kind, height and fill from the footer row before it, but not its text. Cell
  // 6 is that row's first cell, since cells run row by row with two to a row.
  t.insert_rows(4, 1);  // after the footer row
  EXPECT_EQ(t.rows[4].kind, RowKind::footer);
  EXPECT_EQ(t.rows[4].height, 20.0);
  EXPECT_EQ(t.cell(4, 0)->fill, "Blue");
  EXPECT_EQ(text_at(t, 4, 0), "");
  t.insert_rows(1, 1);  // between the header and the body
  EXPECT_EQ(t.rows[1].kind, RowKind::body);
  // Inserting before the first header row makes header rows too, giving 3. The area has moved from
  // row 1 to 2 with the previous insertion and now to row 4.
  t.insert_rows(0, 2);
  EXPECT_EQ(t.header_rows(), 3u);
  EXPECT_EQ(t.regions(), (std::vector<Region>{{4, 0, 2, 1}}));
  t.insert_rows(5, 1);  // inside the area
  EXPECT_EQ(t.regions(), (std::vector<Region>{{4, 0, 3, 1}}));
  EXPECT_EQ(t.check(), std::nullopt);
  // Deleting the owner's row hands the area on; deleting all but it leaves one cell.
  t.delete_rows(4, 1);
  EXPECT_EQ(t.regions(), (std::vector<Region>{{4, 0, 2, 1}}));
  EXPECT_EQ(text_at(t, 4, 0), "10");
  t.delete_rows(5, 1);
  EXPECT_TRUE(t.regions().empty());
  EXPECT_EQ(t.check(), std::nullopt);
}

// Two limits meet here: 1000 columns or 10000 rows, and 250000 cells in all. The return value is
// how many were really added: 249 new rows give 250 * 1000 cells, and 24 new columns give 25 *
// 10000. The SIZE_MAX requests must be cut down without overflowing a sum.
TEST(TableEdit, GrowthStopsAtTheSizeLimits) {
  Table wide = Table::make(1, 1, 1000, 0, 0, 3000.0);
  EXPECT_EQ(wide.insert_cols(0, 5, 3.0), 0u);
  EXPECT_EQ(wide.insert_rows(0, 1000), 249u);
  EXPECT_EQ(wide.nrows(), 250u);
  EXPECT_EQ(wide.insert_rows(0, 1), 0u);
  Table tall = Table::make(1, 10000, 1, 0, 0, 3.0);
  EXPECT_EQ(tall.insert_rows(0, SIZE_MAX), 0u);
  EXPECT_EQ(tall.insert_cols(1, SIZE_MAX, 3.0), 24u);
  EXPECT_EQ(tall.cells.size(), 250000u);
}

TEST(TableEdit, MovesRefuseWhatWouldBreakTheTable) {
  Table t = lettered(3, 3);
  // The second argument is the index the row has after the move, so row 0 ends up last.
  ASSERT_TRUE(t.move_row(0, 2));
  EXPECT_EQ(t.plain_text(), "10\t11\t12\n20\t21\t22\n00\t01\t02");
  ASSERT_TRUE(t.move_col(2, 0));
  EXPECT_EQ(t.plain_text(), "12\t10\t11\n22\t20\t21\n02\t00\t01");
  const Table before = t;
  EXPECT_EQ(t.move_row(0, 3).error(), "no such row");
  EXPECT_EQ(t.move_col(3, 0).error(), "no such column");
  t.set_header_footer(1, 0);
  EXPECT_EQ(t.move_row(1, 0).error(), "header and footer rows must stay first and last");
  t.set_regions({{1, 1, 2, 1}});
  EXPECT_EQ(t.move_row(1, 2).error(), "unmerge cells that span rows first");
  // An area one column wide can move sideways even though it spans rows. Column 0 goes to the end,
  // so the area shifts from column 1 to 0.
  ASSERT_TRUE(t.move_col(0, 2));
  EXPECT_EQ(t.regions(), (std::vector<Region>{{1, 0, 2, 1}}));
  t.set_regions({{1, 1, 1, 2}});
  EXPECT_EQ(t.move_col(1, 0).error(), "unmerge cells that span columns first");
}

TEST(TableEdit, HeaderAndFooterCounts) {
  Table four = lettered(4, 1);
  // Header rows are served first and one body row is kept, so of four rows 3 become headers and
  // none is left for the footer.
  four.set_header_footer(5, 5);
  EXPECT_EQ(four.header_rows(), 3u);
  EXPECT_EQ(four.footer_rows(), 0u);
  Table one = lettered(1, 1);
  one.set_header_footer(1, 1);
  EXPECT_EQ(one.rows[0].kind, RowKind::body);

  Table t = lettered(8, 2);
  // Rows 0 and 1 are header, 2 to 6 body and 7 footer. The call under test works out new counts
  // without applying them, so each case starts from this state. The two row numbers may come in
  // either order, as in {4, 3}.
  t.set_header_footer(2, 1);
  using Counts = std::pair<std::size_t, std::size_t>;
  struct Case {
    std::size_t a, b;
    RowKind kind;
    std::variant<Counts, std::string> want;
  };
  const Case cases[] = {
      {2, 3, RowKind::header, Counts{4, 1}},
      {4, 3, RowKind::header, "select rows at the top of the table or right after its header rows"},
      {0, 0, RowKind::body, "select the header or footer rows next to the body"},
      {1, 1, RowKind::body, Counts{1, 1}},
      {1, 2, RowKind::body, Counts{1, 1}},
      {6, 6, RowKind::footer, Counts{2, 2}},
      {0, 7, RowKind::body, Counts{0, 0}},
      {2, 7, RowKind::header, "footer rows can't become header rows"},
      {2, 6, RowKind::header, "a table keeps at least one body row"},
      {2, 6, RowKind::footer, "a table keeps at least one body row"},
      {2, 6, RowKind::body, "the rows already are of that kind"},
      {1, 6, RowKind::footer, "header rows can't become footer rows"},
      {2, 4, RowKind::footer, "select rows at the bottom of the table or right before its footer rows"},
      {8, 0, RowKind::body, "row out of range"},
  };
  for (const Case& c : cases) {
    const auto got = t.convert_rows_counts(c.a, c.b, c.kind);
    SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
    if (const auto* counts = std::get_if<Counts>(&c.want)) {
      EXPECT_EQ(got, *counts);
    } else {
      EXPECT_EQ(got.error(), std::get<std::string>(c.want));
    }
  }
  // Rows 2 and 3 are merged, and making row 2 a header would put the new boundary between them.
  t.set_regions({{2, 0, 2, 1}});
  EXPECT_EQ(t.convert_rows_counts(2, 2, RowKind::header).error(),
            "unmerge the cells that span header, body and footer rows first");
  // This area already crosses the header boundary at row 2, but turning the footer row into body
  // doesn't move that boundary, so the change is allowed.
  t.set_regions({{1, 0, 2, 1}});
  EXPECT_EQ(t.convert_rows_counts(7, 7, RowKind::body), (Counts{2, 0}));
}

}  // namespace
}  // namespace vt::doc
