// A range extracted, deleted and put back among random table and text edits gives the story it was
// taken from. Seeds come from RC_PARAMS, which the test run fixes.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/story.h"
#include "doc/table_grid.h"
#include "doc/tests/story_table_ops.h"

namespace vt::doc::story_test {
namespace {

// Everything a reader sees, with the ids and keys a receiving story draws left out.
struct Seen {
  std::string text;
  std::vector<CharRun> runs;
  std::vector<ParaFormat> paras;
  std::vector<std::optional<Table>> tables;  // by paragraph
  std::vector<std::string> notes, endnotes, anchors, editorial;
  RecordList<CrossRef> xrefs;
  RecordList<IndexRef> index_refs;
  RecordList<AnchoredObject> objects;
  friend bool operator==(const Seen&, const Seen&) = default;

  explicit Seen(const Story& s)
      : text(s.text()), runs(s.runs()), xrefs(s.xrefs), index_refs(s.index_refs), objects(s.objects) {
    for (std::size_t i = 0; i < s.para_count(); ++i) {
      ParaFormat f = s.para_format(i);
      f.table.reset();
      paras.push_back(std::move(f));
      std::optional<Table> t;
      if (const Table* held = s.para_table(i)) {
        t = *held;
        t->id = 0;
      }
      tables.push_back(std::move(t));
    }
    for (const auto& r : s.notes) notes.push_back(stored(r->text));
    for (const auto& r : s.endnotes) endnotes.push_back(stored(r->text));
    for (const auto& r : s.anchors) anchors.push_back(r->name);
    for (const auto& r : s.editorial) editorial.push_back(r->author + ":" + r->text);
  }
};

RC_GTEST_PROP(StoryProperty, ExtractingDeletingAndReinsertingARangeRestoresTheStory, ()) {
  // Tables are rare among random ops, so a few insertions go in among them.
  auto ops = *gen_table_ops();
  for (TableOp table : *rc::gen::container<std::vector<TableOp>>(3, gen_table_op())) {
    table.kind = TableOpKind::insert_table;
    ops.insert(ops.begin() + static_cast<std::ptrdiff_t>(table.to % (ops.size() + 1)), table);
  }
  Story story = built(ops);
  stamp_records(story);
  const std::size_t a = story.floor_char_boundary(*rc::gen::inRange<std::size_t>(0, story.len() + 4));
  const std::size_t b = story.floor_char_boundary(a + *rc::gen::inRange<std::size_t>(0, story.len() - a + 4));
  const Story source = story;
  const Seen before(story);
  const Story slice = story.extract(a, b);
  RC_ASSERT(slice.check() == std::nullopt);
  RC_ASSERT(slice.text() == source.slice(a, b));
  RC_CLASSIFY(!slice.tables.empty(), "slice holds a table");
  RC_CLASSIFY(!all_records(slice).empty(), "slice holds records");
  story.delete_range(a, b);
  // A join that would put two table marks in one paragraph is split again, so the deletion did
  // not take the whole range out: then there is nothing to restore.
  RC_TAG(story.len() + (b - a) == source.len() ? "restorable" : "join kept apart");
  if (story.len() + (b - a) != source.len()) return;
  const auto inserted = story.insert_story(a, slice);
  RC_ASSERT(inserted.has_value());
  RC_ASSERT(*inserted == b);
  RC_ASSERT(story.check() == std::nullopt);
  RC_ASSERT(Seen(story) == before);
  RC_ASSERT(Seen(source) == before);
}

}  // namespace
}  // namespace vt::doc::story_test
