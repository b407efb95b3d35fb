#pragma once
// Checks shared by the tests of the chunked containers.

#include <utility>

#include <gtest/gtest.h>

namespace vt::doc::test_containers {

/// A value that counts its copies, for tests of what an edit of a shared container copies.
struct Counted {
  static inline int copies = 0;
  int v = 0;
  Counted(int x = 0) : v(x) {}  // NOLINT: implicit for brevity
  Counted(const Counted& o) : v(o.v) { ++copies; }
  Counted& operator=(const Counted& o) {
    v = o.v;
    ++copies;
    return *this;
  }
  Counted(Counted&&) = default;
  Counted& operator=(Counted&&) = default;
  friend bool operator==(const Counted&, const Counted&) = default;
};

/// A moved-from container is empty, its count included, and a self-move keeps the elements.
template <class C>
void expect_moves_leave_empty(const C& original) {
  ASSERT_FALSE(original.empty());
  C a = original;
  C b = std::move(a);
  EXPECT_EQ(b, original);
  EXPECT_EQ(a.size(), 0u);  // NOLINT: checking the moved-from state on purpose
  EXPECT_EQ(a.begin(), a.end());
  a = std::move(b);
  EXPECT_EQ(a, original);
  EXPECT_TRUE(b.empty());  // NOLINT
  a = std::move(a);        // NOLINT: self-move keeps the elements
  EXPECT_EQ(a, original);
}

}  // namespace vt::doc::test_containers
