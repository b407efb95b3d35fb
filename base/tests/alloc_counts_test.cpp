// The counting operators themselves: a counter that read nothing would let every bound that rests
// on it pass. Executables of their own, one for each library, since they replace operator new.

#include "base/tests/alloc_counts.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace vt::test_tools {
namespace {

struct alignas(64) Wide {
  char bytes[64];
};

// Out of line, so that the compiler cannot drop a new paired with its delete.
[[gnu::noinline]] void* keep(void* p) {
  asm volatile("" : : "r"(p) : "memory");
  return p;
}

TEST(AllocCounts, CountEveryFormOnlyWhileArmed) {
  const AllocCounts start = alloc_counts();
  delete static_cast<int*>(keep(new int(1)));
  EXPECT_EQ((alloc_counts() - start).allocations, 0u) << "counted while not armed";

  arm_alloc_counts(true);
  const AllocCounts before = alloc_counts();
  delete static_cast<int*>(keep(new int(1)));
  delete[] static_cast<char*>(keep(new char[100]));
  delete static_cast<Wide*>(keep(new Wide));
  operator delete(keep(operator new(7, std::nothrow)));
  operator delete(nullptr);
  const AllocCounts seen = alloc_counts() - before;
  arm_alloc_counts(false);
  EXPECT_EQ(seen.allocations, 4u);
  EXPECT_EQ(seen.frees, 4u) << "a delete of null is not a free";
  EXPECT_EQ(seen.bytes, sizeof(int) + 100 + sizeof(Wide) + 7);
}

#if defined(VT_ALLOC_HELD)
TEST(AllocPeak, SeesTheMostHeldAndNotWhatWasHeldBefore) {
  const auto held_before = std::make_unique<std::vector<char>>(1 << 20);
  const AllocPeak peak;
  EXPECT_LT(peak.peak(), 1024u);
  for (int i = 0; i < 2; ++i) {
    std::vector<char> block(300'000);
    keep(block.data());
  }
  EXPECT_GE(peak.peak(), 300'000u);
  EXPECT_LT(peak.peak(), 600'000u) << "two blocks freed in turn are never held at once";
}
#endif

TEST(AllocWatch, KeepsTheLargestAndRefusesPastTheLimit) {
  const AllocWatch watch(100'000);
  delete[] static_cast<char*>(keep(new char[60'000]));
  EXPECT_EQ(watch.largest(), 60'000u);
  EXPECT_THROW(keep(new char[100'001]), std::bad_alloc);
  EXPECT_EQ(operator new(100'001, std::nothrow), nullptr);
  EXPECT_EQ(watch.largest(), 100'001u);
  delete[] static_cast<char*>(keep(new char[100'000]));
}

}  // namespace
}  // namespace vt::test_tools
