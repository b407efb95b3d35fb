/*
 * Builds small tables and the stories that hold them, then asserts how they are sized, how grid
 * positions resolve to owning cells, which fault check reports first, and what JSON reading
 * accepts or refuses. Broken states are made by writing spans, rows, cells or table maps directly
 * on a valid object and calling check afterwards. Cells are stored row by row, so index i of a
 * table with n columns is row i / n, column i % n.
 */
#include "doc/table_grid.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/limits.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using test_json::compact;
using test_json::read;

constexpr std::string_view k_table_mark = "\xEE\x80\x89";

using Size2 = std::pair<std::size_t, std::size_t>;

// A story of `text` whose only paragraph holds `table` under its id, built from parts so that no
// edit reconciles it.
Story story_holding(Table table, StoryId id = StoryId{1}, std::string_view text = k_table_mark) {
  ParaFormat f;
  f.table = table.id;
  auto s = Story::from_parts(id, std::string(text), {f}, {CharRun{text.size(), {}}});
  EXPECT_TRUE(s) << s.error();
  // The map key must equal the table's own id, and the paragraph format above must name that key;
  // check reports either mismatch.
  s->tables.emplace(table.id, base::Shared<Table>(std::move(table)));
  return *s;
}

TEST(TableGrid, NewTablesStayInsideTheSizeLimits) {
  struct Case {
    std::size_t body, cols, header, footer;
    std::size_t want_header, want_body, want_footer, want_cols;
  };
  // Rows go to the header first, with one held back for the body. At 1000 columns there is room
  // for 250 rows (250,000 cells), so a header of 300 is cut to 249, the body gets 1 and the footer
  // none. The SIZE_MAX case meets the 10,000-row cap instead, giving 9999 and 1, and plain
  // addition of its counts would overflow.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1, 0, 1},
      {0, 1, 5, 0, 5, 1, 0, 1},
      {1, 1000, 300, 300, 249, 1, 0, 1000},
      {3, 2000, 0, 2, 0, 3, 2, 1000},
      {SIZE_MAX, 1, SIZE_MAX, SIZE_MAX, 9999, 1, 0, 1},
  };
  for (const Case& c : cases) {
    const Table t = Table::make(7, c.body, c.cols, c.header, c.footer, 300.0);
    SCOPED_TRACE(testing::Message() << c.body << " body, " << c.cols << " cols");
    EXPECT_EQ(t.header_rows(), c.want_header);
    EXPECT_EQ(t.footer_rows(), c.want_footer);
    EXPECT_EQ(t.body_rows().second - t.body_rows().first, c.want_body);
    EXPECT_EQ(t.ncols(), c.want_cols);
    EXPECT_EQ(t.cells.size(), t.nrows() * t.ncols());
    EXPECT_EQ(t.check(), std::nullopt);
  }
  EXPECT_EQ(clamped_size(20000, 1), Size2(10000, 1));
  // At 30 columns the cell cap decides: 8333 × 30 = 249,990, while one more row would make
  // 250,020.
  EXPECT_EQ(clamped_size(20000, 30), Size2(8333, 30));
  EXPECT_EQ(clamped_size(0, 5000), Size2(1, 1000));
  // An equal share of 900 / 400 = 2.25 is raised to the minimum width of 3, and a NaN width ends
  // at that minimum too. 100 / 4 = 25 lies above it and adds back up exactly.
  EXPECT_EQ(Table::make(1, 1, 400, 0, 0, 900.0).columns[0].width, 3.0);
  EXPECT_EQ(Table::make(1, 1, 2, 0, 0, std::nan("")).columns[1].width, 3.0);
  EXPECT_EQ(Table::make(1, 1, 4, 0, 0, 100.0).width(), 100.0);
}

TEST(TableGrid, OwnersResolveMergedAreasCutAtTheEdge) {
  Table t = Table::make(1, 3, 3, 0, 0, 90.0);
  t.set_regions({{0, 0, 2, 2}});
  const auto own = t.owners();
  for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_EQ(own[i], (GridPos{0, 0})) << i;
  EXPECT_EQ(own[2], (GridPos{0, 2}));
  EXPECT_EQ(own[8], (GridPos{2, 2}));
  EXPECT_EQ(t.regions(), (std::vector<Region>{{0, 0, 2, 2}}));
  EXPECT_EQ(t.selected_owners(CellRange::cell(1, 1)), (std::vector<GridPos>{{0, 0}}));
  // make orders the corners into rows 1 to 2 and columns 0 to 2. The owner (0,0) lies outside that
  // range but is listed, once, because positions (1,0) and (1,1) belong to it.
  EXPECT_EQ(t.selected_owners(CellRange::make(2, 2, 1, 0)),
            (std::vector<GridPos>{{0, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
  EXPECT_TRUE(t.selected_owners({3, 0, 3, 0}).empty());
  // A range written directly as a literal isn't reordered, so an inverted one selects nothing.
  EXPECT_TRUE(t.selected_owners({1, 1, 0, 1}).empty());
  EXPECT_EQ(t.owner(1, 0), (GridPos{0, 0}));
  // A position outside the grid is returned as its own owner.
  EXPECT_EQ(t.owner(9, 9), (GridPos{9, 9}));

  // A span past the last column maps only the columns there are.
  t.set_regions({{0, 1, 1, 3}});
  EXPECT_EQ(t.owners()[2], (GridPos{0, 1}));
  // Index 3 starts the next row; a span running over the right edge must not wrap into it.
  EXPECT_EQ(t.owners()[3], (GridPos{1, 0}));
  EXPECT_EQ(t.check(), "table 1: span out of bounds at 0,1");

  // A cell list shorter than the grid is never read past its end.
  t.cells.resize(4);
  EXPECT_EQ(t.owners().size(), 9u);
  EXPECT_EQ(t.owners()[8], (GridPos{2, 2}));
  // The out-of-bounds span at 0,1 is still present, so this also fixes the order: cell count
  // before spans.
  EXPECT_EQ(t.check(), "table 1: 4 cells for 3\u00d73");
}

TEST(TableGrid, CheckReportsTheFirstFault) {
  const auto with = [](auto change) {
    Table t = Table::make(3, 3, 3, 0, 0, 90.0);
    change(t);
    return t.check();
  };
  EXPECT_EQ(with([](Table& t) { t.columns.clear(); }), "table 3: no rows or columns");
  EXPECT_EQ(with([](Table& t) {
              t.rows[0].kind = RowKind::header;
              t.rows[1].kind = RowKind::footer;
            }),
            "table 3: header/footer rows out of order");
  // set_regions writes the overlapping spans as given; finding the clash at the shared position
  // (1,1) is left to check.
  EXPECT_EQ(with([](Table& t) { t.set_regions({{0, 0, 2, 2}, {1, 1, 2, 2}}); }),
            "table 3: overlapping merged cells at 1,1");
  EXPECT_EQ(with([](Table& t) {
              t.set_regions({{0, 0, 2, 2}});
              // Index 4 is (1,1), already covered by the area; a zero span is a fault even there.
              t.cells.mut(4).row_span = 0;
            }),
            "table 3: zero span at 1,1");
  EXPECT_EQ(with([](Table& t) {
              ParaFormat f;
              f.table = 6;
              t.cells.mut(5).text.set_para_format(0, f);
            }),
            "story 0: paragraph 0 points at missing table 6");

  Table heads = Table::make(3, 1, 1, 0, 0, 90.0);
  for (Row& r : heads.rows) r.kind = RowKind::header;
  EXPECT_EQ(heads.check(), std::nullopt);
  EXPECT_EQ(heads.body_rows(), (Size2(1, 1)));
}

TEST(TableGrid, TextsInAndOut) {
  CharFormat bold;
  bold.style = "Strong";
  ParaFormat para;
  para.style = "Cell";
  // from_strings must drop this table reference from the cell paragraphs while keeping the style.
  para.table = 99;
  // The longest row sets three columns, and shorter rows are padded with default cells.
  const Table t = Table::from_strings(5, {{"a"}, {"b\nc", "", "x"}, {"", "d"}}, para, bold, 90.0);
  ASSERT_EQ(t.nrows(), 3u);
  ASSERT_EQ(t.ncols(), 3u);
  EXPECT_EQ(t.check(), std::nullopt);
  // Tabs separate cells and newlines separate rows, so the line break inside a cell is written as
  // a space.
  EXPECT_EQ(t.plain_text(), "a\t\t\nb c\t\tx\n\td\t");
  const Story& bc = t.cell(1, 0)->text;
  EXPECT_EQ(bc.para_count(), 2u);
  EXPECT_EQ(bc.para_format(1).style, "Cell");
  EXPECT_EQ(bc.para_format(1).table, std::nullopt);
  EXPECT_EQ(bc.format_after(0).style, "Strong");
  EXPECT_EQ(t.cell(0, 2)->text, Cell{}.text);

  const Table empty = Table::from_strings(5, {}, para, bold, 72.0);
  EXPECT_EQ(empty.nrows() * empty.ncols(), 1u);
  EXPECT_EQ(empty.plain_text(), "");
  Table no_cols = Table::make(1, 3, 1, 0, 0, 10.0);
  no_cols.columns.clear();
  EXPECT_EQ(no_cols.plain_text(), "\n\n");
  EXPECT_EQ(Table::from_strings(1, {{std::vector<std::string>(1200, "x")}}, para, bold, 1.0).ncols(), 1000u);
}

TEST(TableGrid, StoriesHoldTablesByKey) {
  Table inner = Table::from_strings(2, {{"deep"}}, ParaFormat{}, CharFormat{}, 50.0);
  Table outer = Table::from_strings(4, {{"x", "y"}}, ParaFormat{}, CharFormat{}, 100.0);
  outer.cell_mut(0, 1)->text = story_holding(std::move(inner), StoryId{0});
  outer.set_regions({});
  outer.style = "Grid";
  const Story s = story_holding(outer);
  EXPECT_EQ(s.check(), std::nullopt);

  const std::string text = compact(s);
  EXPECT_NE(text.find(R"("rev":)"), std::string::npos);
  EXPECT_LT(text.find(R"("rev":)"), text.find(R"("tables":{"4":{"id":4,"rows":)"));
  auto back = read<Story>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
  EXPECT_EQ(back->tables.at(4)->cell(0, 1)->text.tables.at(2)->plain_text(), "deep");
  EXPECT_EQ(compact(Story::empty(StoryId{1})).find("tables"), std::string::npos);

  // Faults of the binding between paragraphs and tables.
  Story missing = s;
  missing.tables.clear();
  EXPECT_EQ(missing.check(), "story 1: paragraph 0 points at missing table 4");
  Story wrong_id = s;
  // make_mut has to detach this copy from the table shared with s; the checks below start from s
  // again and expect id 4.
  wrong_id.tables.begin()->second.make_mut().id = 5;
  EXPECT_EQ(wrong_id.check(), "story 1: table key 4 != id 5");
  Story unheld = s;
  unheld.tables.emplace(8, base::Shared<Table>(Table::make(8, 1, 1, 0, 0, 10.0)));
  EXPECT_EQ(unheld.check(), "story 1: 2 tables but 1 anchored");
  Story twice = s;
  // The appended paragraph inherits the last paragraph's format, table reference included, which
  // makes the second anchor.
  twice.insert_raw(twice.len(), MarkedText{std::string("\n").append(k_table_mark)});
  EXPECT_EQ(twice.para_format(1).table, 4u);
  EXPECT_EQ(twice.check(), "story 1: table 4 anchored twice");
  Story markless = story_holding(outer, StoryId{1}, "x");
  EXPECT_EQ(markless.check(), "story 1: table 4 paragraph must hold exactly one anchor");
  Story bad_cell = s;
  CellList& short_list = bad_cell.tables.begin()->second.make_mut().cells;
  short_list.resize(short_list.size() - 1);
  EXPECT_EQ(bad_cell.check(), "table 4: 1 cells for 1\u00d72");
}

TEST(TableGrid, ReadingRefusesWhatItCannotTake) {
  const std::string full = compact(Table::make(3, 1, 1, 0, 0, 10.0));
  json::Value v = *json::parse(full);
  v.erase("options");
  auto no_options = json::from_value<Table>(v);
  ASSERT_TRUE(no_options) << no_options.error().message;
  EXPECT_EQ(no_options->options, TableOptions{});
  v.erase("cells");
  EXPECT_EQ(json::from_value<Table>(v).error().message, "missing field `cells`");
  // A repeated key has to come from text, since erasing fields from the parsed value can't create
  // one.
  EXPECT_EQ(json::read_text<Table>(R"({"id":1,"rows":[],"columns":[],"cells":[],"id":2})").error().message,
            "duplicate field `id`");
}

TEST(TableGrid, ReadingRefusesTablesNestedPastTheLimit) {
  // Table 1 deepest; each level's only cell holds the table below it.
  const auto nest = [](std::size_t depth) {
    Table t = Table::make(1, 1, 1, 0, 0, 10.0);
    // Starts at 1 because t is already one level, so depth counts tables in total.
    for (std::size_t d = 1; d < depth; ++d) {
      Table up = Table::make(1, 1, 1, 0, 0, 10.0);
      up.cells.mut(0).text = story_holding(std::move(t), StoryId{0});
      t = std::move(up);
    }
    return story_holding(std::move(t));
  };
  // The parser's own nesting bound is lifted so only the table limit can refuse.
  const auto read_deep = [](const Story& s) {
    return json::from_value<Story>(*json::parse(compact(s), {.max_depth = 1000}));
  };
  const Story ok = nest(limits::k_max_table_depth);
  auto back = read_deep(ok);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, ok);
  EXPECT_EQ(read_deep(nest(limits::k_max_table_depth + 1)).error().message, "tables nested deeper than 32");
  // The refusal leaves the reader ready for the next document.
  EXPECT_TRUE(read_deep(ok));
}

}  // namespace
}  // namespace vt::doc
