// The nearest-key search costs no table for a key too long to be near any name, so an unknown key
// of any length is answered in one pass over it.

#include <gtest/gtest.h>

#include <string>

#include "doc/attr_keys.h"
#include "doc/para_attrs.h"

namespace vt::doc {
namespace {

TEST(AttrKeyCost, KeysFurtherApartThanTheLimitNeedNoTable) {
  const struct {
    std::string_view a;
    std::string_view b;
    std::size_t limit;
    std::optional<std::size_t> distance;
    std::size_t cells;
  } cases[] = {
      {"fil", "fill", 1, 1, 12},
      {"fil", "fill", 0, std::nullopt, 0},  // one letter apart in length: no table for limit 0
      {"spade", "space", 1, 1, 25},
      {"spade", "space", 0, std::nullopt, 25},  // same length: the table decides
      {"a_b_c", "ABC", 0, 0, 9},
      {"abcdefwxyz", "abcdef", 3, std::nullopt, 0},
      {"abcdefxyz", "abcdef", 3, 3, 54},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + std::string(c.b));
    std::size_t cells = 0;
    EXPECT_EQ(edit_distance_within(c.a, c.b, c.limit, &cells), c.distance);
    EXPECT_EQ(cells, c.cells);
    if (c.distance) {
      EXPECT_EQ(edit_distance(c.a, c.b), *c.distance);
    }
  }

  // A key a third of whose length exceeds any name's length is far from every name.
  const std::string huge(400'000, 'x');
  std::size_t cells = 0;
  for (const std::string_view name : k_para_attr_keys)
    EXPECT_EQ(edit_distance_within(huge, name, huge.size() / 3, &cells), std::nullopt);
  EXPECT_EQ(cells, 0u);
  // The answer lists every key, as for a key near none.
  const std::string listed = unknown_attribute("", k_para_attr_keys).substr(std::string_view("unknown attribute ``").size());
  EXPECT_EQ(unknown_attribute(huge, k_para_attr_keys), "unknown attribute `" + huge + "`" + listed);
}

}  // namespace
}  // namespace vt::doc
