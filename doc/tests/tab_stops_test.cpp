/*
 * Checks the rules for a paragraph's tab stops on the way in from each source: values set one by
 * one, whole lists, lists read from JSON, lists from a file and imported measures. The strict
 * checks return an error text for a bad value, while the sanitizing readers repair the list and go
 * on. Both routes end in the same normal form, with stops sorted, near ones merged and positions
 * held between 0 and 15552. The last test fixes the stored JSON.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/tab_stops.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

// align_on is left at its default, so tests can see when the code under test fills it in.
TabStop at(double position, TabAlign align = TabAlign::left, std::string leader = {}) {
  return TabStop{.position = position, .align = align, .leader = std::move(leader)};
}

std::vector<double> positions(const TabStops& stops) {
  std::vector<double> r;
  for (const auto& s : stops) r.push_back(s.position);
  return r;
}

TEST(TabStop, ChecksPositionsLeadersAndAlignOnTexts) {
  EXPECT_EQ(TabStop::clamp_position(-3.0), 0.0);
  EXPECT_EQ(TabStop::clamp_position(20000.0), 15552.0);
  EXPECT_EQ(TabStop::clamp_position(36.5), 36.5);
  // Infinities are refused like NaN and not clamped to the nearest end of the range.
  for (const double bad : {k_nan, k_inf, -k_inf}) {
    auto r = TabStop::clamp_position(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "position must be a finite number");
  }
  // The limit counts characters, not bytes: eight U+00B7 pass although each takes two bytes in
  // UTF-8. The refused U+0085 is a single character, but a control one.
  for (const char* ok : {"", ". ", "12345678", "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"})
    EXPECT_TRUE(TabStop::check_leader(ok)) << ok;
  for (const char* bad : {"123456789", "a\tb", "\u0085"}) {
    auto r = TabStop::check_leader(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), "`leader`: at most 8 printable characters");
  }
  EXPECT_TRUE(TabStop::check_align_on(""));
  EXPECT_TRUE(TabStop::check_align_on(","));
  EXPECT_TRUE(TabStop::check_align_on("\u00b7"));
  for (const char* bad : {",,", "\n"}) {
    auto r = TabStop::check_align_on(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), "`alignOn`: one printable character");
  }
}

TEST(TabStop, NormalisingSortsAndMergesNearStops) {
  struct Case {
    std::vector<double> given;
    std::vector<double> kept;
  };
  // The results fit this rule: go by position, and of two stops less than 0.01 apart keep the one
  // given later. In the first case 72.005 replaces 72.0, then 72.012 replaces 72.005. In the last,
  // 72.005 loses to the later 72.0, and 72.012 is 0.012 away from that, so both stay.
  const Case cases[] = {
      {{72.0, 72.005, 72.012}, {72.012}},
      {{72.0, 72.01}, {72.0, 72.01}},
      {{90.0, 10.0, 50.0}, {10.0, 50.0, 90.0}},
      // Each stop is measured from the one kept, not from its neighbour.
      {{72.012, 72.005, 72.0}, {72.0, 72.012}},
  };
  for (const auto& c : cases) {
    TabStops stops;
    for (const double p : c.given) stops.push_back(at(p));
    EXPECT_EQ(positions(TabStop::normalized(stops)), c.kept);
  }
  const auto same = TabStop::normalized({at(36.0, TabAlign::left), at(36.0, TabAlign::right)});
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].align, TabAlign::right);
}

TEST(TabStop, CheckedListNormalisesOrRefuses) {
  auto r = TabStop::checked_list({at(72.0, TabAlign::character), at(36.0)});
  ASSERT_TRUE(r);
  // The character stop was given without a character to align on and comes back with ".".
  EXPECT_EQ(*r, (TabStops{at(36.0), TabStop{.position = 72.0, .align = TabAlign::character, .align_on = "."}}));
  // All 101 stops share one position and would merge into one, so the limit applies to the list as
  // given, before merging.
  TabStops many(101, at(10.0));
  auto limit = TabStop::checked_list(many);
  ASSERT_FALSE(limit);
  EXPECT_EQ(limit.error(), "a paragraph holds at most 100 tab stops");
  // Both stops are bad. The error belongs to the first, so stops are checked in list order.
  auto first = TabStop::checked_list({at(10.0, TabAlign::left, "123456789"), at(k_nan)});
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "`leader`: at most 8 printable characters");
  auto clamped = TabStop::checked_list({at(-5.0), at(99999.0)});
  ASSERT_TRUE(clamped);
  EXPECT_EQ(positions(*clamped), (std::vector<double>{0.0, 15552.0}));
}

// The stop without a usable position is dropped and doesn't count towards the limit of 100:
// position 5 and the 99 stops from 200 to 298 remain. Control characters are removed before texts
// are cut, so the leader keeps eight letters and alignOn becomes ";".
TEST(TabStop, StoredListsAreRepairedOnReading) {
  json::Value list = json::Value::array();
  list.push_back({{"position", nullptr}});
  list.push_back({{"position", 5}, {"leader", "\u0001abcdefghijkl"}, {"alignOn", "\t;:"}});
  for (int i = 0; i < 118; ++i) list.push_back({{"position", 200 + i}});
  auto r = sanitized_tabs(list);
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_EQ(r->size(), 100u);
  EXPECT_EQ((*r)[0].position, 5.0);
  EXPECT_EQ((*r)[0].leader, "abcdefgh");
  EXPECT_EQ((*r)[0].align_on, ";");
  EXPECT_EQ(r->back().position, 298.0);
  EXPECT_FALSE(sanitized_tabs(json::Value("x")));
}

TEST(TabStop, FileTabsRepairListsAndKeepAbsentOnesAbsent) {
  // NaN and -4 both become 0 and merge, while 30.004 wins over 30 as the later one. Here NaN is
  // repaired to 0, unlike the null position in JSON above.
  const TabStops given{at(k_nan), at(30), at(-4), at(30.004, TabAlign::character)};
  const TabStops repaired{at(0), TabStop{.position = 30.004, .align = TabAlign::character, .align_on = "."}};
  EXPECT_EQ(sanitized(given), repaired);
  EXPECT_EQ(sanitized(std::optional<TabStops>{given}), std::optional<TabStops>{repaired});
  EXPECT_EQ(sanitized(std::optional<TabStops>{}), std::nullopt);
  // An empty list stays an empty list and is not turned into an absent one.
  EXPECT_EQ(sanitized(std::optional<TabStops>{TabStops{}}), std::optional<TabStops>{TabStops{}});
}

// Measures keep their sign and are clamped on both sides, but type sizes outside 0.1 to 1296 are
// refused. Both ends of that range are allowed.
TEST(TabStop, ImportBounds) {
  EXPECT_EQ(imported_measure(-20000), -15552.0);
  EXPECT_EQ(imported_measure(20000), 15552.0);
  EXPECT_EQ(imported_measure(-3.5), -3.5);
  EXPECT_EQ(imported_measure(k_inf), std::nullopt);
  EXPECT_EQ(imported_measure(k_nan), std::nullopt);
  for (double ok : {0.1, 12.0, 1296.0}) EXPECT_TRUE(imported_type_size(ok)) << ok;
  for (double bad : {0.09, 1296.5, 0.0, -12.0, k_nan, k_inf}) EXPECT_FALSE(imported_type_size(bad)) << bad;
}

TEST(TabStop, StoredForm) {
  const TabStop t{.position = 72.0, .align = TabAlign::character, .leader = ".", .align_on = ","};
  EXPECT_EQ(test_json::compact(t), R"({"position":72.0,"align":"char","leader":".","alignOn":","})");
  // Empty leader and alignOn texts are left out of the stored form, while position and align are
  // written even for a plain left stop.
  EXPECT_EQ(test_json::compact(at(1.5)), R"({"position":1.5,"align":"left"})");
  auto back = test_json::read<TabStop>(test_json::compact(t));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, t);
  auto missing = test_json::read<TabStop>(R"({"align": "left"})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "missing field `position`");
  auto variant = test_json::read<TabStop>(R"({"position": 1, "align": "Char"})");
  ASSERT_FALSE(variant);
  EXPECT_EQ(variant.error().message, "unknown variant `Char`, expected one of `left`, `center`, `right`, `char`");
}

}  // namespace
}  // namespace vt::doc
