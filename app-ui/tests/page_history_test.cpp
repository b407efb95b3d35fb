// The page history: jumps back and forward, the forward entries dropped by a new jump, deleted
// pages skipped, and the 256-entry limit on both sides.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app-ui/canvas/page_history.h"

namespace vt::app_ui::canvas {
namespace {

using Ids = std::vector<std::uint64_t>;
const Ids k_all{1, 2, 3, 4, 5, 6, 7, 8, 9};

/// A jump as the view makes one: leave where the view was, visit where it went.
void jump(PageHistory& h, std::uint64_t from, double dx, std::uint64_t to) {
  h.leave(from, dx, 0.0);
  h.visit(to, 0.0, 0.0);
}

TEST(PageHistory, GoesBackAndForwardToWhereEachPageWasLeft) {
  PageHistory h;
  EXPECT_FALSE(h.can_go(-1, k_all));
  EXPECT_FALSE(h.go(-1, k_all));
  jump(h, 1, 11.0, 5);
  jump(h, 5, 55.0, 9);
  ASSERT_EQ(h.entries().size(), 3u);
  EXPECT_EQ(h.go(-1, k_all), (HistoryEntry{5, 55.0, 0.0}));
  EXPECT_EQ(h.go(-1, k_all), (HistoryEntry{1, 11.0, 0.0}));
  EXPECT_FALSE(h.can_go(-1, k_all));
  EXPECT_FALSE(h.go(-1, k_all));
  EXPECT_EQ(h.current(), 0u);
  EXPECT_EQ(h.go(1, k_all), (HistoryEntry{5, 55.0, 0.0}));
  // Going back and jumping again drops the forward entries.
  ASSERT_TRUE(h.go(-1, k_all));
  jump(h, 1, 12.0, 3);
  EXPECT_EQ(h.entries(), (std::vector<HistoryEntry>{{1, 12.0, 0.0}, {3, 0.0, 0.0}}));
  EXPECT_FALSE(h.can_go(1, k_all));
}

TEST(PageHistory, VisitingTheCurrentPageOnlyMovesItsOffset) {
  PageHistory h;
  jump(h, 1, 0.0, 2);
  h.visit(2, 7.0, -3.0);
  EXPECT_EQ(h.entries(), (std::vector<HistoryEntry>{{1, 0.0, 0.0}, {2, 7.0, -3.0}}));
  EXPECT_EQ(h.current(), 1u);
}

TEST(PageHistory, SkipsDeletedPagesAndTheCurrentPageBothWays) {
  PageHistory h;
  jump(h, 1, 0.0, 2);
  jump(h, 2, 0.0, 1);  // 1 again
  jump(h, 1, 0.0, 3);
  jump(h, 3, 0.0, 4);
  // Entries 1 2 1 3 4; page 3 is deleted.
  const Ids without_3{1, 2, 4};
  EXPECT_EQ(h.go(-1, without_3)->page, 1u);
  EXPECT_EQ(h.current(), 2u);
  // Back from 1: the next older entry of another page is 2.
  EXPECT_EQ(h.go(-1, without_3)->page, 2u);
  EXPECT_EQ(h.go(1, without_3)->page, 1u);
  EXPECT_EQ(h.go(1, without_3)->page, 4u) << "page 3 is skipped forward too";
  // When every older entry is deleted or names the page in view, nothing moves.
  EXPECT_FALSE(h.can_go(-1, Ids{4}));
  EXPECT_FALSE(h.go(-1, Ids{4}));
  EXPECT_EQ(h.current(), 4u);
}

TEST(PageHistory, KeepsTheLastTwoHundredFiftySixEntries) {
  EXPECT_EQ(PageHistory::k_max_entries, 256u);
  for (const std::size_t visits : {255u, 256u, 257u, 300u}) {
    SCOPED_TRACE(visits);
    PageHistory h;
    for (std::uint64_t page = 1; page <= visits; ++page) h.visit(page, 0.0, 0.0);
    const std::size_t kept = std::min<std::size_t>(visits, 256);
    ASSERT_EQ(h.entries().size(), kept);
    EXPECT_EQ(h.entries().front().page, visits - kept + 1);
    EXPECT_EQ(h.entries().back().page, visits);
    EXPECT_EQ(h.current(), kept - 1);
  }
  // The search spans the whole list: back to the oldest entry, forward to the newest.
  PageHistory h;
  for (std::uint64_t page = 1; page <= 256; ++page) h.visit(page, 0.0, 0.0);
  ASSERT_TRUE(h.go(-1, Ids{1}));
  EXPECT_EQ(h.current(), 0u);
  EXPECT_EQ(h.go(1, Ids{256})->page, 256u);
}

}  // namespace
}  // namespace vt::app_ui::canvas
