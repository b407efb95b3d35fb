/*
 * Runs paragraph formatting commands as scripts on one text frame and reads the outcome back from
 * the paragraphs of its story. Each test builds a StoryStage, sets up the document and the
 * selection directly, and then runs its commands through the stage. Paragraph values are looked up
 * again after each command, because they belong to the document that is current at that moment.
 */
#include "base/json.h"
#include "engine/cmd/text/format.h"

#include <gtest/gtest.h>

#include "doc/document.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text {
namespace {

// The index counts paragraphs from 0, whereas selections and format_paras work in text offsets.
// The getters on the result return a pointer, which is null where the paragraph has no value of
// its own.
const doc::ParaAttrs& para_over(const StoryStage& stage, std::size_t index) {
  return stage.text().para_format(index).para;
}

// The weight stays at its default, so a weight of 2 found later can only have come from the
// command.
doc::Rule rule(std::string color, double offset) {
  doc::Rule r;
  r.on = true;
  r.color = std::move(color);
  r.offset = offset;
  return r;
}

// A rule field set alone keeps every other field of each paragraph's own rule, whether that rule
// came from its style or from its own override.
TEST(TypePara, APartialRuleChangesOnlyItsFieldsOverEachParagraphsOwnRule) {
  StoryStage stage("first\nsecond\nthird");
  stage.change([&](doc::Document& d) {
    doc::Styles& styles = d.styles_mut();
    doc::ParagraphStyle red;
    red.name = "Red Rule";
    red.para.set_rule_above(rule("Red", 3));
    doc::ParagraphStyle blue;
    blue.name = "Blue Rule";
    blue.based_on = "Red Rule";
    blue.para.set_rule_above(rule("Blue", 5));
    styles.paragraph.push_back(std::move(red));
    styles.paragraph.push_back(std::move(blue));
    doc::Story& s = *d.story_mut(stage.story);
    // An empty range formats the paragraph that holds the offset. "first" and its return take
    // offsets 0 to 5 and "second" with its return 6 to 12, so 0, 6 and 13 are the three paragraph
    // starts.
    s.format_paras(0, 0, [](doc::ParaFormat& f) { f.style = "Red Rule"; });
    s.format_paras(6, 6, [](doc::ParaFormat& f) { f.style = "Blue Rule"; });
    s.format_paras(13, 13, [](doc::ParaFormat& f) {
      f.style = "Blue Rule";
      f.para.set_rule_above(rule("Green", 7));
    });
  });
  // Offset 2 lies in "first" and 15 in "third", so one command meets three different starting
  // rules: two that come from styles and one override that hides the rule of its style.
  stage.select(2, 15);
  ASSERT_TRUE(stage(R"(type.para {"attrs": {"ruleAbove": {"weight": 2}}})"));
  const struct {
    const char* color;
    double offset;
  } want[] = {{"Red", 3}, {"Blue", 5}, {"Green", 7}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const doc::Rule* got = para_over(stage, i).rule_above();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->weight, 2.0);
    EXPECT_EQ(got->color, want[i].color);
    EXPECT_EQ(got->offset, want[i].offset);
    EXPECT_TRUE(got->on);
  }
  // An unknown rule field is refused against the defaults before anything changes.
  const auto refused = stage(R"(type.para {"ruleBelow": {"wieght": 2}, "$expect": {"error": "invalid parameters for `type.para`: ruleBelow: unknown rule field `wieght`"}})");
  // The script itself succeeds when the command fails with the expected error, so a true result
  // here means that the misspelt field was refused.
  EXPECT_TRUE(refused) << refused.error();
}

TEST(TypePara, TheParagraphsARangeTouchesAndNullClears) {
  StoryStage stage("one\ntwo\nthree\nfour");
  struct Case {
    std::size_t anchor, focus;
    std::vector<bool> centred;
  };
  const Case cases[] = {
      {1, 1, {true, false, false, false}},    // a caret: its paragraph
      {18, 18, {false, false, false, true}},  // at the end: the last
      {2, 6, {true, true, false, false}},     // middle to middle: both whole
      {4, 8, {false, true, true, false}},     // ending just after a return: the next one too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor << ".." << c.focus);
    stage.select(c.anchor, c.focus);
    ASSERT_TRUE(stage(R"(type.alignCenter {})"));
    for (std::size_t i = 0; i < 4; ++i) {
      // A paragraph that was never aligned gives null, which has to count as not centred before
      // the value is read.
      const doc::Align* a = para_over(stage, i).align();
      EXPECT_EQ(a && *a == doc::Align::center, c.centred[i]) << i;
    }
    // Undoing puts the alignment back, so that paragraphs centred by one case are not counted in
    // the next.
    ASSERT_TRUE(stage(R"(edit.undo {})"));
  }
  // "attrs" or the object itself; an alignment passed on unread; null removes the override.
  stage.select(0, 18);
  // The four commands run in order and only the end state is checked: the indent goes from 12 to 6
  // and is then removed, while the right alignment gives way to justified and outlives the removal
  // of the indent.
  const auto ran = stage(R"(type.para {"attrs": {"leftIndent": 12, "align": "right"}}
type.para {"leftIndent": 6}
type.justify {}
type.para {"attrs": {"leftIndent": null}})");
  ASSERT_TRUE(ran) << ran.error();
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(para_over(stage, i).left_indent(), nullptr);
    EXPECT_EQ(*para_over(stage, i).align(), doc::Align::left_justified);
  }
  ASSERT_TRUE(stage(R"(type.align {}
type.alignRight {})"));
  EXPECT_EQ(*para_over(stage, 3).align(), doc::Align::right);
  ASSERT_TRUE(stage(R"(type.align {"align": null})"));
  EXPECT_EQ(para_over(stage, 0).align(), nullptr);
}

TEST(TypePara, TwoSelectedFramesFormatBothStoriesWhole) {
  StoryStage stage("a\nb");
  doc::ItemId other_frame;
  doc::StoryId other;
  stage.change([&](doc::Document& d) {
    std::tie(other_frame, other) =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 200}, {100, 300}, d.default_layer(), "c\nd\ne", {});
  });
  // With whole items selected there is no text range, so each selected frame stands for all the
  // paragraphs of its story: two in the first and three in the second.
  stage.state().selection = doc::Selection::of_items({stage.frame, other_frame});
  ASSERT_TRUE(stage(R"(type.para {"spaceBefore": 4})"));
  const doc::Story& second = *stage.state().doc->story(other);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(*para_over(stage, i).space_before(), 4.0);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(*second.para_format(i).para.space_before(), 4.0);
}

TEST(ParaToggle, DecidedFromTheFirstParagraphAndSetOnAll) {
  StoryStage stage("one\ntwo\nthree");
  stage.change([&](doc::Document& d) {
    // Only the first paragraph starts with the attribute on. The toggle therefore has to turn it
    // off in all three, including the two that never had it; deciding for each paragraph alone
    // would turn those on.
    d.story_mut(stage.story)->format_paras(0, 0, [](doc::ParaFormat& f) { f.para.set_rotate_roman(true); });
  });
  stage.select(1, 9);
  ASSERT_TRUE(stage(R"(type.rotateRoman {})"));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(*para_over(stage, i).rotate_roman(), false) << i;
  // A null "on" counts as no value given, so rotateRoman toggles again, from false back to true.
  // An explicit false sets the attribute whatever the toggle before it did.
  ASSERT_TRUE(stage(R"(type.rotateRoman {"on": null}
type.romanWordBreak {}
type.romanWordBreak {"on": false})"));
  EXPECT_EQ(*para_over(stage, 2).rotate_roman(), true);
  EXPECT_EQ(*para_over(stage, 1).roman_word_break(), false);
}

}  // namespace
}  // namespace vt::engine::cmd::text
