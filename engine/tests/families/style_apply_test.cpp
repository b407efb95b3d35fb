/*
 * Checks which paragraph styles, runs and overrides the two style-applying commands leave behind,
 * and when they refuse. A test sets up formatting through `change`, sets the selection, sends a
 * command as a line of text and then compares the story's styles and runs, often in a compact
 * one-string notation. The selection must be in place before the command, which takes its target
 * from there. `Applied` supplies the mixed runs that several tests share and is built anew for
 * each use, so that no restyling leaks into the next.
 */
#include "base/json.h"
#include "engine/cmd/style/paragraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/document.h"
#include "doc/threading.h"
#include "engine/tests/families/style_kit.h"

namespace vt::engine::cmd::style {
namespace {

/// "one¶two¶three" with "Body" (size 10) and "Head" (size 14) paragraph styles, the character
/// style "Em" (italic), and runs carrying size overrides: [0,2) 10, [4,5) 10, [5,6) 14, [6,7) 10,
/// [8,10) 10.
struct Applied {
  StyledStage stage{"one\ntwo\nthree"};
  Applied() {
    stage.change([](doc::Document& d) {
      doc::Story& s = *d.story_mut(d.stories->begin()->first);
      // "two" starts at offset 4, so its three letters get 10, 14 and 10 and stay three separate
      // runs; the line feeds at 3 and 7 carry no override.
      for (const auto& [a, b, size] : {std::tuple{0, 2, 10.0}, {4, 5, 10.0}, {5, 6, 14.0}, {6, 7, 10.0}, {8, 10, 10.0}})
        s.format_chars(a, b, [&](doc::CharFormat& f) { f.over.set_size(size); });
    });
  }
};

// Each case: the selection, the command, and then the paragraph styles and the runs it leaves.
TEST(ApplyParagraphStyle, RestylesTheParagraphsTheRangeReachesAndCleansTheirRuns) {
  // `anchor` and `focus` are byte offsets, `command` holds only the JSON parameters. In `runs` a
  // bar separates runs, `=10` is a size override and ¶ a line feed.
  struct Case {
    const char* what;
    std::size_t anchor, focus;
    const char* command;
    std::vector<std::string> styles;
    const char* runs;
  };
  const std::string basic = "[Basic Paragraph]";
  // Traced for the first case: offset 5 lies in "two", which becomes "Body" at 10 pt. The
  // overrides of 10 on "t" and "o" now equal the style and go, while the 14 on "w" stays. Bare "t"
  // then has the same format as the "e¶" before it, so they join into one run across the paragraph
  // border. "on" and "th" keep their 10 because their paragraphs were not reached.
  const Case cases[] = {
      {"a caret restyles its own paragraph and cleans all its runs", 5, 5, R"({"name": "Body"})",
       {basic, "Body", basic}, "on=10|e¶t|w=14|o¶|th=10|ree"},
      {"inside one paragraph: the whole paragraph, every run cleaned", 5, 6, R"({"name": "Body"})",
       {basic, "Body", basic}, "on=10|e¶t|w=14|o¶|th=10|ree"},
      {"inside one paragraph clearing: only the runs inside lose overrides", 5, 6,
       R"({"name": "Body", "clearOverrides": true})", {basic, "Body", basic}, "on=10|e¶|t=10|w|o=10|¶|th=10|ree"},
      {"across a line feed: both paragraphs", 1, 5, R"({"name": "Body"})", {"Body", "Body", basic},
       "one¶t|w=14|o¶|th=10|ree"},
      {"ending just after a line feed: not the paragraph beginning there", 0, 4, R"({"name": "Body"})",
       {"Body", basic, basic}, "one¶|t=10|w=14|o=10|¶|th=10|ree"},
      {"ending just before the line feed: that paragraph", 0, 3, R"({"name": "Body"})", {"Body", basic, basic},
       "one¶|t=10|w=14|o=10|¶|th=10|ree"},
      {"a 14 pt style drops the 14 pt override and keeps the 10 pt ones", 4, 4, R"({"name": "Head"})",
       {basic, "Head", basic}, "on=10|e¶|t=10|w|o=10|¶|th=10|ree"},
      {"clearing at a caret clears every run of the paragraph", 4, 4, R"({"name": "Head", "clearOverrides": true})",
       {basic, "Head", basic}, "on=10|e¶two¶|th=10|ree"},
      {"clearing across paragraphs stops at the selection", 1, 9, R"({"name": "Head", "clearOverrides": true})",
       {"Head", "Head", "Head"}, "o=10|ne¶two¶t|h=10|ree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case, so the expected runs always start from the same formatting.
    Applied fixture;
    fixture.stage.select(c.anchor, c.focus);
    ASSERT_TRUE(fixture.stage(std::string("style.paragraph.apply ") + c.command));
    EXPECT_EQ(fixture.stage.para_styles(), c.styles);
    EXPECT_EQ(fixture.stage.runs(), c.runs);
  }
}

TEST(ApplyParagraphStyle, CleansAgainstTheRunsCharacterStyleAndTheParagraphsOwnOverrides) {
  StyledStage stage("italic\nplain");
  stage.change([](doc::Document& d) {
    doc::Story& s = *d.story_mut(d.stories->begin()->first);
    // Covers the six letters but not the line feed at 6, so the first run is exactly the text in
    // "Em".
    s.format_chars(0, 6, [](doc::CharFormat& f) {
      f.style = "Em";
      f.over.set_font_style("Italic");
    });
    s.format_paras(7, 7, [](doc::ParaFormat& f) {
      f.para.set_left_indent(5.0);
      f.para.set_space_before(3.0);
      f.chars.set_size(10.0);
    });
  });
  // The paragraph style sets no font style, yet the override equal to "Em"'s goes.
  stage.select(2, 2);
  ASSERT_TRUE(stage(R"(style.paragraph.apply {"name": "Body"})"));
  EXPECT_EQ(stage.text().runs().front().format.style, "Em");
  EXPECT_TRUE(stage.text().runs().front().format.over.is_empty());
  // "Indented" sets exactly the second paragraph's overrides: none is left.
  stage.select(8, 8);
  ASSERT_TRUE(stage(R"(style.paragraph.apply {"name": "Indented"})"));
  EXPECT_TRUE(stage.text().para_format(1).para.is_empty());
  EXPECT_TRUE(stage.text().para_format(1).chars.is_empty());
}

// The same story in two threaded frames is one target: applying to both frames equals applying
// to one.
TEST(ApplyParagraphStyle, TwoFramesOfOneThreadRestyleTheirStoryOnce) {
  // Returns how far one command moves the story's revision. The two results are compared with each
  // other, so the test does not depend on how many revisions a restyling takes.
  const auto revision_step = [](bool both) {
    Applied fixture;
    StyledStage& stage = fixture.stage;
    doc::ItemId second{};
    stage.change([&](doc::Document& d) {
      auto [frame, story] = *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 120}, {200, 220}, d.default_layer(), "", {});
      second = frame;
      EXPECT_TRUE(doc::thread(d, stage.frame, second));
    });
    std::vector<doc::ItemId> frames{stage.frame};
    if (both) frames.push_back(second);
    // Selecting frames instead of text makes the whole story the target, hence three "Body"
    // paragraphs below.
    stage.state().selection = doc::Selection::of_items(frames);
    // Read after the threading and the selection, so that the setup does not count towards the
    // step.
    const std::uint64_t before = stage.text().rev;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this lambda
    // has to return one.
    EXPECT_TRUE(stage(R"(style.paragraph.apply {"name": "Body"})"));
    EXPECT_EQ(stage.para_styles(), (std::vector<std::string>{"Body", "Body", "Body"}));
    EXPECT_EQ(stage.runs(), "one¶t|w=14|o¶three");
    return stage.text().rev - before;
  };
  EXPECT_EQ(revision_step(true), revision_step(false));
}

TEST(ApplyCharacterStyle, SetsTheStyleOnTheRangeAndDropsWhatItGives) {
  StyledStage stage("plain text\nmore");
  stage.change([](doc::Document& d) {
    doc::Story& s = *d.story_mut(d.stories->begin()->first);
    s.format_chars(0, 5, [](doc::CharFormat& f) { f.over.set_font_style("Italic"); });
    s.format_chars(6, 13, [](doc::CharFormat& f) { f.over.set_size(14.0); });
  });
  // A caret changes nothing and succeeds.
  stage.select(3, 3);
  // Kept as a copy of the runs, to compare with the story after the command.
  const std::vector<doc::CharRun> before = stage.text().runs();
  ASSERT_TRUE(stage(R"(style.character.apply {"name": "Em"})"));
  EXPECT_EQ(stage.text().runs(), before);
  // Across the line feed: the italic override is what "Em" gives, the size is not.
  stage.select(2, 13);
  ASSERT_TRUE(stage(R"(style.character.apply {"name": "Em"})"));
  // The range starts at 2, so "pl" keeps its italic override (`=f`) and stays outside "Em". "ain"
  // drops the same override because "Em" now gives it, and joins the unformatted space behind it.
  // "text¶mo" keeps 14, which "Em" does not set.
  EXPECT_EQ(stage.runs(), "pl=f|ain /Em|text¶mo/Em=14|re");
  // "[None]" takes the runs out of the style and cleans against the paragraph alone; the
  // overrides that differ from it stay. It needs no entry of that name in the style list.
  stage.change([](doc::Document& d) {
    auto& list = d.styles_mut().character;
    const auto none = std::ranges::find(list.items(), std::string_view("[None]"), &doc::CharacterStyle::name);
    if (none != list.items().end()) list.erase(none);
    ASSERT_EQ(d.styles->char_style("[None]"), nullptr);
  });
  stage.select(0, 15);
  ASSERT_TRUE(stage(R"(style.character.apply {"name": "[None]"})"));
  for (const doc::CharRun& run : stage.text().runs()) EXPECT_EQ(run.format.style, "[None]");
  // "ain" does not turn italic again: its override was dropped when "Em" was applied, and leaving
  // the style does not restore it.
  EXPECT_EQ(stage.runs(), "pl=f|ain |text¶mo=14|re");
}

TEST(ApplyStyles, RefusalsAndAvailability) {
  StyledStage stage("text");
  stage.select(1, 1);
  // A name that is not a string counts as missing, and names are matched by case: "body" does not
  // find "Body". Each command looks only among its own kind of style. The last line expects no
  // error, so "[No Paragraph Style]" can be applied.
  const auto refused = stage(R"(style.paragraph.apply {"$expect": {"error": "invalid parameters for `style.paragraph.apply`: missing name"}}
style.paragraph.apply {"name": 5, "$expect": {"error": "invalid parameters for `style.paragraph.apply`: missing name"}}
style.paragraph.apply {"name": "body", "$expect": {"error": "invalid parameters for `style.paragraph.apply`: no paragraph style `body`"}}
style.character.apply {"$expect": {"error": "invalid parameters for `style.character.apply`: missing name"}}
style.character.apply {"name": "[Basic Paragraph]", "$expect": {"error": "invalid parameters for `style.character.apply`: no character style `[Basic Paragraph]`"}}
style.paragraph.apply {"name": "[No Paragraph Style]"})");
  EXPECT_TRUE(refused) << refused.error();
  // With no selection the commands are refused as unavailable before their parameters matter:
  // "Body" is given even to the character commands, yet the message is the same.
  stage.state().selection = {};
  for (const char* id : {"style.paragraph.apply", "style.character.apply", "style.paragraph.redefine",
                         "style.character.redefine"}) {
    const CmdResult r = stage.session.execute(id, kit::json_of(R"({"name": "Body"})"));
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error().text(), fmt::format("command `{}` is not available right now: select text or a text frame", id));
  }
}

// The styling survives undo and redo as whole steps, and the runner saves and reopens after each.
TEST(ApplyStyles, OneUndoStepEach) {
  Applied fixture;
  fixture.stage.select(1, 5);
  const auto run = fixture.stage(R"(style.paragraph.apply {"name": "Head"}
style.character.apply {"name": "Em"}
edit.undo {}
edit.undo {})");
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(fixture.stage.para_styles(), (std::vector<std::string>(3, "[Basic Paragraph]")));
  EXPECT_EQ(fixture.stage.runs(), "on=10|e¶|t=10|w=14|o=10|¶|th=10|ree");
  // Two commands and two undos leave the stack empty, so each command added exactly one step and
  // the fixture's own setup added none.
  EXPECT_EQ(fixture.stage.state().history.undo.size(), 0u);
}

}  // namespace
}  // namespace vt::engine::cmd::style
