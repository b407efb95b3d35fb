// Page numbers worked out for every page in one pass agree with the number of each page alone, over
// sections that start anywhere, repeat starts, continue the count or restart it.

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "doc/document.h"

namespace vt::doc {
namespace {

// Without a number the section carries on the count of the pages before it.
Section starting(std::uint64_t start, std::optional<std::uint32_t> number) {
  Section s;
  s.start = start;
  s.start_number = number;
  return s;
}

// The table rows check both functions against numbers written out by hand; the random rounds can
// check only that the two agree.
TEST(PageNumbers, OnePassAgreesWithEachPageAlone) {
  const std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
  // The start decides where a section applies, not its place in the list, except that the last
  // listed wins among equal starts. Counting stops at the largest 32-bit value: from top - 1 on
  // page 1, page 2 gets top and so do the pages after it.
  const struct {
    const char* what;
    std::vector<Section> sections;
    std::vector<std::uint32_t> numbers;  // of pages 0 to 5
  } cases[] = {
      {"none", {}, {1, 2, 3, 4, 5, 6}},
      {"restart", {starting(2, 10)}, {1, 2, 10, 11, 12, 13}},
      {"continue after a restart", {starting(1, 5), starting(3, std::nullopt)}, {1, 5, 6, 7, 8, 9}},
      {"equal starts: the last listed", {starting(2, 7), starting(2, 20)}, {1, 2, 20, 21, 22, 23}},
      {"listed out of order", {starting(4, 1), starting(0, 3)}, {3, 4, 5, 6, 1, 2}},
      {"a continuing first section", {starting(0, std::nullopt), starting(3, std::nullopt)}, {1, 2, 3, 4, 5, 6}},
      {"saturating", {starting(1, top - 1)}, {1, top - 1, top, top, top, top}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document d;
    d.sections = c.sections;
    EXPECT_EQ(d.page_numbers(6), c.numbers);
    for (std::uint64_t q = 0; q < 6; ++q) EXPECT_EQ(d.page_number(q), c.numbers[q]) << q;
  }

  // The fixed seed repeats the same documents on each run of a build, so a reported round can be
  // looked at again.
  std::mt19937 random(20261219);
  for (int round = 0; round < 200; ++round) {
    Document d;
    const std::size_t pages = 1 + random() % 60;
    for (std::size_t k = random() % 12; k > 0; --k) {
      const bool restart = random() % 2 == 0;
      // Starts reach up to two past the page count, so some sections begin after the last page.
      d.sections.push_back(starting(random() % (pages + 3), restart ? std::optional<std::uint32_t>(random() % 50) : std::nullopt));
    }
    const auto numbers = d.page_numbers(pages);
    ASSERT_EQ(numbers.size(), pages);
    for (std::uint64_t q = 0; q < pages; ++q) ASSERT_EQ(numbers[q], d.page_number(q)) << round << " " << q;
  }
}

}  // namespace
}  // namespace vt::doc
