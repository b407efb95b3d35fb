/*
 * Checks the table command rows and the helpers their runs share. The registry tests pin the order
 * and kind of the rows and compare the parameter names they accept with a list of the names the
 * runs read. The target tests start from a desk with one 3 × 2 table and resolve a story, table
 * and cell range, from the parameters where they name a table and otherwise from the selection.
 * The rest covers the availability answers, the repair of a selection after its table has shrunk
 * or gone, and the small parameter and layout readers.
 */
#include "base/json.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/params.h"
#include "engine/cmd/table/registry.h"
#include "engine/cmd/table/target.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace table = cmd::table;
using table_kit::Desk;

TEST(TableRegistry, RowsInOrder) {
  const std::vector<CommandSpec> rows = table::registry::specs();
  // Stops here on a wrong count, because the checks below are tied to positions in this list.
  ASSERT_EQ(rows.size(), 47u);
  EXPECT_EQ(table::registry::style_specs().size(), 6u);
  EXPECT_EQ(rows.front().id, "style.cell.create");
  EXPECT_EQ(rows.back().id, "table.get");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    // The first six rows, indexes 0 to 5, are the style commands, and no later row may use that
    // prefix.
    EXPECT_EQ(rows[i].id.starts_with("style."), i < 6);
    EXPECT_EQ(rows[i].shortcut.has_value(), rows[i].id == "table.insert");
    const bool query = rows[i].id == "table.getCellStroke" || rows[i].id == "table.get";
    // A query is a row with neither `acts` nor `edits` set. Giving either one to these two rows,
    // or taking both from another row, fails here.
    EXPECT_EQ(!rows[i].acts && !rows[i].edits, query);
    // Rows 40 to 46 select and step; they change only the session.
    EXPECT_EQ(rows[i].acts && !rows[i].edits, i >= 39 && i <= 45);
  }
  // Ids are unique across the whole registry the family joins.
  std::set<std::string_view> ids;
  // insert() reports false in `second` for an id already in the set, so a clash between this
  // family and the rest of the registry names the id.
  for (const CommandSpec& spec : table_kit::registry().specs()) EXPECT_TRUE(ids.insert(spec.id).second) << spec.id;
  EXPECT_NE(table_kit::registry().find("table.insert"), nullptr);
}

// The comparison runs one way: a name the run reads must be accepted, while a further accepted
// name does not fail. A new parameter therefore needs its entry here to be covered.
TEST(TableRegistry, ParameterTextsAcceptWhatTheRunsRead) {
  // Being in this map also marks a command as built, so an empty list still counts: table.nextCell
  // reads no names, yet its run must not answer k_not_built.
  const std::map<std::string_view, std::vector<std::string>> reads = {
      {"table.insert", {"rows", "cols", "columns", "headerRows", "footerRows", "width"}},
      {"table.convertFromText", {"columnSeparator", "width"}},
      {"table.convertToText", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.delete", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.get", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.getCellStroke", {"story", "table", "rows", "cols", "edges"}},
      {"table.setCell", {"fill", "tint", "insets", "vj", "verticalJustification", "firstBaseline", "firstBaselineMin",
                         "rotation", "text", "stroke", "story", "table", "rows", "row", "cols", "col"}},
      {"table.insertRow", {"where", "count", "story", "table", "rows", "row", "cols", "col"}},
      {"table.insertRowAbove", {"count", "story", "table", "rows", "row", "cols", "col"}},
      {"table.insertRowBelow", {"count", "story", "table", "rows", "row", "cols", "col"}},
      {"table.insertColumn", {"where", "count", "width", "story", "table", "rows", "row", "cols", "col"}},
      {"table.insertColumnLeft", {"count", "width", "story", "table", "rows", "row", "cols", "col"}},
      {"table.insertColumnRight", {"count", "width", "story", "table", "rows", "row", "cols", "col"}},
      {"table.deleteRow", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.deleteColumn", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.merge", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.unmerge", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.splitHorizontally", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.splitVertically", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.convertRowsToHeader", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.convertRowsToBody", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.convertRowsToFooter", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.select", {"what", "story", "table", "rows", "row", "cols", "col"}},
      {"table.selectTable", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.selectRow", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.selectColumn", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.nextCell", {}},
      {"table.prevCell", {}},
      {"table.toggleSelection", {}},
      {"table.moveRow", {"from", "to", "story", "table", "rows", "row", "cols", "col"}},
      {"table.moveColumn", {"from", "to", "story", "table", "rows", "row", "cols", "col"}},
      {"table.options", {"direction", "border", "spaceBefore", "spaceAfter", "headerRows", "footerRows", "repeatHeader",
                         "repeatFooter", "altRows", "altCols", "story", "table", "rows", "row", "cols", "col"}},
      {"style.cell.create", {"name", "fromSelection", "fill", "tint", "insets", "vj", "firstBaseline", "firstBaselineMin",
                             "stroke", "paragraphStyle", "basedOn", "story", "table", "rows", "row", "cols", "col"}},
      {"style.cell.apply", {"name", "story", "table", "rows", "row", "cols", "col"}},
      {"style.cell.edit", {"name"}},
      {"style.table.create", {"name", "basedOn", "header", "body", "footer", "leftColumn", "rightColumn", "border",
                              "altRows", "spaceBefore", "spaceAfter"}},
      {"style.table.apply", {"name", "story", "table", "rows", "row", "cols", "col"}},
      {"style.table.edit", {"name"}},
      {"table.placeGraphic", {"path", "base64", "name", "fit", "story", "table", "rows", "row", "cols", "col"}},
      {"table.textCell", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.dropCells", {"frame", "from", "to"}},
      {"table.sortRows", {"column", "descending", "story", "table", "rows", "row", "cols", "col"}},
      {"table.setRowHeight", {"height", "mode", "story", "table", "rows", "row", "cols", "col"}},
      {"table.setColumnWidth", {"width", "story", "table", "rows", "row", "cols", "col"}},
      {"table.resizeBorder", {"story", "table", "frame", "axis", "index", "delta", "size", "keepTableSize"}},
      {"table.distributeColumns", {"story", "table", "rows", "row", "cols", "col"}},
      {"table.distributeRows", {"story", "table", "rows", "row", "cols", "col"}},
  };
  // One desk serves all the runs, so each works on what the earlier ones left behind. That is
  // enough here, since just the kind of answer is looked at.
  Desk desk("x");
  for (const CommandSpec& spec : table::registry::specs()) {
    SCOPED_TRACE(spec.id);
    const auto accepted = cmd::params::accepted(table_kit::registry(), spec.params);
    ASSERT_TRUE(accepted.has_value()) << spec.params;
    const auto it = reads.find(spec.id);
    if (it != reads.end()) {
      for (const std::string& key : it->second)
        EXPECT_NE(std::find(accepted->begin(), accepted->end(), key), accepted->end()) << key;
    }
    // Every row not built yet says so, row by row; the built ones answer otherwise.
    const CmdResult r = spec.run(desk.session, Value::object());
    // Both sides must agree: the k_not_built answer is expected exactly when the id has no entry
    // in the map. Any other error, such as one for a missing parameter, counts as built.
    EXPECT_EQ(!r && r.error().detail == k_not_built, it == reads.end());
  }
}

/// Story text "ab\n" + table mark paragraph + "\ncd": a 3 × 2 table in paragraph 1.
struct TableDesk : Desk {
  // The table's key as table.insert reported it. The tests build addresses and parameters from it
  // instead of assuming a number.
  std::uint64_t key = 0;
  TableDesk() : Desk("ab\ncd") {
    // In "ab\ncd" offset 3 is the start of the second paragraph, just after the newline. The same
    // offset later puts the caret in the table's own paragraph.
    caret(3);
    auto made = session.execute("table.insert", Value{{"rows", 3}, {"cols", 2}});
    EXPECT_TRUE(made.has_value()) << made.error().text();
    key = (*made)["table"].get<std::uint64_t>();
  }
};

// Parameters come first and the selection fills in when they name no table. The cases with a named
// table therefore run with an empty selection, and the selection cases follow.
TEST(TableTarget, ResolvesStoryTableAndRange) {
  TableDesk desk;
  const std::uint64_t s = desk.story.value;
  // The corners are row, column, row, column, and both ends are included, so the whole 3 × 2 table
  // is (0, 0, 2, 1).
  const auto range = [](std::size_t r0, std::size_t c0, std::size_t r1, std::size_t c1) {
    return doc::CellRange{r0, c0, r1, c1};
  };
  struct Case {
    const char* name;
    Value params;
    doc::CellRange want;
  };
  // With no selection, what the cases find can come from their parameters alone.
  desk.state().selection = {};
  // Values that are no index are passed over and do not cause a refusal: rows [1, "x"] means row 1
  // alone, and row -1 with col 1.5 leaves the whole table. The array form wins over the single
  // one, so an empty `rows` beside row 1 still gives rows 0 to 2.
  const Case cases[] = {
      {"a table alone finds its story", {{"table", desk.key}}, range(0, 0, 2, 1)},
      {"a story alone is ignored", {{"story", 999}, {"table", desk.key}, {"rows", {2, 0}}}, range(0, 0, 2, 1)},
      {"rows in either order", {{"table", desk.key}, {"rows", {2, 1}}}, range(1, 0, 2, 1)},
      {"one row", {{"table", desk.key}, {"rows", {2}}}, range(2, 0, 2, 1)},
      {"a second end that is no index", {{"table", desk.key}, {"rows", {1, "x"}}}, range(1, 0, 1, 1)},
      {"an empty array keeps the rows and hides row", {{"table", desk.key}, {"rows", Value::array()}, {"row", 1}},
       range(0, 0, 2, 1)},
      {"row -1 and 1.5 keep them", {{"table", desk.key}, {"row", -1}, {"col", 1.5}}, range(0, 0, 2, 1)},
      {"row and col", {{"table", desk.key}, {"row", 1}, {"col", 1}}, range(1, 1, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value params = c.params;
    if (std::string(c.name) == "a story alone is ignored") params.erase("story");
    auto t = table::target(desk.session, params, "table.get");
    ASSERT_TRUE(t.has_value()) << t.error().text();
    EXPECT_EQ(t->story.value, s);
    EXPECT_EQ(t->table, desk.key);
    EXPECT_EQ(t->range, c.want);
  }
  // A named story not holding the table is not searched past.
  auto wrong = table::target(desk.session, Value{{"story", s + 1}, {"table", desk.key}}, "table.merge");
  ASSERT_FALSE(wrong.has_value());
  // The command id passed to target() appears in the error text, so a caller has to pass its own.
  EXPECT_EQ(wrong.error().text(), fmt::format("invalid parameters for `table.merge`: no table {}", desk.key));
  // Row indexes end at 2 here. A range that reaches past the table is refused as a whole and not
  // cut down to fit.
  auto far = table::target(desk.session, Value{{"table", desk.key}, {"rows", {0, 3}}}, "table.get");
  ASSERT_FALSE(far.has_value());
  EXPECT_EQ(far.error().detail, "cell range out of bounds (3\u00d72 table)");
  auto far_col = table::target(desk.session, Value{{"table", desk.key}, {"col", 2}}, "table.get");
  ASSERT_FALSE(far_col.has_value());
  EXPECT_EQ(far_col.error().detail, "cell range out of bounds (3\u00d72 table)");
  EXPECT_EQ(table::target(desk.session, Value{{"table", 99999}}, "table.get").error().detail, "no table 99999");
  // Naming a story without a table falls back to the selection, which is still empty. The message
  // differs from the one at the end of this test, where a caret exists but stands outside the
  // table.
  EXPECT_EQ(table::target(desk.session, Value{{"story", s}}, "table.get").error().detail,
            "place the insertion point in a table");

  // From the selection: selected cells, narrowed by cols; a caret in a cell; a caret in the
  // table's paragraph; a caret elsewhere.
  desk.state().selection.cells = doc::TableSel{desk.story, desk.key, range(1, 0, 2, 1)};
  // Parameters narrow just the axis they name: the selected rows 1 to 2 stay, and columns 0 to 1
  // become column 1.
  EXPECT_EQ(table::target(desk.session, Value{{"cols", {1, 1}}}, "table.get")->range, range(1, 1, 2, 1));
  desk.select(0, 0, doc::CellAddr{desk.key, 2, 1});
  EXPECT_EQ(table::target(desk.session, Value::object(), "table.get")->range, range(2, 1, 2, 1));
  desk.caret(3);
  // A caret beside the table, in the paragraph that holds it, stands for all of its cells.
  EXPECT_EQ(table::target(desk.session, Value::object(), "table.get")->range, range(0, 0, 2, 1));
  desk.caret(0);
  EXPECT_EQ(table::target(desk.session, Value::object(), "table.get").error().detail,
            "the insertion point is not in a table");
}

TEST(TableTarget, Availability) {
  TableDesk desk;
  // A predicate returns the reason a command is unavailable, and no value when it is available,
  // which is shown here as "ok".
  const auto reason = [&](auto predicate) { return predicate(desk.session).value_or("ok"); };
  desk.caret(3);  // in the table's own paragraph
  EXPECT_EQ(reason(table::in_table), "ok");
  EXPECT_EQ(reason(table::in_cell), "not in a table cell");
  desk.select(0, 0, doc::CellAddr{desk.key, 0, 0});
  EXPECT_EQ(reason(table::in_cell), "ok");
  // A footnote address sits in the same field as a cell address, so the predicates have to tell
  // the two apart and not just test that the field is set.
  desk.select(0, 0, doc::CellAddr::footnote(1));
  EXPECT_EQ(reason(table::in_table), "place the insertion point in a table");
  EXPECT_EQ(reason(table::in_cell), "not in a table cell");
  desk.caret(0);
  EXPECT_EQ(reason(table::in_table), "place the insertion point in a table");
  // This predicate lets a command through with the caret outside a table, because the parameters
  // may name one. Deciding that is left to the run, as the end of this test shows.
  EXPECT_EQ(reason(table::in_table_or_ids), "ok");
  desk.state().selection = {};
  // Selected cells without a caret are enough for in_table, while in_cell asks for a caret inside
  // a cell.
  desk.state().selection.cells = doc::TableSel{desk.story, desk.key, {0, 0, 0, 0}};
  EXPECT_EQ(reason(table::in_table), "ok");
  EXPECT_EQ(reason(table::in_cell), "not in a table cell");

  // A session without a document has no state to look at, so the predicates must answer before
  // they read a selection.
  Session empty(table_kit::registry());
  EXPECT_EQ(table::in_table(empty).value_or("ok"), "no document open");
  EXPECT_EQ(table::in_table_or_ids(empty).value_or("ok"), "no document open");
  // Available without a table at the selection, refused by the run.
  Desk plain("text");
  plain.caret(0);
  auto r = plain.session.execute("table.get", Value::object());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "invalid parameters for `table.get`: the insertion point is not in a table");
}

// Each part damages a copy of the document and passes the old selection to clamp_selection(),
// which must leave it pointing at something that exists.
TEST(TableTarget, ClampSelection) {
  TableDesk desk;
  doc::Document d = desk.doc();
  // This reference points into `d` and ends with tables.clear() further down, so it may not be
  // used after that.
  doc::Table& t = *d.story_mut(desk.story)->table_mut(desk.key);
  // Three rows, two columns; cells selected in rows 1 and 2 keep row 1 after the last goes.
  t.delete_rows(2, 1);
  doc::Selection sel;
  sel.cells = doc::TableSel{desk.story, desk.key, {1, 0, 2, 1}};
  // Row 5 and column 4 lie outside the two rows and two columns left, so the address comes back to
  // the last cell, (1, 1).
  sel.text = doc::TextSel{desk.story, 7, 9, desk.frame, doc::CellAddr{desk.key, 5, 4}};
  table::clamp_selection(d, sel);
  EXPECT_EQ(sel.cells->range, (doc::CellRange{1, 0, 1, 1}));
  EXPECT_EQ(sel.text->cell, (doc::CellAddr{desk.key, 1, 1}));
  EXPECT_EQ(sel.text->anchor, 0u);  // the cell's text is empty
  EXPECT_EQ(sel.text->frame, desk.frame);

  // A merged cell: the caret moves to the owner, and into its text's length.
  ASSERT_TRUE(t.merge({0, 0, 1, 1}));
  // The text is three bytes long: one for h and two for é. Offsets count bytes, so 3 is its end.
  t.cell_mut(0, 0)->text.insert(0, "h\u00e9");
  // (1, 1) is now covered by the merged cell that starts at (0, 0). Anchor 3 fits the owner's text
  // and stays, and focus 9 comes down to 3.
  sel.text = doc::TextSel{desk.story, 3, 9, {}, doc::CellAddr{desk.key, 1, 1}};
  table::clamp_selection(d, sel);
  EXPECT_EQ(sel.text->cell, (doc::CellAddr{desk.key, 0, 0}));
  EXPECT_EQ(sel.text->anchor, 3u);
  EXPECT_EQ(sel.text->focus, 3u);
  sel.text->anchor = 2;  // inside the two bytes of é
  table::clamp_selection(d, sel);
  // Offset 2 would split a character, so it goes back to 1, where é begins.
  EXPECT_EQ(sel.text->anchor, 1u);

  // The table gone: no cells, and a caret in the story at the anchor offset.
  d.story_mut(desk.story)->tables.clear();
  sel.text = doc::TextSel{desk.story, 7, 1, desk.frame, doc::CellAddr{desk.key, 0, 0}};
  table::clamp_selection(d, sel);
  EXPECT_FALSE(sel.cells.has_value());
  // The focus collapses onto the anchor: 7 and 1 become 7 and 7. The cell address is dropped and
  // the frame is kept.
  EXPECT_EQ(sel.text, (doc::TextSel{desk.story, 7, 7, desk.frame, {}}));
  // The story gone too: a caret at 0.
  sel.text = doc::TextSel{doc::StoryId{999}, 4, 1, {}, doc::CellAddr{desk.key, 0, 0}};
  table::clamp_selection(d, sel);
  // The missing story's id stays in the selection. Just the offsets and the cell address are
  // reset.
  EXPECT_EQ(sel.text, (doc::TextSel{doc::StoryId{999}, 0, 0, {}, {}}));
  // A footnote's text is left alone.
  sel.text = doc::TextSel{desk.story, 4, 1, {}, doc::CellAddr::footnote(3)};
  table::clamp_selection(d, sel);
  EXPECT_EQ(sel.text, (doc::TextSel{desk.story, 4, 1, {}, doc::CellAddr::footnote(3)}));
}

TEST(TableTarget, SharedReaders) {
  // A whole number is held between 1 and 1000, so 0 and -3 give 1 and 5000 gives 1000. A string, a
  // fraction or a missing key gives 1 and not an error.
  const std::pair<Value, std::size_t> counts[] = {
      {Value{{"count", 0}}, 1},    {Value{{"count", 5000}}, 1000}, {Value{{"count", 1000}}, 1000},
      {Value{{"count", 1001}}, 1000}, {Value{{"count", -3}}, 1},   {Value{{"count", "2"}}, 1},
      {Value{{"count", 2.5}}, 1},  {Value{{"count", 7}}, 7},       {Value::object(), 1},
  };
  for (const auto& [params, want] : counts) EXPECT_EQ(table::count(params), want) << params.dump();
  EXPECT_EQ(table::color_param(Value{{"fill", "Red"}}, "fill"), "Red");
  EXPECT_EQ(table::color_param(Value{{"fill", 3}}, "fill"), std::nullopt);

  Desk desk("ab");
  // The width comes from the frame the story runs in. Without such a frame, or without a document,
  // the reader answers a fixed 300.
  EXPECT_EQ(table::column_width(desk.session, doc::TextSel::caret(desk.story, 0)), 200.0);
  // A story in no frame.
  EXPECT_EQ(table::column_width(desk.session, doc::TextSel::caret(doc::StoryId{999}, 0)), 300.0);
  Session empty(table_kit::registry());
  EXPECT_EQ(table::column_width(empty, doc::TextSel::caret(desk.story, 0)), 300.0);

  doc::Document d = desk.doc();
  EXPECT_EQ(table::para_direction(d, doc::StoryId{999}, 0), doc::TextDirection::left_to_right);
  d.story_mut(desk.story)->format_paras(0, 0, [](doc::ParaFormat& f) {
    f.para.set_direction(doc::TextDirection::right_to_left);
  });
  // Offset 1 lies in the same paragraph as offset 0, where the direction was set. A story that
  // does not exist reads as left to right, as checked above.
  EXPECT_EQ(table::para_direction(d, desk.story, 1), doc::TextDirection::right_to_left);
}

}  // namespace
}  // namespace vt::engine
