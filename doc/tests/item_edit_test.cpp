/*
 * Builds small documents in memory, edits a copy through `insert_item` and `remove_item`, and
 * compares the copy with the document it came from. The untouched original serves both as the
 * expected state and as proof that an edit to one copy does not show in another. Results are read
 * back as id lists, as `find` paths and as the frame lists of stories, since removing a text frame
 * must also change the story it belongs to.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "doc/document.h"
#include "doc/tests/item_fixtures.h"

namespace vt::doc {
namespace {

using namespace test_items;

// Lists the outermost ids alone, so a group shows as one entry without its members. The spread is
// dereferenced unchecked: `ref` must name one that exists.
std::vector<std::uint64_t> top_ids(const Document& d, SpreadRef ref) {
  std::vector<std::uint64_t> ids;
  for (const auto& it : d.spread(ref)->items) ids.push_back(it->id.value);
  return ids;
}

TEST(InsertItem, PositionsInTheStackingOrder) {
  struct Case {
    std::optional<std::size_t> position;
    std::vector<std::uint64_t> order;
  };
  // Position 7 lies past the end of a two-item spread and gives the same order as no position: the
  // item goes last.
  const Case cases[] = {{0, {9, 1, 2}}, {1, {1, 9, 2}}, {2, {1, 2, 9}}, {7, {1, 2, 9}}, {std::nullopt, {1, 2, 9}}};
  for (const Case& c : cases) {
    Document d = document_of({spread_of(100, {frame(1), frame(2)})});
    auto id = d.insert_item(SpreadRef::doc_spread(0), frame(9), c.position);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, ItemId{9});
    EXPECT_EQ(top_ids(d, SpreadRef::doc_spread(0)), c.order);
    // The expected place comes from the expected order: in {1, 9, 2} the 9 stands at 1, so `find`
    // must return the one-step path {1}.
    const auto at = static_cast<std::size_t>(std::find(c.order.begin(), c.order.end(), 9) - c.order.begin());
    EXPECT_EQ(d.find(ItemId{9}), (ItemLoc{SpreadRef::doc_spread(0), {at}}));
  }
}

TEST(InsertItem, RefusesMissingSpreadsAndIdsInUse) {
  const Document before = document_of({spread_of(100, {frame(1), group_of(2, {frame(3)})})}, {spread_of(101, {frame(4)})});
  struct Case {
    SpreadRef ref;
    Item item;
    std::string_view message;
  };
  // An id must be unique across document spreads, parent spreads and group members. The group with
  // 8 and 3 collides with the 3 nested in group 2; the last case collides with itself, holding 8
  // twice.
  const Case cases[] = {
      {SpreadRef::doc_spread(7), frame(9), "no spread Doc(7)"},
      {SpreadRef::parent_spread(2), frame(9), "no spread Parent(2)"},
      {SpreadRef::doc_spread(0), frame(1), "item i1 already exists"},
      {SpreadRef::doc_spread(0), frame(4), "item i4 already exists"},  // on a parent spread
      {SpreadRef::doc_spread(0), group_of(9, {frame(8), frame(3)}), "item i3 already exists"},
      {SpreadRef::parent_spread(0), group_of(9, {frame(8), frame(8)}), "item i8 already exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Document d = before;
    auto r = d.insert_item(c.ref, c.item);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
    // Identity is compared rather than contents, so a refused insertion that copied the list and
    // left it equal would still fail.
    EXPECT_TRUE(d.spreads.same_object(before.spreads));
    EXPECT_TRUE(d.parents.same_object(before.parents));
  }
}

TEST(RemoveItem, RoundTripsWithInsertAndLeavesTheEarlierVersion) {
  const Document before = document_of({spread_of(100, {frame(1), group_of(2, {frame(3), frame(4)}), frame(5)}),
                                       spread_of(101, {frame(6)})});
  Document d = before;
  auto removed = d.remove_item(ItemId{2});
  ASSERT_TRUE(removed);
  EXPECT_EQ((*removed)->children().size(), 2u);
  // Members 3 and 4 leave along with their group, and 5 moves from place 2 to place 1.
  EXPECT_EQ(top_ids(d, SpreadRef::doc_spread(0)), (std::vector<std::uint64_t>{1, 5}));
  EXPECT_EQ(d.item(ItemId{3}), nullptr);
  EXPECT_EQ(d.find(ItemId{5}), (ItemLoc{SpreadRef::doc_spread(0), {1}}));
  // Place 1 is where the group stood, so putting it back there makes the spread equal to the
  // original by value.
  ASSERT_TRUE(d.insert_item(SpreadRef::doc_spread(0), **removed, 1));
  EXPECT_EQ(*(*d.spreads)[0], *(*before.spreads)[0]);

  auto member = d.remove_item(ItemId{4});
  ASSERT_TRUE(member);
  EXPECT_EQ((*member)->id, ItemId{4});
  // Group 2 stays behind with 3 as its one member, while the earlier version still has both.
  EXPECT_EQ(d.item(ItemId{2})->children().size(), 1u);
  EXPECT_EQ(before.item(ItemId{2})->children().size(), 2u);
  EXPECT_NE(before.item(ItemId{4}), nullptr);
  // No edit reached the second spread, so both versions must still share it.
  EXPECT_TRUE((*d.spreads)[1].same_object((*before.spreads)[1]));

  auto missing = d.remove_item(ItemId{12});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "no such item i12");
}

// Names a story without creating it; the caller has to add the story to the document.
Item text_frame(std::uint64_t id, std::uint64_t story) {
  Item it = frame(id);
  it.content.kind = TextFrame{};
  it.text_frame_mut()->story = StoryId{story};
  return it;
}

TEST(RemoveItem, TakesFramesOutOfTheirThreads) {
  Document base = document_of({spread_of(100, {text_frame(5, 50), text_frame(6, 50), group_of(2, {text_frame(7, 50), text_frame(8, 60)}),
                                               text_frame(9, 70)})});
  auto& stories = base.stories.make_mut();
  // Thread order 5, 7, 6 differs from stacking order, and 7 sits inside group 2. Story 70, named
  // by frame 9, is left out on purpose for the refusal at the end.
  for (const auto& [sid, frames] : std::vector<std::pair<std::uint64_t, std::vector<std::uint64_t>>>{
           {50, {5, 7, 6}}, {60, {8}}}) {
    Story s = Story::empty(StoryId{sid});
    for (auto f : frames) s.frames.push_back(ItemId{f});
    stories.emplace(StoryId{sid}, s);
  }
  const auto frames_of = [](const Document& d, std::uint64_t sid) {
    std::vector<std::uint64_t> ids;
    for (ItemId f : d.story(StoryId{sid})->frames) ids.push_back(f.value);
    return ids;
  };

  Document one = base;
  ASSERT_TRUE(one.remove_item(ItemId{7}));
  EXPECT_EQ(frames_of(one, 50), (std::vector<std::uint64_t>{5, 6}));
  EXPECT_EQ(frames_of(base, 50), (std::vector<std::uint64_t>{5, 7, 6}));

  Document group = base;
  ASSERT_TRUE(group.remove_item(ItemId{2}));
  EXPECT_EQ(frames_of(group, 50), (std::vector<std::uint64_t>{5, 6}));
  EXPECT_EQ(group.story(StoryId{60}), nullptr);  // its only frame went with the group
  ASSERT_NE(base.story(StoryId{60}), nullptr);

  Document all = base;
  // These two leave story 50 with 7 alone; removing group 2 then takes 7 and 8, which empties both
  // stories and drops them.
  for (std::uint64_t f : {5, 6}) ASSERT_TRUE(all.remove_item(ItemId{f}));
  ASSERT_TRUE(all.remove_item(ItemId{2}));
  EXPECT_TRUE(all.stories->empty());

  auto orphan = base.remove_item(ItemId{9});
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error().message(), "no such story s70");
}

TEST(NewStoryDirection, FollowsTheBinding) {
  Document d;
  EXPECT_EQ(d.new_story_direction(), TextDirection::left_to_right);
  d.settings.right_to_left_binding = true;
  EXPECT_EQ(d.new_story_direction(), TextDirection::right_to_left);
}

}  // namespace
}  // namespace vt::doc
