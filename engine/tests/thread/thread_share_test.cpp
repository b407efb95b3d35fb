// A keystroke into a threaded story copies the story for the edit but not its thread: the list of
// frames is shared with the document before the edit, so what a keystroke allocates does not grow
// with the number of frames the story flows through.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/tests/alloc_counts.h"
#include "engine/tests/thread/thread_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

struct Keystroke {
  bool thread_shared = false;
  bool story_copied = false;
  std::uint64_t bytes = 0;
  std::uint64_t allocations = 0;
};

/// The second "text.insert" of one letter into a story threaded through `frames` frames, one a
/// page: whether the story after it holds the very thread of the story before, and what it
/// allocated (the work after the command deferred, as the interface runs it).
Keystroke type_into_thread(std::size_t frames) {
  thread_kit::Stage stage(thread_kit::pages(frames));
  stage.session.defer_after_edit = true;
  const doc::ItemId first = stage.text_frame("a", 0, {20, 20, 280, 380}, "Some words to type into.");
  const doc::StoryId story{stage.names.find("sa")->second};
  std::vector<doc::ItemId> rest;
  for (std::size_t k = 1; k < frames; ++k)
    rest.push_back(stage.empty_frame("f" + std::to_string(k), k, {20, 20, 280, 380}));
  stage.change([&](doc::Document& d) {
    doc::Story& s = d.stories.make_mut().at(story).make_mut();
    for (doc::ItemId f : rest) {
      s.frames.push_back(f);
      d.item_mut(f)->content.kind = doc::TextFrame{story, {}};
    }
    d.forget_item_index();
  });
  EXPECT_EQ(stage.doc().story(story)->frames.size(), frames);
  EXPECT_EQ(stage.doc().story(story)->frames.front(), first);

  Value select = Value::object();
  select["story"] = story.value;
  select["anchor"] = 4;
  Value typed = Value::object();
  typed["text"] = "e";
  EXPECT_TRUE(stage.session.execute("text.select", select));
  EXPECT_TRUE(stage.session.execute("text.insert", typed));
  stage.session.finish_pending();

  const base::Shared<doc::Document> before = stage.state().doc;
  test_tools::arm_alloc_counts(true);
  const test_tools::AllocCounts was = test_tools::alloc_counts();
  const bool ran = bool(stage.session.execute("text.insert", typed));
  const test_tools::AllocCounts cost = test_tools::alloc_counts() - was;
  test_tools::arm_alloc_counts(false);
  stage.session.finish_pending();
  EXPECT_TRUE(ran);

  const doc::Story& old_story = *before->story(story);
  const doc::Story& new_story = *stage.doc().story(story);
  EXPECT_EQ(new_story.len(), old_story.len() + 1);
  EXPECT_EQ(new_story.frames, old_story.frames);
  return {.thread_shared = new_story.frames.same_object(old_story.frames),
          .story_copied = &new_story != &old_story,
          .bytes = cost.bytes,
          .allocations = cost.allocations};
}

TEST(ThreadShare, AKeystrokeCopiesTheStoryButNotItsThread) {
  const Keystroke small = type_into_thread(3);
  const Keystroke large = type_into_thread(40);
  for (const Keystroke& k : {small, large}) {
    EXPECT_TRUE(k.story_copied);
    EXPECT_TRUE(k.thread_shared);
  }
  // A copied thread of 40 frames would add 37 ids' worth of bytes.
  EXPECT_EQ(large.allocations, small.allocations);
  EXPECT_EQ(large.bytes, small.bytes);
}

}  // namespace
}  // namespace vt::engine
