/*
 * Exercises footnotes and endnotes in a story, where each note is a mark in the text paired by
 * position with a record in a list. The k_kinds table lets one test body run over both kinds, with
 * insert_of and fix_of choosing the matching story method. The tests cover inserting marks,
 * repairing a list that no longer fits its marks, choosing ids, counting marks before an offset,
 * and editing a note while a copy of the story exists.
 */
#include <gtest/gtest.h>

#include <string>

#include "doc/mark_records.h"
#include "doc/story.h"

namespace vt::doc {
namespace {

const std::string k_fn(mark_bytes(MarkKind::footnote));
const std::string k_en(mark_bytes(MarkKind::endnote));

CharFormat styled(std::string name) { return CharFormat{.style = std::move(name), .over = {}}; }

std::vector<std::uint64_t> ids_of(const RecordList<Footnote>& list) { return record_ids(list); }

// Footnotes and endnotes share their operations; each test runs over both.
struct Kind {
  MarkKind mark;
  const std::string& bytes;
  // Returns the list by reference, so a test can put it out of step with the marks.
  RecordList<Footnote>& (*list)(Story&);
};
const Kind k_kinds[] = {
    {MarkKind::footnote, k_fn, [](Story& s) -> RecordList<Footnote>& { return s.notes; }},
    {MarkKind::endnote, k_en, [](Story& s) -> RecordList<Footnote>& { return s.endnotes; }},
};

std::optional<std::uint64_t> insert_of(Story& s, const Kind& k, std::size_t at, std::string_view text,
                                       const ParaFormat& f) {
  return k.mark == MarkKind::footnote ? s.insert_note(at, text, f) : s.insert_endnote(at, text, f);
}

void fix_of(Story& s, const Kind& k) { k.mark == MarkKind::footnote ? s.fix_notes() : s.fix_endnotes(); }

TEST(NoteMarks, InsertionPutsTheMarkInTheFormatBeforeItAndFillsTheNote) {
  ParaFormat note_format;
  note_format.style = "Footnote Text";
  for (const Kind& k : k_kinds) {
    SCOPED_TRACE(static_cast<int>(k.mark));
    Story s = Story::empty(StoryId{4});
    s.insert_with(0, "ab", styled("A"));
    // Offset 99 is past the two bytes of text, and the mark lands at the end.
    const auto id = insert_of(s, k, 99, "one\ntwo", note_format);
    ASSERT_EQ(id, 1u);
    EXPECT_EQ(s.text(), "ab" + k.bytes);
    // Two bytes of text and a three-byte mark form a single run, since the mark took format A.
    EXPECT_EQ(s.runs(), (std::vector<CharRun>{{5, styled("A")}}));
    const Story& text = k.list(s)[0]->text;
    EXPECT_EQ(text.text(), "one\ntwo");
    EXPECT_EQ(text.para_formats(), (std::vector<ParaFormat>{note_format, note_format}));
    EXPECT_EQ(text.id, StoryId{0});
    // A second note before the first takes the next id and the first place in the list.
    const auto second = insert_of(s, k, 1, "before", ParaFormat{});
    EXPECT_EQ(second, 2u);
    // Ids follow the order of insertion while places follow the text.
    EXPECT_EQ(ids_of(k.list(s)), (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(s.check(), std::nullopt);
  }
  Story s = Story::with_text(StoryId{4}, "ab", ParaFormat{});
  const auto id = s.insert_note(2, "n", ParaFormat{});
  EXPECT_EQ(s.note_anchor(*id), 2u);
  EXPECT_EQ(s.note_anchor(77), std::nullopt);
  ASSERT_NE(s.note(*id), nullptr);
  EXPECT_EQ(s.note(*id)->text(), "n");
  EXPECT_EQ(s.note(77), nullptr);
}

TEST(NoteMarks, InsertionRepairsAListThatDisagreesWithItsMarks) {
  for (const Kind& k : k_kinds) {
    SCOPED_TRACE(static_cast<int>(k.mark));
    Story s = Story::with_text(StoryId{2}, MarkedText{k.bytes + "x" + k.bytes}, ParaFormat{});
    // Building the story made a record for each mark, so emptying the list leaves two marks
    // unmatched. The insertion has to supply those two records besides its own, and keep its own
    // first.
    k.list(s).clear();
    const auto id = insert_of(s, k, 0, "first", ParaFormat{});
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(k.list(s).size(), 3u);
    EXPECT_EQ(k.list(s)[0]->id, *id);
    EXPECT_EQ(k.list(s)[0]->text.text(), "first");
    EXPECT_EQ(s.check(), std::nullopt);
  }
}

TEST(NoteMarks, RepairAppendsOrTruncatesAtTheEnd) {
  for (const Kind& k : k_kinds) {
    SCOPED_TRACE(static_cast<int>(k.mark));
    Story s = Story::with_text(StoryId{2}, MarkedText{k.bytes + k.bytes + k.bytes}, ParaFormat{});
    RecordList<Footnote>& list = k.list(s);
    list.resize(1);
    list[0].make_mut().id = 5;
    // Shares the record, so the check below can tell a kept record from an equal new one.
    const base::Shared<Footnote> kept = list[0];
    fix_of(s, k);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].same_object(kept));
    EXPECT_EQ(ids_of(list), (std::vector<std::uint64_t>{5, 6, 7}));
    EXPECT_EQ(list[2]->text, Story::empty(StoryId{0}));

    // The two pushes make the ids 5, 6, 7, 6, 7; with three marks in the text, the repair drops
    // the last two.
    list.push_back(list[1]);
    list.push_back(list[2]);
    fix_of(s, k);
    EXPECT_EQ(ids_of(list), (std::vector<std::uint64_t>{5, 6, 7}));
  }
}

TEST(NoteMarks, NewIdsAreOneAboveTheLargest) {
  // Nothing lies above UINT64_MAX, so a list holding it gets the lowest unused id instead: {3,
  // UINT64_MAX} gives 1 and {1, 2, UINT64_MAX} gives 3.
  const struct {
    std::vector<std::uint64_t> ids;
    std::uint64_t next;
  } cases[] = {{{}, 1}, {{1, 2, 5}, 6}, {{2, 9}, 10}, {{3, UINT64_MAX}, 1}, {{1, 2, UINT64_MAX}, 3}};
  for (const auto& c : cases) {
    for (const Kind& k : k_kinds) {
      Story s = Story::empty(StoryId{1});
      for (std::uint64_t id : c.ids) k.list(s).push_back(Footnote{id, Story::empty(StoryId{0})});
      k.mark == MarkKind::footnote ? s.notes_inserted(1, 1) : s.endnotes_inserted(1, 1);
      ASSERT_EQ(k.list(s).size(), c.ids.size() + 1);
      // The new record sits at index 1, or at 0 when the list was empty.
      EXPECT_EQ(k.list(s)[std::min<std::size_t>(1, c.ids.size())]->id, c.next);
    }
  }
}

TEST(NoteMarks, CountsSnapTheirOffsets) {
  // "é" is two bytes: an offset inside it counts only the marks before the character.
  Story s = Story::with_text(StoryId{1}, MarkedText{k_fn + "é" + k_fn + k_en}, ParaFormat{});
  // The marks start at bytes 0, 5 and 8, and the text ends at 11. A mark starting exactly at the
  // offset is not counted, so 5 gives one footnote and 8 no endnote.
  EXPECT_EQ(s.notes_before(0), 0u);
  EXPECT_EQ(s.notes_before(4), 1u);
  EXPECT_EQ(s.notes_before(5), 1u);
  EXPECT_EQ(s.notes_before(1000), 2u);
  EXPECT_EQ(s.endnotes_before(1000), 1u);
  EXPECT_EQ(s.endnotes_before(8), 0u);
}

TEST(NoteMarks, ChangingANoteRaisesTheRevisionAndLeavesCopiesAlone) {
  Story s = Story::with_text(StoryId{1}, "ab", ParaFormat{});
  const auto fn = s.insert_note(1, "old", ParaFormat{});
  const auto en = s.insert_endnote(2, "old", ParaFormat{});
  const Story snapshot = s;
  const std::uint64_t rev = s.rev;
  // A lookup that finds nothing must leave the revision as it was.
  EXPECT_EQ(s.note_mut(99), nullptr);
  EXPECT_EQ(s.endnote_mut(99), nullptr);
  EXPECT_EQ(s.rev, rev);
  // Each successful lookup for change raises the outer story's revision once, hence rev + 2, and
  // the snapshot keeps its own note texts.
  s.note_mut(*fn)->insert(0, "new ");
  s.endnote_mut(*en)->insert(0, "new ");
  EXPECT_EQ(s.rev, rev + 2);
  EXPECT_EQ(s.note(*fn)->text(), "new old");
  EXPECT_EQ(s.endnotes[0]->text.text(), "new old");
  EXPECT_EQ(snapshot.note(*fn)->text(), "old");
  EXPECT_EQ(snapshot.endnotes[0]->text.text(), "old");
}

}  // namespace
}  // namespace vt::doc
