/*
 * Pins down how two value holders treat copies. Copies of a Shared point at one object until
 * make_mut is called on one of them while it is shared, whereas a Boxed copy gets its own value at
 * once and may also be empty. The tests compare addresses as well as contents, since equal
 * contents alone would not show whether a copy was made.
 */
#include "base/boxed.h"
#include "base/shared.h"

#include <array>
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
  // The address of a is unchanged, so the copy was made for b, the side that asked to edit.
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

TEST(BoxedTest, AnEmptyBoxIsOnePointerAndCopiesNeverShareTheValue) {
  static_assert(sizeof(Boxed<std::array<char, 512>>) == sizeof(void*));
  Boxed<std::string> a;
  EXPECT_FALSE(a);
  EXPECT_EQ(a, Boxed<std::string>(std::nullopt));
  a = std::string("linked");
  Boxed<std::string> b = a;
  b->append(" copy");
  EXPECT_EQ(*a, "linked") << "a copy's edit leaves the original";
  EXPECT_NE(a, b);
  // Assigning over a box that already holds a value replaces that value, here "linked copy".
  b = a;
  EXPECT_EQ(a, b) << "equal values, apart";
  EXPECT_NE(&*a, &*b);
  Boxed<std::string> moved = std::move(b);
  EXPECT_EQ(*moved, "linked");
  moved.reset();
  EXPECT_FALSE(moved.has_value());
  EXPECT_NE(moved, a);
}

}  // namespace
}  // namespace vt::base
