// The Table panel: the count, header and inset rules over tables of cases, what it reads of
// "table.get", the moves at the table's ends, the answer kept across frames against a fresh query,
// and the panel on the panel kit over a real session and a 5 × 4 table.

#include <gtest/gtest.h>
#include <imgui.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/panels/table.h"
#include "app-ui/tests/panel_kit.h"
#include "engine/session.h"
#include "ui/access.h"

namespace vt::app_ui::panels::table {
namespace {

using Json = base::json::Value;

// The parse result is dereferenced without a check, so the text passed in must be valid JSON. Use
// it for literals in the tests only.
Json parsed(const char* text) { return *base::json::parse(text); }

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

TEST(TableRules, ATypedRowCountIsClampedBeforeItBecomesACount) {
  // The table's id is carried into the parameters as it came, so each expected command below must
  // name table 7.
  const Json t = 7;
  struct Case {
    double v;
    const char* command;  // null: none
    const char* params;
  };
  // The table has 5 rows. A typed 2.5 rounds to 3, so rows 3 and 4 go; 0.4 rounds to 0 and is
  // raised to 1, so rows 1 to 4 go and one row is left. 6.5 rounds to 7 and inserts 2. NaN counts
  // as the lowest value, and 4.6 rounds to the present 5, which needs no command.
  for (const Case& c : {
           Case{0, "table.deleteRow", R"({"table": 7, "rows": [1, 4]})"},
           Case{0.4, "table.deleteRow", R"({"table": 7, "rows": [1, 4]})"},
           Case{2.5, "table.deleteRow", R"({"table": 7, "rows": [3, 4]})"},
           Case{k_nan, "table.deleteRow", R"({"table": 7, "rows": [1, 4]})"},
           Case{-3, "table.deleteRow", R"({"table": 7, "rows": [1, 4]})"},
           Case{-k_inf, "table.deleteRow", R"({"table": 7, "rows": [1, 4]})"},
           Case{7, "table.insertRow", R"({"table": 7, "rows": [4, 4], "where": "below", "count": 2})"},
           Case{6.5, "table.insertRow", R"({"table": 7, "rows": [4, 4], "where": "below", "count": 2})"},
           Case{1e300, "table.insertRow", R"({"table": 7, "rows": [4, 4], "where": "below", "count": 1000})"},
           Case{k_inf, "table.insertRow", R"({"table": 7, "rows": [4, 4], "where": "below", "count": 1000})"},
           Case{5, nullptr, nullptr},
           Case{4.6, nullptr, nullptr},
       }) {
    const std::optional<Command> got = count_command(true, t, 5, c.v);
    if (!c.command) {
      EXPECT_FALSE(got) << c.v;
      continue;
    }
    ASSERT_TRUE(got) << c.v;
    EXPECT_EQ(got->id, c.command) << c.v;
    EXPECT_EQ(got->params, parsed(c.params)) << c.v;
    EXPECT_FALSE(got->reported);
  }
  // With 4 columns the last index is 3, so growing to 6 inserts 2 to the right of column 3.
  // Shrinking to 1 deletes columns 1 to 3. The same rule serves rows and columns, and only the
  // member names and the side differ.
  EXPECT_EQ(count_command(false, t, 4, 6)->params, parsed(R"({"table": 7, "cols": [3, 3], "where": "right", "count": 2})"));
  EXPECT_EQ(count_command(false, t, 4, 1)->id, "table.deleteColumn");
  EXPECT_EQ(count_command(false, t, 4, 1)->params, parsed(R"({"table": 7, "cols": [1, 3]})"));
  EXPECT_FALSE(count_command(true, t, 0, 3)) << "no row to insert below";
  // Both sides of the engine's per-call limit.
  EXPECT_EQ(count_entered(1005, 5), 1005u);
  EXPECT_EQ(count_entered(1006, 5), 1005u);
  EXPECT_EQ(count_entered(1004.5, 5), 1005u) << "half away from zero";
  EXPECT_EQ(count_entered(1004.4, 5), 1004u);
}

TEST(TableRules, HeaderCountsAndInsets) {
  struct Edge {
    double v;
    std::size_t n;
  };
  // Header and footer counts drop the fraction, so 2.7 gives 2, unlike the row count, which
  // rounds. The result is held between 0 and the table's 5 rows, with NaN read as 0.
  for (const Edge& e : {Edge{2.7, 2}, Edge{-1, 0}, Edge{k_nan, 0}, Edge{1e300, 5}, Edge{5, 5}, Edge{6, 5}, Edge{-k_inf, 0}})
    EXPECT_EQ(edge_rows_entered(e.v, 5), e.n) << e.v;
  using Four = std::array<double, 4>;
  // The arguments are the present insets, the index to change and the new value. The answer has
  // four numbers however long the input was, so one edited field yields a complete list.
  EXPECT_EQ(insets_after(describe(parsed("{}")).insets, 1, 6), (Four{4, 6, 4, 4})) << "no insets: 4 each";
  EXPECT_EQ(insets_after({2, 3}, 2, 5), (Four{2, 3, 5, 4})) << "padded with 4, never 0";
  EXPECT_EQ(insets_after({2, 3, 1, 1, 9, 9}, 3, 2), (Four{2, 3, 1, 2})) << "cut to four";
  // A negative inset and NaN both become 0. The other three sides must come through untouched.
  EXPECT_EQ(insets_after({1, 1, 1, 1}, 0, -3), (Four{0, 1, 1, 1}));
  EXPECT_EQ(insets_after({1, 1, 1, 1}, 0, k_nan), (Four{0, 1, 1, 1}));
}

TEST(TableRules, WhatThePanelReads) {
  // The range names row 3 of a table with a single row, so there is no row height to show. Column
  // "x" is not a number and reads as 0, which is a real column, and so its width of 50 is found.
  const Description bare = describe(parsed(R"({"rows": [{"height": 20}], "columns": [{"width": 50}], "range": {"r0": 3, "c0": "x"},
                                              "style": "", "options": {}})"));
  EXPECT_EQ(bare.rows, 1u);
  EXPECT_EQ(bare.r0, 3u);
  EXPECT_EQ(bare.c0, 0u) << "a range member of another type reads 0";
  // An empty style name and a missing one both fall back to the built-in names, so the panel has
  // something to show in its style fields.
  EXPECT_EQ(bare.style, "[Basic Table]");
  EXPECT_EQ(bare.cell_style, "[None]");
  EXPECT_EQ(bare.cell, nullptr);
  EXPECT_EQ(bare.row_height, std::nullopt) << "the current row is outside the table";
  EXPECT_FALSE(bare.exactly);
  EXPECT_EQ(bare.col_width, 50.0);
  EXPECT_EQ(bare.insets, (std::vector<double>{4, 4, 4, 4}));
  EXPECT_TRUE(bare.repeat_header) << "missing repeatHeader reads on";
  EXPECT_FALSE(bare.alt_rows);
  EXPECT_FALSE(bare.right_to_left);
  EXPECT_EQ(bare.header_rows, std::nullopt);

  const Json full = parsed(R"({"rows": [{"height": 10}, {"height": 30, "mode": "exactly"}], "columns": [{}, {"width": 70}],
      "range": {"r0": 1, "c0": 1}, "table": 2, "style": "Grid", "headerRows": 1, "footerRows": 0,
      "cells": [{"row": 0, "col": 0}, {"row": 0, "col": 1}, {"row": 1, "col": 0},
                {"row": 1, "col": 1, "style": "Head", "vj": "center", "insets": [2, "x", 3]}],
      "options": {"direction": "rightToLeft", "altRows": {"first": 1}, "repeatHeader": false}})");
  const Description d = describe(full);
  ASSERT_NE(d.cell, nullptr);
  // The addresses are compared, not the contents: the description points into the JSON it was made
  // from. That JSON must therefore outlive the description and must not be changed while the
  // pointer is in use.
  EXPECT_EQ(d.cell, &full["cells"][3]);
  EXPECT_EQ(*d.table, 2);
  EXPECT_EQ(d.style, "Grid");
  EXPECT_EQ(d.cell_style, "Head");
  EXPECT_EQ(d.row_height, 30.0);
  EXPECT_TRUE(d.exactly);
  EXPECT_EQ(d.col_width, 70.0);
  EXPECT_EQ(d.vj, "center");
  EXPECT_EQ(d.insets, (std::vector<double>{2, 3})) << "elements that are not numbers are skipped";
  EXPECT_TRUE(d.right_to_left);
  EXPECT_TRUE(d.alt_rows);
  EXPECT_FALSE(d.repeat_header);
  EXPECT_EQ(d.header_rows, 1.0);
  EXPECT_EQ(d.footer_rows, 0.0);
  // Signed integers read as well; a negative one as missing.
  EXPECT_EQ(describe(Json{{"range", Json{{"r0", 2}, {"c0", -1}}}}).r0, 2u);
  EXPECT_EQ(describe(Json{{"range", Json{{"r0", 2}, {"c0", -1}}}}).c0, 0u);
  // A list out of order is still searched.
  Json shuffled = full;
  // After the swap, the cell of row 1 and column 1 stands first. An index worked out from the
  // position, 1 * 2 + 1 = 3, would now hit the cell of row 0 and column 0, so the search has to
  // compare each cell's own row and column.
  std::swap(shuffled["cells"][0], shuffled["cells"][3]);
  EXPECT_EQ(describe(shuffled).cell, &shuffled["cells"][0]);

  struct MoveCase {
    std::size_t r0, c0;
    Moves can;
  };
  // The flags come in pairs, and the first of each pair is the move toward the start. At 0,0 only
  // the moves toward the end are possible, at 4,3 only those toward the start, and in the middle
  // all four.
  for (const MoveCase& m : {MoveCase{0, 0, {false, true, false, true}}, MoveCase{4, 3, {true, false, true, false}},
                            MoveCase{2, 1, {true, true, true, true}}}) {
    Description at;
    at.rows = 5;
    at.cols = 4;
    at.r0 = m.r0;
    at.c0 = m.c0;
    EXPECT_EQ(moves(at), m.can) << m.r0 << "," << m.c0;
  }
}

/// The panel kit with a 5 × 4 table in a text frame, the caret in its first cell, the panel drawn.
struct TablePanel : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    k.open_swatch_document();
    (void)k.text_frame({36, 36, 436, 436}, "Before");
    // The table goes in at the caret that the text frame left, so the frame must exist first. The
    // panel is drawn only after this, which means the first frame already sees the table.
    ASSERT_TRUE(k.app.run("table.insert", Json{{"rows", 5}, {"cols", 4}}));
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      show(k.app, area);
    });
    k.step(2);
    (void)k.take_runs();
  }
  Json table() { return *k.app.session.execute("table.get", Json::object()); }
  std::vector<kit::Ran> edits() {
    std::vector<kit::Ran> out;
    // Reading the table is not an edit, so "table.get" is left out. What remains is what a click
    // or an entry sent, and taking the runs empties the log for the next check.
    for (kit::Ran& r : k.take_runs())
      if (r.id != "table.get") out.push_back(std::move(r));
    return out;
  }
};

TEST_F(TablePanel, TypingSevenRowsInsertsTwoBelowTheLastInOneUndoStep) {
  const Json before = table();
  ASSERT_EQ(before["rows"].size(), 5u);
  ASSERT_TRUE(k.enter("Rows", "7"));
  const std::vector<kit::Ran> runs = edits();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "table.insertRow");
  // Row indexes start at 0, so the last of the five is 4. Both new rows go in with one command,
  // which is why the single undo further down brings the table back to five.
  EXPECT_EQ(runs[0].params, (Json{{"table", before["table"]}, {"rows", Json{4, 4}}, {"where", "below"}, {"count", 2}}));
  EXPECT_EQ(table()["rows"].size(), 7u);
  k.step(2);
  EXPECT_EQ(k.find_all("Rows").size(), 1u);
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(table()["rows"].size(), 5u);
  k.step(2);
  (void)k.take_runs();
  ASSERT_TRUE(k.enter("Rows", "5"));
  EXPECT_TRUE(edits().empty()) << "the same count sends nothing";
}

TEST_F(TablePanel, TheMovesStopAtTheTablesEnds) {
  ASSERT_TRUE(k.click("Row ↑"));
  EXPECT_TRUE(edits().empty()) << "the first row cannot move up";
  ASSERT_TRUE(k.click("Row ↓"));
  std::vector<kit::Ran> runs = edits();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, parsed(R"({"from": 0, "to": 1})"));
  // The selection is moved to the last column by command, and the log is then emptied so that this
  // command is not taken for the panel's. The panel needs a frame before its buttons follow the
  // new range.
  ASSERT_TRUE(k.app.run("table.select", Json{{"rows", Json{0, 0}}, {"cols", Json{3, 3}}}));
  (void)k.take_runs();
  k.step(2);
  ASSERT_EQ(table()["range"]["c0"], 3);
  ASSERT_TRUE(k.click("Col →"));
  EXPECT_TRUE(edits().empty()) << "the last column cannot move right";
  ASSERT_TRUE(k.click("Col ←"));
  runs = edits();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "table.moveColumn");
  EXPECT_EQ(runs[0].params, parsed(R"({"from": 3, "to": 2})"));
}

TEST_F(TablePanel, AReportedFailureReadsTableOnTheStatusLine) {
  // Distributing rows refuses a cell spanning two of them.
  ASSERT_TRUE(k.app.run("table.select", Json{{"rows", Json{0, 1}}, {"cols", Json{0, 0}}}));
  // The merge makes one cell cover rows 0 and 1. Selecting rows 0 to 2 afterwards puts that cell
  // inside the range to be distributed, which is what the engine refuses.
  ASSERT_TRUE(k.app.run("table.merge", Json::object()));
  ASSERT_TRUE(k.app.run("table.select", Json{{"rows", Json{0, 2}}, {"cols", Json{0, 1}}}));
  (void)k.take_runs();
  k.step(2);
  ASSERT_TRUE(k.click("Distribute Rows Evenly"));
  const std::vector<kit::Ran> runs = edits();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "table.distributeRows");
  // The outcome must be a failure before its error is read. The expected status text is built from
  // that error, so the test does not depend on its wording.
  ASSERT_FALSE(runs[0].outcome);
  EXPECT_EQ(k.app.state.status, "Table: " + runs[0].outcome.error());
}

TEST_F(TablePanel, CellTextAndOptionsSendTheirCommands) {
  ASSERT_TRUE(k.enter("Inset Left", "6"));
  std::vector<kit::Ran> runs = edits();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "table.setCell");
  ASSERT_TRUE(runs[0].params["insets"].is_array());
  // The left inset is the second of the four. The command sends the whole list even though only
  // one field was edited, so the other sides have to be filled in from the current cell.
  EXPECT_EQ(runs[0].params["insets"][1], 6.0);
  EXPECT_EQ(runs[0].params["insets"].size(), 4u);
  ASSERT_TRUE(k.click("Center"));
  runs = edits();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, parsed(R"({"vj": "center"})"));
  k.step(2);
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
    if (n.label == "Center" || n.label == "Top") {
      // The selected state is optional, and a node without one equals neither true nor false. Top
      // must therefore say that it is not selected, and cannot pass by being silent.
      EXPECT_EQ(n.selected, n.label == "Center") << n.label << ": the current cell read back from the engine";
    }
  ASSERT_TRUE(k.click("Left to Right"));
  EXPECT_TRUE(edits().empty()) << "already left to right";
  ASSERT_TRUE(k.click("Alternating Row Fills"));
  runs = edits();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, parsed(R"({"altRows": {"first": 1, "firstColor": "[Black]", "firstTint": 0.1, "next": 1,
                                                    "nextColor": "[None]"}})"));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  // The second click must see the fills as on, which takes new frames after the command. Then the
  // same button sends null to remove them and does not send the pattern again.
  k.step(2);
  ASSERT_TRUE(k.click("Alternating Row Fills"));
  runs = edits();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, parsed(R"({"altRows": null})"));
  ASSERT_TRUE(k.enter("Header Rows", "-1"));
  runs = edits();
  ASSERT_EQ(runs.size(), 1u);
  // The typed -1 goes through the header rule tested above and arrives as 0. The command is still
  // sent.
  EXPECT_EQ(runs[0].params, parsed(R"({"headerRows": 0})"));
}

TEST_F(TablePanel, TheTableIsAskedOncePerRevision) {
  const QueryStats before = query_stats(k.harness.tk);
  k.step(5);
  const QueryStats idle = query_stats(k.harness.tk);
  EXPECT_EQ(idle.misses, before.misses) << "five frames of the same table ask nothing";
  // The panel asks once per frame, so five idle frames are five hits. Checking the hits as well as
  // the misses shows that the panel was really drawn and did ask.
  EXPECT_EQ(idle.hits, before.hits + 5);
  ASSERT_TRUE(k.app.run("table.insertRowBelow", Json::object()));
  k.step(3);
  EXPECT_EQ(query_stats(k.harness.tk).misses, idle.misses + 1) << "a new revision asks once";
  k.step(1);
  EXPECT_EQ(k.find_all("Rows").size(), 1u);
}

TEST_F(TablePanel, TheKeptAnswersAreTheFourLastAsked) {
  ui::Context& tk = k.harness.tk;
  forget_kept(tk);
  // The row number is there to make each set of parameters different, and with it each kept
  // answer. Equal parameters would share one entry and fill nothing.
  const auto ask = [&](int row) { return kept_query(k.app, tk, "table.get", Json{{"row", row}}); };
  for (int row = 0; row < int(k_kept_answers); ++row) ASSERT_TRUE(ask(row));
  const QueryStats filled = query_stats(tk);
  // This round asks in the same order as the first, so question 0 is again the one asked longest
  // ago. It is the entry that the fifth question must push out.
  for (int row = 0; row < int(k_kept_answers); ++row) (void)ask(row);
  EXPECT_EQ(query_stats(tk).misses, filled.misses) << "four are kept";
  (void)ask(int(k_kept_answers));
  const QueryStats fifth = query_stats(tk);
  (void)ask(0);
  EXPECT_EQ(query_stats(tk).misses, fifth.misses + 1) << "a fifth pushed out the least recently asked";
}

TEST_F(TablePanel, OutsideATableOnlyTheHintAndCreateTable) {
  // The id is read while the caret is still in the table, since the query has no table to describe
  // afterwards. Offset 0 of that story is in front of "Before" and so outside the table.
  const doc::StoryId story{table()["story"].get<std::uint64_t>()};
  k.app.session.state(0)->selection = doc::Selection::of_text(doc::TextSel::caret(story, 0));
  k.step(2);
  // The whole list of names is compared, so a field of the table view left on screen would fail
  // the test.
  EXPECT_EQ(k.names(), (std::vector<std::string>{"Create Table…"}));
  ASSERT_TRUE(k.click("Create Table…"));
  const std::vector<kit::Ran> runs = edits();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "app.insertTableDialog");
}

// The answer kept across frames equals a fresh "table.get" after any sequence of edits, undos and
// selection moves.
RC_GTEST_PROP(TableKeptQuery, EqualsAFreshQuery, ()) {
  // Each generated case builds its own kit and document. Nothing carries over, so a failing
  // sequence can be shortened and run again by itself.
  kit::PanelKit k;
  k.open_swatch_document();
  (void)k.text_frame({36, 36, 436, 436}, "Before");
  RC_ASSERT(bool(k.app.run("table.insert", Json{{"rows", 3}, {"cols", 3}})));
  const int steps = *rc::gen::inRange(1, 10);
  for (int i = 0; i < steps; ++i) {
    // The upper bound is exclusive, so the values are 0 to 6 and the default branch handles 6
    // alone. The results are dropped because a refused command is as good a test as an accepted
    // one.
    switch (*rc::gen::inRange(0, 7)) {
      case 0: (void)k.app.run("table.insertRowBelow", Json::object()); break;
      case 1: (void)k.app.run("table.deleteRow", Json::object()); break;
      case 2: (void)k.app.run("edit.undo", Json::object()); break;
      case 3: (void)k.app.run("table.nextCell", Json::object()); break;
      case 4: (void)k.app.run("table.setCell", Json{{"vj", "bottom"}}); break;
      case 5: (void)k.app.run("table.selectRow", Json::object()); break;
      default: (void)k.app.run("text.insert", Json{{"text", "x"}}); break;
    }
    const std::shared_ptr<const Json> kept = kept_query(k.app, k.harness.tk, "table.get", Json::object());
    const engine::CmdResult fresh = k.app.session.execute("table.get", Json::object());
    // An undo can take back the table itself, and then neither query may answer. Agreement on
    // failure is checked first, since the values can be compared only when both exist.
    RC_ASSERT(bool(kept) == bool(fresh));
    if (kept) RC_ASSERT(*kept == *fresh);
  }
}

}  // namespace
}  // namespace vt::app_ui::panels::table
