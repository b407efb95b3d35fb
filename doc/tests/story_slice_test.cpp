/*
 * Checks how part of a story is taken out with extract and put into another with insert_story or
 * append_story, and what becomes of its records on the way. Helpers build stories holding tables
 * and marks, and contents() reduces a story to values that can be compared after ids have changed.
 * Two questions recur: whether the text, formats and records survive, and whether a record is
 * shared with its source or copied, which same_object tells. Each result also has to pass check(),
 * which ties marks, records and table keys together.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/table_grid.h"

namespace vt::doc {
namespace {

// Each mark is three bytes of text, and offsets below count on it: 3 is the place just after a
// table mark at the start.
constexpr std::string_view k_table = "\xEE\x80\x89";
constexpr std::string_view k_note = "\xEE\x80\x8A";
constexpr std::string_view k_endnote = "\xEE\x80\x8F";

Table one_cell(std::uint64_t id, std::string_view text) {
  return Table::from_strings(id, {{std::string(text)}}, ParaFormat{}, CharFormat{}, 50.0);
}

// A word paragraph followed by one table paragraph per key, each table holding its word.
Story with_tables(std::string_view word, const std::vector<std::pair<std::uint64_t, std::string>>& keyed) {
  Story s = Story::with_text(StoryId{3}, word, ParaFormat{});
  // Inserting at the end each time leaves one empty paragraph after the last table, so the tables
  // sit at para_count() - 2 and before.
  for (const auto& [key, cell] : keyed) s.insert_table(s.len(), one_cell(key, cell));
  return s;
}

CharFormat bold() {
  CharFormat f{"Strong", {}};
  f.over.set_size(14.0);
  return f;
}

ParaFormat styled(std::string style) { return ParaFormat{std::move(style), {}, std::nullopt, {}}; }

// Every kind of mark with content of its own, then a table paragraph and "end".
Story every_mark(StoryId id) {
  Story s = Story::with_text(id, "ab", ParaFormat{});
  s.insert_with(1, "B", bold());
  // Inserting the mark's bytes also creates its record, which the next line fills in.
  s.insert(s.len(), MarkedText{std::string(k_note).append("c")});
  s.notes[0].make_mut().text.insert(0, "note text");
  EXPECT_TRUE(s.insert_anchor(s.len(), "here").has_value());
  // Has to follow the anchor, whose id it takes as its target.
  s.insert_xref(s.len(), CrossRef{s.anchors[0]->id, "Page Number"});
  s.insert_index_ref(s.len(), IndexRef{{"topic"}, {}, {}});
  AnchoredObject object;
  object.position.kind = AnchorPosition::AboveLine{AnchorAlign::right, 2.0, 3.0};
  s.insert_object(s.len(), object);
  s.insert(s.len(), MarkedText{k_endnote});
  s.endnotes[0].make_mut().text.insert(0, "end note");
  (void)s.insert_editorial(s.len(), "ed", "remark");
  // The marks so far share paragraph 0, so the table is in paragraph 1 and "end" in paragraph 2.
  s.insert_table(s.len(), one_cell(7, "cell"));
  s.insert(s.len(), "end");
  return s;
}

// What the records say, without the ids a receiving story gives them.
struct Contents {
  std::vector<std::string> notes, endnotes, anchors, editorial;
  std::vector<CrossRef> xrefs;
  std::vector<IndexRef> index_refs;
  std::vector<AnchoredObject> objects;
  std::vector<std::string> tables;  // in paragraph order
  friend bool operator==(const Contents&, const Contents&) = default;
};

Contents contents(const Story& s) {
  Contents c;
  for (const auto& r : s.notes) c.notes.push_back(r->text.text());
  for (const auto& r : s.endnotes) c.endnotes.push_back(r->text.text());
  for (const auto& r : s.anchors) c.anchors.push_back(r->name);
  for (const auto& r : s.editorial) c.editorial.push_back(r->author + ":" + r->text);
  // These three kinds are kept whole, so a changed cross-reference target would show up as a
  // difference.
  for (const auto& r : s.xrefs) c.xrefs.push_back(*r);
  for (const auto& r : s.index_refs) c.index_refs.push_back(*r);
  for (const auto& r : s.objects) c.objects.push_back(*r);
  // Walks the paragraphs and not the table map, so the order does not depend on the keys, which
  // may be drawn anew.
  for (std::size_t i = 0; i < s.para_count(); ++i) {
    if (const Table* t = s.para_table(i)) c.tables.push_back(t->plain_text());
  }
  return c;
}

// Sorting brings equal ids side by side, where one pass finds them; an empty list counts as
// unique.
template <class R>
bool ids_unique(const RecordList<R>& list) {
  auto ids = record_ids(list);
  std::ranges::sort(ids);
  return std::ranges::adjacent_find(ids) == ids.end();
}

TEST(StorySlice, ExtractTakesTheRangeWithWhatIsMarkedInIt) {
  // An empty range inside a bold run: one paragraph in its paragraph's format, one empty bold run.
  Story s = Story::with_text(StoryId{2}, "one\ntwo\nthree\nfour", ParaFormat{});
  s.set_para_format(1, styled("Body"));
  // The text is now "one\ntBBBwo\nthree\nfour", 21 bytes, with the bold run at 5 to 8 and the
  // second paragraph ending at 10.
  s.insert_with(5, "BBB", bold());
  const Story e = s.extract(6, 6);
  EXPECT_EQ(e.text(), "");
  EXPECT_EQ(e.para_formats(), std::vector<ParaFormat>{styled("Body")});
  EXPECT_EQ(e.runs(), (std::vector<CharRun>{{0, bold()}}));
  // A slice has a neutral id and a revision starting at 0, whatever the source's are.
  EXPECT_EQ(e.id, StoryId{0});
  EXPECT_EQ(e.rev, 0u);
  // One paragraph inside a paragraph; three from the middle of the second to the middle of the fourth.
  EXPECT_EQ(s.extract(0, 2).para_count(), 1u);
  EXPECT_EQ(s.extract(6, s.len() - 2).para_count(), 3u);
  const Story mid = s.extract(4, 10);
  EXPECT_EQ(mid.text(), "tBBBwo");
  EXPECT_EQ(mid.runs(), (std::vector<CharRun>{{1, CharFormat{}}, {3, bold()}, {2, CharFormat{}}}));
  // An end before the start: an empty slice at the start.
  EXPECT_EQ(s.extract(10, 4).text(), "");
  EXPECT_EQ(s.extract(10, 4).para_formats(), std::vector<ParaFormat>{s.para_format(s.para_at(10))});

  // The second and third of five anchors, shared with their ids.
  Story anchored = Story::empty(StoryId{9});
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < 5; ++i) {
    anchored.insert(anchored.len(), "w");
    // Taken before the anchor goes in, so at[i] is where mark i starts. The range from at[1] to
    // at[3] therefore holds marks 1 and 2 and stops short of mark 3.
    at.push_back(anchored.len());
    ASSERT_TRUE(anchored.insert_anchor(anchored.len(), "a" + std::to_string(i)));
  }
  const Story two = anchored.extract(at[1], at[3]);
  ASSERT_EQ(two.anchors.size(), 2u);
  EXPECT_TRUE(two.anchors[0].same_object(anchored.anchors[1]));
  EXPECT_TRUE(two.anchors[1].same_object(anchored.anchors[2]));
  EXPECT_EQ(two.check(), std::nullopt);

  // A table paragraph's start without its mark brings neither the table nor its key.
  const Story held = with_tables("lead", {{4, "x"}});
  const std::size_t mark = held.text().find(k_table);
  // Gives "ad", a line feed and an empty second paragraph. That paragraph must lose its key, or it
  // would point at a table the slice does not have.
  const Story cut = held.extract(2, mark);
  EXPECT_TRUE(cut.tables.empty());
  ASSERT_EQ(cut.para_count(), 2u);
  EXPECT_EQ(cut.para_format(1).table, std::nullopt);
  EXPECT_EQ(cut.check(), std::nullopt);
  const Story whole = held.extract(2, mark + k_table.size());
  ASSERT_EQ(whole.tables.size(), 1u);
  // With the mark inside the range the table comes along under its old key, shared and not copied.
  EXPECT_TRUE(whole.tables.at(4).same_object(held.tables.at(4)));
  EXPECT_EQ(whole.para_format(1).table, 4u);
  EXPECT_EQ(whole.check(), std::nullopt);
}

TEST(StorySlice, ExtractingDeletingAndReinsertingEveryMarkRestoresTheStory) {
  const Story source = every_mark(StoryId{5});
  ASSERT_EQ(source.check(), std::nullopt);
  // Leaves out only the leading "a", which has no record, so the contents must equal the whole
  // source's.
  const Story slice = source.extract(1, source.len());
  EXPECT_EQ(slice.check(), std::nullopt);
  EXPECT_EQ(contents(slice), contents(source));
  EXPECT_TRUE(slice.notes[0].same_object(source.notes[0]));
  EXPECT_TRUE(slice.tables.at(7).same_object(source.tables.at(7)));
  Story s = source;
  s.delete_range(1, s.len());
  // The answer is the offset where the inserted text ends: 1 byte kept plus source.len() - 1
  // inserted.
  EXPECT_EQ(s.insert_story(1, slice), source.len());
  EXPECT_EQ(s.check(), std::nullopt);
  EXPECT_EQ(s.text(), source.text());
  EXPECT_EQ(s.runs(), source.runs());
  EXPECT_EQ(contents(s), contents(source));
  // Records with ids and tables are the receiving story's own copies.
  EXPECT_FALSE(s.notes[0].same_object(source.notes[0]));
  EXPECT_NE(s.para_table(1), source.para_table(1));
  // A cross-reference has no id of its own to renew, so the record can stay shared.
  EXPECT_TRUE(s.xrefs[0].same_object(source.xrefs[0]));
}

TEST(StorySlice, InsertingKeepsTheReceivingParagraphAndGivesRecordsNewIds) {
  Story other = Story::with_text(StoryId{0}, "A\nB", styled("First"));
  other.set_para_format(1, styled("Second"));
  Story s = Story::with_text(StoryId{1}, "xy", styled("Receiving"));
  const std::uint64_t rev = s.rev;
  // Three bytes put in at 1 end at 4. The slice's first paragraph joins the receiving one and
  // loses its format "First", while the tail "y" ends up in the paragraph styled "Second".
  EXPECT_EQ(s.insert_story(1, other), 4u);
  EXPECT_EQ(s.text(), "xA\nBy");
  EXPECT_EQ(s.para_formats(), (std::vector<ParaFormat>{styled("Receiving"), styled("Second")}));
  EXPECT_EQ(s.rev, rev + 1);
  // Offset 99 is pulled back to the end, 5, and inserting nothing costs no revision step.
  EXPECT_EQ(s.insert_story(99, Story::empty(StoryId{0})), 5u);
  EXPECT_EQ(s.rev, rev + 1);

  // A footnote after footnotes 1 and 2 gets id 3 and a copy of its text; an anchor a fresh id of
  // the receiving story with its name; a cross-reference still targets the source's anchor.
  const Story source = every_mark(StoryId{5});
  // Stops before the endnote mark, so the slice holds a footnote, an anchor, a cross-reference, an
  // index reference and an object, but no endnote and no table.
  const Story slice = source.extract(0, source.text().find(k_endnote));
  Story into = Story::with_text(StoryId{6}, MarkedText{std::string(k_note).append(k_note).append("z")}, ParaFormat{});
  into.insert_story(into.len(), slice);
  EXPECT_EQ(into.check(), std::nullopt);
  ASSERT_EQ(into.notes.size(), 3u);
  EXPECT_EQ(into.notes[2]->id, 3u);
  EXPECT_EQ(into.notes[2]->text.text(), "note text");
  ASSERT_EQ(into.anchors.size(), 1u);
  // Anchor ids carry the story's id above the low 24 bits and a number below them, so the first
  // one drawn in story 6 is 6 * 2^24 + 1.
  EXPECT_EQ(into.anchors[0]->id, (std::uint64_t{6} << 24) + 1);
  EXPECT_EQ(into.anchors[0]->name, "here");
  EXPECT_EQ(into.xrefs[0]->target, source.anchors[0]->id);
  EXPECT_TRUE(into.objects[0].same_object(source.objects[0]));
}

TEST(StorySlice, InsertedTablesTakeTheNextKeysAndLeaveTheReceivingTableWhereItIs) {
  // After the receiving paragraph's table mark: a line feed goes before the inserted one, and the
  // answer counts it.
  Story s = Story::empty(StoryId{1});
  s.insert_table(0, one_cell(1, "mine"));
  const Story other = with_tables("", {{1, "theirs"}});
  ASSERT_EQ(other.text(), std::string(k_table) + "\n");
  // A paragraph holds at most one table mark, hence the extra line feed: 3 + 1 + the 4 bytes of
  // the other story = 8.
  EXPECT_EQ(s.insert_story(3, other), 8u);
  EXPECT_EQ(s.check(), std::nullopt);
  EXPECT_EQ(s.text(), std::string(k_table) + "\n" + std::string(k_table) + "\n\n");
  EXPECT_EQ(s.para_table(0)->plain_text(), "mine");
  EXPECT_EQ(s.para_format(1).table, 2u);
  EXPECT_EQ(s.tables.at(2)->plain_text(), "theirs");
  // The table's own id has to follow its new key. The source still says 1 below, so the
  // renumbering was done on a copy.
  EXPECT_EQ(s.tables.at(2)->id, 2u);
  EXPECT_EQ(other.tables.at(1)->id, 1u);

  // Before the receiving mark: the table follows its shifted mark.
  Story t = Story::empty(StoryId{1});
  t.insert_table(0, one_cell(1, "mine"));
  EXPECT_EQ(t.insert_story(0, Story::with_text(StoryId{0}, "pre", ParaFormat{})), 3u);
  EXPECT_EQ(t.check(), std::nullopt);
  // The mark moved from 0 to 3 behind "pre", and its paragraph still holds key 1.
  EXPECT_EQ(t.table_at(3), 1u);
  EXPECT_EQ(t.tables.at(1)->plain_text(), "mine");
}

TEST(StorySlice, InsertingAStoryIntoItselfInsertsWhatItHeldBefore) {
  Story s = with_tables("ab", {{5, "cell"}});
  s.insert(1, MarkedText{k_note});
  s.notes[0].make_mut().text.insert(0, "note text");
  s.set_para_format(0, styled("Lead"));
  Story copied = s;
  // The expected result comes from inserting a separate copy, and has to be made before s changes.
  // The next line passes s as both receiver and argument, where reading the source while writing
  // would go wrong.
  const std::size_t end = copied.insert_story(1, Story(s)).value();
  EXPECT_EQ(s.insert_story(1, s), end);
  EXPECT_EQ(s.check(), std::nullopt);
  EXPECT_EQ(contents(s), contents(copied));
  EXPECT_EQ(s.para_formats(), copied.para_formats());
  // The table it had, and the inserted copy under a key of its own.
  EXPECT_EQ(s.tables.size(), 2u);
}

TEST(StorySlice, AppendingMovesTablesAndNotesUnderFreshKeysAndKeepsAnchors) {
  Story into = with_tables("first", {{1, "a"}, {2, "b"}});
  into.insert(0, MarkedText{std::string(k_note).append(k_note)});
  Story other = with_tables("second", {{1, "c"}, {2, "d"}});
  other.insert(0, MarkedText{std::string(k_note).append(k_note)});
  ASSERT_TRUE(other.insert_anchor(0, "kept"));
  other.vertical = true;
  const std::uint64_t anchor = other.anchors[0]->id;
  const std::uint64_t rev = into.rev;
  into.append_story(other);
  EXPECT_EQ(into.check(), std::nullopt);
  EXPECT_EQ(into.rev, rev + 1);
  // A story that already has text keeps its own direction; only the empty receiver further down
  // takes over the other's.
  EXPECT_FALSE(into.vertical);
  const std::pair<std::uint64_t, std::string> want[] = {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}};
  for (const auto& [key, cell] : want) {
    SCOPED_TRACE(key);
    EXPECT_EQ(into.tables.at(key)->id, key);
    EXPECT_EQ(into.tables.at(key)->plain_text(), cell);
  }
  // Counted from the end: the last paragraph is the empty one after table 4.
  EXPECT_EQ(into.para_format(into.para_count() - 3).table, 3u);
  EXPECT_EQ(into.para_format(into.para_count() - 2).table, 4u);
  ASSERT_EQ(into.notes.size(), 4u);
  EXPECT_EQ(record_ids(into.notes), (std::vector<std::uint64_t>{1, 2, 3, 4}));
  ASSERT_EQ(into.anchors.size(), 1u);
  // Appending keeps an anchor's id, where insert_story draws a new one, so references to it still
  // find it.
  EXPECT_EQ(into.anchors[0]->id, anchor);
  // The other story, copied in, is left as it was.
  EXPECT_EQ(other.tables.at(1)->id, 1u);
  EXPECT_EQ(record_ids(other.notes), (std::vector<std::uint64_t>{1, 2}));

  // Onto an empty story: everything but the receiving id, frames and link.
  Story empty = Story::empty(StoryId{8});
  empty.frames = {ItemId{20}};
  empty.link = StoryLink{StoryId{2}, 5};
  empty.append_story(other);
  EXPECT_EQ(empty.id, StoryId{8});
  EXPECT_EQ(empty.frames, std::vector<ItemId>{ItemId{20}});
  EXPECT_EQ(empty.link, (StoryLink{StoryId{2}, 5}));
  EXPECT_EQ(empty.rev, 1u);
  EXPECT_TRUE(empty.vertical);
  EXPECT_EQ(empty.text(), other.text());
  // With nothing in the receiver to collide with, tables and notes keep their keys and ids.
  EXPECT_EQ(empty.tables, other.tables);
  EXPECT_EQ(empty.notes, other.notes);

  // An empty other story changes nothing.
  const Story before = into;
  into.append_story(Story::empty(StoryId{9}));
  EXPECT_EQ(into, before);
}

TEST(StorySlice, MergedCellsKeepEveryRecordUnderUniqueIds) {
  Table t = Table::from_strings(1, {{"", ""}, {"", ""}}, ParaFormat{}, CharFormat{}, 100.0);
  for (std::size_t i = 0; i < t.cells.size(); ++i) {
    Cell& c = t.cells.mut(i);
    // All four cells get the same story, so the note ids, the anchor id and table key 7 each occur
    // four times before the merge.
    c.text = every_mark(StoryId{0});
  }
  ASSERT_TRUE(t.merge({0, 0, 1, 1}));
  EXPECT_EQ(t.check(), std::nullopt);
  const Story& s = t.cell(0, 0)->text;
  const Contents one = contents(every_mark(StoryId{0}));
  Contents want;
  const auto add = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
  // The merged cell must list the records of the four cells one after another. The
  // cross-references are compared whole, so all four still name the same target id, although the
  // anchors get ids of their own.
  for (int i = 0; i < 4; ++i) {
    add(want.notes, one.notes);
    add(want.endnotes, one.endnotes);
    add(want.anchors, one.anchors);
    add(want.editorial, one.editorial);
    add(want.xrefs, one.xrefs);
    add(want.index_refs, one.index_refs);
    add(want.objects, one.objects);
    add(want.tables, one.tables);
  }
  EXPECT_EQ(contents(s), want);
  EXPECT_TRUE(ids_unique(s.notes));
  EXPECT_TRUE(ids_unique(s.endnotes));
  EXPECT_TRUE(ids_unique(s.editorial));
  EXPECT_TRUE(ids_unique(s.anchors));
  // Tables left under the shared key 7 would have replaced one another and given fewer than four.
  EXPECT_EQ(s.tables.size(), 4u);
}

}  // namespace
}  // namespace vt::doc
