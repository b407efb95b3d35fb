// Tables and slices mixed with random text edits, where the story's own check (every table's and
// cell's included) stands in for the naive model. Seeds come from RC_PARAMS, which the test run
// fixes.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/story.h"
#include "doc/tests/story_table_ops.h"

namespace vt::doc::story_test {
namespace {

RC_GTEST_PROP(StoryProperty, TableEditsAndSlicesKeepEveryCheckAndLeaveSnapshotsAlone, ()) {
  const auto ops = *gen_table_ops();
  Story story = Story::empty(StoryId{5});
  for (const TableOp& op : ops) {
    const Story earlier = story;
    const std::string seen = stored(earlier);
    apply_table_op(op, story);
    RC_ASSERT(story.check().value_or("") == std::string());
    RC_ASSERT(repeated_ids(story) == std::string());
    RC_ASSERT(stored(earlier) == seen);
  }
}

}  // namespace
}  // namespace vt::doc::story_test
