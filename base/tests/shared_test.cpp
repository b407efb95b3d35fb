#include "base/shared.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vt::base {
namespace {

TEST(SharedTest, MakeMutCopiesOnlyWhenShared) {
  Shared<std::vector<int>> a(std::vector<int>{1, 2, 3});
  const std::vector<int>* original = &*a;

  a.make_mut().push_back(4);  // sole owner: edits in place
  EXPECT_EQ(&*a, original);

  Shared<std::vector<int>> b = a;
  EXPECT_TRUE(b.same_object(a));
  b.make_mut().push_back(5);  // shared: b unshares, a is untouched
  EXPECT_FALSE(b.same_object(a));
  EXPECT_EQ(*a, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(*b, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(&*a, original);
}

TEST(SharedTest, DefaultHoldsADefaultValueAndComparesByValue) {
  Shared<std::string> a;
  EXPECT_EQ(*a, "");
  Shared<std::string> b(std::string("x"));
  Shared<std::string> c(std::string("x"));
  EXPECT_FALSE(b.same_object(c));
  EXPECT_TRUE(b == c);
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace vt::base
