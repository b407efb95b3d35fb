// Dragging selected whole rows or columns on the composed page: where the block lands, what stays
// selected, refusals that undo every partial move, and drags that are text drags instead.

#include "base/json.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/table/selection.h"
#include "engine/cmd/table/target.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace table = cmd::table;
using table_kit::error_of;

/// The desk's document on the program's composer, with an 8 × 3 table of 10 pt rows that all fit
/// the frame; cell (r, 0) holds "r". `y[r]` is a height inside row r, `x[c]` a point in column c.
struct DropDesk {
  // This desk supplies the starting document and the story and frame ids; the tests themselves run
  // in the session below, on a copy of that document.
  table_kit::Desk plain{"ab\ncd"};
  Session session{table_kit::registry(), program_seams()};
  std::uint64_t key = 0;
  std::map<std::size_t, double> y;
  std::map<std::size_t, double> x;

  // The steps depend on each other: the key must be known before run can add it, and the rows need
  // their fixed height and text before their places on the page are probed.
  DropDesk() {
    // The session gets its own copy, so the story and frame ids of the plain desk still fit while
    // edits made here leave the plain desk's document as it was.
    session.add_document(DocState(doc::Document(plain.doc())));
    session.active()->selection = doc::Selection::of_text(doc::TextSel{plain.story, 3, 3, plain.frame, {}});
    key = (*session.execute("table.insert", Value{{"rows", 8}, {"cols", 3}}))["table"].get<std::uint64_t>();
    EXPECT_TRUE(run("table.setRowHeight", Value{{"height", 10}, {"mode", "exactly"}}));
    // The digits go straight into the document, not through a command, so filling the table adds
    // no undo step.
    doc::Table& t = *session.active()->doc.make_mut().story_mut(plain.story)->table_mut(key);
    for (std::size_t r = 0; r < 8; ++r) t.cell_mut(r, 0)->text.insert(0, std::to_string(r));
    // Sweeps down at x = 30 in half-point steps and keeps the first hit in each row. The added 2
    // moves the point off the row's upper edge and still inside its 10 pt.
    for (double at = 0; at < 100; at += 0.5)
      if (const auto hit = table::cell_at(session, plain.frame, {30, at}); hit && !y.contains(hit->row)) y[hit->row] = at + 2;
    // The fallback height only lets the column sweep run when row 0 was not hit; reading y[0] then
    // would add a false entry.
    const double first_row = y.contains(0) ? y[0] : 20;
    // try_emplace keeps the first hit in each column, so later points of the same column change
    // nothing.
    for (double at = 0; at < 200; at += 0.5)
      if (const auto hit = table::cell_at(session, plain.frame, {at, first_row})) x.try_emplace(hit->col, at + 2);
  }
  // Takes the parameters by value, so adding the table's key leaves the caller's value alone.
  // Commands without a table parameter go to the session directly.
  CmdResult run(std::string_view id, Value params) {
    params["table"] = key;
    return session.execute(id, params);
  }
  // Looked up anew on each call, since an edit or an undo can put another document in place. The
  // table must still exist.
  [[nodiscard]] const doc::Table& t() const { return *table::find_table(*session.active()->doc, plain.story, key); }
  // Reads column 0 alone, where each row started with its own number, so the result shows the row
  // order.
  [[nodiscard]] std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < t().nrows(); ++r) out.push_back(t().cell(r, 0)->text.text());
    return out;
  }
  // The at calls throw for a row or column the probing never hit, so a bad layout can't pass as a
  // drag to some other point.
  CmdResult drop(std::size_t from_row, std::size_t to_row, std::size_t from_col = 0, std::size_t to_col = 0) {
    return session.execute("table.dropCells", Value{{"frame", plain.frame.value},
                                                    {"from", {x.at(from_col), y.at(from_row)}},
                                                    {"to", {x.at(to_col), y.at(to_row)}}});
  }
};

TEST(TableDrop, WholeRowsMoveAfterOrBeforeTheirBlock) {
  {
    DropDesk desk;
    ASSERT_EQ(desk.y.size(), 8U);
    ASSERT_TRUE(desk.run("table.select", Value{{"rows", {2, 3}}, {"what", "row"}}));
    // Row 6 lies below the block, so the block lands after it. With rows 2 and 3 taken out, old
    // row 6 sits at index 4 and the block starts at 5.
    const CmdResult r = desk.drop(2, 6);
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(*r, (Value{{"moved", 2}, {"to", 5}}));
    EXPECT_EQ(desk.rows(), (std::vector<std::string>{"0", "1", "4", "5", "6", "2", "3", "7"}));
    const doc::TableSel sel = *desk.session.active()->selection.cells;
    EXPECT_EQ(sel.range, (doc::CellRange{5, 0, 6, 2}));
    // Two rows moved, yet a single undo brings both back.
    ASSERT_TRUE(desk.session.execute("edit.undo", Value::object()));
    EXPECT_EQ(desk.rows(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
  }
  {
    DropDesk desk;
    ASSERT_TRUE(desk.run("table.select", Value{{"rows", {2, 3}}, {"what", "row"}}));
    // The drag takes hold of the block's second row and still moves both. Row 0 lies above the
    // block, so this time it lands before the target.
    const CmdResult r = desk.drop(3, 0);
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(*r, (Value{{"moved", 2}, {"to", 0}}));
    EXPECT_EQ(desk.rows(), (std::vector<std::string>{"2", "3", "0", "1", "4", "5", "6", "7"}));
    EXPECT_EQ(desk.session.active()->selection.cells->range, (doc::CellRange{0, 0, 1, 2}));
  }
}

TEST(TableDrop, WholeColumnsMoveToo) {
  DropDesk desk;
  ASSERT_EQ(desk.x.size(), 3U);
  ASSERT_TRUE(desk.run("table.select", Value{{"col", 0}, {"what", "column"}}));
  // The drag also goes from row 4 to row 1, which has no effect: with a whole column selected only
  // the column under the end point counts.
  const CmdResult r = desk.drop(4, 1, 0, 2);
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(*r, (Value{{"moved", 1}, {"to", 2}}));
  // Column 0 held the row numbers, so finding "0" in the last column shows that the text moved
  // along.
  EXPECT_EQ(desk.t().cell(0, 2)->text.text(), "0");
  EXPECT_EQ(desk.session.active()->selection.cells->range, (doc::CellRange{0, 2, 7, 2}));
}

TEST(TableDrop, InsideTheBlockNothingMovesAndRefusalsKeepEveryRow) {
  DropDesk desk;
  ASSERT_TRUE(desk.run("table.select", Value{{"rows", {2, 4}}, {"what", "row"}}));
  // A handle on the document object itself: the check below fails even for a copy with equal
  // content.
  const auto before = desk.session.active()->doc;
  const std::size_t steps = desk.session.active()->history.undo.size();
  // The drop ends on row 4, the last row of the selected block 2 to 4.
  EXPECT_EQ(desk.drop(2, 4).value(), (Value{{"moved", 0}}));
  EXPECT_TRUE(desk.session.active()->doc.same_object(before));
  EXPECT_EQ(desk.session.active()->history.undo.size(), steps);
  // A header row may not take body rows: the moves made before the refusal go too.
  ASSERT_TRUE(desk.run("table.options", Value{{"headerRows", 1}}));
  ASSERT_TRUE(desk.run("table.select", Value{{"rows", {2, 4}}, {"what", "row"}}));
  const std::vector<std::string> rows = desk.rows();
  EXPECT_EQ(error_of(desk.drop(3, 0)), "invalid parameters for `table.dropCells`: header and footer rows must stay first and last");
  EXPECT_EQ(desk.rows(), rows);
  const std::string p = "invalid parameters for `table.dropCells`: ";
  // Each of these calls lacks one parameter while the others are given. A from that is a number
  // instead of a point is reported just like a missing one.
  EXPECT_EQ(error_of(desk.session.execute("table.dropCells", Value{{"from", {0, 0}}, {"to", {0, 0}}})), p + "`frame` required");
  EXPECT_EQ(error_of(desk.session.execute("table.dropCells", Value{{"frame", 1}, {"to", {0, 0}}})), p + "`from` required");
  EXPECT_EQ(error_of(desk.session.execute("table.dropCells", Value{{"frame", 1}, {"from", 3}, {"to", {0, 0}}})), p + "`from` required");
  EXPECT_EQ(error_of(desk.session.execute("table.dropCells", Value{{"frame", 1}, {"from", {0, 0}}})), p + "`to` required");
}

TEST(TableDrop, AnythingElseIsATextDrag) {
  // Part of a row selected: the drag selects text from `from` to `to` instead.
  DropDesk desk;
  // Columns 0 and 1 of three, so neither row is selected whole.
  ASSERT_TRUE(desk.run("table.select", Value{{"rows", {2, 3}}, {"cols", {0, 1}}}));
  const std::vector<std::string> rows = desk.rows();
  const CmdResult r = desk.drop(2, 6);
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(desk.rows(), rows);
  const doc::Selection& sel = desk.session.active()->selection;
  ASSERT_TRUE(sel.text);
  EXPECT_EQ(sel.text->story, desk.plain.story);
  // Starting outside the selected rows is a text drag too.
  DropDesk other;
  ASSERT_TRUE(other.run("table.select", Value{{"rows", {2, 3}}, {"what", "row"}}));
  // Whole rows 2 and 3 are selected here, but the drag starts in row 5.
  ASSERT_TRUE(other.drop(5, 0));
  EXPECT_EQ(other.rows(), rows);
  // The caret's failure ends the command with it.
  EXPECT_FALSE(other.session.execute("table.dropCells", Value{{"frame", 999999}, {"from", {1, 1}}, {"to", {2, 2}}}));
}

}  // namespace
}  // namespace vt::engine
