/*
 * Checks three document operations on stories: adding a text frame together with its story,
 * replacing a story's text, and summarising a story as JSON. Small documents come from the item
 * fixtures, some with the id counter preset so that new ids can be foretold. Copies taken before
 * an operation show that refusals leave the document alone and that edits don't reach other
 * holders of the same data.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/tests/item_fixtures.h"

namespace vt::doc {
namespace {

using namespace test_items;

TEST(AddTextFrame, MakesTheFrameAndItsStoryFromTheCounter) {
  // The counter holds the last id handed out: from 40 the frame takes 41, its story 42, and the
  // counter rests at 42.
  Document d = document_of({spread_of(100, {frame(1)})}, {}, 40);
  d.settings.right_to_left_binding = true;
  ParaFormat heading;
  heading.style = "Heading";
  auto made = d.add_text_frame(SpreadRef::doc_spread(0), {10, 20}, {110, 70}, LayerId{3}, "One\nTwo", heading);
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(made->first, ItemId{41});
  EXPECT_EQ(made->second, StoryId{42});
  EXPECT_EQ(d.next_id, 42u);

  const Item* item = d.item(ItemId{41});
  ASSERT_NE(item, nullptr);
  // Frame 1 already occupies index 0 of the spread, so the new one lands at index 1.
  EXPECT_EQ(d.find(ItemId{41})->top(), 1u);  // on top
  EXPECT_EQ(item->layer, LayerId{3});
  EXPECT_EQ(item->object_style, d.styles->default_text_frame);
  EXPECT_EQ(item->inner_bounds(), (geom::Rect{10, 20, 110, 70}));
  ASSERT_TRUE(item->is_text_frame());
  EXPECT_EQ(item->text_frame()->story, StoryId{42});

  const Story* story = d.story(StoryId{42});
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(story->text(), "One\nTwo");
  EXPECT_EQ(story->para_count(), 2u);
  EXPECT_EQ(story->para_format(1).style, "Heading");
  EXPECT_EQ(story->frames, std::vector<ItemId>{ItemId{41}});
  EXPECT_EQ(story->direction, TextDirection::right_to_left);
}

TEST(AddTextFrame, RefusesBeforeChangingAnything) {
  // The frame on the spread already has the id that follows the counter, so the next one to be
  // handed out is taken.
  const Document before = document_of({spread_of(100, {frame(41)})}, {}, 40);
  Document d = before;
  auto taken = d.add_text_frame(SpreadRef::doc_spread(0), {0, 0}, {1, 1}, LayerId{1}, "", ParaFormat{});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message(), "item i41 already exists");
  auto missing = d.add_text_frame(SpreadRef::parent_spread(2), {0, 0}, {1, 1}, LayerId{1}, "", ParaFormat{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "no spread Parent(2)");

  // Here 41 is free for the frame but 42 is taken for the story. The refusal must therefore come
  // before the counter moves to 41.
  Document with_story = document_of({spread_of(100, {})}, {}, 40);
  with_story.stories.make_mut().emplace(StoryId{42}, Story::with_text(StoryId{42}, "kept", ParaFormat{}));
  auto story_taken = with_story.add_text_frame(SpreadRef::doc_spread(0), {0, 0}, {1, 1}, LayerId{1}, "", ParaFormat{});
  ASSERT_FALSE(story_taken);
  EXPECT_EQ(story_taken.error().message(), "story s42 already exists");
  EXPECT_EQ(with_story.story(StoryId{42})->text(), "kept");
  EXPECT_EQ(with_story.next_id, 40u);
  EXPECT_EQ(d.next_id, 40u);
  // Identity is stricter than equality: a refused call may not even have made its own copy of the
  // shared stories.
  EXPECT_TRUE(d.stories.same_object(before.stories));
}

TEST(SetStoryText, KeepsTheFirstFormatsAndCountsParagraphs) {
  Document d = document_of({spread_of(100, {})});
  ParaFormat first;
  first.style = "Body";
  Story s = Story::with_text(StoryId{7}, "old text\nsecond", first);
  s.frames = {ItemId{5}, ItemId{9}};
  s.vertical = true;
  const std::uint64_t rev = s.rev;
  d.stories.make_mut().emplace(StoryId{7}, s);
  const Document before = d;

  struct Case {
    std::string_view text;
    std::size_t paragraphs;
  };
  // Paragraphs are line feeds plus one, so two line feeds give 3 and the empty text still has 1.
  // The empty story also keeps one run, of length 0, which is why the run checks hold for all
  // three cases.
  for (const Case& c : {Case{"a\n\nb", 3}, Case{"", 1}, Case{"no breaks", 1}}) {
    SCOPED_TRACE(c.text);
    Document e = before;
    ASSERT_TRUE(e.set_story_text(StoryId{7}, c.text));
    const Story& t = *e.story(StoryId{7});
    EXPECT_EQ(t.text(), c.text);
    EXPECT_EQ(t.para_count(), c.paragraphs);
    for (std::size_t p = 0; p < t.para_count(); ++p) EXPECT_EQ(t.para_format(p).style, "Body");
    ASSERT_EQ(t.runs().size(), 1u);
    EXPECT_EQ(t.runs()[0].len, c.text.size());
    EXPECT_EQ(t.frames, s.frames);
    EXPECT_TRUE(t.vertical);
    // Replacing the whole text counts as a single revision, even when the new text is empty.
    EXPECT_EQ(t.rev, rev + 1);
    EXPECT_EQ(before.story(StoryId{7})->text(), "old text\nsecond");
  }
  auto missing = d.set_story_text(StoryId{8}, "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "no such story s8");
}

TEST(StorySummary, ListsTheStoryInKeyOrder) {
  Document d;
  Story s = Story::with_text(StoryId{3}, "Hi\nthere", ParaFormat{});
  s.frames = {ItemId{5}, ItemId{9}};
  d.stories.make_mut().emplace(StoryId{3}, s);
  const auto summary = d.story_summary(StoryId{3});
  ASSERT_TRUE(summary);
  // The length counts the line feed: 2 + 1 + 5 = 8. The comparison is of the exact text, so a
  // change in key order fails too.
  EXPECT_EQ(summary->dump(),
            R"({"direction":"leftToRight","frames":[5,9],"id":3,"length":8,"paragraphs":2,"text":"Hi\nthere","vertical":false})");
  EXPECT_FALSE(d.story_summary(StoryId{4}));
}

}  // namespace
}  // namespace vt::doc
