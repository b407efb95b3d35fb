/*
 * Checks the text forms of ids, the choice of the next free id within a record and the map ordered
 * by id. FreshIds is held against repeated calls of next_local_id, and the error messages build on
 * the same text forms.
 */
#include <limits>

#include <gtest/gtest.h>

#include "doc/doc_error.h"
#include "doc/id_map.h"
#include "doc/ids.h"
#include "doc/story_internal.h"

namespace vt::doc {
namespace {

TEST(RootIdsTest, TextAndDebugForms) {
  EXPECT_EQ(id_text(ItemId{12}), "i12");
  EXPECT_EQ(id_text(StoryId{3}), "s3");
  EXPECT_EQ(id_text(LayerId{0}), "l0");
  EXPECT_EQ(id_text(SpreadId{40}), "sp40");
  EXPECT_EQ(debug_text(StoryId{7}), "StoryId(7)");
  EXPECT_EQ(debug_text(AssetId{9}), "AssetId(9)");
}

TEST(RootIdsTest, NextLocalIdFillsTheFirstGapOnlyWhenTheTopIsTaken) {
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::vector<std::uint64_t> keys;
    std::uint64_t expected;
  };
  // One past the highest key is taken, so {1, 2, 7} gives 8 and the gap stays. Just when the
  // highest possible value is in use does the search start from 1: {1, 2, top} gives 3. The keys
  // need not be sorted.
  const Case cases[] = {
      {{}, 1}, {{1, 2, 7}, 8}, {{1, 2, top}, 3}, {{top, 2, 1, 3}, 4}, {{top}, 1}, {{5, top}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(next_local_id(c.keys), c.expected);
}

// Each id taken is the one `next_local_id` gives over the ids in use and those taken before it,
// below the top, at it and past it.
TEST(RootIdsTest, FreshIdsTakeWhatNextLocalIdWouldGiveEachTime) {
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  const std::vector<std::vector<std::uint64_t>> used = {
      {}, {1, 2, 7}, {top - 2, 1, 2}, {top - 1}, {top}, {1, 3, top}, {2, top - 1, top}};
  for (const auto& u : used) {
    story_detail::FreshIds fresh(u);
    std::vector<std::uint64_t> all = u;
    // Five ids are enough to cross the top: with top - 2, 1 and 2 in use come top - 1 and top,
    // then the gaps 3, 4 and 5.
    for (int k = 0; k < 5; ++k) {
      const std::uint64_t want = next_local_id(all);
      EXPECT_EQ(fresh.take(), want) << "after " << all.size() << " ids";
      all.push_back(want);
    }
  }
}

TEST(RootIdsTest, ErrorMessagesUseTheTextForms) {
  EXPECT_EQ(DocError::no_such_item(ItemId{12}).message(), "no such item i12");
  EXPECT_EQ(DocError::no_such_story(StoryId{4}).message(), "no such story s4");
  EXPECT_EQ(DocError::no_such_page(3).message(), "no such page 3");
  EXPECT_EQ(DocError::no_such_layer(LayerId{2}).message(), "no such layer l2");
  EXPECT_EQ(DocError::plain("the text").message(), "the text");
}

TEST(RootIdsTest, IdMapKeepsEntriesInIdOrder) {
  // For a repeated key from_unsorted keeps the later value, 3, while emplace leaves the present
  // one and returns false.
  IdMap<StoryId, int> m = IdMap<StoryId, int>::from_unsorted({{StoryId{10}, 1}, {StoryId{2}, 2}, {StoryId{10}, 3}});
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.begin()->first, StoryId{2});
  EXPECT_EQ(m.at(StoryId{10}), 3);
  EXPECT_FALSE(m.emplace(StoryId{2}, 9));
  EXPECT_EQ(m.at(StoryId{2}), 2);
  EXPECT_TRUE(m.emplace(StoryId{5}, 5));
  m.insert_or_assign(StoryId{1}, 7);
  std::vector<std::uint64_t> order;
  for (const auto& [k, v] : m) order.push_back(k.value);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 2, 5, 10}));
  EXPECT_TRUE(m.erase(StoryId{5}));
  EXPECT_FALSE(m.erase(StoryId{5}));
  EXPECT_FALSE(m.contains(StoryId{5}));
  EXPECT_THROW((void)m.at(StoryId{5}), base::Fault);
}

}  // namespace
}  // namespace vt::doc
