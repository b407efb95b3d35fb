// Random edit sequences over a story and the naive model of story_model.h, checked after every
// step. Seeds come from RC_PARAMS, which the test run fixes.

#include <algorithm>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/story.h"
#include "doc/tests/story_model.h"
#include "doc/tests/story_ops.h"

namespace vt::doc::story_test {
namespace {

struct Snapshot {
  std::string text;
  std::vector<CharRun> runs;
  std::vector<ParaFormat> paras;
  std::vector<const void*> records;
  std::uint64_t rev = 0;
  explicit Snapshot(const Story& s)
      : text(s.text()), runs(s.runs()), paras(s.para_formats()), records(all_records(s)), rev(s.rev) {}
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

RC_GTEST_PROP(StoryProperty, EditsAgreeWithTheNaiveModelAndLeaveSnapshotsAlone, ()) {
  const auto ops = *gen_ops();
  Story story = Story::empty(StoryId{5});
  StoryModel model;
  for (const Op& op : ops) {
    const Story earlier = story;  // what an undo step keeps
    const Snapshot seen(earlier);
    const std::uint64_t steps = apply(op, story, model);
    const std::string differs = verify(story, model, seen.records);
    RC_ASSERT(differs == std::string());
    RC_ASSERT(story.rev == seen.rev + steps);
    RC_ASSERT(Snapshot(earlier) == seen);
  }
}

RC_GTEST_PROP(StoryProperty, InsertingThenDeletingTheSameTextRestoresTheStory, ()) {
  const auto ops = *gen_ops();
  Story story = Story::empty(StoryId{5});
  StoryModel model;
  for (const Op& op : ops) apply(op, story, model);
  RC_PRE(!story.is_empty());
  const std::size_t at = story.floor_char_boundary(*rc::gen::inRange<std::size_t>(0, story.len() + 8));
  const std::string text = encode(*gen_text());
  const Snapshot before(story);
  const auto notes = story.notes;
  story.insert(at, MarkedText{text});
  story.delete_range(at, at + text.size());
  Snapshot after(story);
  RC_ASSERT(after.rev == before.rev + (text.empty() ? 0 : 2));
  after.rev = before.rev;
  RC_ASSERT(after == before);
  RC_ASSERT(story.notes == notes);
  RC_ASSERT(story.check() == std::nullopt);
}

// Paragraph and offset lookups answer what the whole text says: paragraph `i` is the text between
// its line feeds, its format the i-th of the list, and an offset lies in the paragraph after the
// line feeds before it. A copy taken before an edit (an undo step) goes on answering for its text.
std::string lookups_differ(const Story& s) {
  const std::string text = s.text();
  const std::vector<ParaFormat> formats = s.para_formats();
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.para_count(); ++i) {
    const std::size_t lf = std::min(text.find('\n', start), text.size());
    if (s.para_text(i) != std::string_view(text).substr(start, lf - start)) return "text of paragraph " + std::to_string(i);
    if (!(s.para_format(i) == formats[i])) return "format of paragraph " + std::to_string(i);
    for (std::size_t at : {start, lf}) {
      if (s.para_at(at) != i) return "paragraph at offset " + std::to_string(at);
    }
    const std::vector<ParaSpan> touched = s.paras_touching(start, start);
    if (touched.size() != 1 || touched[0].index != i || touched[0].start != start || touched[0].end != lf) {
      return "paragraphs touching offset " + std::to_string(start);
    }
    start = lf + 1;
  }
  if (s.para_at(text.size() + 5) != s.para_count() - 1) return "paragraph past the end";
  return {};
}

RC_GTEST_PROP(StoryProperty, ParagraphLookupsAgreeWithTheTextAfterEveryEdit, ()) {
  const auto ops = *gen_ops();
  Story story = Story::empty(StoryId{5});
  StoryModel model;
  for (const Op& op : ops) {
    const Story earlier = story;
    apply(op, story, model);
    RC_ASSERT(lookups_differ(story) == std::string());
    RC_ASSERT(lookups_differ(earlier) == std::string());
  }
  RC_CLASSIFY(story.pieces().size() > 1, "several pieces");
}

// The format and text lookups start at the piece holding their offset; they answer what the model
// says at every offset, past the end included, whatever the pieces.
RC_GTEST_PROP(StoryProperty, FormatAndSliceLookupsAgreeWithTheModel, ()) {
  const auto ops = *gen_ops();
  Story story = Story::empty(StoryId{5});
  StoryModel model;
  for (const Op& op : ops) apply(op, story, model);
  const std::string text = story.text();
  const std::size_t n = text.size();
  const auto& palette = format_palette();
  for (std::size_t k = 0; k < 48; ++k) {
    const std::size_t at = *rc::gen::inRange<std::size_t>(0, n + 3);
    RC_ASSERT(story.format_after(at) == palette[model.format_after(at)]);
    RC_ASSERT(story.char_format_at(at) == palette[model.char_format_at(at)]);
    RC_ASSERT(story.insert_format_at(at) == palette[model.insert_format_at(at)]);
    const std::size_t to = *rc::gen::inRange<std::size_t>(0, n + 3);
    const std::size_t a = floor_char_boundary(text, at), b = floor_char_boundary(text, to);
    RC_ASSERT(story.slice(at, to) == (a < b ? text.substr(a, b - a) : std::string()));
  }
  RC_CLASSIFY(story.pieces().size() > 1, "several pieces");
}

}  // namespace
}  // namespace vt::doc::story_test
