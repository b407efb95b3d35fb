/*
 * Runs the commands that insert, delete and convert tables against small stories and checks the
 * text, records and selection they leave. Each test gives a Desk a story text and a selection,
 * then drives it by a script whose lines carry their expectations under "$expect", or by single
 * session commands whose results are read in code. Tables of scenarios go through run_cases, which
 * fills in the ids and compares the story with a reopened copy. Later script lines build on the
 * caret and tables that earlier ones left. Offsets count bytes, and a table stands in its story's
 * text as a mark of three bytes.
 */
#include "base/json.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/anchored.h"
#include "doc/mark_records.h"
#include "doc/xref.h"
#include "doc/tests/item_fixtures.h"
#include "engine/cmd/table/structure.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using table_kit::Desk;

// One scenario: the story's first text, the selection made in it (equal ends mean a caret) and the
// script run on it. Each one starts on a Desk of its own, so ids and text never carry over from
// the scenario before.
struct Case {
  const char* name;
  const char* text;
  std::size_t anchor;
  std::size_t focus;
  const char* script;
};

/// "@S" in the script is the story's id, "@T" and "@U" the ids the next two tables take.
std::string with_ids(std::string script, const Desk& desk) {
  // The ids are predicted from the document's counter before the script runs: with next_id at 7,
  // "@T" becomes 8 and "@U" 9. This holds only while nothing but tables draws an id in between, so
  // a script that creates other objects first would need other numbers.
  const std::pair<std::string_view, std::uint64_t> names[] = {
      {"@S", desk.story.value}, {"@T", desk.doc().next_id + 1}, {"@U", desk.doc().next_id + 2}};
  for (const auto& [name, value] : names) {
    // The search starts over from the front after each replacement. It ends because the digits put
    // in hold no "@", so no replacement can make a new match.
    for (std::size_t at = script.find(name); at != std::string::npos; at = script.find(name))
      script.replace(at, 2, std::to_string(value));
  }
  return script;
}

// The ASSERT macros return from this function, so a scenario whose script or reopening fails also
// keeps the later ones in the array from running; a failed EXPECT lets them go on.
void run_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk(c.text);
    desk.select(c.anchor, c.focus);
    auto ran = desk(with_ids(c.script, desk));
    ASSERT_TRUE(ran) << ran.error();
    // Reopened once, after the last script line, so only the end state is compared: the story's
    // text with its table marks, and the number of tables. A mark without its table, or the
    // reverse, would show up here.
    auto again = layout_kit::reopen(desk.doc());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->stories->at(desk.story)->text(), desk.text().text());
    EXPECT_EQ(again->stories->at(desk.story)->tables.size(), desk.text().tables.size());
  }
}

TEST(TableInsert, Scenarios) {
  // Without a width the columns share 200 pt: four get 50, eight get 25. A given width is split
  // the same way, 90 over two columns giving 45, and each column is then held between 3 and 10000
  // pt. Header and footer rows come on top of "rows", so 100 + 500 + 100 makes 700 rows, the last
  // at index 699. With "cd" of "abcdef" selected, the story becomes "ab", a line feed, the mark, a
  // line feed and "ef": 2 + 1 + 3 + 1 + 2 = 9 bytes.
  const Case cases[] = {
      {"defaults at a caret: four rows of four 50 pt columns, the caret in the first cell", "ab\ncd", 2, 2, R"~(
table.insert {"$expect": {"inspect": {"/stories/0/paragraphs": 3, "/selection/text/cell/row": 0, "/selection/text/cell/col": 0, "/selection/text/anchor": 0}}}
table.get {"$expect": {"at": {"/story": @S, "/anchor": 3, "/rows/3/kind": "body", "/headerRows": 0, "/footerRows": 0, "/columns": [{"width": 50.0}, {"width": 50.0}, {"width": 50.0}, {"width": 50.0}], "/cells/15/row": 3, "/cells/15/text": "", "/range": {"r0": 0, "c0": 0, "r1": 0, "c1": 0}}}}
)~"},
      {"header, body and footer rows", "ab", 0, 0, R"~(
table.insert {"rows": 2, "headerRows": 1, "footerRows": 1, "cols": 1}
table.get {"$expect": {"at": {"/rows/0/kind": "header", "/rows/1/kind": "body", "/rows/2/kind": "body", "/rows/3/kind": "footer", "/headerRows": 1, "/footerRows": 1}}}
)~"},
      {"cols present as null takes the default over columns", "ab", 0, 0, R"~(
table.insert {"cols": null, "columns": 8, "rows": 1}
table.get {"$expect": {"at": {"/columns": [{"width": 50.0}, {"width": 50.0}, {"width": 50.0}, {"width": 50.0}]}}}
)~"},
      {"columns alone", "ab", 0, 0, R"~(
table.insert {"columns": 8, "rows": 1}
table.get {"$expect": {"at": {"/columns/7/width": 25.0}}}
)~"},
      {"counts out of range or of the wrong kind, then the largest", "ab", 0, 0, R"~(
table.insert {"rows": 0, "$expect": {"error": "invalid parameters for `table.insert`: rows 0: 1 to 500"}}
table.insert {"rows": 2.0, "$expect": {"error": "invalid parameters for `table.insert`: rows 2.0: 1 to 500"}}
table.insert {"rows": 501, "$expect": {"error": "invalid parameters for `table.insert`: rows 501: 1 to 500"}}
table.insert {"columns": 201, "$expect": {"error": "invalid parameters for `table.insert`: cols 201: 1 to 200"}}
table.insert {"cols": "3", "$expect": {"error": "invalid parameters for `table.insert`: cols \"3\": 1 to 200"}}
table.insert {"headerRows": 101, "$expect": {"error": "invalid parameters for `table.insert`: headerRows 101: 0 to 100"}}
table.insert {"footerRows": -1, "$expect": {"error": "invalid parameters for `table.insert`: footerRows -1: 0 to 100"}}
table.insert {"rows": 500, "cols": 1, "headerRows": 100, "footerRows": 100, "$expect": {"inspect": {"/stories/0/paragraphs": 2}}}
table.get {"$expect": {"at": {"/rows/699/kind": "footer", "/cells/699/row": 699}}}
)~"},
      {"the most columns", "ab", 0, 0, R"~(
table.insert {"rows": 1, "cols": 200, "width": 2000}
table.get {"$expect": {"at": {"/cells/199/col": 199, "/columns/199/width": 10.0}}}
)~"},
      {"selected text is replaced by the table", "abcdef", 2, 4, R"~(
table.insert {"rows": 1, "cols": 1, "$expect": {"inspect": {"/stories/0/length": 9, "/stories/0/paragraphs": 3}}}
)~"},
      {"width given", "ab", 0, 0, R"~(
table.insert {"rows": 1, "cols": 2, "width": 90}
table.get {"$expect": {"at": {"/columns": [{"width": 45.0}, {"width": 45.0}]}}}
)~"},
      {"a width beyond the largest column", "ab", 0, 0, R"~(
table.insert {"rows": 1, "cols": 2, "width": 1e300}
table.get {"$expect": {"at": {"/columns": [{"width": 10000.0}, {"width": 10000.0}]}}}
)~"},
      {"a width below the smallest column", "ab", 0, 0, R"~(
table.insert {"rows": 1, "cols": 2, "width": -5}
table.get {"$expect": {"at": {"/columns": [{"width": 3.0}, {"width": 3.0}]}}}
)~"},
  };
  run_cases(cases);
}

TEST(TableInsert, WhereTablesMayNotGo) {
  Desk desk("ab");
  desk.caret(0);
  // The first insert leaves the caret in the new table's first cell, so the two commands after it
  // are refused without any move of the selection.
  auto ran = desk(R"~(
table.insert {"rows": 1, "cols": 1}
table.insert {"$expect": {"error": "invalid parameters for `table.insert`: tables can't be nested in cells"}}
table.convertFromText {"$expect": {"error": "invalid parameters for `table.convertFromText`: select text outside tables"}})~");
  ASSERT_TRUE(ran) << ran.error();
  // An address in a footnote is refused with the same reason as one in a cell.
  desk.select(0, 0, doc::CellAddr::footnote(1));
  EXPECT_EQ(desk.session.execute("table.insert", Value::object()).error().detail, "tables can't be nested in cells");
  // With no selection at all the command is unavailable, which is another kind of error than bad
  // parameters. `text()` gives the whole message, while `detail` above is the reason alone.
  desk.state().selection = {};
  EXPECT_EQ(desk.session.execute("table.insert", Value::object()).error().text(),
            "command `table.insert` is not available right now: no text insertion point");
}

TEST(TableConvert, Scenarios) {
  // Short rows are filled up with empty cells, so the way back can add tabs: "c" in a table of two
  // columns returns as "c" and a tab, and the empty paragraph as a lone tab. In the first scenario
  // that makes 8 bytes for the three rows, which is where the caret ends, and 14 with the line
  // feed and "after". The second scenario needs "@U" because the second conversion draws a new id
  // and does not reuse that of the table turned back to text.
  const Case cases[] = {
      {"three paragraphs, the second short and the third empty", "a\tb\nc\n\nafter", 0, 6, R"~(
table.convertFromText {"$expect": {"result": {"table": @T, "rows": 3}, "inspect": {"/stories/0/length": 9, "/stories/0/paragraphs": 2, "/selection/text/anchor": 0}}}
table.get {"table": @T, "$expect": {"at": {"/anchor": 0, "/cells/0/text": "a", "/cells/1/text": "b", "/cells/2/text": "c", "/cells/3/text": "", "/cells/5/text": "", "/columns/1/width": 100.0, "/rows/2/kind": "body"}}}
table.convertToText {"table": @T, "$expect": {"inspect": {"/stories/0/length": 14, "/stories/0/preview": "a\tb\nc\t\n\t\nafter", "/selection/text/anchor": 8}}}
)~"},
      {"only the exact comma splits at commas, and fields are trimmed", " x , y\t z ", 1, 1, R"~(
table.convertFromText {"columnSeparator": "Comma", "$expect": {"result": {"table": @T, "rows": 1}}}
table.get {"table": @T, "$expect": {"at": {"/cells/0/text": "x , y", "/cells/1/text": "z"}}}
table.convertToText {"table": @T, "$expect": {"inspect": {"/stories/0/preview": "x , y\tz"}}}
table.convertFromText {"columnSeparator": "comma", "$expect": {"result": {"table": @U, "rows": 1}}}
table.get {"table": @U, "$expect": {"at": {"/cells/0/text": "x", "/cells/1/text": "y\tz"}}}
)~"},
      {"a caret converts the paragraph holding it", "one\ntwo,2\nthree", 6, 6, R"~(
table.convertFromText {"columnSeparator": "comma", "width": 60, "$expect": {"result": {"table": @T, "rows": 1}, "inspect": {"/stories/0/paragraphs": 3, "/stories/0/length": 13, "/selection/text/anchor": 4}}}
table.get {"table": @T, "$expect": {"at": {"/anchor": 4, "/cells/0/text": "two", "/cells/1/text": "2", "/columns/0/width": 30.0}}}
table.convertToText {"$expect": {"inspect": {"/stories/0/preview": "one\ntwo\t2\nthree", "/selection/text/anchor": 9}}}
)~"},
      {"a range ending at a paragraph's start takes that paragraph", "a\nb\nc", 0, 2, R"~(
table.convertFromText {"$expect": {"result": {"table": @T, "rows": 2}, "inspect": {"/stories/0/paragraphs": 2}}}
table.convertFromText {"$expect": {"error": "invalid parameters for `table.convertFromText`: the selection contains a table"}}
table.convertToText {"table": @T, "rows": [0, 1], "$expect": {"inspect": {"/stories/0/preview": "a\nb\nc", "/selection/text/anchor": 3}}}
)~"},
  };
  run_cases(cases);
}

TEST(TableConvert, TablesNoLargerThanTheLimits) {
  // One more row, or one more column, than a table may have is refused, changing nothing.
  std::string rows;
  // Line feeds go between the lines only. One after the last line would start another, empty
  // paragraph, and the text would already be over the limit if that were selected.
  for (std::size_t i = 0; i < doc::k_max_table_rows; ++i) rows += i ? "\na" : "a";
  // Fields are one more than the tabs between them, so 999 tabs make a single row of 1000 empty
  // cells.
  const std::string columns(doc::k_max_table_columns - 1, '\t');
  // Each tail goes one past its own limit: a further line for the rows, a further tab for the
  // columns.
  const std::string tail[] = {"\na", "\t"};
  const char* reasons[] = {
      "10001 rows of 1 columns do not fit in a table (at most 1000 columns, 10000 rows, 250000 cells)",
      "1 rows of 1001 columns do not fit in a table (at most 1000 columns, 10000 rows, 250000 cells)"};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::string& text = k == 0 ? rows : columns;
    // The largest table must be accepted first; only then does the refusal below show that the one
    // added row or column is the cause.
    Desk fits(text);
    fits.select(0, text.size());
    EXPECT_TRUE(fits.session.execute("table.convertFromText", Value::object()).has_value());
    Desk over(text + tail[k]);
    over.select(0, text.size() + tail[k].size());
    const auto before = over.state().doc;
    auto r = over.session.execute("table.convertFromText", Value::object());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().detail, reasons[k]);
    // Compares the identity of the document, not its content: a refused command may not even swap
    // in an equal copy.
    EXPECT_TRUE(over.state().doc.same_object(before));
  }
}

TEST(TableConvert, EveryRowInItsPlace) {
  // Rows are cut in blocks: lines of lengths that differ, across several blocks, each land in
  // their own row.
  std::string text;
  const std::size_t lines = 200;
  for (std::size_t i = 0; i < lines; ++i) text += fmt::format("{}r{}\t{}{}", i ? "\n" : "", i, std::string(i % 7, 'x'), i);
  Desk desk(text + "\ntail");
  // The selection stops before the line feed and "tail", which must stay outside the table.
  desk.select(0, text.size());
  auto made = desk.session.execute("table.convertFromText", Value::object());
  ASSERT_TRUE(made.has_value()) << made.error().text();
  const doc::Table& t = *desk.text().tables.at((*made)["table"].get<std::uint64_t>());
  ASSERT_EQ(t.nrows(), lines);
  for (std::size_t i = 0; i < lines; ++i) {
    EXPECT_EQ(t.cell(i, 0)->text.text(), fmt::format("r{}", i));
    EXPECT_EQ(t.cell(i, 1)->text.text(), fmt::format("{}{}", std::string(i % 7, 'x'), i));
  }
  EXPECT_EQ(desk.text().text(), std::string(doc::mark_bytes(doc::MarkKind::table)) + "\ntail");
}

// Deleting a table must take its mark and the right one of the line feeds around it, or an empty
// paragraph stays behind or two paragraphs run together.
TEST(TableDelete, TakesTheLineFeedsItsParagraphNeeds) {
  struct DeleteCase {
    const char* name;
    const char* text;
    std::size_t at;
    // Not always the text the story began with. In the last paragraph the line feed before the
    // table goes too, so "ab" with a line feed after it comes back as plain "ab" with the caret at
    // 2.
    const char* after;
    std::size_t caret;
  };
  // The table goes in at `at`, in a paragraph of its own, and is deleted again.
  const DeleteCase cases[] = {
      {"between two paragraphs: the mark and the line feed after it", "ab\ncd", 2, "ab\ncd", 3},
      {"the first paragraph", "ab", 0, "ab", 0},
      {"the only paragraph", "", 0, "", 0},
      {"the last paragraph, the story ending in its line feed", "ab\n\n", 3, "ab", 2},
      {"the last paragraph after a line feed", "ab\n", 3, "ab", 2},
      {"the last paragraph without a final line feed", "ab", 2, "ab", 2},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk(c.text);
    desk.caret(c.at);
    ASSERT_TRUE(desk.session.execute("table.insert", Value{{"rows", 1}, {"cols", 1}}));
    // Kept for the failure messages, since the deletion removes what would explain them.
    const std::string with_table = desk.text().text();
    // By the caret in the table's paragraph, after checking where the mark went.
    const std::size_t mark = *cmd::table::table_mark(desk.text(), desk.text().tables.begin()->first);
    desk.caret(mark);
    // No table is named, so the command has to find it from the caret, here beside the mark in the
    // story's own text and not in a cell.
    auto ran = desk(R"(table.delete {"$expect": {"result": null}})");
    ASSERT_TRUE(ran) << ran.error() << " in " << with_table;
    EXPECT_EQ(desk.text().text(), c.after) << with_table;
    EXPECT_TRUE(desk.text().tables.empty());
    EXPECT_EQ(desk.state().selection.text, doc::TextSel::caret(desk.story, c.caret));
  }
  Desk desk("ab");
  desk.caret(0);
  // Row ranges include both ends, so [0, 1] asks for two rows and fails on a table of one. The
  // refused commands leave the table and the caret in it, which the plain `table.delete` then
  // relies on; after that there is no table left to find.
  auto ran = desk(R"~(
table.insert {"rows": 1, "cols": 1}
table.delete {"table": 99, "$expect": {"error": "invalid parameters for `table.delete`: no table 99"}}
table.delete {"rows": [0, 1], "$expect": {"error": "invalid parameters for `table.delete`: cell range out of bounds (1\u00d71 table)"}}
table.delete
table.delete {"$expect": {"error": "command `table.delete` is not available right now: place the insertion point in a table"}})~");
  ASSERT_TRUE(ran) << ran.error();
}

/// What a story's marks hold, ids of notes aside (notes arrive in a new text under new ids).
struct Records {
  // The text includes the marks themselves, so comparing it also checks where each one stands
  // among the letters.
  std::string text;
  std::vector<std::string> notes;
  std::vector<doc::TextAnchor> anchors;
  std::vector<doc::CrossRef> xrefs;
  std::vector<doc::IndexRef> index_refs;
  std::vector<doc::AnchoredObject> objects;
  // Compares member by member and in order, so records that come back swapped count as a
  // difference.
  friend bool operator==(const Records&, const Records&) = default;
};

// Copies the records out from behind the story's pointers. Equality then goes by content, and the
// copy is unaffected by later edits to the document.
Records records_of(const doc::Story& s) {
  Records r;
  r.text = s.text();
  for (const auto& n : s.notes) r.notes.push_back(n->text.text());
  for (const auto& a : s.anchors) r.anchors.push_back(*a);
  for (const auto& x : s.xrefs) r.xrefs.push_back(*x);
  for (const auto& i : s.index_refs) r.index_refs.push_back(*i);
  for (const auto& o : s.objects) r.objects.push_back(*o);
  return r;
}

TEST(TableConvert, MarksTravelWithTheirRecords) {
  Desk desk("p\tq\nr\ts\nafter");
  doc::Document& d = desk.state().doc.make_mut();
  doc::Story& story = *d.story_mut(desk.story);
  // "p\tq\nr\ts\n": an anchor after "q" first, then back to front so the offsets hold: an
  // anchored frame and an index marker after "s", a cross-reference to the anchor after "r" and
  // a footnote after "p".
  const std::uint64_t anchor = *story.insert_anchor(3, "target");
  doc::IndexRef topic;
  topic.topics = {"topic"};
  // The anchor's mark has added three bytes after "q", so the end of "s" has moved from 7 to 10
  // and the end of "r" from 5 to 8.
  story.insert_index_ref(10, topic);
  doc::Item frame = doc::test_items::frame(d.alloc(), {0, 0, 20, 10}, d.default_layer());
  // Inserted at the same offset as the index marker, which it pushes back, so the frame's mark
  // comes first.
  story.insert_object(10, doc::AnchoredObject::make(std::move(frame), {}));
  // The target is the id the anchor got above, so the anchor has to exist before this reference is
  // made.
  story.insert_xref(8, doc::CrossRef{.target = anchor, .format = "Page Number"});
  ASSERT_TRUE(story.insert_note(1, "the note", doc::ParaFormat{}).has_value());
  ASSERT_TRUE(d.check()) << d.check().error().message();
  // Taken before any conversion, as the state that the round trip must bring back.
  const Records source = records_of(story);
  // Looked up in the text because the marks have made it longer than the 7 bytes it had before
  // them.
  const std::size_t end = story.text().find("\nafter");
  desk.select(0, end);

  auto table = desk.session.execute("table.convertFromText", Value::object());
  ASSERT_TRUE(table.has_value()) << table.error().text();
  const std::uint64_t key = (*table)["table"].get<std::uint64_t>();
  ASSERT_TRUE(desk.doc().check()) << desk.doc().check().error().message();
  const doc::Table& t = *desk.text().tables.at(key);
  EXPECT_EQ(t.cell(0, 0)->text.notes.size(), 1u);
  EXPECT_EQ(t.cell(0, 0)->text.notes[0]->text.text(), "the note");
  ASSERT_EQ(t.cell(0, 1)->text.anchors.size(), 1u);
  // The anchor keeps its id on the way into the cell; a new one would leave the cross-reference
  // pointing at nothing.
  EXPECT_EQ(t.cell(0, 1)->text.anchors[0]->id, anchor);
  EXPECT_EQ(t.cell(1, 0)->text.xrefs.size(), 1u);
  EXPECT_EQ(t.cell(1, 1)->text.objects.size(), 1u);
  EXPECT_EQ(t.cell(1, 1)->text.index_refs.size(), 1u);
  // The records are moved, not copied: the story's own lists are empty once the cells hold them.
  EXPECT_TRUE(desk.text().notes.empty());
  EXPECT_TRUE(desk.text().anchors.empty());
  auto saved = layout_kit::reopen(desk.doc());
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->stories->at(desk.story)->tables.at(key)->cell(0, 1)->text.anchors[0]->id, anchor);

  auto back = desk.session.execute("table.convertToText", Value{{"table", key}});
  ASSERT_TRUE(back.has_value()) << back.error().text();
  ASSERT_TRUE(desk.doc().check()) << desk.doc().check().error().message();
  EXPECT_EQ(records_of(desk.text()), source);
  // The cross-reference finds its target where it was.
  const auto place = desk.doc().find_anchor(anchor);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->story, desk.story);
  EXPECT_EQ(place->offset, story.anchor_pos(anchor));
  auto reopened = layout_kit::reopen(desk.doc());
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(records_of(*reopened->stories->at(desk.story)), source);
}

TEST(TableConvert, MergedCellsGiveEmptyFields) {
  Desk desk("a\tb\nc\td");
  desk.select(0, 7);
  auto table = desk.session.execute("table.convertFromText", Value::object());
  ASSERT_TRUE(table.has_value());
  const std::uint64_t key = (*table)["table"].get<std::uint64_t>();
  // The merge is made on the table directly, not through a command, so the test rests only on what
  // conversion does with a merged cell.
  doc::Table& t = *desk.story_mut().table_mut(key);
  ASSERT_TRUE(t.merge({0, 0, 0, 1}));
  // The merged text may hold line feeds. In converted text a line feed would start a new row, so
  // each is expected to come out as a space.
  std::string joined = t.cell(0, 0)->text.text();
  std::ranges::replace(joined, '\n', ' ');
  const Value got = desk.get(key);
  // The covered cell is not listed, which leaves three of four, and index 1 is already the first
  // cell of the second row.
  ASSERT_EQ(got["cells"].size(), 3u);
  EXPECT_EQ(got["cells"][0]["colSpan"], 2);
  EXPECT_EQ(got["cells"][1]["row"], 1);
  ASSERT_TRUE(desk.session.execute("table.convertToText", Value{{"table", key}}).has_value());
  // The table held the whole story: the line feed its paragraph took to not be the last goes.
  EXPECT_EQ(desk.text().text(), joined + "\t\nc\td");
}

TEST(TableConvert, RoundTripsKeepTheStory) {
  // Text to table to text, three times over: the text comes back byte for byte, and each table
  // has the rows it had, wherever the table stands in the story.
  struct Trip {
    const char* name;
    const char* text;
    std::size_t from, to;
    // The row count that the conversion must report each time; an empty paragraph still makes one
    // row.
    std::size_t rows;
  };
  const Trip trips[] = {
      {"the whole story", "A\tB\nC\tD", 0, 7, 2},
      {"the story's last paragraphs", "x\nA\tB\nC\tD", 2, 9, 2},
      {"paragraphs with text after", "A\tB\nC\tD\nafter", 0, 7, 2},
      {"one empty paragraph", "", 0, 0, 1},
  };
  for (const Trip& trip : trips) {
    SCOPED_TRACE(trip.name);
    Desk desk(trip.text);
    for (int round = 0; round < 3; ++round) {
      // Selected anew in each round, because converting back leaves only a caret. The same offsets
      // fit again since the text has returned unchanged.
      desk.select(trip.from, trip.to);
      auto table = desk.session.execute("table.convertFromText", Value::object());
      ASSERT_TRUE(table.has_value()) << table.error().text();
      EXPECT_EQ((*table)["rows"], trip.rows);
      const std::size_t with_table = desk.text().len();
      const std::uint64_t key = (*table)["table"].get<std::uint64_t>();
      ASSERT_TRUE(desk.session.execute("table.convertToText", Value{{"table", key}}).has_value());
      EXPECT_EQ(desk.text().text(), trip.text);
      ASSERT_TRUE(desk.doc().check()) << desk.doc().check().error().message();
      // And the table made again from it has the length the first had.
      desk.select(trip.from, trip.to);
      auto again = desk.session.execute("table.convertFromText", Value::object());
      ASSERT_TRUE(again.has_value()) << again.error().text();
      // Catches a line feed gained or lost on the way, which could otherwise build up from one
      // conversion to the next.
      EXPECT_EQ(desk.text().len(), with_table);
      // Turned back once more so that the next round starts from plain text; a table left in the
      // selection would make the conversion fail.
      ASSERT_TRUE(desk.session.execute("table.convertToText", Value{{"table", (*again)["table"]}}).has_value());
    }
  }
}

}  // namespace
}  // namespace vt::engine
