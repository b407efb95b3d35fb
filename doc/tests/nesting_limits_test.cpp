// Tables and notes nest only as deep as the document reader accepts: edits that would build deeper
// are refused, and a save of a document nested deeper by edits inside nested texts is refused.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/limits.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"

namespace vt::doc {
namespace {

const std::string k_table(mark_bytes(MarkKind::table));

// A story holding one table in its first paragraph, filed directly so that any depth can be built.
Story holding(Table t, StoryId id) {
  ParaFormat holder;
  holder.table = t.id;
  auto s = Story::from_parts(id, k_table + "\n", {holder, ParaFormat{}}, {CharRun{k_table.size() + 1, {}}});
  EXPECT_TRUE(s) << s.error();
  s->tables.emplace(t.id, base::Shared<Table>(std::move(t)));
  return *s;
}

// The texts nested as `pattern` says from the outside in: 't' a table's cell, 'n' a footnote.
Story chain(std::string_view pattern, StoryId id = StoryId{0}) {
  Story s = Story::with_text(StoryId{0}, "deep", ParaFormat{});
  for (auto it = pattern.rbegin(); it != pattern.rend(); ++it) {
    const StoryId here = it + 1 == pattern.rend() ? id : StoryId{0};
    if (*it == 't') {
      Table t = Table::make(1, 1, 1, 0, 0, 10.0);
      t.cells.mut(0).text = std::move(s);
      s = holding(std::move(t), here);
    } else {
      Story up = Story::with_text(here, MarkedText{mark_bytes(MarkKind::footnote)}, ParaFormat{});
      up.notes[0].make_mut().text = std::move(s);
      s = std::move(up);
    }
  }
  return s;
}

// A table holding `inner` in its cell, the table itself counting as one level.
Table table_around(std::string_view inner) {
  Table t = Table::make(1, 1, 1, 0, 0, 10.0);
  t.cells.mut(0).text = chain(inner);
  return t;
}

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(NestingLimits, InsertingATableStopsAtTheReadersLimits) {
  const std::size_t tables = limits::k_max_table_depth;
  const std::size_t notes = limits::k_max_note_depth;
  const struct {
    std::string inner;  // below the inserted table
    const char* refusal;
  } cases[] = {
      {repeat("t", tables - 1), nullptr},
      {repeat("t", tables), "tables nested deeper than 32"},
      {repeat("n", notes), nullptr},
      {repeat("n", notes + 1), "notes nested deeper than 32"},
      // Within both counts, but five levels a table and three a note outgrow the file's bound.
      {repeat("n", 20) + repeat("t", 20), nullptr},
      {repeat("nt", tables - 1) + "n", "text nested deeper than the 256 levels of a document file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inner);
    Story s = Story::with_text(StoryId{1}, "ab", ParaFormat{});
    const Story before = s;
    auto r = s.insert_table(1, table_around(c.inner));
    if (c.refusal == nullptr) {
      ASSERT_TRUE(r) << r.error();
      Document d;
      d.next_id = 10;
      d.stories.make_mut().emplace(StoryId{1}, s);
      auto text = write_document(d);
      ASSERT_TRUE(text) << text.error().message();
      EXPECT_TRUE(read_document_text(*text));
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.refusal);
      EXPECT_EQ(s, before);
    }
  }
}

TEST(NestingLimits, PastingASliceStopsAtTheReadersLimits) {
  Story s = Story::with_text(StoryId{1}, "ab", ParaFormat{});
  const Story before = s;
  const Story deep = chain(repeat("n", limits::k_max_note_depth + 1));
  auto r = s.insert_story(1, deep.extract(0, deep.len()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "notes nested deeper than 32");
  EXPECT_EQ(s, before);
  const Story ok = chain(repeat("t", limits::k_max_table_depth));
  EXPECT_TRUE(s.insert_story(1, ok.extract(0, ok.len())));
  EXPECT_EQ(s.nesting(), (TextNesting{limits::k_max_table_depth, 0}));
}

// Edits inside a nested text cannot know its depth, so the save is where the limit holds.
TEST(NestingLimits, ASaveRefusesWhatEditsInsideNestedTextsBuilt) {
  Document d;
  d.next_id = 10;
  d.stories.make_mut().emplace(StoryId{1}, chain(repeat("t", limits::k_max_table_depth), StoryId{1}));
  ASSERT_TRUE(write_document(d));
  Story* inner = d.story_mut(StoryId{1});
  for (std::size_t k = 0; k < limits::k_max_table_depth; ++k) inner = &inner->table_mut(1)->cells.mut(0).text;
  ASSERT_TRUE(inner->insert_table(0, Table::make(1, 1, 1, 0, 0, 10.0)));  // one too many, seen from here
  auto text = write_document(d);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message(), "story s1: tables nested deeper than 32");

  Document notes;
  notes.next_id = 10;
  notes.stories.make_mut().emplace(StoryId{1}, chain(repeat("tn", limits::k_max_table_depth), StoryId{1}));
  EXPECT_EQ(notes.story(StoryId{1})->nesting(), (TextNesting{32, 32}));
  auto deep = write_document(notes);
  ASSERT_FALSE(deep);
  EXPECT_TRUE(deep.error().message().ends_with("nests deeper than 256 levels")) << deep.error().message();
  EXPECT_TRUE(deep.error().message().starts_with("the value of `stories.1.tables.1.cells[0].text.notes[0]"))
      << deep.error().message();
}

}  // namespace
}  // namespace vt::doc
