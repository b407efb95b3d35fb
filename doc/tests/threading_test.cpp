/*
 * Builds small documents in memory and checks how text frames are chained into threads that share
 * one story, and how such threads are broken up again. The fixture supplies the pages, frames and
 * short texts; a test then links frames with thread or thread_keeping_story, cuts them with
 * unthread_after or remove_from_thread, and reads the result back from the stories. Each story
 * holds its frames in reading order and each text frame names its story, so both directions must
 * agree after a change. check_thread only judges a link and gives the reason for a refusal, and it
 * is stricter than thread in several cases.
 */
#include "doc/threading.h"

#include <gtest/gtest.h>

#include <numeric>

#include <fmt/format.h>

#include "doc/mark_records.h"
#include "doc/parents.h"
#include "doc/tests/page_kit.h"

namespace vt::doc {
namespace {

using page_kit::k_facing;
using page_kit::put;
using Frames = std::vector<ItemId>;

/// Three spreads of pages and a parent spread; frames are empty boxes put on them.
class ThreadingTest : public ::testing::Test {
 protected:
  // Rebuilt for each test, so ids, stories and layers never carry over from one test to another.
  // The tests use spread indexes 0 to 2.
  Document d_ = page_kit::pages(5);

  // The frame comes without a story: its content becomes a text frame only when it is threaded or
  // goes through give_empty_story.
  ItemId frame(std::size_t spread = 0) { return put(d_, spread, 10, 20); }

  /// A text frame holding a story of its own with `text`, and the story's id.
  std::pair<ItemId, StoryId> text_frame(std::string text, std::size_t spread = 0) {
    const ItemId f = frame(spread);
    // The story must exist before text can go in, so the frame gets an empty one first and the
    // text is then inserted at offset 0.
    const StoryId s = *give_empty_story(d_, f);
    Story* story = d_.story_mut(s);
    story->insert(0, text);
    return {f, s};
  }

  // Looks the story up afresh on each call, because a merge or a cut can change it. The frame must
  // exist and already be a text frame, since neither pointer is tested.
  StoryId story_of(ItemId f) const { return d_.item(f)->text_frame()->story; }

  // Turns acceptance into an empty string, so a table of cases can hold accepted and refused pairs
  // side by side. The document is only read, so several checks can run against the same state.
  std::string check_error(ItemId from, ItemId to) const {
    const auto r = check_thread(d_, from, to);
    return r ? "" : r.error().message();
  }
};

TEST_F(ThreadingTest, EmptyFramesShareOneNewStory) {
  const ItemId a = frame();
  const ItemId b = frame(1);
  // Taken after both frames are made, so that only ids handed out by the threading itself are
  // counted.
  const std::uint64_t before = d_.next_id;
  ASSERT_TRUE(check_thread(d_, a, b));
  ASSERT_TRUE(thread(d_, a, b));
  EXPECT_EQ(d_.next_id, before + 1) << "one id for the one story";
  const StoryId s = story_of(a);
  EXPECT_EQ(story_of(b), s);
  EXPECT_EQ(d_.story(s)->frames, (Frames{a, b}));
  EXPECT_EQ(d_.story(s)->text(), "");
  // The second frame turned from an empty box into a text frame as part of the link, and it starts
  // with default options.
  EXPECT_EQ(d_.item(b)->text_frame()->options, TextFrameOptions{});
}

TEST_F(ThreadingTest, OneStoryRunsThroughManyFramesAndSplitsBack) {
  Frames f;
  // The remainder spreads the six frames as 0, 1, 2, 0, 1, 2, so the thread leaves each spread and
  // comes back to it: thread order does not depend on the spread a frame lies on.
  for (std::size_t k = 0; k < 6; ++k) f.push_back(frame(k % 3));
  // Links run from front to back, so the first call creates the story and each later one adds an
  // empty frame at its end.
  for (std::size_t k = 0; k + 1 < f.size(); ++k) ASSERT_TRUE(thread(d_, f[k], f[k + 1])) << k;
  const StoryId s = story_of(f[0]);
  EXPECT_EQ(d_.story(s)->frames, f);
  for (const ItemId id : f) EXPECT_EQ(story_of(id), s);
  EXPECT_EQ(next_frame(d_, f[2]), f[3]);
  EXPECT_EQ(prev_frame(d_, f[2]), f[1]);
  // Both ends of the thread, and an id that no item has, give no neighbour instead of an error.
  EXPECT_FALSE(next_frame(d_, f[5]));
  EXPECT_FALSE(prev_frame(d_, f[0]));
  EXPECT_FALSE(next_frame(d_, ItemId{9999}));

  // The cut falls between f[2] and f[3]. The head keeps story s and the tail moves to a story with
  // a new id.
  ASSERT_TRUE(unthread_after(d_, f[2]));
  EXPECT_EQ(d_.story(s)->frames, (Frames{f[0], f[1], f[2]}));
  const StoryId tail = story_of(f[3]);
  EXPECT_NE(tail, s);
  EXPECT_EQ(d_.story(tail)->frames, (Frames{f[3], f[4], f[5]}));

  // f[4] is the middle of the three tail frames, so its neighbours must close up around it while
  // it gets a story of its own.
  ASSERT_TRUE(remove_from_thread(d_, f[4]));
  EXPECT_EQ(d_.story(tail)->frames, (Frames{f[3], f[5]}));
  EXPECT_EQ(d_.story(story_of(f[4]))->frames, (Frames{f[4]}));

  // Threading the pieces back gives one story again, the later stories gone.
  ASSERT_TRUE(thread(d_, f[2], f[3]));
  // f[4] is put back after f[5], not between f[3] and f[5], which is why the expected order below
  // ends in f[5], f[4].
  ASSERT_TRUE(thread(d_, f[5], f[4]));
  EXPECT_EQ(d_.story(s)->frames, (Frames{f[0], f[1], f[2], f[3], f[5], f[4]}));
  EXPECT_EQ(d_.story(tail), nullptr);
  // Both the tail story and the one f[4] got on removal must be gone; a leftover would raise this
  // count.
  EXPECT_EQ(d_.stories->size(), 1u);
}

TEST_F(ThreadingTest, MergingAppendsTheSecondStoryAfterALineFeed) {
  // The lengths matter for the offsets below: "x" is one character, and with the line feed added
  // in the merge, text of t moves by 2.
  const auto [a, s] = text_frame("x");
  const auto [b, t] = text_frame("yz\nw", 1);
  const ItemId c = frame(2);
  ASSERT_TRUE(thread(d_, b, c));
  // Set only on the receiving story, so the merged direction shows which of the two stories
  // supplied it.
  d_.story_mut(s)->direction = TextDirection::right_to_left;
  // A linked copy of T follows the text to S and reads as out of date.
  const StoryId copy{d_.alloc()};
  Story linked = Story::empty(copy);
  linked.link = StoryLink{t, 7};
  d_.stories.make_mut().emplace(copy, linked);
  // Text ranges of T follow it, shifted past S's text and the line feed.
  Hyperlink link;
  // The range 1 to 3 in t becomes 3 to 5 in s after the shift by 2.
  link.source.kind = HyperlinkSource::Text{t, 1, 3};
  d_.hyperlinks.push_back(link);
  Hyperlink elsewhere;
  // This range lies in a story that takes no part in the merge, so it must come out exactly as it
  // went in.
  elsewhere.source.kind = HyperlinkSource::Text{copy, 0, 1};
  d_.hyperlinks.push_back(elsewhere);
  Placeholder field;
  // The largest possible end offset: adding 2 would wrap it round to 1, so the shift has to stop
  // at the maximum while the start moves from 0 to 2.
  field.anchor.kind = PlaceholderAnchor::Text{t, 0, UINT64_MAX};
  d_.data_merge.placeholders.push_back(field);

  ASSERT_TRUE(thread(d_, a, b));
  const Story& merged = *d_.story(s);
  EXPECT_EQ(merged.text(), "x\nyz\nw");
  EXPECT_EQ(merged.frames, (Frames{a, b, c}));
  // Three paragraphs: "x", "yz" and "w". The line feed between the two texts starts a new
  // paragraph, so "x" and "yz" do not run together.
  EXPECT_EQ(merged.para_count(), 3u);
  EXPECT_EQ(merged.check(), std::nullopt);
  EXPECT_EQ(merged.direction, TextDirection::right_to_left) << "the receiving story keeps its direction";
  EXPECT_EQ(d_.story(t), nullptr);
  EXPECT_EQ(story_of(c), s);
  // The link now names s with a revision one behind the merged story, which is what makes the copy
  // read as out of date.
  EXPECT_EQ(d_.story(copy)->link, (StoryLink{s, merged.rev - 1}));
  EXPECT_EQ(std::get<HyperlinkSource::Text>(d_.hyperlinks[0].source.kind), (HyperlinkSource::Text{s, 3, 5}));
  EXPECT_EQ(std::get<HyperlinkSource::Text>(d_.hyperlinks[1].source.kind), (HyperlinkSource::Text{copy, 0, 1}));
  EXPECT_EQ(std::get<PlaceholderAnchor::Text>(d_.data_merge.placeholders[0].anchor.kind),
            (PlaceholderAnchor::Text{s, 2, UINT64_MAX}))
      << "offsets saturate";
}

// Each story brings one note. After the merge the note from s has id 1 and the note from t has id
// 2, so the two stay distinct and check() finds nothing wrong.
TEST_F(ThreadingTest, MergedStoriesKeepEveryFootnoteUnderItsOwnId) {
  const auto [a, s] = text_frame("x");
  const auto [b, t] = text_frame("y", 1);
  ASSERT_TRUE(d_.story_mut(s)->insert_note(1, "first", ParaFormat{}));
  ASSERT_TRUE(d_.story_mut(t)->insert_note(1, "second", ParaFormat{}));
  ASSERT_TRUE(thread(d_, a, b));
  const Story& merged = *d_.story(s);
  EXPECT_EQ(merged.check(), std::nullopt);
  ASSERT_EQ(merged.notes.size(), 2u);
  EXPECT_EQ(merged.notes[0]->id, 1u);
  EXPECT_EQ(merged.notes[1]->id, 2u);
  EXPECT_EQ(merged.notes[1]->text.text(), "second");
}

TEST_F(ThreadingTest, ThreadingIntoAThreadsMiddleLeavesTheHeadItsOwnStory) {
  const auto [a, s] = text_frame("a");
  const auto [b, t] = text_frame("b");
  const ItemId c = frame();
  ASSERT_TRUE(thread(d_, b, c));
  // A mark on the old story, used below to see that the frame left behind keeps the setting while
  // the receiving story does not pick it up.
  d_.story_mut(t)->vertical = true;

  // The check refuses because b already flows into c. It changes nothing, so the call to thread
  // below starts from the same document and shows that thread itself goes ahead and breaks that
  // link.
  EXPECT_EQ(check_error(a, c), fmt::format("text already flows into {} from another frame: break that thread first",
                                           id_text(c)));
  ASSERT_TRUE(thread(d_, a, c));
  EXPECT_EQ(d_.story(s)->frames, (Frames{a, c}));
  EXPECT_EQ(d_.story(s)->text(), "a\nb") << "the text of the whole thread moves";
  // Read from the frame after the change, without relying on its being t: what counts is that b
  // has a story to itself with the vertical setting.
  const StoryId head = story_of(b);
  EXPECT_EQ(d_.story(head)->frames, (Frames{b}));
  EXPECT_TRUE(d_.story(head)->vertical);
  EXPECT_TRUE(frame_vertical(d_, *d_.item(b)));
  EXPECT_FALSE(frame_vertical(d_, *d_.item(a)));
}

TEST_F(ThreadingTest, AnEmptyFrameJoinsTheFrontOfAStoryThatIsKept) {
  const auto [b, t] = text_frame("body");
  const ItemId c = frame(1);
  ASSERT_TRUE(thread(d_, b, c));
  const ItemId a = frame(2);
  const std::uint64_t before = d_.next_id;
  ASSERT_TRUE(check_thread(d_, a, b));
  // Unlike thread, where the first frame's story receives the text, this keeps the story of the
  // second frame and puts the first frame in front of it. Story t therefore survives with its id,
  // and no new id is used.
  ASSERT_TRUE(thread_keeping_story(d_, a, b));
  EXPECT_EQ(d_.next_id, before);
  EXPECT_EQ(d_.story(t)->frames, (Frames{a, b, c}));
  EXPECT_EQ(story_of(a), t);

  // A frame with an empty story of its own gives that story up.
  const ItemId z = frame();
  const StoryId own = *give_empty_story(d_, z);
  ASSERT_TRUE(thread(d_, c, frame()));  // lengthen the thread; the front stays a
  // Cuts a off so that b heads a story again. That story has to be read from b afterwards, because
  // a keeps the old one.
  ASSERT_TRUE(unthread_after(d_, a));
  const StoryId rest = story_of(b);
  ASSERT_TRUE(thread_keeping_story(d_, z, b));
  EXPECT_EQ(d_.story(own), nullptr);
  EXPECT_EQ(d_.story(rest)->frames.front(), z);
}

TEST_F(ThreadingTest, CheckRefusesWithTheReason) {
  const ItemId a = frame();
  const ItemId b = frame();
  const ItemId line = frame();
  // The frames from here on are ordinary boxes altered in one respect each, so each refusal has a
  // single cause.
  d_.item_mut(line)->shape = Shape::graphic_line;
  const ItemId group = frame();
  d_.item_mut(group)->content.kind = Content::Group{};
  const ItemId locked = frame();
  d_.item_mut(locked)->locked = true;
  Layer locked_layer;
  locked_layer.id = LayerId{d_.alloc()};
  locked_layer.locked = true;
  d_.layers.push_back(locked_layer);
  const ItemId on_locked_layer = frame();
  // Here the layer is locked and the item is not; the frame above has it the other way round. Both
  // must give the same message.
  d_.item_mut(on_locked_layer)->layer = locked_layer.id;
  add_parent(d_, k_facing, "A", "Parent", 1, Margins{}, 12.0);
  add_parent(d_, k_facing, "B", "Parent", 1, Margins{}, 12.0);
  // The id is copied out before the box is moved into the parent's item list, since the moved-from
  // item should not be read.
  auto on_parent = [&](std::size_t p) {
    Item it = page_kit::box(d_, 0, 10);
    const ItemId id = it.id;
    d_.parent_mut(p).items.emplace_back(std::move(it));
    return id;
  };
  // Two frames on parent 0 and one on parent 1 give the table a pair on the same parent, which is
  // allowed, and a pair on different parents, which is not.
  const ItemId p0 = on_parent(0);
  const ItemId p0b = on_parent(0);
  const ItemId p1 = on_parent(1);
  const auto [t1, s1] = text_frame("one");
  const ItemId t2 = frame();
  ASSERT_TRUE(thread(d_, t1, t2));

  struct Case {
    ItemId from, to;
    std::string message;
  };
  // An empty message means the pair is accepted. The two unknown ids differ, so the message shows
  // which side was looked up, and frame a can recur because checking leaves it unchanged.
  const Case cases[] = {
      {a, a, "cannot thread a frame to itself"},
      {ItemId{9999}, a, "no such item i9999"},
      {a, ItemId{9998}, "no such item i9998"},
      {line, a, fmt::format("{} is not a text frame or an empty frame", id_text(line))},
      {a, group, fmt::format("{} is not a text frame or an empty frame", id_text(group))},
      {locked, a, fmt::format("{} is locked or on a locked layer", id_text(locked))},
      {a, on_locked_layer, fmt::format("{} is locked or on a locked layer", id_text(on_locked_layer))},
      {p0, p1, "frames on a parent spread thread only to frames on the same parent"},
      {a, p0, "frames on a parent spread thread only to frames on the same parent"},
      {p0, p0b, ""},
      {a, b, ""},
      {t1, t2, "the frames are already in the same thread"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(check_error(c.from, c.to), c.message);
  }
  // The check refused this very pair above, yet thread accepts it. A caller that wants the
  // stricter rules must run check_thread first.
  EXPECT_TRUE(thread(d_, line, a)) << "only the check refuses a graphic line";
  const auto bad = thread(d_, a, group);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "can only thread text frames or empty frames");
}

TEST_F(ThreadingTest, GeneratedStoriesTakeOnlyAnEmptyFirstFrame) {
  const auto [notes, endnotes] = text_frame("1. A note");
  // What makes a story generated is that the document names it here, or in its index or table of
  // contents; the story itself carries no mark.
  d_.endnote_story = endnotes;
  const auto [body, body_story] = text_frame("body");
  const ItemId empty = frame();
  struct Case {
    ItemId from, to;
    const char* message;
  };
  // Body text may not be joined with a generated story from either side, and the message depends
  // on the direction. An empty frame holds no text to merge, so it may go before or after.
  const Case cases[] = {
      {notes, body, "cannot merge body text into a generated story"},
      {body, notes, "a generated story can only take a new empty first frame"},
      {empty, notes, ""},
      {notes, empty, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(check_error(c.from, c.to), c.message);

  d_.endnote_story.reset();
  // With the reference cleared, the same pair passes. Each kind of reference is then set alone, so
  // a refusal can come only from that one.
  EXPECT_EQ(check_error(body, notes), "");
  d_.index = IndexSpec{};
  d_.index->story = endnotes;
  EXPECT_EQ(check_error(body, notes), "a generated story can only take a new empty first frame");
  d_.index.reset();
  d_.toc = Toc{};
  d_.toc->story = endnotes;
  EXPECT_EQ(check_error(body, notes), "a generated story can only take a new empty first frame");
}

TEST_F(ThreadingTest, LinkedStoriesAreNeverMergedAway) {
  const auto [src_frame, source] = text_frame("");
  const auto [copy_frame, copy] = text_frame("copy");
  // The frame called copy_frame now shows a story that takes its text from source, at revision 1.
  d_.story_mut(copy)->link = StoryLink{source, 1};
  const auto [other, other_story] = text_frame("other");
  const ItemId empty = frame();
  const std::string refused = "unlink the linked story before merging its text";
  EXPECT_EQ(check_error(other, copy_frame), refused) << "a linked story's text cannot join another";
  EXPECT_EQ(check_error(copy_frame, other), refused) << "a linked story takes no text";
  // An empty frame brings neither text nor a story, so the linked story simply gains a frame and
  // its link is not disturbed.
  EXPECT_EQ(check_error(copy_frame, empty), "");
  EXPECT_EQ(check_error(empty, copy_frame), "") << "an empty first frame keeps the linked story";
  // The source story has no text at all, yet it still counts as a story to be merged, so the pair
  // is refused.
  EXPECT_EQ(check_error(copy_frame, src_frame), refused) << "the link would loop back";
  // This rule is enforced by thread as well as by the check, unlike the one on graphic lines.
  EXPECT_FALSE(thread(d_, other, copy_frame));
}

TEST_F(ThreadingTest, UnthreadingNeedsAThreadedTextFrame) {
  const auto [a, s] = text_frame("solo");
  const std::uint64_t rev = d_.story(s)->rev;
  // A copy of the whole document from before the change. Comparing addresses with it shows which
  // parts the edit replaced and which are still shared.
  const Document kept = d_;
  ASSERT_TRUE(unthread_after(d_, a));
  // The revision goes up even though nothing followed the frame, so the call counts as a change to
  // the story.
  EXPECT_EQ(d_.story(s)->rev, rev + 1);
  EXPECT_EQ(d_.story(s)->frames, (Frames{a}));
  // Nothing followed the frame: the story was copied for the change but its thread still shared.
  EXPECT_NE(d_.story(s), kept.story(s));
  EXPECT_TRUE(d_.story(s)->frames.same_object(kept.story(s)->frames));

  const auto single = remove_from_thread(d_, a);
  ASSERT_FALSE(single);
  EXPECT_EQ(single.error().message(), fmt::format("frame {} is not threaded to another frame", id_text(a)));
  const ItemId empty = frame();
  // The item exists but is not yet a text frame, and it is reported with the same message as a
  // missing one.
  EXPECT_EQ(unthread_after(d_, empty).error().message(), fmt::format("no such item {}", id_text(empty)));
  // Leaves the frame naming a story that is no longer there, to reach the error for a missing
  // story.
  d_.stories.make_mut().erase(s);
  EXPECT_EQ(remove_from_thread(d_, a).error().message(), fmt::format("no such story {}", id_text(s)));
}

}  // namespace
}  // namespace vt::doc
