/*
 * Checks the JSON form of paragraph rules and of the box edge names. Writing is compared with
 * exact text, and reading starts from a default Rule, so absent keys keep their defaults.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/rules_lists.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using test_json::compact;
using test_json::read;

TEST(Rule, LeavesOutTheOptionalFieldsOnlyAtTheirExactDefaults) {
  EXPECT_EQ(compact(Rule{}),
            R"({"on":false,"weight":1.0,"color":"Text Color","tint":1.0,"columnWidth":true,"offset":0.0,)"
            R"("leftIndent":0.0,"rightIndent":0.0})");
  Rule r;
  r.gap_color = "[none]";
  EXPECT_NE(compact(r).find(R"("gapColor":"[none]")"), std::string::npos);
  // Neither different case nor a trailing space counts as the default name, so the key is written.
  r.gap_color = "[None] ";
  EXPECT_NE(compact(r).find(R"("gapColor")"), std::string::npos);
  r = Rule{};
  // A tint only just short of 1 must still be stored; there is no tolerance.
  r.gap_tint = 0.9999f;
  EXPECT_NE(compact(r).find(R"("gapTint":0.9999)"), std::string::npos);
  r = Rule{};
  r.type = StrokeType{StrokeType::Dotted{}};
  r.keep_in_frame = true;
  // Cutting at the default text's closing brace leaves only the added keys to compare.
  EXPECT_EQ(compact(r).substr(compact(Rule{}).size() - 1),
            R"(,"type":{"kind":"dotted"},"keepInFrame":true})");
  auto back = read<Rule>(compact(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
}

TEST(Rule, ReadsOverTheDefaultRule) {
  // The unknown key is ignored without an error.
  auto on = read<Rule>(R"({"on": true, "colour": "Red"})");
  ASSERT_TRUE(on);
  EXPECT_EQ(*on, Rule{.on = true});
  // When a key is repeated, the last value wins.
  auto last = read<Rule>(R"({"on": true, "on": false})");
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, Rule{});
  // Null is an error here, not another way to leave the key out.
  auto null = read<Rule>(R"({"weight": null})");
  ASSERT_FALSE(null);
  EXPECT_EQ(null.error().message, "invalid type: null, expected f64");
}

TEST(BoxEdges, NamesAreMatchedExactly) {
  EXPECT_EQ(*read<BoxTop>(R"("baseline")"), BoxTop::baseline);
  EXPECT_EQ(*read<BoxBottom>(R"("emBox")"), BoxBottom::em_box);
  auto bad = read<BoxTop>(R"("Baseline")");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "unknown variant `Baseline`, expected one of `ascent`, `baseline`, `emBox`, `leading`");
  auto width = read<BoxWidth>(R"("Column")");
  ASSERT_FALSE(width);
  EXPECT_EQ(width.error().message, "unknown variant `Column`, expected `column` or `text`");
}

}  // namespace
}  // namespace vt::doc
