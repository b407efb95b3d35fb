/*
 * Checks the JSON form of contents setups, conditions, XML tags, colour groups and numbered lists,
 * and the rule by which conditions hide text. Two helpers carry most cases: one writes a value,
 * compares the exact text and reads that text back, the other expects a read to fail with a given
 * message. Where the text read is shorter than the text written, because defaults are filled in,
 * the tests call read and compact directly.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/color_group.h"
#include "doc/condition.h"
#include "doc/document.h"
#include "doc/numbered_list.h"
#include "doc/toc.h"
#include "doc/xml_tag.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using test_json::compact;
using test_json::read;

// Reads the expected text rather than the writer's output, so both directions are held to the same
// literal. The fatal check leaves only this helper, and later calls in the test still run.
template <class T>
void expect_round_trip(const T& v, std::string_view text) {
  EXPECT_EQ(compact(v), text);
  auto back = read<T>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, v);
}

template <class T>
void expect_refused(std::string_view text, std::string_view message) {
  // Failures are reported at lines inside this helper, so the trace is what tells which input was
  // being read.
  SCOPED_TRACE(text);
  auto r = read<T>(text);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, message);
}

// [SECTION] Tables of contents

TEST(TocJson, ARuleReadWithOnlyItsStyleWritesLevelAndPageNumber) {
  auto e = read<TocEntry>(R"({"style": "[Basic Paragraph]"})");
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_EQ(*e, TocEntry::make("[Basic Paragraph]", 1));
  // level and pageNumber are written even at their defaults, while the optional styles, the
  // separator and sort appear only once set.
  EXPECT_EQ(compact(*e), R"({"style":"[Basic Paragraph]","level":1,"pageNumber":"after"})");

  TocEntry full = TocEntry::make("Head", 2);
  full.entry_style = "TOC 2";
  full.page_number = TocPageNumber::before;
  full.separator = " ";
  full.page_number_style = "Num";
  full.separator_style = "Sep";
  full.sort = true;
  expect_round_trip(full, R"({"style":"Head","level":2,"entryStyle":"TOC 2","pageNumber":"before","separator":" ",)"
                          R"("pageNumberStyle":"Num","separatorStyle":"Sep","sort":true})");
}

TEST(TocJson, TheSetupLeavesOutOnlyItsFalseBookmarksAndAbsentTitleStyle) {
  // pageNumbers is absent here and reads as false, yet it is written back. createBookmarks and
  // titleStyle stay out of the text until they are set.
  auto t = read<Toc>(R"({"story": 4, "title": "Contents", "entries": []})");
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_FALSE(t->page_numbers);
  EXPECT_EQ(compact(*t), R"({"story":4,"title":"Contents","entries":[],"pageNumbers":false})");

  Toc full{StoryId{4}, "Contents", {TocEntry::make("H1", 1)}, true, "Title", true};
  expect_round_trip(full, R"({"story":4,"title":"Contents","entries":[{"style":"H1","level":1,"pageNumber":"after"}],)"
                          R"("pageNumbers":true,"titleStyle":"Title","createBookmarks":true})");
}

TEST(TocJson, Refusals) {
  expect_refused<Toc>(R"({"title": "", "entries": []})", "missing field `story`");
  expect_refused<Toc>(R"({"story": 1, "entries": []})", "missing field `title`");
  expect_refused<Toc>(R"({"story": 1, "title": ""})", "missing field `entries`");
  expect_refused<TocEntry>(R"({"level": 1})", "missing field `style`");
  // 256 is the first value that does not fit the u8 the level is read into.
  expect_refused<TocEntry>(R"({"style": "a", "level": 256})", "invalid value: integer `256`, expected u8");
  expect_refused<TocEntry>(R"({"style": "a", "pageNumber": "After"})",
                           "unknown variant `After`, expected one of `after`, `before`, `none`");
}

TEST(Toc, RulesFromAPlainListOfStylesStopAtLevelNine) {
  EXPECT_EQ(TocEntry::make("a", 9).level, 9);
  std::vector<std::string> styles;
  for (int i = 0; i < 12; ++i) styles.push_back("S" + std::to_string(i));
  const auto rules = TocEntry::for_styles(styles);
  ASSERT_EQ(rules.size(), 12u);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(rules[i].style, styles[i]);
    // The level is the position plus one, capped at nine: index 0 gives 1, index 8 gives 9, and
    // index 11 would give 12 but stays at 9.
    EXPECT_EQ(rules[i].level, std::min<std::size_t>(i + 1, 9)) << i;
  }
}

// [SECTION] Conditions, XML tags, colour groups and lists

TEST(DocumentRecordsJson, SmallRecordsWriteEveryKeyAndRequireTheirs) {
  expect_round_trip(Condition{"Print", {255, 0, 8}, false}, R"({"name":"Print","color":[255,0,8],"visible":false})");
  expect_round_trip(XmlTag{"Article", {1, 2, 3}}, R"({"name":"Article","color":[1,2,3]})");
  expect_round_trip(ColorGroup{"Brand", {"Red", "Blue"}}, R"({"name":"Brand","swatches":["Red","Blue"]})");
  expect_round_trip(NumberedList{"Figures", true}, R"({"name":"Figures","continueAcrossStories":true})");
  // Unlike the records refused below, a numbered list requires no key; both are filled in on
  // reading and then written.
  auto list = read<NumberedList>("{}");
  ASSERT_TRUE(list);
  EXPECT_EQ(compact(*list), R"({"name":"","continueAcrossStories":false})");

  expect_refused<Condition>(R"({"name": "a", "color": [0, 0, 0]})", "missing field `visible`");
  expect_refused<Condition>(R"({"name": "a", "color": [0, 0, 256], "visible": true})",
                            "invalid value: integer `256`, expected u8");
  expect_refused<Condition>(R"({"name": "a", "color": [0, 0], "visible": true})",
                            "invalid length 2, expected an array of length 3");
  expect_refused<XmlTag>(R"({"name": "a"})", "missing field `color`");
  expect_refused<ColorGroup>(R"({"name": "a"})", "missing field `swatches`");
}

TEST(Document, ConditionsHideTextOnlyWhenAllAreHidden) {
  Document d;
  const std::vector<std::string> none;
  EXPECT_FALSE(d.conditions_hide(std::vector<std::string>{"A"}));  // no conditions at all
  // A and C are hidden and B is visible, so each pair below mixes or matches the two states.
  d.conditions = {Condition{"A", {}, false}, Condition{"B", {}, true}, Condition{"C", {}, false}};
  struct Case {
    std::vector<std::string> names;
    bool hidden;
  };
  // One visible condition is enough to show the text, as in A with B. A name that matches no
  // condition, such as Z, also counts against hiding, and names are case-sensitive, so "a" is not
  // A. The empty list needs care: "all are hidden" is trivially true of no names, yet such text
  // must stay visible.
  const Case cases[] = {{{"A", "B"}, false}, {{"A", "C"}, true}, {{"A"}, true},
                        {{"A", "Z"}, false}, {{}, false},        {{"a"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    EXPECT_EQ(d.conditions_hide(c.names), c.hidden);
  }
}

}  // namespace
}  // namespace vt::doc
