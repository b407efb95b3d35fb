/*
 * Merges, unmerges and splits cells of small lettered tables and asserts the resulting areas,
 * texts and line counts, with check confirming that the grid is still valid. Ranges passed in are
 * inclusive corners (r0, c0, r1, c1), while areas read back from regions are a position plus row
 * and column spans, so the two brace lists are easy to confuse. Texts are compared row by row,
 * covered cells included.
 */
#include <gtest/gtest.h>

#include "doc/table_grid.h"

namespace vt::doc {
namespace {

constexpr std::string_view k_table_mark = "\xEE\x80\x89";

Table lettered(const std::vector<std::vector<std::string>>& texts) {
  return Table::from_strings(1, texts, ParaFormat{}, CharFormat{}, 120.0);
}

std::vector<std::string> texts_of(const Table& t) {
  std::vector<std::string> out;
  for (const Cell& c : t.cells) out.push_back(c.text.text());
  return out;
}

using Regions = std::vector<Region>;

TEST(TableMerge, MergingJoinsTheOwnersTextsInReadingOrder) {
  Table t = lettered({{"A", "B"}, {"C", "D"}});
  t.cells.mut(3).fill = "Red";
  t.cells.mut(3).strokes[0].weight = 2.5;
  // Corners (0,0) and (1,1), both inclusive, become an area of two rows and two columns.
  ASSERT_TRUE(t.merge({0, 0, 1, 1}));
  EXPECT_EQ(t.regions(), (Regions{{0, 0, 2, 2}}));
  EXPECT_EQ(t.cell(0, 0)->text.text(), "A\nB\nC\nD");
  EXPECT_EQ(t.cell(0, 0)->text.para_count(), 4u);
  // Covered cells stay as blank copies of themselves.
  EXPECT_EQ(t.cell(1, 1)->text.text(), "");
  EXPECT_EQ(t.cell(1, 1)->fill, "Red");
  EXPECT_EQ(t.cell(1, 1)->strokes[0].weight, 2.5);
  EXPECT_EQ(t.check(), std::nullopt);

  // Unmerging a covered position ends the area; the owner keeps the joined text.
  t.unmerge(1, 1);
  EXPECT_TRUE(t.regions().empty());
  EXPECT_EQ(texts_of(t), (std::vector<std::string>{"A\nB\nC\nD", "", "", ""}));
  EXPECT_EQ(t.cell(1, 1)->fill, "Red");
  EXPECT_EQ(t.check(), std::nullopt);
}

TEST(TableMerge, AnEmptyTopLeftTextIsReplacedWholeAndEmptyTextsAddNoParagraphs) {
  ParaFormat heading;
  heading.style = "Heading";
  Table t = lettered({{"", "B", ""}, {"", "C", "D"}});
  t.cells.mut(1).text.set_para_format(0, heading);
  // The empty texts at (0,0), (0,2) and (1,0) bring no line breaks. B's paragraph moves in whole,
  // so its Heading style lands on paragraph 0 rather than being lost to the empty one.
  ASSERT_TRUE(t.merge({0, 0, 1, 2}));
  const Story& s = t.cell(0, 0)->text;
  EXPECT_EQ(s.text(), "B\nC\nD");
  EXPECT_EQ(s.para_format(0).style, "Heading");
  EXPECT_EQ(s.para_format(1).style, "[Basic Paragraph]");
  EXPECT_EQ(s.check(), std::nullopt);
}

TEST(TableMerge, RangesGrowToWholeAreas) {
  Table t = lettered({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
  t.set_regions({{1, 1, 2, 2}});
  // The range touches the area at (1,1), which runs to row 2 and column 2, so the corner moves
  // there.
  EXPECT_EQ(t.expand_range({0, 0, 1, 1}), (CellRange{0, 0, 2, 2}));
  EXPECT_EQ(t.expand_range({0, 0, 0, 2}), (CellRange{0, 0, 0, 2}));
  // Growth collects over passes: the first area reached brings in the second.
  Table chain = lettered({{"", "", ""}, {"", "", ""}, {"", "", ""}});
  chain.set_regions({{0, 1, 2, 1}, {1, 0, 2, 1}});
  // Row 0 meets column 1's area and grows to row 1; there it meets column 0's area and grows to
  // row 2.
  EXPECT_EQ(chain.expand_range({0, 0, 0, 1}), (CellRange{0, 0, 2, 1}));

  // A single position, or one that grows to exactly one area, changes nothing.
  const Table before = t;
  ASSERT_TRUE(t.merge({0, 0, 0, 0}));
  ASSERT_TRUE(t.merge({2, 1, 2, 2}));
  EXPECT_EQ(t, before);

  ASSERT_TRUE(t.merge({0, 1, 1, 1}));
  EXPECT_EQ(t.regions(), (Regions{{0, 1, 3, 2}}));
  // The range grew to rows 0 to 2 of columns 1 and 2. f, h and i sit under the old area, so their
  // texts are not joined; those of the owners b, c and e are.
  EXPECT_EQ(t.cell(0, 1)->text.text(), "b\nc\ne");
  EXPECT_EQ(t.check(), std::nullopt);
}

TEST(TableMerge, OutOfBoundsAndInvertedRangesAreRefusedUnchanged) {
  Table t = lettered({{"a", "b"}, {"c", "d"}});
  const Table before = t;
  // One row too many, one column too many, then rows and columns inverted: a literal range is
  // refused, not reordered.
  for (const CellRange& r : {CellRange{0, 0, 2, 0}, CellRange{0, 0, 0, 2}, CellRange{1, 0, 0, 0},
                             CellRange{0, 1, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << r.r0 << "," << r.c0 << "-" << r.r1 << "," << r.c1);
    EXPECT_EQ(t.merge(r).error(), "cell range out of bounds");
    EXPECT_EQ(t.split_cells(r, true).error(), "cell range out of bounds");
    EXPECT_EQ(t, before);
  }
  // These calls are judged by the unchanged table alone: a position outside the grid is ignored.
  t.unmerge(5, 5);
  t.split_cell(5, 0, true);
  t.split_cell(0, 5, false);
  EXPECT_EQ(t, before);
}

TEST(TableSplit, SplittingASingleRowCellAddsARowAroundIt) {
  Table t = lettered({{"", "", ""}, {"a", "b", "c"}, {"d", "e", "f"}});
  t.rows[1].height = 20.0;
  t.rows[1].mode = RowHeightMode::exactly;
  // An area in column 0 ends at row 1; column 2's cell of row 1 stands alone.
  t.set_regions({{0, 0, 2, 1}});
  t.split_cell(1, 1, true);
  ASSERT_EQ(t.nrows(), 4u);
  // The height of 20 is shared by the two halves, so the table stays as tall as before.
  EXPECT_EQ(t.rows[1].height, 10.0);
  EXPECT_EQ(t.rows[2].height, 10.0);
  EXPECT_EQ(t.rows[2].mode, RowHeightMode::exactly);
  // Neighbours that aren't split stretch over the new row: column 0's area goes from two rows to
  // three, and c goes from one row to two.
  EXPECT_EQ(t.regions(), (Regions{{0, 0, 3, 1}, {1, 2, 2, 1}}));
  EXPECT_EQ(texts_of(t), (std::vector<std::string>{"", "", "", "a", "b", "c", "", "", "", "d", "e", "f"}));
  EXPECT_EQ(t.check(), std::nullopt);
}

TEST(TableSplit, SplittingASingleColumnCellAddsAColumnBesideIt) {
  Table t = lettered({{"a", "b"}, {"c", "d"}, {"e", "f"}});
  t.set_regions({{0, 0, 2, 1}});
  const double w = t.columns[0].width;
  // (1,0) is a covered position; the split acts on its owner (0,0).
  t.split_cell(1, 0, false);
  ASSERT_EQ(t.ncols(), 3u);
  EXPECT_EQ(t.columns[0].width, w / 2);
  EXPECT_EQ(t.columns[1].width, w / 2);
  // The new cell beside the split one spans its two rows; row 2's cell reaches over both columns.
  EXPECT_EQ(t.regions(), (Regions{{0, 0, 2, 1}, {0, 1, 2, 1}, {2, 0, 1, 2}}));
  EXPECT_EQ(t.cell(0, 0)->text.text(), "a");
  EXPECT_EQ(t.cell(0, 1)->text.text(), "");
  EXPECT_EQ(t.cell(0, 2)->text.text(), "b");
  EXPECT_EQ(t.check(), std::nullopt);
}

TEST(TableSplit, SplittingAMergedAreaHalvesItWithoutNewLines) {
  struct Case {
    std::uint32_t span;
    Regions want;
  };
  // An odd span leaves the larger half first: 3 rows become 2 and 1, while 2 become 1 and 1. The
  // cut falls on an existing row boundary, so no row is added.
  const Case cases[] = {
      {3, {{0, 0, 2, 2}, {2, 0, 1, 2}}},
      {2, {{0, 0, 1, 2}, {1, 0, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    Table t = lettered({{"x", "y"}, {"", ""}, {"", ""}});
    t.set_regions({{0, 0, c.span, 2}});
    t.split_cell(c.span - 1, 1, true);
    EXPECT_EQ(t.nrows(), 3u);
    EXPECT_EQ(t.regions(), c.want);
    EXPECT_EQ(t.check(), std::nullopt);
  }
}

TEST(TableSplit, SplittingARangeOfOneRowAddsOneRowAndDividesEveryCell) {
  Table t = lettered({{"a", "b"}, {"c", "d"}});
  t.cells.mut(0).fill = "Blue";
  t.cells.mut(0).graphic = Graphic{};
  t.cells.mut(1).insets = {1.0, 2.0, 3.0, 4.0};
  ASSERT_TRUE(t.split_cells({0, 0, 0, 1}, true));
  ASSERT_EQ(t.nrows(), 3u);
  EXPECT_TRUE(t.regions().empty());
  EXPECT_EQ(texts_of(t), (std::vector<std::string>{"a", "b", "", "", "c", "d"}));
  EXPECT_EQ(t.cell(1, 0)->fill, "Blue");
  // The new half copies fill and insets but not the graphic, which would otherwise show twice.
  EXPECT_FALSE(t.cell(1, 0)->graphic.has_value());
  EXPECT_TRUE(t.cell(0, 0)->graphic.has_value());
  EXPECT_EQ(t.cell(1, 1)->insets, (std::array<double, 4>{1.0, 2.0, 3.0, 4.0}));
  EXPECT_EQ(t.check(), std::nullopt);

  // The mirror: two cells of one column split into columns share one new column.
  Table u = lettered({{"a", "b"}, {"c", "d"}});
  ASSERT_TRUE(u.split_cells({0, 0, 1, 0}, false));
  EXPECT_EQ(u.ncols(), 3u);
  EXPECT_TRUE(u.regions().empty());
  EXPECT_EQ(texts_of(u), (std::vector<std::string>{"a", "", "b", "c", "", "d"}));
  EXPECT_EQ(u.check(), std::nullopt);
}

TEST(TableSplit, LaterPlannedSplitsFollowTheRowsEarlierOnesAdd) {
  // d spans rows 1 and 2; every row added above it moves its planned boundary down too.
  Table t = lettered({{"a", "b"}, {"c", "d"}, {"e", ""}});
  t.set_regions({{1, 1, 2, 1}});
  ASSERT_TRUE(t.split_cells({0, 0, 2, 1}, true));
  EXPECT_EQ(t.nrows(), 6u);
  // Rows 0, 1 and 2 become 0 to 1, 2 to 3 and 4 to 5. d covered rows 1 and 2, now 2 to 5, and its
  // cut, planned before row 2, falls before row 4.
  EXPECT_EQ(t.regions(), (Regions{{2, 1, 2, 1}, {4, 1, 2, 1}}));
  EXPECT_EQ(texts_of(t), (std::vector<std::string>{"a", "b", "", "", "c", "d", "", "", "e", "", "", ""}));
  EXPECT_EQ(t.check(), std::nullopt);
}

TEST(TableSplit, ATableAtItsSizeLimitIsNotGrownAndNoCellIsOverwritten) {
  Table t = Table::make(1, 10000, 1, 0, 0, 100.0);
  // The cell directly below the split one is where the lower half would land if the refused row
  // were assumed to exist.
  t.cells.mut(1).text.insert(0, "keep");
  const Table before = t;
  t.split_cell(0, 0, true);
  EXPECT_EQ(t, before);
  // split_cells reports the refusal that split_cell leaves silent.
  EXPECT_EQ(t.split_cells({0, 0, 0, 0}, true).error(), "the table can't grow any further");
  EXPECT_EQ(t.cell(1, 0)->text.text(), "keep");
  EXPECT_EQ(t.insert_rows(0, 1), 0u);
}

// A cell text whose only table is filed under key 1.
Story holding_table(std::string_view word) {
  ParaFormat f;
  f.table = 1;
  Story s = Story::with_text(StoryId{0}, MarkedText{k_table_mark}, ParaFormat{});
  s.tables.emplace(1, base::Shared<Table>(lettered({{std::string(word)}})));
  s.set_para_format(0, f);
  s.insert_raw(s.len(), MarkedText{std::string("\n").append(word)});
  // Text appended with insert_raw continues the last paragraph's format; without this reset both
  // paragraphs would point at table 1 and check would fail.
  s.set_para_format(1, ParaFormat{});
  return s;
}

TEST(TableMerge, JoiningCellTextsKeepsTheirTablesUnderFreshKeys) {
  Table t = lettered({{"", ""}});
  t.cells.mut(0).text = holding_table("one");
  t.cells.mut(1).text = holding_table("two");
  ASSERT_TRUE(t.merge({0, 0, 0, 1}));
  const Story& s = t.cell(0, 0)->text;
  EXPECT_EQ(s.check(), std::nullopt);
  ASSERT_EQ(s.tables.size(), 2u);
  EXPECT_EQ(s.tables.at(1)->plain_text(), "one");
  // Key 1 is already taken by the first text's table, so the second table moves to 2. Its key, its
  // id and the reference in paragraph 2, which holds the second mark, have to change together.
  EXPECT_EQ(s.tables.at(2)->plain_text(), "two");
  EXPECT_EQ(s.tables.at(2)->id, 2u);
  EXPECT_EQ(s.para_format(2).table, 2u);
  EXPECT_EQ(t.check(), std::nullopt);
}

}  // namespace
}  // namespace vt::doc
