// The credits view's number forms, labels and orderings, and the built-in lists.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "app-ui/dialogs/about/credits.h"
#include "app-ui/dialogs/about/credits_data.h"

namespace vt::app_ui::credits {
namespace {

using ::testing::ElementsAreArray;

// The cases sit where a separator appears or must not: 999 has none, 1000 gets the first, 100000
// has a full leading group and so must not begin with a comma, and the largest 64-bit value has 20
// digits, which leaves a leading group of two.
TEST(Credits, Group) {
  const std::pair<std::uint64_t, std::string_view> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1234567, "1,234,567"},
      {100000, "100,000"},
      {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(group(n), text) << n;
}

// The sign is kept when the magnitude is capped, and zero takes a plus. A negative number begins
// with U+2212, not the ASCII hyphen, so a comparison against "-1,234" would fail.
TEST(Credits, SignedUsesTheMinusSignAndCapsPast64Bits) {
  // 2^64 + 5 is six above the largest unsigned 64-bit value. A conversion that merely dropped the
  // high bits would print "+5" here instead of the cap.
  const __int128 past = (static_cast<__int128>(1) << 64) + 5;
  // Equals -(2^127 - 2^64) - 1, which still fits a signed 128-bit integer, so neither the shift
  // nor the negation overflows.
  const __int128 lowest =
      -(static_cast<__int128>(std::numeric_limits<std::int64_t>::max()) << 64) - 1;  // far below
  const std::pair<__int128, std::string_view> cases[] = {
      {-1234, "\u22121,234"},
      {0, "+0"},
      {1, "+1"},
      {past, "+18,446,744,073,709,551,615"},
      {-past, "\u221218,446,744,073,709,551,615"},
      {lowest, "\u221218,446,744,073,709,551,615"},
      {static_cast<__int128>(std::numeric_limits<std::uint64_t>::max()), "+18,446,744,073,709,551,615"},
  };
  for (const auto& [d, text] : cases) EXPECT_EQ(signed_text(d), text);
}

TEST(Credits, Day) {
  // A stamp is cut to its first ten bytes only where that cut falls between two characters. In
  // UTF-8 "é" takes two bytes, so after the nine bytes of "2024-03-0" it fills bytes 9 and 10, and
  // cutting there would leave half a character.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2024-03-05T10:20:30Z", "2024-03-05"},
      {"", "—"},
      {"2024-03-05", "2024-03-05"},
      {"short", "short"},
      // Byte 10 continues the character that starts at byte 9: the whole stamp.
      {"2024-03-0\u00e9T1", "2024-03-0\u00e9T1"},
      // Byte 10 starts a character of its own.
      {"2024-03-05\u00e9", "2024-03-05"},
  };
  for (const auto& [stamp, text] : cases) EXPECT_EQ(day(stamp), text) << stamp;
}

TEST(Credits, Labels) {
  const std::string_view shorts[] = {"Name",      "PRs",  "Commits",   "+LOC",  "\u2212LOC",
                                     "\u0394LOC", "+Bin", "\u2212Bin", "First", "Last"};
  const std::string_view longs[] = {"Name (A\u2013Z)",
                                    "Merged PRs",
                                    "Commits",
                                    "Lines added",
                                    "Lines deleted",
                                    "Line delta",
                                    "Binary assets added",
                                    "Binary assets removed",
                                    "First commit",
                                    "Last commit"};
  // The key's number is the index into both arrays, so this also pins the order of the
  // enumerators. A new key needs a text at the same position in each array before the loop reaches
  // it.
  for (std::uint8_t k = 0; k < k_sort_keys; ++k) {
    const auto key = static_cast<SortKey>(k);
    EXPECT_EQ(short_label(key), shorts[k]);
    EXPECT_EQ(long_label(key), longs[k]);
    // Name and the two dates start ascending, the counts descending. The cast to int makes a
    // failure print the number, since a std::uint8_t would be streamed as a character.
    EXPECT_EQ(default_ascending(key), k == 0 || k == 8 || k == 9) << int(k);
  }
  EXPECT_EQ(label(NameMode::username), "Username");
  EXPECT_EQ(label(NameMode::display_name), "Display name");
  EXPECT_EQ(label(NameMode::real_name), "Real name");
  // The inner parentheses keep the preprocessor from splitting the braced list at its commas into
  // extra macro arguments.
  EXPECT_EQ(View{}, (View{true, 0, NameMode::username, SortKey::first_commit}));
}

/// Four contributors with ties on every count key.
std::vector<Contributor> people() {
  // After the handle come the first and last stamp, the display name and the real name, then
  // merged PRs, commits, lines added, lines deleted, binaries added and binaries removed. The line
  // deltas are 50 for ana, 10 - 40 = -30 for Bob, 100 for cy and 0 for dee.
  Contributor ana{"ana", "2024-01-02T00:00:00Z", "2024-06-01T00:00:00Z", "Zed", "Ana Lima", 3, 10, 100, 50, 1,
                  0};
  // The capital matters: compared byte by byte, "Bob" would come before "ana".
  Contributor bob{"Bob", "", "2024-05-01T00:00:00Z", std::nullopt, std::nullopt, 3, 20, 10, 40, 0, 2};
  Contributor cy{"cy", "2023-12-31T00:00:00Z", "", "Ana", std::nullopt, 1, 10, 100, 0, 1, 2};
  Contributor dee{
      "dee", "2024-01-02T00:00:00Z", "2024-06-01T00:00:00Z", std::nullopt, std::nullopt, 5, 5, 0, 0, 0, 0};
  return {ana, bob, cy, dee};
}

// Copies the handles out of the pointers that sorted() returns, so that the matcher compares and
// prints plain strings.
std::vector<std::string> handles(const std::vector<const Contributor*>& order) {
  std::vector<std::string> out;
  for (const Contributor* c : order) out.push_back(c->handle);
  return out;
}

TEST(Credits, SortedByEveryKeyBothWays) {
  // Both orders are spelled out because one is not the reverse of the other when there are ties.
  // By merged PRs, ana and Bob both have 3 and read ana, Bob between cy with 1 and dee with 5,
  // whichever end comes first.
  struct Case {
    SortKey key;
    std::vector<std::string> ascending, descending;
  };
  const Case cases[] = {
      {SortKey::name, {"ana", "Bob", "cy", "dee"}, {"dee", "cy", "Bob", "ana"}},
      // Ties stay by name ascending in both directions.
      {SortKey::merged_prs, {"cy", "ana", "Bob", "dee"}, {"dee", "ana", "Bob", "cy"}},
      {SortKey::commits, {"dee", "ana", "cy", "Bob"}, {"Bob", "ana", "cy", "dee"}},
      {SortKey::lines_added, {"dee", "Bob", "ana", "cy"}, {"ana", "cy", "Bob", "dee"}},
      {SortKey::lines_deleted, {"cy", "dee", "Bob", "ana"}, {"ana", "Bob", "cy", "dee"}},
      {SortKey::line_delta, {"Bob", "dee", "ana", "cy"}, {"cy", "ana", "dee", "Bob"}},
      {SortKey::binary_added, {"Bob", "dee", "ana", "cy"}, {"ana", "cy", "Bob", "dee"}},
      {SortKey::binary_removed, {"ana", "dee", "Bob", "cy"}, {"Bob", "cy", "ana", "dee"}},
      // An empty stamp comes after every other; reversed, before.
      {SortKey::first_commit, {"cy", "ana", "dee", "Bob"}, {"Bob", "ana", "dee", "cy"}},
      {SortKey::last_commit, {"Bob", "ana", "dee", "cy"}, {"cy", "ana", "dee", "Bob"}},
  };
  const std::vector<Contributor> all = people();
  for (const Case& c : cases) {
    // Adds the key's label to a failure message, as all the cases share the two expectations
    // below.
    SCOPED_TRACE(long_label(c.key));
    EXPECT_THAT(handles(sorted(all, NameMode::username, c.key, true)), ElementsAreArray(c.ascending));
    EXPECT_THAT(handles(sorted(all, NameMode::username, c.key, false)), ElementsAreArray(c.descending));
  }
}

TEST(Credits, NamesByMode) {
  const std::vector<Contributor> all = people();
  EXPECT_EQ(name(all[0], NameMode::username), "@ana");
  EXPECT_EQ(name(all[0], NameMode::display_name), "Zed");
  EXPECT_EQ(name(all[0], NameMode::real_name), "Ana Lima");
  // cy has no real name, so the handle with its "@" stands in.
  EXPECT_EQ(name(all[2], NameMode::real_name), "@cy");
  // Sorting by name ignores the "@" and the case, whatever the mode shows.
  EXPECT_THAT(handles(sorted(all, NameMode::display_name, SortKey::name, true)),
              ElementsAreArray({"cy", "Bob", "dee", "ana"}));
  // Only ana has a real name here, so the compared texts are "Ana Lima", "Bob", "cy" and "dee". In
  // display mode above they were "Ana" for cy, "Bob", "dee" and "Zed" for ana.
  EXPECT_THAT(handles(sorted(all, NameMode::real_name, SortKey::name, true)),
              ElementsAreArray({"ana", "Bob", "cy", "dee"}));
  // Equal shown names: by handle, byte by byte.
  Contributor x2{"x2", "", "", "Same"}, x1{"x1", "", "", "Same"};
  // x2 goes in first, so the expected x1, x2 cannot come from the input order; it shows the tie
  // rule holding in a descending sort too.
  const std::vector<Contributor> same = {x2, x1};
  EXPECT_THAT(handles(sorted(same, NameMode::display_name, SortKey::name, false)),
              ElementsAreArray({"x1", "x2"}));
}

TEST(Credits, Summary) {
  // Bob has no first stamp, so an em dash stands before the en dash that joins the two days.
  EXPECT_EQ(people()[1].summary(),
            "@Bob: 3 PRs, 20 commits, +10 / \u221240 lines (\u0394 \u221230), +0 / \u22122 binary assets, "
            "\u2014 \u2013 2024-05-01");
}

TEST(Credits, ModelShare) {
  const Model big{"Co", "M", "1", 700, 0, 0}, small{"Co", "S", "1", 35, 0, 0};
  const Model both[] = {big, small};
  // The results fit a divisor that is the larger of the given total and the highest count in the
  // list: 700 / 700 is 100 and 35 / 700 is 5. Alone, the small model is measured against the
  // total, 35 / 350, which gives 10.
  EXPECT_EQ(share_percent(big, both, 350), 100u);
  EXPECT_EQ(share_percent(small, both, 350), 5u);
  const Model alone[] = {small};
  EXPECT_EQ(share_percent(small, alone, 350), 10u);
  // No commits at all: the share must be 0 and not a division by zero.
  const Model none[] = {Model{"Co", "Z", "1", 0, 0, 0}};
  EXPECT_EQ(share_percent(none[0], none, 0), 0u);
}

TEST(Credits, BuiltInListsAreEmpty) {
  // This copy ships no contributor or model data: the view shows its "no data" text.
  EXPECT_TRUE(contributors().empty());
  EXPECT_TRUE(models().empty());
  // The total is a figure of its own and not a sum over the lists, which are empty.
  EXPECT_EQ(k_total_commits, 350u);
}

}  // namespace
}  // namespace vt::app_ui::credits
