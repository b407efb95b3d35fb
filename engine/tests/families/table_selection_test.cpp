// Cell selection and navigation: selecting ranges, rows, columns and tables, Tab and Shift-Tab
// through merged cells, Esc between a cell and its text, moving rows and columns, and the cell
// under a point.

#include "base/json.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/table_grid.h"
#include "engine/cmd/table/selection.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace table = cmd::table;
using table_kit::GridDesk;

/// A 3 × 4 table with (0, 1)–(0, 2) merged and (1, 0)–(2, 0) merged, every owner holding its
/// position as text.
struct Merged : GridDesk {
  Merged() : GridDesk(3, 4) {
    doc::Table& t = t_mut();
    // A region here is row, column, rows spanned and columns spanned, unlike a cell range with its
    // two inclusive corners. So {0, 1, 1, 2} is one row by two columns from (0, 1), and {1, 0, 2,
    // 1} is two rows by one column from (1, 0).
    t.set_regions({{0, 1, 1, 2}, {1, 0, 2, 1}});
    // Writes to owners alone, so the covered (0, 2) and (2, 0) get no text. Each text is two
    // bytes, such as "13", which is why the tests below expect a focus of 2 for a whole cell.
    for (const auto& [r, c] : t.selected_owners({0, 0, 2, 3})) t.cell_mut(r, c)->text.insert(0, fmt::format("{}{}", r, c));
  }
  void caret_in(std::size_t r, std::size_t c) { select(0, 0, doc::CellAddr{key, r, c}); }
  // Needs an open document and a caret inside a cell, since neither is tested before it is read.
  [[nodiscard]] doc::CellAddr cell() const { return *session.active()->selection.text->cell; }
};

using Pos = std::pair<std::size_t, std::size_t>;
// Ten owners for twelve positions: (0, 2) and (2, 0) are left out because merged cells cover them.
const std::vector<Pos> k_reading_order = {{0, 0}, {0, 1}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};

TEST(TableNavigation, TabVisitsEachOwnerOnceInReadingOrder) {
  // The order goes by row and column index, so the same list holds for both directions.
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    Merged desk;
    if (rtl) {
      ASSERT_TRUE(desk.run("table.options", Value{{"direction", "rightToLeft"}}));
    }
    desk.caret_in(0, 0);
    const std::size_t steps = desk.state().history.undo.size();
    // Holding the document lets the test show later that it is still the same object, not just an
    // equal one.
    const auto doc = desk.state().doc;
    // Starts at 1 because the caret already stands in entry 0.
    for (std::size_t k = 1; k < k_reading_order.size(); ++k) {
      const std::uint64_t revision = desk.state().revision;
      auto r = desk.session.execute("table.nextCell", Value::object());
      ASSERT_TRUE(r) << r.error().text();
      const auto [row, col] = k_reading_order[k];
      EXPECT_EQ(*r, (Value{{"row", row}, {"col", col}}));
      // The owner's whole text is selected; nothing else is, and nothing is recorded.
      const doc::Selection& sel = desk.state().selection;
      EXPECT_EQ(sel.text->cell, (doc::CellAddr{desk.key, row, col}));
      EXPECT_EQ(sel.text->anchor, 0u);
      EXPECT_EQ(sel.text->focus, 2u);
      EXPECT_EQ(sel.text->frame, desk.frame);
      EXPECT_FALSE(sel.cells);
      // The revision has to move even though no undo step is recorded: the selection changed.
      EXPECT_NE(desk.state().revision, revision);
    }
    EXPECT_EQ(desk.state().history.undo.size(), steps);
    EXPECT_TRUE(desk.state().doc.same_object(doc));
    // Shift-Tab walks back the same way, and stops at the first cell.
    for (std::size_t k = k_reading_order.size() - 1; k-- > 0;) {
      // The loop tests k before lowering it, so its body sees 8 down to 0: from the last cell,
      // entry 9, back to the first.
      auto r = desk.session.execute("table.prevCell", Value::object());
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(*r, (Value{{"row", k_reading_order[k].first}, {"col", k_reading_order[k].second}}));
    }
    const std::uint64_t revision = desk.state().revision;
    auto first = desk.session.execute("table.prevCell", Value::object());
    ASSERT_TRUE(first);
    // There is no wrapping round to the last cell. The command succeeds with a null result and
    // leaves the revision as it was.
    EXPECT_TRUE(first->is_null());
    EXPECT_EQ(desk.state().revision, revision);
    EXPECT_EQ(desk.cell(), (doc::CellAddr{desk.key, 0, 0}));
    // From a covered position (a stale caret) the step goes on from there.
    desk.caret_in(0, 2);
    // (0, 2) belongs to the merged cell at (0, 1), yet the step moves forward to (0, 3) and does
    // not stop at the owner.
    EXPECT_EQ(*desk.session.execute("table.nextCell", Value::object()), (Value{{"row", 0}, {"col", 3}}));
  }
}

TEST(TableNavigation, RightToLeftReadingStartsAtTheRight) {
  // The cell under a point near the table's right edge: column 0 when the table runs right to left.
  for (const bool rtl : {false, true}) {
    GridDesk desk(3, 4);
    if (rtl) {
      ASSERT_TRUE(desk.run("table.options", Value{{"direction", "rightToLeft"}}));
    }
    // Hit testing reads the composer's cache, which only a session with the program's seams has.
    Session composed{table_kit::registry(), program_seams()};
    // The second session gets its own copy of the document, with the same ids, so the desk's frame
    // can be used to ask it.
    composed.add_document(DocState(doc::Document(desk.doc())));
    // The desk's own session finds nothing, even at a point over the page.
    EXPECT_FALSE(table::cell_at(desk.session, desk.frame, {100, 20}));
    std::optional<table::CellAt> right, left;
    // The table starts below the first paragraph, at a height that depends on composition, so the
    // test moves down by half units until a cell answers. The first hit is in row 0, and both
    // sides are asked at that same height.
    for (double y = 0; y < 100 && !right; y += 0.5) {
      right = table::cell_at(composed, desk.frame, {196, y});
      left = table::cell_at(composed, desk.frame, {4, y});
    }
    ASSERT_TRUE(right && left);
    EXPECT_EQ(right->story, desk.story);
    EXPECT_EQ(right->table, desk.key);
    EXPECT_EQ(right->row, 0u);
    // Columns keep their indexes and change sides: the right edge is column 3 of four, or column 0
    // when the table runs right to left.
    EXPECT_EQ(right->col, rtl ? 0u : 3u);
    EXPECT_EQ(left->col, rtl ? 3u : 0u);
  }
}

TEST(TableNavigation, CellAtFindsNothingOutsideCellsAndFrames) {
  GridDesk desk(2, 2);
  Session composed{table_kit::registry(), program_seams()};
  composed.add_document(DocState(doc::Document(desk.doc())));
  bool hit = false;
  for (double y = 0; y < 100 && !hit; y += 0.5) hit = table::cell_at(composed, desk.frame, {4, y}).has_value();
  // Shows first that cells can be hit at all, so the empty answers below mean something.
  ASSERT_TRUE(hit);
  EXPECT_FALSE(table::cell_at(composed, desk.frame, {5, 2}));           // the first paragraph
  EXPECT_FALSE(table::cell_at(composed, doc::ItemId{999999}, {5, 20}));  // no such item
  // Comparisons with NaN are false, so a bounds test that merely rules out points beyond an edge
  // would let this one in.
  EXPECT_FALSE(table::cell_at(composed, desk.frame, {std::nan(""), 20}));
}

TEST(TableNavigation, TabInTheLastCellAddsARowAsAnUndoStepOfItsOwn) {
  Merged desk;
  // An edit of its own before the step, so the undo below can show that the row alone goes away.
  ASSERT_TRUE(desk.run("table.setCell", Value{{"row", 0}, {"col", 0}, {"fill", "[Black]"}}));
  // (2, 3) is the last cell in reading order, the one place where going forward needs a new row.
  desk.caret_in(2, 3);
  const std::size_t steps = desk.state().history.undo.size();
  auto r = desk.session.execute("table.nextCell", Value::object());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, (Value{{"row", 3}, {"col", 0}}));
  ASSERT_EQ(desk.t().nrows(), 4u);
  // The new row is like the last: the merged area does not reach into it.
  EXPECT_EQ(desk.t().owner(3, 0), (doc::GridPos{3, 0}));
  EXPECT_EQ(desk.cell(), (doc::CellAddr{desk.key, 3, 0}));
  // The row is recorded as a separate step, under the label for inserting rows.
  ASSERT_EQ(desk.state().history.undo.size(), steps + 1);
  EXPECT_EQ(desk.state().history.undo.back().label, "Insert Row");
  // Undo takes the row away and nothing else: the fill of the step before stays.
  ASSERT_TRUE(desk.session.execute("edit.undo", Value::object()));
  EXPECT_EQ(desk.t().nrows(), 3u);
  EXPECT_EQ(desk.t().cell(0, 0)->fill, "[Black]");
  EXPECT_EQ(desk.state().history.undo.back().label, "Cell Options");
}

// The same row is added as with table.nextCell, but it is recorded once and under "Type", the
// label of typing.
TEST(TableNavigation, ATypedTabInTheLastCellIsOneStepOfTyping) {
  Merged desk;
  desk.caret_in(2, 3);
  const std::size_t steps = desk.state().history.undo.size();
  ASSERT_TRUE(desk.session.execute("text.insert", Value{{"text", "\t"}}));
  EXPECT_EQ(desk.t().nrows(), 4u);
  EXPECT_EQ(desk.cell(), (doc::CellAddr{desk.key, 3, 0}));
  ASSERT_EQ(desk.state().history.undo.size(), steps + 1);
  EXPECT_EQ(desk.state().history.undo.back().label, "Type");
  // Elsewhere a tab steps without an edit.
  desk.caret_in(0, 0);
  ASSERT_TRUE(desk.session.execute("text.insert", Value{{"text", "\t"}}));
  EXPECT_EQ(desk.cell(), (doc::CellAddr{desk.key, 0, 1}));
  // Still the count from after the first tab: moving from (0, 0) to (0, 1) changes just the
  // selection.
  EXPECT_EQ(desk.state().history.undo.size(), steps + 1);
}

// step_cell() is called directly to reach refusals of its own that the availability test would
// otherwise hide.
TEST(TableNavigation, StepRefusals) {
  Merged desk;
  desk.state().selection = {};
  EXPECT_EQ(table::step_cell(desk.session, true).error().text(), "invalid parameters for `table.nextCell`: no caret");
  desk.caret(0);
  // The error names table.nextCell for a step backwards as well.
  EXPECT_EQ(table::step_cell(desk.session, false).error().text(), "invalid parameters for `table.nextCell`: not in a cell");
  // An address with a key that no table has: the caret claims a cell, but its table cannot be
  // found.
  desk.select(0, 0, doc::CellAddr{desk.key + 100, 0, 0});
  EXPECT_EQ(table::step_cell(desk.session, true).error().text(), "invalid parameters for `table.nextCell`: no table");
  // Through the registry the availability test answers first.
  desk.caret(0);
  EXPECT_EQ(desk.session.execute("table.nextCell", Value::object()).error().text(),
            "command `table.nextCell` is not available right now: not in a table cell");
}

TEST(TableSelect, Scenarios) {
  // (1, 0) owns rows 1–2 of column 0; the caret of a selection goes to the owner of its first corner.
  Merged desk;
  desk.caret_in(0, 0);
  const auto doc = desk.state().doc;
  const std::size_t steps = desk.state().history.undo.size();
  auto ran = desk(fmt::format(R"~(
table.select {{"table": {0}, "rows": [1, 2], "cols": [0, 0], "what": "row", "$expect": {{"result": {{"story": {1}, "table": {0}, "range": {{"r0": 1, "c0": 0, "r1": 2, "c1": 3}}}}, "inspect": {{"/selection/text/cell/row": 1, "/selection/text/cell/col": 0, "/selection/text/anchor": 0, "/selection/cells/range/c1": 3}}}}}}
table.select {{"table": {0}, "row": 2, "col": 0, "what": "diagonal", "$expect": {{"at": {{"/range": {{"r0": 2, "c0": 0, "r1": 2, "c1": 0}}}}, "inspect": {{"/selection/text/cell/row": 1}}}}}}
table.selectColumn {{"table": {0}, "row": 1, "col": 2, "$expect": {{"at": {{"/range": {{"r0": 0, "c0": 2, "r1": 2, "c1": 2}}}}, "inspect": {{"/selection/text/cell/col": 1}}}}}}
table.selectRow {{"$expect": {{"at": {{"/range": {{"r0": 0, "c0": 0, "r1": 2, "c1": 3}}}}}}}}
table.selectTable {{"$expect": {{"at": {{"/range": {{"r0": 0, "c0": 0, "r1": 2, "c1": 3}}}}}}}}
table.select {{"table": {0}, "row": 3, "$expect": {{"error": "invalid parameters for `table.select`: cell range out of bounds (3\u00d74 table)"}}}}
)~",
                              desk.key, desk.story.value));
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(desk.state().history.undo.size(), steps);
  // Selecting must leave the very same document object in place, besides recording no step.
  EXPECT_TRUE(desk.state().doc.same_object(doc));
  // A menu form's own `what` wins over one a caller passes.
  auto column = table::select(desk.session, Value{{"table", desk.key}, {"row", 1}, {"col", 2}, {"what", "row"}}, "column");
  ASSERT_TRUE(column);
  // The caller asked for a row, but the last argument makes it column 2 over all three rows.
  EXPECT_EQ((*column)["range"], (Value{{"r0", 0}, {"c0", 2}, {"r1", 2}, {"c1", 2}}));
}

TEST(TableSelect, ToggleBetweenACellAndItsText) {
  Merged desk;
  // Starts from part of the text, offsets 1 to 2, to show that toggling does not keep it.
  desk.select(1, 2, doc::CellAddr{desk.key, 1, 1});
  auto r = desk.session.execute("table.toggleSelection", Value::object());
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (Value{{"cell", true}}));
  const doc::Selection& sel = desk.state().selection;
  ASSERT_TRUE(sel.cells);
  EXPECT_EQ(sel.cells->range, doc::CellRange::cell(1, 1));
  // While the cell is selected its text caret is collapsed to 0, so no text range remains beside
  // the cells.
  EXPECT_EQ(sel.text->anchor, 0u);
  EXPECT_EQ(sel.text->focus, 0u);
  EXPECT_EQ(*desk.session.execute("table.toggleSelection", Value::object()), (Value{{"cell", false}}));
  EXPECT_FALSE(desk.state().selection.cells);
  // Coming back selects the whole text, 0 to 2, and not the part that was selected at the start.
  EXPECT_EQ(desk.state().selection.text->focus, 2u);
  // Cells whose first corner a merged cell covers: the text of that merged cell.
  desk.state().selection.cells = doc::TableSel{desk.story, desk.key, {2, 0, 2, 2}};
  // (2, 0) is covered by the merged cell at (1, 0), so the text selected is that owner's.
  ASSERT_TRUE(desk.session.execute("table.toggleSelection", Value::object()));
  EXPECT_EQ(desk.cell(), (doc::CellAddr{desk.key, 1, 0}));
  EXPECT_EQ(desk.state().selection.text->focus, 2u);
  desk.caret(0);
  // Called directly, because through execute() the availability test may answer in place of these
  // errors.
  EXPECT_EQ(table::toggle_selection(desk.session, Value::object()).error().detail, "not in a cell");
  desk.state().selection = {};
  EXPECT_EQ(table::toggle_selection(desk.session, Value::object()).error().detail, "no caret");
}

TEST(TableSelect, TypingIntoOneSelectedCellReplacesItsText) {
  Merged desk;
  // A range inside one merged cell counts as one cell.
  desk.caret_in(0, 1);
  // Two positions but one owner, so the typed text replaces "01" instead of being added to it.
  desk.state().selection.cells = doc::TableSel{desk.story, desk.key, {0, 1, 0, 2}};
  ASSERT_TRUE(desk.session.execute("text.insert", Value{{"text", "x"}}));
  EXPECT_EQ(desk.t().cell(0, 1)->text.text(), "x");
  // Two cells: the text goes where the caret is, the other cell keeps its own.
  desk.caret_in(1, 1);
  desk.state().selection.cells = doc::TableSel{desk.story, desk.key, {1, 1, 1, 2}};
  ASSERT_TRUE(desk.session.execute("text.insert", Value{{"text", "y"}}));
  // The caret stood at offset 0 of "11", so the letter lands in front of it and nothing is
  // removed.
  EXPECT_EQ(desk.t().cell(1, 1)->text.text(), "y11");
  EXPECT_EQ(desk.t().cell(1, 2)->text.text(), "12");
}

TEST(TableMove, RowsAndColumns) {
  GridDesk desk(3, 4);
  doc::Table& t = desk.t_mut();
  for (std::size_t c = 0; c < 4; ++c) {
    // Widths 10 to 13 tell the columns apart, so a move can be checked by width as well as by
    // text.
    t.columns[c].width = 10.0 + static_cast<double>(c);
    t.cell_mut(0, c)->text.insert(0, fmt::format("c{}", c));
  }
  // Inserted at the front, so the top cell of column 3 reads "r0c3" and the two below it "r1" and
  // "r2".
  for (std::size_t r = 0; r < 3; ++r) t.cell_mut(r, 3)->text.insert(0, fmt::format("r{}", r));
  // Row 0 becomes a header, which the script then tries to move out of its place.
  t.set_header_footer(1, 0);
  // The lines run in order on one table. Moving column 0 to 2 turns the widths 10, 11, 12, 13 into
  // 11, 12, 10, 13. Cells are listed row by row, so with four columns index 7 is row 1, column 3,
  // and index 11 is the cell below it. `row` serves as `from` when that is missing. A merge across
  // columns blocks moving any column past it, even column 3, but leaves rows free to move until
  // cells are merged across rows too.
  auto ran = desk(fmt::format(R"~(
table.moveColumn {{"table": {0}, "from": 0, "to": 2, "$expect": {{"result": {{"from": 0, "to": 2}}}}}}
table.get {{"table": {0}, "$expect": {{"at": {{"/columns": [{{"width": 11.0}}, {{"width": 12.0}}, {{"width": 10.0}}, {{"width": 13.0}}], "/cells/0/text": "c1", "/cells/2/text": "c0"}}}}}}
table.moveRow {{"table": {0}, "row": 1, "to": 2, "$expect": {{"result": {{"from": 1, "to": 2}}}}}}
table.get {{"table": {0}, "$expect": {{"at": {{"/cells/7/text": "r2", "/cells/11/text": "r1"}}}}}}
table.moveRow {{"table": {0}, "from": 0, "to": 1, "$expect": {{"error": "invalid parameters for `table.move`: header and footer rows must stay first and last"}}}}
table.moveRow {{"table": {0}, "from": 1, "$expect": {{"error": "invalid parameters for `table.move`: `to` required"}}}}
table.moveRow {{"table": {0}, "from": 1, "to": 3, "$expect": {{"error": "invalid parameters for `table.move`: no such row"}}}}
table.moveColumn {{"table": {0}, "to": 4, "$expect": {{"error": "invalid parameters for `table.move`: no such column"}}}}
table.merge {{"table": {0}, "row": 1, "cols": [0, 1]}}
table.moveColumn {{"table": {0}, "from": 3, "to": 0, "$expect": {{"error": "invalid parameters for `table.move`: unmerge cells that span columns first"}}}}
table.moveRow {{"table": {0}, "from": 2, "to": 1, "$expect": {{"result": {{"from": 2, "to": 1}}}}}}
table.merge {{"table": {0}, "rows": [1, 2], "col": 3}}
table.moveRow {{"table": {0}, "from": 2, "to": 1, "$expect": {{"error": "invalid parameters for `table.move`: unmerge cells that span rows first"}}}}
)~",
                              desk.key));
  // A failing line is reported with the script's own error text.
  ASSERT_TRUE(ran) << ran.error();
}

}  // namespace
}  // namespace vt::engine
