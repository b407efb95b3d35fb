/*
 * Runs the kerning and size-step commands on short stories and checks both their replies and the
 * overrides left on the characters. Scripts go through StoryStage, where "$expect" holds the
 * wanted reply, and the text is then read back by byte offset. The selection decides what changes:
 * at a caret between two letters the character before it takes the kerning, while over a range
 * `type.kernStep` steps tracking instead. A size step at a caret changes only the pending typing
 * format. Edits made through `change` set the starting values, so they must come before the
 * command that steps from them.
 */
#include "base/json.h"
#include "engine/cmd/text/kerning.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/document.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text {
namespace {

// Null means that the character starting at `at` has no kerning override of its own; kerning of
// kind none is a value and not null.
const doc::Kerning* kerning_at(const StoryStage& stage, std::size_t at) {
  return stage.text().format_after(at).over.kerning();
}
// Null likewise means no override, which a kerning step over a range counts as 0.
const double* tracking_at(const StoryStage& stage, std::size_t at) {
  return stage.text().format_after(at).over.tracking();
}

TEST(KernPair, TheCharacterBeforeTheCaretTakesThePairsKerning) {
  StoryStage stage("AVA");
  stage.select(1, 1);
  ASSERT_TRUE(stage(R"(type.kernPair {"kerning": {"kind": "manual", "value": -40}, "$expect": {"result": null}})"));
  ASSERT_NE(kerning_at(stage, 0), nullptr);
  EXPECT_EQ(*kerning_at(stage, 0), doc::Kerning::manual(-40));
  EXPECT_EQ(kerning_at(stage, 1), nullptr);
  EXPECT_EQ(kerning_at(stage, 2), nullptr);
  // The kerning went onto an existing character, so nothing is left waiting for typing.
  EXPECT_EQ(stage.session.typing_format, nullptr);
  // Null takes the override away again; a missing value is refused.
  ASSERT_TRUE(stage(R"(type.kernPair {"kerning": null}
type.kernPair {"$expect": {"error": "invalid parameters for `type.kernPair`: missing `kerning`"}})"));
  EXPECT_EQ(kerning_at(stage, 0), nullptr);
  // A value the attribute refuses names the pair command at a pair, "type.char" elsewhere.
  const base::json::Value sideways = kit::json_of(R"({"kerning": {"kind": "sideways"}})");
  const CmdResult at_pair = stage.session.execute("type.kernPair", sideways);
  ASSERT_FALSE(at_pair);
  EXPECT_TRUE(at_pair.error().text().starts_with("invalid parameters for `type.kernPair`: ")) << at_pair.error().text();
  stage.select(0, 0);
  const CmdResult at_start = stage.session.execute("type.kernPair", sideways);
  ASSERT_FALSE(at_start);
  EXPECT_TRUE(at_start.error().text().starts_with("invalid parameters for `type.char`: ")) << at_start.error().text();
  // 36 and 40 are the lengths of the two prefixes checked above, so the rest of the message must
  // be the same by either route. Renaming a command changes these numbers.
  EXPECT_EQ(at_start.error().text().substr(36), at_pair.error().text().substr(40));
}

// Where no pair stands at the caret the kerning waits for the next typing, as "type.char" does.
TEST(KernPair, WithoutAPairAtTheCaretTheKerningIsRecordedForTyping) {
  struct Case {
    const char* name;
    std::size_t caret;
  };
  // "ab\ncd\u2028ef": story start, before and after the return, beside the forced break, the end.
  for (const Case c : {Case{"story start", 0}, Case{"before a return", 2}, Case{"after a return", 3},
                       Case{"before a forced break", 5}, Case{"after a forced break", 8}, Case{"story end", 10}}) {
    SCOPED_TRACE(c.name);
    // Offsets count bytes, and U+2028 takes three in UTF-8: the forced break spans 5 to 8, and the
    // story ends at 10.
    StoryStage stage("ab\ncd\u2028ef");
    stage.select(c.caret, c.caret);
    const auto before = stage.state().doc;
    ASSERT_TRUE(stage(R"(type.kernPair {"kerning": {"kind": "optical"}})"));
    // The same object means that no edit was made; the kerning went only into the session's
    // pending format.
    EXPECT_TRUE(stage.state().doc.same_object(before));
    const TypingFormat* pending = typing_format(stage.session);
    ASSERT_NE(pending, nullptr);
    ASSERT_NE(pending->attrs.kerning(), nullptr);
    EXPECT_EQ(*pending->attrs.kerning(), doc::Kerning::optical());
  }
}

TEST(KernPair, ARangeTakesTheKerningOnEveryCharacter) {
  StoryStage stage("abc");
  stage.select(0, 2);
  ASSERT_TRUE(stage(R"(type.kernPair {"kerning": {"kind": "none"}})"));
  // The end offset is exclusive, so 0 to 2 covers "ab" and leaves "c" without an override.
  EXPECT_EQ(*kerning_at(stage, 0), doc::Kerning::none());
  EXPECT_EQ(*kerning_at(stage, 1), doc::Kerning::none());
  EXPECT_EQ(kerning_at(stage, 2), nullptr);
}

TEST(KernPair, ThePendingFormatKeepsAllButItsKerning) {
  StoryStage stage("abcd");
  stage.select(2, 2);
  // At a caret this fills the pending format: Bold and the kerning become attributes to set, while
  // the null puts tracking on the cleared list.
  ASSERT_TRUE(stage(R"(type.char {"fontStyle": "Bold", "kerning": {"kind": "none"}, "tracking": null})"));
  ASSERT_TRUE(stage(R"(type.kernPair {"kerning": {"kind": "manual", "value": 25}})"));
  EXPECT_EQ(*kerning_at(stage, 1), doc::Kerning::manual(25));
  const TypingFormat* pending = typing_format(stage.session);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(*pending->attrs.font_style(), "Bold");
  // Had the old kerning stayed pending, the next typed text would take it in place of the pair's
  // new value.
  EXPECT_EQ(pending->attrs.kerning(), nullptr);
  EXPECT_EQ(pending->cleared, std::vector<std::string>{"tracking"});
  // A cleared kerning key leaves the cleared list too.
  ASSERT_TRUE(stage(R"(type.char {"kerning": null})"));
  ASSERT_TRUE(stage(R"(type.kernPair {"kerning": null})"));
  // The null put kerning on the cleared list beside tracking; the pair command takes only its own
  // key off again.
  EXPECT_EQ(typing_format(stage.session)->cleared, std::vector<std::string>{"tracking"});
}

TEST(KernStep, ACaretStepsTheManualKerningOfThePairByTheIncrement) {
  StoryStage stage("AVA");
  stage.select(1, 1);
  // The default increment is 20: 0 + 20, then 20 + 20, then 40 - 5 × 20 = -60. An explicit amount
  // replaces increment and steps alike, so 7.5 gives -52.5 despite the 100 steps, and -50000 stops
  // at the lower limit of -1000.
  ASSERT_TRUE(stage(R"(type.kernStep {"$expect": {"result": {"kerning": 20.0}}}
type.kernStep {"$expect": {"result": {"kerning": 40.0}}}
type.kernStep {"steps": -5, "$expect": {"result": {"kerning": -60.0}}}
type.kernStep {"amount": 7.5, "steps": 100, "$expect": {"result": {"kerning": -52.5}}}
type.kernStep {"amount": -50000, "$expect": {"result": {"kerning": -1000.0}}})"));
  EXPECT_EQ(*kerning_at(stage, 0), doc::Kerning::manual(-1000));
  EXPECT_EQ(kerning_at(stage, 1), nullptr);
  // A caret at the story start has no character before it.
  stage.select(0, 0);
  // The command succeeds with an empty reply rather than an error.
  ASSERT_TRUE(stage(R"(type.kernStep {"$expect": {"result": {}}})"));
  // Metrics or optical kerning counts as 0.
  stage.change([&](doc::Document& d) {
    // Character 1 is the one before the caret at 2. Its optical kerning has no number to step
    // from, so 0 + 20 gives 20.
    d.story_mut(stage.story)->format_chars(1, 2, [](doc::CharFormat& f) { f.over.set_kerning(doc::Kerning::optical()); });
  });
  stage.select(2, 2);
  ASSERT_TRUE(stage(R"(type.kernStep {"$expect": {"result": {"kerning": 20.0}}})"));
}

TEST(KernStep, TheIncrementIsClampedAndANonNumberFallsBack) {
  const struct {
    double increment;
    double kerning;
  } cases[] = {{0.99, 1.0}, {1.0, 1.0}, {1.5, 1.5}, {999.0, 999.0}, {1000.0, 1000.0}, {1000.5, 1000.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.increment);
    // A fresh pair starts at 0, so the reply is the increment itself after clamping to 1 .. 1000:
    // 0.99 gives 1 and 1000.5 gives 1000.
    StoryStage stage("AV");
    stage.change([&](doc::Document& d) { d.settings.kerning_increment = c.increment; });
    stage.select(1, 1);
    ASSERT_TRUE(stage(fmt::format(R"(type.kernStep {{"$expect": {{"result": {{"kerning": {}}}}}}})", c.kerning)));
  }
  // A document made in code may hold an increment that is not a number (no stored form does).
  StoryStage stage("AV");
  stage.change([](doc::Document& d) { d.settings.kerning_increment = std::numeric_limits<double>::quiet_NaN(); });
  stage.select(1, 1);
  const CmdResult r = stage.session.execute("type.kernStep", base::json::Value::object());
  ASSERT_TRUE(r) << r.error().text();
  // A plain clamp would let NaN through, as its comparisons with the limits are false; the step
  // falls back to 20 instead.
  EXPECT_EQ((*r)["kerning"], 20.0);
}

TEST(KernStep, ARangeStepsTheTrackingOfEveryRunWithinItsLimits) {
  StoryStage stage("one two\nthree");
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->format_chars(4, 7, [](doc::CharFormat& f) { f.over.set_tracking(100); });
  });
  stage.select(2, 11);
  ASSERT_TRUE(stage(R"(type.kernStep {"steps": -3, "$expect": {"result": {"tracking": -60.0}}})"));
  EXPECT_EQ(tracking_at(stage, 1), nullptr);
  // Three steps of -20 shift each run from its own value: no override counts as 0 and becomes -60,
  // and 100 becomes 40.
  EXPECT_EQ(*tracking_at(stage, 2), -60.0);
  EXPECT_EQ(*tracking_at(stage, 4), 40.0);
  EXPECT_EQ(tracking_at(stage, 7), nullptr);  // the return between the paragraphs
  EXPECT_EQ(*tracking_at(stage, 10), -60.0);
  EXPECT_EQ(tracking_at(stage, 11), nullptr);
  // The step is at most 11000 either way; tracking stays within -1000 .. 10000.
  const struct {
    const char* amount;
    double tracking;
  } cases[] = {{"50000", 10000.0}, {"-50000", -1000.0}, {"10960", 10000.0}, {"-940", -1000.0}, {"-939", -999.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    stage.change([&](doc::Document& d) {
      // Each case starts again from -60 over the whole 13-byte text. -60 - 939 = -999 shows that
      // the reply holds the resulting tracking, not the step; -60 + 10960 = 10900 is cut to 10000.
      d.story_mut(stage.story)->format_chars(0, 13, [](doc::CharFormat& f) { f.over.set_tracking(-60); });
    });
    ASSERT_TRUE(stage(fmt::format(R"(type.kernStep {{"amount": {}, "$expect": {{"result": {{"tracking": {}}}}}}})",
                                  c.amount, c.tracking)));
  }
  // 11000 itself is reached from the bottom of the tracking range.
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->format_chars(0, 13, [](doc::CharFormat& f) { f.over.set_tracking(-1000); });
  });
  ASSERT_TRUE(stage(R"(type.kernStep {"amount": 12000, "$expect": {"result": {"tracking": 10000.0}}})"));
  // 1e308 times the increment of 20 overflows a double to infinity, which is refused. The error
  // names `amount` although the script gave only `steps`.
  ASSERT_TRUE(stage(R"(type.kernStep {"steps": 1e308, "$expect": {"error": "invalid parameters for `type.kernStep`: `amount` must be a number"}})"));
}

TEST(KernStep, TheAmountLimitHoldsOnBothSides) {
  // From -1000, 11000 reaches exactly 10000 and 11001 is cut to it; from 10000, -11000 reaches -1000.
  StoryStage stage("ab");
  const struct {
    double from;
    // Kept as text so that 1e6 reaches the script in exponent form.
    const char* amount;
    double to;
  } cases[] = {{-1000, "11000", 10000}, {-1000, "10999", 9999}, {-1000, "11001", 10000},
               {-1000, "1e6", 10000},   {10000, "-11000", -1000}, {10000, "-10999", -999},
               {10000, "-1e6", -1000}};
  stage.select(0, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    stage.change([&](doc::Document& d) {
      // Reset before each case, since a command leaves its result in the text and the next case
      // would step from that.
      d.story_mut(stage.story)->format_chars(0, 2, [&](doc::CharFormat& f) { f.over.set_tracking(c.from); });
    });
    ASSERT_TRUE(stage(fmt::format(R"(type.kernStep {{"amount": {}, "$expect": {{"result": {{"tracking": {}}}}}}})",
                                  c.amount, c.to)));
  }
}

// The step is added first and the sum is then held within 0.1 .. 1296: 1295 + 2 = 1297 becomes
// 1296, and 1 - 2 = -1 becomes 0.1. At a limit the command still succeeds and the size stays.
TEST(SizeStep, StepsByTwoPointsWithinTheSizeLimits) {
  const struct {
    const char* command;
    double from;
    double to;
  } cases[] = {{"type.sizeUp", 12, 14},     {"type.sizeUp", 1295, 1296},   {"type.sizeUp", 1296, 1296},
               {"type.sizeUp", 1293.5, 1295.5}, {"type.sizeDown", 1, 0.1}, {"type.sizeDown", 0.1, 0.1},
               {"type.sizeDown", 2.1, 0.1},  {"type.sizeDown", 2.2, 0.2}, {"type.sizeDown", 1296, 1294}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.command, c.from));
    StoryStage stage("abc");
    stage.change([&](doc::Document& d) {
      d.story_mut(stage.story)->format_chars(0, 3, [&](doc::CharFormat& f) { f.over.set_size(c.from); });
    });
    stage.select(0, 3);
    ASSERT_TRUE(stage(fmt::format("{} {{}}", c.command)));
    // Compared with a tolerance because 2.2 - 2 is not exactly 0.2 in binary floating point.
    for (std::size_t at = 0; at < 3; ++at) EXPECT_NEAR(*stage.text().format_after(at).over.size(), c.to, 1e-9);
  }
}

// The step starts from the first selected character and the result goes to all of them; a caret
// steps the pending format.
TEST(SizeStep, TheFirstCharactersSizeDecidesForTheWholeSelection) {
  StoryStage stage("small BIG");
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->format_chars(0, 6, [](doc::CharFormat& f) { f.over.set_size(9); });
    d.story_mut(stage.story)->format_chars(6, 9, [](doc::CharFormat& f) { f.over.set_size(20); });
  });
  stage.select(0, 9);
  ASSERT_TRUE(stage(R"(type.sizeUp {})"));
  EXPECT_EQ(*stage.text().format_after(0).over.size(), 11.0);
  // 9 + 2 = 11 goes to the capitals too, so they shrink from 20 although the command steps up.
  EXPECT_EQ(*stage.text().format_after(8).over.size(), 11.0);
  stage.select(3, 3);
  // The second step starts from the pending size, not the stored one: 11 to 9, then 9 to 7, which
  // `type.selectionAttrs` reports at the caret.
  ASSERT_TRUE(stage(R"(type.sizeDown {}
type.sizeDown {}
type.selectionAttrs {"$expect": {"at": {"/chars/size": 7.0}}})"));
  // The character before the caret keeps its 11, since steps at a caret leave the stored text
  // alone.
  EXPECT_EQ(*stage.text().format_after(2).over.size(), 11.0);
}

}  // namespace
}  // namespace vt::engine::cmd::text
