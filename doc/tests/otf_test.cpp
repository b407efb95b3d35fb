/*
 * Checks the functions that read and edit a list of OpenType feature entries, where an entry is a
 * tag that switches a feature on or the tag after a minus that switches it off. The tests run a
 * reader or an edit over small lists and, after an edit, read the list back, so that writers and
 * readers must agree on the same entries. Edited lists are compared with their order, so the place
 * where an edit adds its entries is pinned as well. Each test builds its own lists and shares no
 * state with the others.
 */
#include "doc/otf.h"

#include <gtest/gtest.h>

namespace vt::doc {
namespace {

using List = std::vector<std::string>;

// These defaults decide what `otf::set` has to store: a feature that is on by default needs an
// entry only to be off, the others only to be on.
TEST(OtfTest, EmptyListHasOnlyTheDefaultFeaturesOn) {
  const List empty;
  for (const auto tag : {"calt", "liga", "locl", "mark"}) EXPECT_TRUE(otf::is_on(empty, tag)) << tag;
  for (const auto tag : {"ss01", "tnum", "kern", "smcp", "", "-liga"}) EXPECT_FALSE(otf::is_on(empty, tag)) << tag;
  EXPECT_EQ(otf::figures(empty), "default");
  EXPECT_EQ(otf::stylistic_sets(empty), 0u);
}

// A tag matches a whole entry and its exact case: "-ligature" leaves liga on, and "SMCP" does not
// switch smcp on. A minus entry for another tag has no effect either.
TEST(OtfTest, IsOnReadsBothFormsOfAnEntry) {
  struct Case {
    List list;
    std::string_view tag;
    bool on;
  };
  const Case cases[] = {
      {{"-liga"}, "liga", false},  {{"liga"}, "liga", true},      {{"-ligature"}, "liga", true},
      {{"-smcp"}, "smcp", false},  {{"smcp"}, "smcp", true},      {{"SMCP"}, "smcp", false},
      {{"liga", "-liga"}, "liga", false},  {{"-calt"}, "liga", true}, {{"-mark", "-locl"}, "locl", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.list) + " " + std::string(c.tag));
    EXPECT_EQ(otf::is_on(c.list, c.tag), c.on);
  }
}

// The expected lists follow from dropping the tag's entries in both forms, repeats included, then
// appending one entry if the wanted state is not the default. So {"-smcp", "kern"} with smcp on
// becomes {"kern", "smcp"}, while {"liga", "-liga", "liga"} with liga on becomes empty.
TEST(OtfTest, SetLeavesOneEntryOnlyWhereTheStateDepartsFromTheDefault) {
  struct Case {
    List before;
    std::string_view tag;
    bool on;
    List after;
  };
  const Case cases[] = {
      {{}, "liga", false, {"-liga"}},
      {{"-liga"}, "liga", true, {}},
      {{"smcp"}, "smcp", true, {"smcp"}},
      {{"smcp", "kern"}, "smcp", false, {"kern"}},
      {{"-smcp", "kern"}, "smcp", true, {"kern", "smcp"}},
      {{"liga", "kern"}, "liga", false, {"kern", "-liga"}},
      {{"liga", "-liga", "liga"}, "liga", true, {}},
      {{"smcp", "smcp", "-smcp"}, "smcp", true, {"smcp"}},
      {{"-calt", "-liga"}, "calt", true, {"-liga"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before) + " " + std::string(c.tag) + (c.on ? " on" : " off"));
    List list = c.before;
    otf::set(list, c.tag, c.on);
    EXPECT_EQ(list, c.after);
    EXPECT_EQ(otf::is_on(list, c.tag), c.on);
    otf::set(list, c.tag, c.on);
    EXPECT_EQ(list, c.after) << "switching again changes nothing";
  }
}

TEST(OtfTest, FigureStyleTableAndTheOrderOfItsChecks) {
  std::string names;
  // Flattening the table into one string pins the order of the rows and of the tags in each row
  // together with the names.
  for (const auto& s : otf::k_figure_styles) {
    names += std::string(s.name) + "|" + std::string(s.label) + "|" + std::string(s.interchange_name) + "|";
    for (const auto t : s.features) names += std::string(t) + " ";
    names += "\n";
  }
  EXPECT_EQ(names,
            "tabularLining|Tabular Lining|TabularLining|tnum lnum \n"
            "proportionalOldstyle|Proportional Oldstyle|ProportionalOldstyle|pnum onum \n"
            "proportionalLining|Proportional Lining|ProportionalLining|pnum lnum \n"
            "tabularOldstyle|Tabular Oldstyle|TabularOldstyle|tnum onum \n"
            "default|Default Figure Style|Default|\n");

  // A style needs both its tags, in whatever order the list has them; tnum alone stays "default".
  // If several styles fit, the earlier table row wins: pnum, onum and lnum fit both proportional
  // styles, and the oldstyle row comes first.
  const std::pair<List, std::string_view> cases[] = {
      {{"lnum", "tnum"}, "tabularLining"},
      {{"onum", "pnum"}, "proportionalOldstyle"},
      {{"pnum", "lnum"}, "proportionalLining"},
      {{"tnum", "onum"}, "tabularOldstyle"},
      {{"tnum", "pnum", "lnum", "onum"}, "tabularLining"},
      {{"pnum", "onum", "lnum"}, "proportionalOldstyle"},
      {{"tnum"}, "default"},
      {{"-tnum", "-lnum"}, "default"},
  };
  for (const auto& [list, name] : cases) EXPECT_EQ(otf::figures(list), name) << testing::PrintToString(list);
}

// Only the first name of a table row is accepted, in its exact case. The label, the interchange
// name and a lowercased name return false and leave the list as it was.
TEST(OtfTest, SetFiguresReplacesTheFigureTagsForExactNamesOnly) {
  List list{"pnum", "lnum", "ss02"};
  EXPECT_FALSE(otf::set_figures(list, "Tabular Oldstyle"));
  EXPECT_FALSE(otf::set_figures(list, "TabularOldstyle"));
  EXPECT_FALSE(otf::set_figures(list, "tabularoldstyle"));
  EXPECT_EQ(list, (List{"pnum", "lnum", "ss02"}));

  EXPECT_TRUE(otf::set_figures(list, "tabularOldstyle"));
  // The old figure tags are gone and the new ones stand at the end in table order, behind the
  // untouched ss02.
  EXPECT_EQ(list, (List{"ss02", "tnum", "onum"}));
  EXPECT_EQ(otf::figures(list), "tabularOldstyle");

  // "default" has no tags to add, so this shows the removal alone, including the repeated tnum.
  List all{"tnum", "liga", "onum", "pnum", "lnum", "tnum"};
  EXPECT_TRUE(otf::set_figures(all, "default"));
  EXPECT_EQ(all, (List{"liga"}));
  for (const auto& s : otf::k_figure_styles) {
    List l{"kern"};
    EXPECT_TRUE(otf::set_figures(l, s.name));
    EXPECT_EQ(otf::figures(l), s.name);
  }
}

// Set n is bit n - 1, so "ss+07" gives bit 6. Leading zeros and a single plus are accepted, but
// the digits must run to the end of the entry. "ss4294967297" is 2^32 + 1, which would pass for
// set 1 if the number wrapped at 32 bits.
TEST(OtfTest, StylisticSetsReadEverySpellingOfANumberFromOneToTwenty) {
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {"ss01", 1u << 0},  {"ss1", 1u << 0},   {"ss001", 1u << 0}, {"ss+1", 1u << 0}, {"ss+07", 1u << 6},
      {"ss20", 1u << 19}, {"ss0020", 1u << 19}, {"ss00", 0},      {"ss21", 0},       {"ss99", 0},
      {"ss", 0},          {"ss+", 0},         {"ss++1", 0},       {"ss-1", 0},       {"ss 1", 0},
      {"ss1a", 0},        {"SS01", 0},        {"-ss01", 0},       {"ss4294967297", 0}, {"ss4294967295", 0},
      {"ss00000000000000000003", 1u << 2},
  };
  for (const auto& [entry, bits] : cases) EXPECT_EQ(otf::stylistic_sets(List{std::string(entry)}), bits) << entry;
  EXPECT_EQ(otf::stylistic_sets(List{"ss03", "liga", "ss1", "ss03", "ss20"}), (1u << 0) | (1u << 2) | (1u << 19));
}

TEST(OtfTest, SetStylisticSetsReplacesOnlyTheTwoDigitEntries) {
  struct Case {
    List before;
    std::uint32_t sets;
    List after;
  };
  // Four-character entries whose last two characters read as a number are replaced, even "ss00",
  // "ss99" and "ss+5", which name no set. Other spellings such as "ss1" and "ss001" stay, and the
  // new entries follow in rising order.
  const Case cases[] = {
      {{"ss03", "liga"}, (1u << 0) | (1u << 19), {"liga", "ss01", "ss20"}},
      {{"ss03", "liga", "ss21", "ss99", "ss00", "ss+5"}, 0, {"liga"}},
      {{"ss1", "ss001", "ssab", "ss1+", "ss+a"}, 1u << 0, {"ss1", "ss001", "ssab", "ss1+", "ss+a", "ss01"}},
      {{}, 0xFFFFFFFFu, {"ss01", "ss02", "ss03", "ss04", "ss05", "ss06", "ss07", "ss08", "ss09", "ss10",
                         "ss11", "ss12", "ss13", "ss14", "ss15", "ss16", "ss17", "ss18", "ss19", "ss20"}},
      {{"kern"}, 0xFFF00000u, {"kern"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before));
    List list = c.before;
    otf::set_stylistic_sets(list, c.sets);
    EXPECT_EQ(list, c.after);
    // Entries left in place, such as "ss1", are still read as sets, so only the requested bits are
    // compared. 0xFFFFF covers sets 1 to 20: asking for 0xFFF00000 must give no set at all.
    EXPECT_EQ(otf::stylistic_sets(list) & c.sets, c.sets & 0xFFFFFu);
  }
  List list{"ss21"};
  EXPECT_EQ(otf::stylistic_sets(list), 0u);
  otf::set_stylistic_sets(list, 0);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace vt::doc
