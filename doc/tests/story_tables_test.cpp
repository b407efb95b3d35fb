/*
 * Checks that three things stay in step through edits: the table mark in the text, the key on the
 * paragraph holding it, and the story's map of tables. Most tests file a story from raw parts,
 * make one edit, and compare text, paragraph keys, map and revision count before asking the
 * story's own `check`. The later tests build documents with tables inside cells and notes, reach
 * the inner texts by address, and make sure that a change leaves earlier copies alone.
 */
#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/limits.h"
#include "doc/selection.h"
#include "doc/story.h"
#include "doc/table_grid.h"

namespace vt::doc {
namespace {

// Three bytes long, and offsets count bytes: in "ab\n" + M the mark takes 3 to 5 and whatever
// follows it starts at 6.
const std::string M = "\xEE\x80\x89";  // the table mark
const std::string k_e_acute = "\xC3\xA9";

Table table_with(std::uint64_t id, std::size_t rows = 1, std::size_t cols = 1) {
  return Table::make(id, rows, cols, 0, 0, 100.0 * static_cast<double>(cols));
}

// One entry for each paragraph, read from its format and not from the map, so a key left behind
// without its table would show.
std::vector<std::optional<std::uint64_t>> keys(const Story& s) {
  std::vector<std::optional<std::uint64_t>> out;
  for (const ParaFormat& f : s.para_formats()) out.push_back(f.table);
  return out;
}

// Read from the map alone, so a table that no paragraph names would show here.
std::vector<std::uint64_t> table_keys(const Story& s) {
  std::vector<std::uint64_t> out;
  for (const auto& [k, t] : s.tables) out.push_back(k);
  return out;
}

// A story over stored parts whose paragraphs hold the given keys, with tables 1 to 3 in its map
// (or those given), reconciled by nothing yet.
Story raw_story(std::string text, std::vector<std::optional<std::uint64_t>> para_keys,
                std::vector<std::uint64_t> tables = {1, 2, 3}) {
  std::vector<ParaFormat> paras;
  for (const auto& k : para_keys) {
    ParaFormat f;
    f.table = k;
    paras.push_back(f);
  }
  // Taken before `text` is moved from, since the single run must cover the whole length.
  const std::size_t n = text.size();
  auto s = Story::from_parts(StoryId{1}, std::move(text), std::move(paras), {CharRun{n, {}}});
  // A fatal assertion cannot be used in a function that returns a value, so a failure is recorded
  // and an empty story goes on.
  EXPECT_TRUE(s.has_value()) << s.error();
  Story out = s ? *s : Story{};
  // Put straight into the map, which leaves the paragraph keys and the revision count as they
  // were.
  for (std::uint64_t k : tables) out.tables.emplace(k, table_with(k));
  return out;
}

using Keys = std::vector<std::optional<std::uint64_t>>;
constexpr std::nullopt_t none = std::nullopt;

// A table gets a paragraph to itself with another one after it. In "abcdef" at 3 a line feed goes
// in at 3, the mark takes 4 to 6, a second line feed sits at 7 and "def" starts at 8. An empty
// paragraph is used as it is, so "a\n\nb" at 2 gains only the mark, but at the end of the text a
// line feed is still added.
TEST(StoryTables, InsertedTablesSitInParagraphsOfTheirOwn) {
  struct Case {
    std::string text;
    std::size_t offset;
    std::string want;
    std::size_t mark;
    Keys keys;
  };
  const Case cases[] = {
      {"", 0, M + "\n", 0, {7, none}},
      {"abcdef", 3, "abc\n" + M + "\ndef", 4, {none, 7, none}},
      {"abc", 3, "abc\n" + M + "\n", 4, {none, 7, none}},
      {"abc", 0, M + "\nabc", 0, {7, none}},
      {"a\n\nb", 2, "a\n" + M + "\nb", 2, {none, 7, none}},
      // Inside é: before it.
      {"a" + k_e_acute, 2, "a\n" + M + "\n" + k_e_acute, 2, {none, 7, none}},
      {"abc", 99, "abc\n" + M + "\n", 4, {none, 7, none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.offset));
    Story s = Story::with_text(StoryId{1}, c.text, ParaFormat{});
    const std::uint64_t rev = s.rev;
    EXPECT_EQ(s.insert_table(c.offset, table_with(7, 2, 2)), c.mark);
    EXPECT_EQ(s.text(), c.want);
    EXPECT_EQ(keys(s), c.keys);
    // An insertion counts two revisions, whether or not line feeds had to be added around the
    // mark.
    EXPECT_EQ(s.rev, rev + 2);
    EXPECT_EQ(s.check(), std::nullopt);
    EXPECT_EQ(s.table_at(c.mark), 7u);
    // Past the mark and its line feed, which is the start of the next paragraph.
    EXPECT_EQ(s.table_at(c.mark + M.size() + 1), std::nullopt);
    ASSERT_NE(s.para_table(s.para_at(c.mark)), nullptr);
    EXPECT_EQ(s.para_table(s.para_at(c.mark))->ncols(), 2u);
    // The paragraph count is one past the last index and gives null instead of failing.
    EXPECT_EQ(s.para_table(s.para_count()), nullptr);
    EXPECT_TRUE(s.table_anchor(7));
  }
}

TEST(StoryTables, InsertingUnderAKeyInUseReplacesThatTable) {
  Story s;
  s.insert_table(0, table_with(7, 1, 1));
  // After the first insertion the text is the mark and a line feed, so this one lands in the empty
  // last paragraph and a third paragraph follows it.
  s.insert_table(s.len(), table_with(7, 3, 1));
  // Both paragraphs named 7; the first keeps it, now holding the new table, the second is stray.
  EXPECT_EQ(keys(s), (Keys{7, none, none}));
  // Three rows can only come from the second table, as the first had one.
  EXPECT_EQ(s.para_table(0)->nrows(), 3u);
  EXPECT_EQ(s.check(), std::nullopt);
}

TEST(StoryTables, DeletingAMarkDropsItsTable) {
  struct Case {
    std::size_t start, end;
    std::string want;
    Keys keys;
    std::vector<std::uint64_t> tables;
  };
  // Paragraphs: "ab", table 1, table 2, "cd".
  const std::string text = "ab\n" + M + "\n" + M + "\ncd";
  // Offsets in the text: "ab" at 0, table 1's mark at 3 to 5 and its line feed at 6, table 2's
  // mark at 7 to 9 and its line feed at 10, "cd" at 11. So 1..11 leaves "a" joined to "cd" and
  // takes both tables out of the map.
  const Case cases[] = {
      // The mark alone: the paragraph stays, empty and without a key.
      {3, 6, "ab\n\n" + M + "\ncd", {none, none, 2, none}, {2}},
      // The whole paragraph with its line feed.
      {3, 7, "ab\n" + M + "\ncd", {none, 2, none}, {2}},
      // From inside the first paragraph over both marks.
      {1, 11, "acd", {none}, {}},
      // Text around the marks only: nothing of the tables goes.
      {0, 2, "\n" + M + "\n" + M + "\ncd", {none, 1, 2, none}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    Story s = raw_story(text, {none, 1, 2, none}, {1, 2});
    // The starting story must be valid, or a failure below could not be put down to the deletion.
    ASSERT_EQ(s.check(), std::nullopt);
    s.delete_range(c.start, c.end);
    EXPECT_EQ(s.text(), c.want);
    EXPECT_EQ(keys(s), c.keys);
    EXPECT_EQ(table_keys(s), c.tables);
    EXPECT_EQ(s.check(), std::nullopt);
  }
}

// A paragraph can hold one table, so when a deletion brings two marks together a line feed is put
// back between them. Deleting 3..4 from mark, line feed, mark gives two touching marks, and the
// split at 3 restores the very same text.
TEST(StoryTables, JoiningParagraphsKeepsEveryTableAtItsMark) {
  struct Case {
    std::string text;
    Keys before;
    std::size_t start, end;
    std::string want;
    Keys keys;
    // One for the deletion, and one more where the joined paragraph had to be split again. In the
    // first case the text ends as it began, so only this count shows that anything happened.
    std::uint64_t rev_steps;
  };
  const Case cases[] = {
      // Two table paragraphs joined by deleting the line feed between them: split again.
      {M + "\n" + M + "\n", {1, 2, none}, 3, 4, M + "\n" + M + "\n", {1, 2, none}, 2},
      // Text joined onto a table paragraph after it: the joined paragraph takes the later key.
      {"ab\n" + M + "\ncd", {none, 1, none}, 2, 3, "ab" + M + "\ncd", {1, none}, 1},
      // A table paragraph joined with the text after it keeps its key.
      {M + "\ncd", {1, none}, 3, 4, M + "cd", {1}, 1},
      // Table 1's paragraph loses "x" and its line feed, table 2's paragraph loses "y".
      {"x" + M + "\ny" + M + "\n", {1, 2, none}, 4, 6, "x" + M + "\n" + M + "\n", {1, 2, none}, 2},
      // A range taking the first mark: only the second table remains, in the joined paragraph.
      {M + "\n" + M + "\n", {1, 2, none}, 0, 4, M + "\n", {2, none}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    Story s = raw_story(c.text, c.before, {});
    // Files just the tables that the paragraphs name, as the check before the deletion has to
    // pass.
    for (const auto& k : c.before) {
      if (k) s.tables.emplace(*k, table_with(*k));
    }
    ASSERT_EQ(s.check(), std::nullopt);
    const std::uint64_t rev = s.rev;
    s.delete_range(c.start, c.end);
    EXPECT_EQ(s.text(), c.want);
    EXPECT_EQ(keys(s), c.keys);
    EXPECT_EQ(s.rev, rev + c.rev_steps);
    EXPECT_EQ(s.check(), std::nullopt);
  }
}

// The key belongs to the mark, not to the first or last half of a split paragraph. A line feed
// typed before the mark moves the key to the second paragraph; "x\ny" typed after it leaves the
// key on the first and gives "y" none.
TEST(StoryTables, SplittingKeepsTheKeyWithTheMark) {
  struct Case {
    std::size_t offset;
    std::string insert;
    std::string want;
    Keys keys;
  };
  // One table paragraph, then an empty last paragraph.
  const Case cases[] = {
      {0, "\n", "\n" + M + "\n", {none, 1, none}},
      {3, "x\ny", M + "x\ny\n", {1, none, none}},
      {0, "a\nb", "a\nb" + M + "\n", {none, 1, none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insert + " @" + std::to_string(c.offset));
    Story s = raw_story(M + "\n", {1, none}, {1});
    s.insert(c.offset, c.insert);
    EXPECT_EQ(s.text(), c.want);
    EXPECT_EQ(keys(s), c.keys);
    EXPECT_EQ(s.check(), std::nullopt);
  }
  // The same through replacement, and a break ended into a new paragraph.
  Story r = raw_story("a" + M + "\n", {1, none}, {1});
  // Only the "a" before the mark is replaced, yet its line feed pushes the mark, and the key with
  // it, into the second paragraph.
  r.replace(0, 1, "p\nq");
  EXPECT_EQ(r.text(), "p\nq" + M + "\n");
  EXPECT_EQ(keys(r), (Keys{none, 1, none}));
  EXPECT_EQ(r.check(), std::nullopt);
  Story b = raw_story("\xEE\x80\x84" + M + "\n", {1, none}, {1});
  // The break character stays and a line feed is added behind it, so the mark starts the next
  // paragraph.
  b.end_paragraphs_at_breaks();
  EXPECT_EQ(b.text(), "\xEE\x80\x84\n" + M + "\n");
  EXPECT_EQ(keys(b), (Keys{none, 1, none}));
  EXPECT_EQ(b.check(), std::nullopt);
  // Replacing the mark drops the table.
  Story gone = raw_story(M + "\n", {1, none}, {1});
  // The range 0..3 covers exactly the mark, so the line feed stays and two paragraphs remain, both
  // without a key.
  gone.replace(0, 3, "t");
  EXPECT_EQ(keys(gone), (Keys{none, none}));
  EXPECT_TRUE(gone.tables.empty());
}

// Each key is matched to one mark, further marks in the same paragraph are split off into their
// own, and keys and tables left without a mark are dropped. A mark without a table may stay in the
// text, since reconciliation removes no text.
TEST(StoryTables, ReconciliationClaimsMarksAndSplitsOffTheRest) {
  struct Case {
    const char* name;
    std::string text;
    Keys before;
    // Pairs of a mark's byte offset and the key it should hold. They go before the paragraph's own
    // key: with two marks side by side under key 1, the pair {3, 1} gives the table to the second.
    std::vector<TableKeep> keep;
    std::string want;
    Keys keys;
    std::vector<std::uint64_t> tables;
    // Where line feeds were added. In mark, "x", mark the second mark starts at 4, so the split is
    // at 4.
    std::vector<std::size_t> splits;
  };
  const Case cases[] = {
      {"a key whose mark is gone", "x\n" + M + "\n", {1, 2, none}, {}, "x\n" + M + "\n", {none, 2, none}, {2}, {}},
      {"two paragraphs with one key", M + "\n" + M + "\n", {1, 1, none}, {}, M + "\n" + M + "\n", {1, none, none},
       {1}, {}},
      {"a second bare mark", M + "x" + M + "\n", {1, none}, {}, M + "x\n" + M + "\n", {1, none, none}, {1}, {4}},
      {"a keep pair claiming the second mark", M + M + "\n", {1, none}, {{3, 1}}, M + "\n" + M + "\n",
       {none, 1, none}, {1}, {3}},
      {"a stray mark alone stays", M + "\n", {none, none}, {}, M + "\n", {none, none}, {}, {}},
      {"a table held by no paragraph", "x", {none}, {}, "x", {none}, {}, {}},
      {"the first of two pairs for one key wins", M + "\n" + M + "\n", {none, none, none}, {{4, 2}, {0, 2}},
       M + "\n" + M + "\n", {none, 2, none}, {2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The map starts with tables 1 to 3 in each case, so the expected keys also show which
    // unclaimed tables were dropped.
    Story s = raw_story(c.text, c.before);
    const std::uint64_t rev = s.rev;
    EXPECT_EQ(s.fix_tables_with(c.keep), c.splits);
    EXPECT_EQ(s.text(), c.want);
    EXPECT_EQ(keys(s), c.keys);
    EXPECT_EQ(table_keys(s), c.tables);
    // Only the splits count as revisions. Dropping a key or a table leaves the number as it was.
    EXPECT_EQ(s.rev, rev + c.splits.size());
    EXPECT_EQ(s.check(), std::nullopt);
  }
}

TEST(StoryTables, InvalidKeepPairsAreIgnored) {
  const std::string text = "a" + M + "\n" + M + "\n";
  const Keys before{none, none, none};
  // What reconciliation does with no pairs at all. No paragraph names a key here, so a bad pair
  // that was honoured would leave a table that this story lacks.
  Story plain = raw_story(text, before);
  plain.fix_tables_with({});
  const std::vector<TableKeep> bad[] = {
      {{0, 1}},           // not a mark
      {{2, 1}},           // inside the mark
      {{1, 9}},           // no such table
      {{99, 1}},          // past the end
  };
  for (const auto& keep : bad) {
    Story s = raw_story(text, before);
    s.fix_tables_with(keep);
    EXPECT_EQ(s, plain);
  }
}

TEST(StoryTables, TablesForChangeAreUnsharedAndCounted) {
  Story a;
  a.insert_table(0, table_with(7, 2, 2));
  // The copy shares its tables with `a` until one of them is taken for change.
  const Story b = a;
  const std::uint64_t rev = a.rev;
  // A key that is not there gives null and leaves the revision count alone.
  EXPECT_EQ(a.table_mut(8), nullptr);
  EXPECT_EQ(a.rev, rev);
  Table* t = a.table_mut(7);
  ASSERT_NE(t, nullptr);
  // Counted when the table is handed out, before anything in it has changed.
  EXPECT_EQ(a.rev, rev + 1);
  t->style = "changed";
  EXPECT_EQ(b.tables.at(7)->style, "");
  EXPECT_EQ(a.tables.at(7)->style, "changed");

  // Key 1 is on the paragraph and in the map, but the text holds no mark, so there is no anchor to
  // find.
  Story lost = raw_story("x\n", {1, none}, {1});
  EXPECT_FALSE(lost.table_anchor(1));
  EXPECT_FALSE(lost.table_anchor(5));
}

// Story 1 holding a table 1 whose cell (0, 1) holds table 2, and so on `depth` tables down; the
// innermost cell's text is "deep".
Document nested_document(std::size_t depth) {
  Story inner = Story::with_text(StoryId{0}, "deep", ParaFormat{});
  // Built from the inside out: with a depth of 2, table 2 takes "deep" first, and the story
  // holding table 2 then goes into table 1. The loop ends when `level` reaches 0, so the unsigned
  // counter does not wrap.
  for (std::size_t level = depth; level >= 1; --level) {
    Table t = table_with(level, 1, 2);
    t.cell_mut(0, 1)->text = std::move(inner);
    // Filed directly: past the limit `insert_table` refuses to build the nesting.
    ParaFormat holder;
    holder.table = t.id;
    // The text is a mark and a line feed, which makes two paragraphs and so needs two formats,
    // with one run over all four bytes.
    inner = *Story::from_parts(level == 1 ? StoryId{1} : StoryId{0}, M + "\n", {holder, ParaFormat{}},
                               {CharRun{M.size() + 1, {}}});
    inner.tables.emplace(t.id, base::Shared<Table>(std::move(t)));
  }
  Document doc;
  doc.stories.make_mut().emplace(StoryId{1}, std::move(inner));
  return doc;
}

// Follows the shape of `nested_document`: the table at each level has its level as key, and the
// next one sits in cell (0, 1).
std::vector<CellAddr> path_down(std::size_t depth) {
  std::vector<CellAddr> path;
  for (std::size_t level = 1; level <= depth; ++level) path.push_back({level, 0, 1});
  return path;
}

TEST(StoryTables, TextsAreReachedByStoryAndCell) {
  Document doc = nested_document(2);
  // Without a cell address the result is the story itself, the same object and not a copy.
  EXPECT_EQ(doc.text_story(StoryId{1}, std::nullopt), doc.story(StoryId{1}));
  const Story* cell = doc.text_story(StoryId{1}, CellAddr{1, 0, 1});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->tables.count(2), 1u);
  EXPECT_EQ(doc.text_story(StoryId{1}, CellAddr{1, 0, 0})->text(), "");
  const std::vector<CellAddr> path = path_down(2);
  ASSERT_NE(doc.text_story_path(StoryId{1}, path), nullptr);
  EXPECT_EQ(doc.text_story_path(StoryId{1}, path)->text(), "deep");

  // In order: no such story, no such table, a row past the end, a column past the end, a table
  // looked for one level too deep, and a cell that holds no table. Each step looks only in the
  // text reached by the step before.
  const std::pair<StoryId, std::vector<CellAddr>> missing[] = {
      {StoryId{2}, {}},
      {StoryId{1}, {{5, 0, 0}}},
      {StoryId{1}, {{1, 1, 0}}},
      {StoryId{1}, {{1, 0, 2}}},
      {StoryId{1}, {{1, 0, 1}, {1, 0, 1}}},
      {StoryId{1}, {{1, 0, 0}, {2, 0, 1}}},
  };
  for (const auto& [id, p] : missing) {
    EXPECT_EQ(doc.text_story_path(id, p), nullptr);
    // The call for change runs on a copy, so `doc` stays as it was for the next case.
    Document copy = doc;
    EXPECT_EQ(copy.text_story_path_mut(id, p), nullptr);
  }

  // Changing the deepest text leaves the copy it came from alone and counts on every level.
  const Document before = doc;
  Story* deep = doc.text_story_path_mut(StoryId{1}, path);
  ASSERT_NE(deep, nullptr);
  deep->insert(0, "very ");
  EXPECT_EQ(doc.text_story_path(StoryId{1}, path)->text(), "very deep");
  EXPECT_EQ(before.text_story_path(StoryId{1}, path)->text(), "deep");
  // Reaching the inner text counts one revision on the outer story, and the insertion itself adds
  // none there.
  EXPECT_EQ(doc.story(StoryId{1})->rev, before.story(StoryId{1})->rev + 1);
  EXPECT_EQ(doc.story(StoryId{1})->check(), std::nullopt);
}

TEST(StoryTables, FootnoteTextsAreReachedByTheirAddress) {
  Story s = Story::with_text(StoryId{1}, "ab", ParaFormat{});
  const auto id = s.insert_note(1, "note", ParaFormat{});
  ASSERT_TRUE(id.has_value());
  // Offset 4 is the end of "note", so the table follows the text in a paragraph of its own.
  s.note_mut(*id)->insert_table(4, table_with(9, 1, 2));
  Document doc;
  doc.stories.make_mut().emplace(StoryId{1}, std::move(s));

  const Story* note = doc.text_story(StoryId{1}, CellAddr::footnote(*id));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note, doc.story(StoryId{1})->note(*id));
  EXPECT_EQ(doc.text_story(StoryId{1}, CellAddr::footnote(*id + 1)), nullptr);
  {
    // A failed lookup must not count as a change, hence the comparison of revisions.
    Document copy = doc;
    EXPECT_EQ(copy.text_story_mut(StoryId{1}, CellAddr::footnote(*id + 1)), nullptr);
    EXPECT_EQ(copy.story(StoryId{1})->rev, doc.story(StoryId{1})->rev);
  }
  // A table inside the note is reached through it.
  const std::vector<CellAddr> into_cell = {CellAddr::footnote(*id), {9, 0, 1}};
  // The note's address comes first, then the cell of table 9 in the note's text.
  ASSERT_NE(doc.text_story_path(StoryId{1}, into_cell), nullptr);

  const Document before = doc;
  Story* changed = doc.text_story_mut(StoryId{1}, CellAddr::footnote(*id));
  ASSERT_NE(changed, nullptr);
  changed->insert(0, "new ");
  // Only the first bytes are compared, because the table's mark and line feeds follow them.
  EXPECT_EQ(doc.text_story(StoryId{1}, CellAddr::footnote(*id))->text().substr(0, 8), "new note");
  EXPECT_EQ(before.text_story(StoryId{1}, CellAddr::footnote(*id))->text().substr(0, 4), "note");
  EXPECT_EQ(doc.story(StoryId{1})->rev, before.story(StoryId{1})->rev + 1);
  EXPECT_EQ(doc.story(StoryId{1})->check(), std::nullopt);

  Story* cell = doc.text_story_path_mut(StoryId{1}, into_cell);
  ASSERT_NE(cell, nullptr);
  cell->insert(0, "x");
  EXPECT_EQ(doc.text_story_path(StoryId{1}, into_cell)->text(), "x");
  EXPECT_EQ(before.text_story_path(StoryId{1}, into_cell)->text(), "");
}

TEST(StoryTables, NestedTextsAreReachedDownToTheDepthLimit) {
  const std::size_t limit = limits::k_max_table_depth;
  // One level deeper than allowed, so the null for the full path comes from the limit and not from
  // a table that is absent.
  const Document doc = nested_document(limit + 1);
  const std::vector<CellAddr> path = path_down(limit + 1);
  const std::span<const CellAddr> all(path);
  EXPECT_NE(doc.text_story_path(StoryId{1}, all.first(limit)), nullptr);
  EXPECT_EQ(doc.text_story_path(StoryId{1}, all), nullptr);
  Document copy = doc;
  EXPECT_EQ(copy.text_story_path_mut(StoryId{1}, all), nullptr);
}

}  // namespace
}  // namespace vt::doc
