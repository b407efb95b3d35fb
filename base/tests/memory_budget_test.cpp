// The import memory budget: both sides of its limit, giving back, holds and the refusal's words.

#include "base/memory_budget.h"

#include <gtest/gtest.h>

namespace vt::base {
namespace {

TEST(MemoryBudget, TakesUpToTheLimitThenStaysSpent) {
  MemoryBudget b("a.idml", 100);
  EXPECT_TRUE(b.take(60));
  EXPECT_TRUE(b.take(40)) << "exactly the limit";
  EXPECT_EQ(b.left(), 0u);
  EXPECT_FALSE(b.spent());
  EXPECT_FALSE(b.take(1)) << "one byte more";
  EXPECT_TRUE(b.spent());
  EXPECT_EQ(b.used(), 100u) << "a refused take counts nothing";
  // A refusal is final: with 50 bytes free again, a take of 1 still fails. A take of 0 passes even
  // then.
  b.give_back(50);
  EXPECT_FALSE(b.take(1)) << "once refused, the import is over";
  EXPECT_TRUE(b.take(0));
}

TEST(MemoryBudget, GivingBackMakesRoomAndThePeakStays) {
  MemoryBudget b("x", 100);
  ASSERT_TRUE(b.take(90));
  b.give_back(80);
  EXPECT_EQ(b.used(), 10u);
  // 10 + 90 reaches the limit exactly, which raises the peak from 90 to 100.
  EXPECT_TRUE(b.take(90));
  EXPECT_EQ(b.peak(), 100u);
  // Giving back more than is in use stops at zero instead of wrapping the unsigned count.
  b.give_back(1000);
  EXPECT_EQ(b.used(), 0u) << "never below nothing";
  // A take larger than what any count could reach does not wrap.
  EXPECT_FALSE(MemoryBudget("y", 100).take(~std::uint64_t{0}));
}

TEST(MemoryBudget, HoldsGiveBackWhatTheyTook) {
  MemoryBudget b("x", 100);
  {
    BudgetHold h(&b);
    ASSERT_TRUE(h.take(30));
    ASSERT_TRUE(h.take(20));
    EXPECT_EQ(b.used(), 50u);
    // The move carries the 50 held bytes along, and they return to the budget when the scope ends.
    BudgetHold moved(std::move(h));
    EXPECT_EQ(moved.held(), 50u);
    // 50 + 51 would be 101, one over the limit. The refused take leaves the held amount alone.
    EXPECT_FALSE(moved.take(51));
    EXPECT_EQ(moved.held(), 50u);
  }
  EXPECT_EQ(b.used(), 0u);
  BudgetHold none;
  EXPECT_TRUE(none.take(~std::uint64_t{0})) << "no budget, nothing counted";
}

TEST(MemoryBudget, TheRefusalNamesTheFileAndTheLimit) {
  // Without a second argument the limit is 1 GiB.
  EXPECT_EQ(MemoryBudget("Brochure.idml").refusal(),
            "Brochure.idml needs more memory to import than the 1 GiB (1073741824 bytes) one import may use");
  MemoryBudget small("Stories/Story_u1.xml", 1000);
  small.set_file("a.indd");
  EXPECT_EQ(small.refusal(), "a.indd needs more memory to import than the 1000 bytes one import may use");
  EXPECT_EQ(byte_size_text(1024), "1 KiB (1024 bytes)");
  EXPECT_EQ(byte_size_text(1023), "1023 bytes");
  EXPECT_EQ(byte_size_text(3u << 20), "3 MiB (3145728 bytes)");
  // The text uses the largest unit that divides the size evenly: 1049600 is no whole number of MiB
  // but is exactly 1025 KiB.
  EXPECT_EQ(byte_size_text((1u << 20) + 1024), "1025 KiB (1049600 bytes)");
}

}  // namespace
}  // namespace vt::base
