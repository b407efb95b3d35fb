// Row, column and merged-area edits of an existing table, each run through the scenario runner on
// one fixture: a 5 × 5 table with a header row, a footer row and a 2 × 3 merged area.

#include "base/json.h"

#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/table_grid.h"
#include "engine/cmd/table/structure.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace table = cmd::table;

/// Every cell outside the merged area holds its position ("00" … "44"); the area's owner (1, 1)
/// holds "11" and spans rows 1–2 and columns 1–3. The caret is in cell (0, 0).
struct Fixture : table_kit::Desk {
  std::uint64_t key = 0;
  Fixture() : Desk("ab\ncd") {
    caret(3);
    // Three body rows, one header row and one footer row make the five rows.
    const Value made = *session.execute("table.insert", Value{{"rows", 3}, {"cols", 5}, {"headerRows", 1}, {"footerRows", 1}});
    key = made["table"].get<std::uint64_t>();
    // Text and merged area are set directly on the table, so neither adds an undo step.
    doc::Table& t = *story_mut().table_mut(key);
    for (std::size_t r = 0; r < 5; ++r) {
      for (std::size_t c = 0; c < 5; ++c) {
        // True for the five positions of the area other than its owner. They get no text, which
        // leaves "11" as the area's only text.
        const bool covered = r >= 1 && r <= 2 && c >= 1 && c <= 3 && !(r == 1 && c == 1);
        if (!covered) t.cell_mut(r, c)->text.insert(0, fmt::format("{}{}", r, c));
      }
    }
    // The numbers are first row, first column, last row and last column.
    t.set_regions({{1, 1, 2, 3}});
  }
  // Null once the table has been deleted. Fetch it again after each command, since an edit can
  // replace the table that the pointer refers to.
  [[nodiscard]] const doc::Table* table() const {
    const auto it = text().tables.find(key);
    return it == text().tables.end() ? nullptr : &*it->second;
  }
};

/// Row by row, each position as its owner's text (line feeds as "+"), or "@rc" (the owner's
/// position) for an owner without text.
std::string grid(const doc::Table& t) {
  const auto own = t.owners();
  std::string out;
  for (std::size_t r = 0; r < t.nrows(); ++r) {
    for (std::size_t c = 0; c < t.ncols(); ++c) {
      // The owners come as one list, row after row, hence the index r * ncols + c. A covered
      // position gives the position of its area's owner, so a merged area prints the same text
      // several times.
      const auto [orow, ocol] = own[r * t.ncols() + c];
      std::string text = t.cell(orow, ocol)->text.text();
      // Merging joins texts with line feeds; left in, they would break the one line per table row
      // that the expected grids rely on.
      std::replace(text.begin(), text.end(), '\n', '+');
      out += fmt::format("{}{}", c ? " " : "", text.empty() ? fmt::format("@{}{}", orow, ocol) : text);
    }
    out += '\n';
  }
  return out;
}

// One letter per row from top to bottom: H for header, F for footer, B for body.
std::string kinds(const doc::Table& t) {
  std::string out;
  for (const doc::Row& row : t.rows)
    out += row.kind == doc::RowKind::header ? 'H' : row.kind == doc::RowKind::footer ? 'F' : 'B';
  return out;
}

// The fixture as grid prints it. The merged area shows as "11" in six positions.
constexpr const char* k_start = "00 01 02 03 04\n10 11 11 11 14\n20 11 11 11 24\n30 31 32 33 34\n40 41 42 43 44\n";

struct Case {
  // Shown in the trace of a failing check, so it says what the case is about.
  const char* name;
  /// The scenario; "@T" is the table's id.
  const char* script;
  /// The grid after it, empty when the table is gone.
  const char* grid;
  // The expected row kinds after the scenario; not looked at when the table is gone.
  const char* kinds;
};

void run_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fixture of its own, so no case sees the edits of another.
    Fixture desk;
    // Guards the shared starting point: a change to the fixture shows up here and not as a
    // puzzling difference after the edit.
    ASSERT_EQ(grid(*desk.table()), k_start);
    // Keeps hold of the document object for the identity check after the undos.
    const auto start = desk.state().doc;
    // A scenario may hold several commands, so the undo loop below goes by the history's length
    // and not by a fixed number of steps.
    const std::size_t steps = desk.state().history.undo.size();
    std::string script = c.script;
    // Each search starts over from the beginning. It ends because the id put in is made of digits
    // and can't contain the placeholder again.
    for (std::size_t at = script.find("@T"); at != std::string::npos; at = script.find("@T"))
      script.replace(at, 2, std::to_string(desk.key));
    auto ran = desk(script);
    // The expectations written inside the scenario are checked by the runner, and one that isn't
    // met shows up here as its error.
    ASSERT_TRUE(ran) << ran.error();
    const doc::Table* t = desk.table();
    // An empty expected grid stands for a deleted table.
    if (*c.grid == '\0') {
      EXPECT_EQ(t, nullptr);
    } else {
      ASSERT_NE(t, nullptr);
      // Checks the table's own consistency first, as the printed grid shows just owners and text.
      EXPECT_EQ(t->check(), std::nullopt);
      EXPECT_EQ(grid(*t), c.grid);
      EXPECT_EQ(kinds(*t), c.kinds);
    }
    // Undo gives back the very document the edits started from.
    for (std::size_t n = desk.state().history.undo.size(); n > steps; --n)
      ASSERT_TRUE(desk.session.execute("edit.undo", Value::object()));
    EXPECT_TRUE(desk.state().doc.same_object(start));
  }
}

TEST(TableGrid, InsertRowsAndColumns) {
  // New cells have no text, so they print as "@" and their position after the edit: a row added at
  // index 1 reads "@10 @11 @12 @13 @14". Inside the merged area a new line prints "11" instead,
  // because the area has grown over it. Without a where, the row goes below its target.
  const Case cases[] = {
      {"a row above a body row under the header is a body row", R"(table.insertRow {"table": @T, "row": 1, "where": "above", "$expect": {"result": {"rows": 6, "inserted": 1}}})",
       "00 01 02 03 04\n@10 @11 @12 @13 @14\n10 11 11 11 14\n20 11 11 11 24\n30 31 32 33 34\n40 41 42 43 44\n", "HBBBBF"},
      {"a row inside the merged area makes it taller", R"(table.insertRow {"table": @T, "row": 1, "$expect": {"result": {"rows": 6, "inserted": 1}}})",
       "00 01 02 03 04\n10 11 11 11 14\n@20 11 11 11 @24\n20 11 11 11 24\n30 31 32 33 34\n40 41 42 43 44\n", "HBBBBF"},
      {"rows appended after the footer are footer rows", R"(table.insertRow {"table": @T, "row": 4, "count": 2, "$expect": {"result": {"rows": 7, "inserted": 2}}})",
       "00 01 02 03 04\n10 11 11 11 14\n20 11 11 11 24\n30 31 32 33 34\n40 41 42 43 44\n@50 @51 @52 @53 @54\n@60 @61 @62 @63 @64\n", "HBBBFFF"},
      {"above the header is a header row", R"(table.insertRowAbove {"table": @T, "row": 0, "$expect": {"result": {"rows": 6, "inserted": 1}}})",
       "@00 @01 @02 @03 @04\n00 01 02 03 04\n10 11 11 11 14\n20 11 11 11 24\n30 31 32 33 34\n40 41 42 43 44\n", "HHBBBF"},
      {"only the exact word means above; before the footer is a body row", R"(table.insertRow {"table": @T, "row": 3, "where": "Above"})",
       "00 01 02 03 04\n10 11 11 11 14\n20 11 11 11 24\n30 31 32 33 34\n@40 @41 @42 @43 @44\n40 41 42 43 44\n", "HBBBBF"},
      {"a column inside the merged area makes it wider", R"(table.insertColumn {"table": @T, "col": 2, "where": "left", "$expect": {"result": {"columns": 6, "inserted": 1}}})",
       "00 01 @02 02 03 04\n10 11 11 11 11 14\n20 11 11 11 11 24\n30 31 @32 32 33 34\n40 41 @42 42 43 44\n", "HBBBF"},
      {"a column right of column 0 moves the area along", R"(table.insertColumnRight {"table": @T, "col": 0, "width": -100})",
       "00 @01 01 02 03 04\n10 @11 11 11 11 14\n20 @21 11 11 11 24\n30 @31 31 32 33 34\n40 @41 41 42 43 44\n", "HBBBF"},
      {"left in a right-to-left table is after the target", R"(table.options {"table": @T, "direction": "rightToLeft"}
table.insertColumnLeft {"table": @T, "col": 0})",
       "00 @01 01 02 03 04\n10 @11 11 11 11 14\n20 @21 11 11 11 24\n30 @31 31 32 33 34\n40 @41 41 42 43 44\n", "HBBBF"},
      {"two columns at the end", R"(table.insertColumn {"table": @T, "col": 4, "count": 2, "width": 1e300, "$expect": {"result": {"columns": 7, "inserted": 2}}})",
       "00 01 02 03 04 @05 @06\n10 11 11 11 14 @15 @16\n20 11 11 11 24 @25 @26\n30 31 32 33 34 @35 @36\n40 41 42 43 44 @45 @46\n", "HBBBF"},
  };
  run_cases(cases);
}

TEST(TableGrid, AMenuFormsSideWinsOverWhere) {
  // The menu forms take no `where`; called directly with one, their own side still holds.
  const std::tuple<table::Side, const char*, std::size_t> cases[] = {
      {table::Side::before, "below", 1}, {table::Side::after, "above", 2}};
  // The index is where the new row must appear: before row 1 it becomes row 1, after it row 2. The
  // where value in each case names the opposite side.
  for (const auto& [side, where, index] : cases) {
    Fixture desk;
    const Value params{{"table", desk.key}, {"row", 1}, {"col", 0}, {"where", where}};
    // Called as a function and not through the session, which is how a where can reach a form that
    // has a fixed side.
    ASSERT_TRUE(table::insert_row(desk.session, params, side));
    // Column 0 lies outside the merged area and held text in both rows, so an empty cell there can
    // only be the new row's.
    EXPECT_TRUE(desk.table()->cell(index, 0)->text.is_empty());
    const Value left{{"table", desk.key}, {"col", 0}, {"where", "left"}};
    ASSERT_TRUE(table::insert_col(desk.session, left, table::Side::after));
    // Had the column gone to the left as asked by where, this position would be the new, empty
    // cell.
    EXPECT_EQ(desk.table()->cell(0, 0)->text.text(), "00");
  }
}

TEST(TableGrid, InsertedColumnWidths) {
  // The target's first column's width by default; a given width held to what a column may be.
  const std::pair<Value, double> cases[] = {
      {Value::object(), 40.0}, {Value{{"width", -100}}, 3.0}, {Value{{"width", 2.999}}, 3.0}, {Value{{"width", 3}}, 3.0},
      {Value{{"width", 10000}}, 10000.0}, {Value{{"width", 10000.5}}, 10000.0}, {Value{{"width", 1e300}}, 10000.0},
      {Value{{"width", 55.5}}, 55.5}, {Value{{"width", "9"}}, 40.0}};
  for (const auto& [extra, width] : cases) {
    SCOPED_TRACE(extra.dump());
    Fixture desk;
    // Gives the first target column a width of its own, so that the default can be told from the
    // other columns' widths.
    desk.story_mut().table_mut(desk.key)->columns[2].width = 40.0;
    Value params = extra;
    params["table"] = desk.key;
    // Two target columns, of which only the first decides the default width and the place of the
    // insertion.
    params["cols"] = Value::array({2, 3});
    params["where"] = "left";
    ASSERT_TRUE(desk.session.execute("table.insertColumn", params));
    // Inserted to the left of column 2, the new column has index 2 itself.
    EXPECT_EQ(desk.table()->columns[2].width, width);
    EXPECT_TRUE(std::isfinite(desk.table()->width()));
  }
}

TEST(TableGrid, DeleteRowsAndColumns) {
  // The area's text has to outlive its owner's position. Deleting row 1 leaves "11" in the area's
  // remaining row, and deleting columns 1 and 2 leaves it in the one column that is kept. Rows
  // given as [3, 2] delete the same rows as [2, 3].
  const Case cases[] = {
      {"the owner's row: the area's cell moves down to the first kept row", R"(table.deleteRow {"table": @T, "row": 1, "col": 4, "$expect": {"result": {"rows": 4}}})",
       "00 01 02 03 04\n20 11 11 11 24\n30 31 32 33 34\n40 41 42 43 44\n", "HBBF"},
      {"a covered row: the area gets shorter", R"(table.deleteRow {"table": @T, "rows": [3, 2], "$expect": {"result": {"rows": 3}}})",
       "00 01 02 03 04\n10 11 11 11 14\n40 41 42 43 44\n", "HBF"},
      {"every row deletes the table", R"(table.deleteRow {"table": @T, "rows": [0, 4], "col": 2, "$expect": {"result": null, "inspect": {"/stories/0/paragraphs": 2}}})",
       "", ""},
      {"columns through the owner: the area's cell moves right", R"(table.deleteColumn {"table": @T, "cols": [1, 2], "$expect": {"result": {"columns": 3}}})",
       "00 03 04\n10 11 14\n20 11 24\n30 33 34\n40 43 44\n", "HBBBF"},
      {"every column deletes the table", R"(table.deleteColumn {"table": @T, "cols": [0, 4], "row": 3, "$expect": {"result": null}})", "", ""},
  };
  run_cases(cases);
}

TEST(TableGrid, MergeUnmergeAndSplit) {
  // The first range covers rows 0 to 1 and columns 0 to 1, which cuts the area, so it grows to
  // rows 0 to 2 and columns 0 to 3 and joins seven texts. Splits give the larger half to the upper
  // or left part: of columns 1 to 3 the left part keeps two, and the new owner prints as "@13". A
  // plain cell has nothing to halve, so a line is added and its neighbours stretch over it,
  // printing their text twice.
  const Case cases[] = {
      {"a range cutting the area grows over it, the texts joined in reading order",
       R"(table.merge {"table": @T, "rows": [0, 1], "cols": [0, 1], "$expect": {"result": null, "inspect": {"/selection/text/cell/row": 0, "/selection/text/cell/col": 0, "/selection/text/anchor": 0}}})",
       "00+01+02+03+10+11+20 00+01+02+03+10+11+20 00+01+02+03+10+11+20 00+01+02+03+10+11+20 04\n"
       "00+01+02+03+10+11+20 00+01+02+03+10+11+20 00+01+02+03+10+11+20 00+01+02+03+10+11+20 14\n"
       "00+01+02+03+10+11+20 00+01+02+03+10+11+20 00+01+02+03+10+11+20 00+01+02+03+10+11+20 24\n"
       "30 31 32 33 34\n40 41 42 43 44\n",
       "HBBBF"},
      {"one plain cell changes no cell, the caret going there", R"(table.merge {"table": @T, "row": 3, "col": 3, "$expect": {"inspect": {"/selection/text/cell/row": 3, "/selection/text/cell/col": 3}}})",
       k_start, "HBBBF"},
      {"a covered position unmerges the whole area", R"(table.unmerge {"table": @T, "row": 2, "col": 2, "$expect": {"result": null}})",
       "00 01 02 03 04\n10 11 @12 @13 14\n20 @21 @22 @23 24\n30 31 32 33 34\n40 41 42 43 44\n", "HBBBF"},
      {"a range of plain cells unmerges nothing", R"(table.unmerge {"table": @T, "rows": [3, 4]})", k_start, "HBBBF"},
      {"a two-row area is halved", R"(table.splitHorizontally {"table": @T, "row": 1, "col": 2, "$expect": {"result": {"rows": 5, "cols": 5}}})",
       "00 01 02 03 04\n10 11 11 11 14\n20 @21 @21 @21 24\n30 31 32 33 34\n40 41 42 43 44\n", "HBBBF"},
      {"a three-column area: the left part keeps two", R"(table.splitVertically {"table": @T, "row": 1, "col": 1, "$expect": {"result": {"rows": 5, "cols": 5}}})",
       "00 01 02 03 04\n10 11 11 @13 14\n20 11 11 @13 24\n30 31 32 33 34\n40 41 42 43 44\n", "HBBBF"},
      {"a plain cell gets a column; its column's other cells span both", R"(table.splitVertically {"table": @T, "row": 3, "col": 0, "$expect": {"result": {"rows": 5, "cols": 6}}})",
       "00 00 01 02 03 04\n10 10 11 11 11 14\n20 20 11 11 11 24\n30 @31 31 32 33 34\n40 40 41 42 43 44\n", "HBBBF"},
      {"two plain cells side by side: one new row, both divided", R"(table.splitHorizontally {"table": @T, "row": 3, "cols": [0, 1], "$expect": {"result": {"rows": 6, "cols": 5}}})",
       "00 01 02 03 04\n10 11 11 11 14\n20 11 11 11 24\n30 31 32 33 34\n@40 @41 32 33 34\n40 41 42 43 44\n", "HBBBBF"},
      {"a footer cell's new row is a footer row", R"(table.splitHorizontally {"table": @T, "row": 4, "col": 4})",
       "00 01 02 03 04\n10 11 11 11 14\n20 11 11 11 24\n30 31 32 33 34\n40 41 42 43 44\n40 41 42 43 @54\n", "HBBBFF"},
  };
  run_cases(cases);
}

TEST(TableGrid, ConvertRows) {
  // The selection is what the menu offers the conversion for, so each selects its rows first.
  const Case cases[] = {
      {"the area's rows join the header", R"(table.select {"table": @T, "rows": [1, 2]}
table.convertRowsToHeader {"$expect": {"result": {"headerRows": 3, "footerRows": 1}}})",
       k_start, "HHHBF"},
      {"the header row to body", R"(table.select {"table": @T, "row": 0}
table.convertRowsToBody {"$expect": {"result": {"headerRows": 0, "footerRows": 1}}})",
       k_start, "BBBBF"},
      {"the row before the footer to footer", R"(table.select {"table": @T, "row": 3}
table.convertRowsToFooter {"$expect": {"result": {"headerRows": 1, "footerRows": 2}}})",
       k_start, "HBBFF"},
      {"header and footer rows to body at once", R"(table.select {"table": @T, "rows": [0, 4]}
table.convertRowsToBody {"$expect": {"result": {"headerRows": 0, "footerRows": 0}}})",
       k_start, "BBBBB"},
      {"refusals: not next to the header, across the area, the kind they have, no body row left",
       R"(table.select {"table": @T, "row": 3}
table.convertRowsToHeader {"$expect": {"error": "command `table.convertRowsToHeader` is not available right now: select rows at the top of the table or right after its header rows"}}
table.select {"table": @T, "row": 1}
table.convertRowsToHeader {"$expect": {"error": "command `table.convertRowsToHeader` is not available right now: unmerge the cells that span header, body and footer rows first"}}
table.select {"table": @T, "rows": [2, 3]}
table.convertRowsToFooter {"$expect": {"error": "command `table.convertRowsToFooter` is not available right now: unmerge the cells that span header, body and footer rows first"}}
table.convertRowsToBody {"$expect": {"error": "command `table.convertRowsToBody` is not available right now: the rows already are of that kind"}}
table.select {"table": @T, "rows": [0, 3]}
table.convertRowsToHeader {"$expect": {"error": "command `table.convertRowsToHeader` is not available right now: a table keeps at least one body row"}}
table.select {"table": @T, "rows": [1, 4]}
table.convertRowsToHeader {"$expect": {"error": "command `table.convertRowsToHeader` is not available right now: footer rows can't become header rows"}}
table.select {"table": @T, "rows": [0, 3]}
table.convertRowsToFooter {"$expect": {"error": "command `table.convertRowsToFooter` is not available right now: header rows can't become footer rows"}})",
       k_start, "HBBBF"},
  };
  run_cases(cases);
}

TEST(TableGrid, ConvertRowsRefusesUnderItsOwnId) {
  // Named rows that the selection does not hold reach the run, which refuses as the menu would.
  Fixture desk;
  const auto start = desk.state().doc;
  // The caret is in row 0, so row 3 comes from the parameters alone. Calling the function directly
  // skips the availability check that the session's command would answer with, and the refusal
  // carries the id table.convertRows.
  auto r = table::convert_rows(desk.session, Value{{"table", desk.key}, {"row", 3}}, doc::RowKind::header);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "invalid parameters for `table.convertRows`: select rows at the top of the table or right after its header rows");
  // A refusal must leave the very same document object, not an equal copy.
  EXPECT_TRUE(desk.state().doc.same_object(start));
  // The caret's row when no cells are selected; none without a caret in a cell.
  EXPECT_EQ(table::can_convert_rows(desk.session, doc::RowKind::header), "the rows already are of that kind");
  // The caret is in the header row, which may become a body row; no value means that nothing
  // stands in the way.
  EXPECT_EQ(table::can_convert_rows(desk.session, doc::RowKind::body), std::nullopt);
  // Puts the caret in the story's own text, outside the table.
  desk.caret(0);
  EXPECT_EQ(table::can_convert_rows(desk.session, doc::RowKind::body), "not in a table cell");
}

TEST(TableGrid, SelectionFollowsInsertedLines) {
  Fixture desk;
  // A caret in (3, 2): a row above it and a column left of it move it to (4, 3).
  desk.select(1, 1, doc::CellAddr{desk.key, 3, 2});
  // With no parameters, both commands take their table and target from the caret. The second must
  // already see the caret in row 4.
  ASSERT_TRUE(desk.session.execute("table.insertRowAbove", Value::object()));
  ASSERT_TRUE(desk.session.execute("table.insertColumnLeft", Value::object()));
  EXPECT_EQ(desk.state().selection.text->cell, (doc::CellAddr{desk.key, 4, 3}));
  // Only the cell's address moves; the offset within its text stays.
  EXPECT_EQ(desk.state().selection.text->anchor, 1u);
  // Cells selected in rows 1 to 3: a row below row 3 leaves them; one above row 2 takes the last.
  auto ran = desk(fmt::format(R"(table.select {{"table": {0}, "rows": [1, 3], "cols": [0, 0]}}
table.insertRow {{"table": {0}, "row": 3}}
table.insertRow {{"table": {0}, "row": 2, "where": "above", "count": 2, "$expect": {{"inspect": {{"/selection/cells/range": {{"r0": 1, "c0": 0, "r1": 5, "c1": 0}}}}}}}})",
                              desk.key));
  ASSERT_TRUE(ran) << ran.error();
}

/// A table of `rows` × `cols` default cells in the fixture's story; its key.
std::uint64_t big_table(table_kit::Desk& desk, std::size_t rows, std::size_t cols) {
  // Builds the table directly in the document, without the insert command, so the history stays as
  // it was.
  doc::Document& d = desk.state().doc.make_mut();
  // The key comes from the document that will hold the table, so it has to be drawn before the
  // table is made with it.
  const std::uint64_t key = d.alloc();
  (void)d.story_mut(desk.story)->insert_table(0, doc::Table::make(key, rows, cols, 0, 0, 3.0 * static_cast<double>(cols)));
  return key;
}

TEST(TableGrid, InsertionsStopAtTheLimits) {
  struct Limit {
    const char* name;
    std::size_t rows, cols;
    const char* id;
    std::size_t count;
    // How many lines are expected to go in, or nothing when the command must refuse.
    std::optional<std::size_t> inserted;
  };
  // A count that doesn't fit is cut to the room left: five rows asked with room for one give one.
  // Only when no line fits at all is the command refused. The cases by cells divide by 1000
  // columns, so one row fewer than that quotient leaves room for exactly one. In the last case a
  // 25th column still fits the cell limit, a 26th doesn't.
  const Limit cases[] = {
      {"one row short of the most rows", doc::k_max_table_rows - 1, 1, "table.insertRow", 5, 1},
      {"at the most rows", doc::k_max_table_rows, 1, "table.insertRow", 1, std::nullopt},
      {"one row short of the most cells", doc::k_max_table_cells / 1000 - 1, 1000, "table.insertRowAbove", 3, 1},
      {"at the most cells", doc::k_max_table_cells / 1000, 1000, "table.insertRowBelow", 1, std::nullopt},
      {"one column short of the most columns", 1, doc::k_max_table_columns - 1, "table.insertColumn", 5, 1},
      {"at the most columns", 1, doc::k_max_table_columns, "table.insertColumnLeft", 1, std::nullopt},
      {"columns cut by the cells", doc::k_max_table_rows, 24, "table.insertColumnRight", 4, 1},
  };
  for (const Limit& c : cases) {
    SCOPED_TRACE(c.name);
    table_kit::Desk desk("x");
    const std::uint64_t key = big_table(desk, c.rows, c.cols);
    // The target is the caret's cell, as the parameters name only the table and the count.
    desk.select(0, 0, doc::CellAddr{key, 0, 0});
    const auto start = desk.state().doc;
    auto r = desk.session.execute(c.id, Value{{"table", key}, {"count", c.count}});
    if (!c.inserted) {
      ASSERT_FALSE(r);
      // Compares the detail alone, since the ids of the commands differ from case to case.
      EXPECT_EQ(r.error().detail, "the table can't grow any further");
      // The refusal must come before anything is changed.
      EXPECT_TRUE(desk.state().doc.same_object(start));
      continue;
    }
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["inserted"], *c.inserted);
    const doc::Table& t = *desk.text().tables.at(key);
    // Holds for the plain, above and below forms of the row command; the column commands start
    // differently.
    const bool rows = std::string_view(c.id).starts_with("table.insertRow");
    // The result names the new total under rows or columns, depending on the command, and it must
    // match the table itself.
    EXPECT_EQ((*r)[rows ? "rows" : "columns"], rows ? t.nrows() : t.ncols());
    // Counts on exactly one line going in, as in each successful case above. A case with another
    // expected number would need this sum changed.
    EXPECT_EQ(t.nrows() * t.ncols(), (c.rows + (rows ? 1 : 0)) * (c.cols + (rows ? 0 : 1)));
  }
}

}  // namespace
}  // namespace vt::engine
