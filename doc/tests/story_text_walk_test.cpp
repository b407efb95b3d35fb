// The walk over a story's nested texts: every cell of every table and every footnote, at any depth,
// changed on its own copy with one revision step each; endnotes are the caller's to walk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/table_grid.h"

namespace vt::doc {
namespace {

// A story holding a 1 x 2 table whose first cell holds a footnote and a nested table, a footnote of
// its own and an endnote: six texts the walk enters and one it leaves.
Story nested_story() {
  Story inner_cell = Story::with_text(StoryId{0}, "deep", ParaFormat{});
  Table inner = Table::make(1, 1, 1, 0, 0, 50.0);
  inner.cells.mut(0).text = inner_cell;

  Story cell = Story::with_text(StoryId{0}, "cell", ParaFormat{});
  (void)cell.insert_note(2, "cell note", ParaFormat{});
  cell.insert_table(cell.len(), inner);

  Table outer = Table::make(1, 1, 2, 0, 0, 200.0);
  outer.cells.mut(0).text = cell;
  Story s = Story::with_text(StoryId{7}, "top", ParaFormat{});
  s.insert_table(s.len(), outer);
  (void)s.insert_note(1, "note", ParaFormat{});
  (void)s.insert_endnote(2, "endnote", ParaFormat{});
  EXPECT_EQ(s.check(), std::nullopt);
  return s;
}

struct Texts {
  std::vector<const Story*> walked;
  const Story* endnote = nullptr;
};

// The texts the walk should enter, in its order: the story, each table's cells, then footnotes.
void collect(const Story& s, std::vector<const Story*>& out) {
  out.push_back(&s);
  for (const auto& [key, table] : s.tables)
    for (const Cell& c : table->cells) collect(c.text, out);
  for (const auto& n : s.notes) collect(n->text, out);
}

Texts texts_of(const Story& s) {
  Texts t;
  collect(s, t.walked);
  t.endnote = &s.endnotes.at(0)->text;
  return t;
}

TEST(StoryTextWalk, EntersEveryCellAndFootnoteOnceInOrderRaisingEachRevision) {
  Story s = nested_story();
  const Story before = s;
  const Texts old = texts_of(before);
  ASSERT_EQ(old.walked.size(), 6u);  // the story, two outer cells, the nested cell, two footnotes

  std::vector<std::string> order;
  s.for_each_text_mut([&](Story& st) { order.push_back(st.text()); });
  std::vector<std::string> expected;
  for (const Story* t : old.walked) expected.push_back(t->text());
  EXPECT_EQ(order, expected);

  const Texts now = texts_of(s);
  ASSERT_EQ(now.walked.size(), old.walked.size());
  for (std::size_t i = 0; i < now.walked.size(); ++i) {
    EXPECT_EQ(now.walked[i]->rev, old.walked[i]->rev + 1) << i;
    EXPECT_NE(now.walked[i], old.walked[i]) << "text " << i << " was changed in place of a copy";
  }
  EXPECT_EQ(now.endnote->rev, old.endnote->rev);
}

TEST(StoryTextWalk, FormatStepReachesNestedTextsAndLeavesSharedCopiesAlone) {
  Story s = nested_story();
  const Story before = s;
  s.for_each_text_mut([](ParaFormat& p) { p.style = "Walked"; }, [](CharFormat& c) { c.style = "Run"; });

  const Texts now = texts_of(s);
  for (const Story* t : now.walked) {
    for (const ParaFormat& p : t->para_formats()) EXPECT_EQ(p.style, "Walked") << t->text();
    for (const CharRun& r : t->runs()) EXPECT_EQ(r.format.style, "Run") << t->text();
    EXPECT_EQ(t->check(), std::nullopt);
  }
  for (const ParaFormat& p : now.endnote->para_formats()) EXPECT_EQ(p.style, "[Basic Paragraph]");

  for (const Story* t : texts_of(before).walked) {
    for (const ParaFormat& p : t->para_formats()) EXPECT_EQ(p.style, "[Basic Paragraph]") << t->text();
    for (const CharRun& r : t->runs()) EXPECT_EQ(r.format.style, "[None]") << t->text();
  }
}

}  // namespace
}  // namespace vt::doc
