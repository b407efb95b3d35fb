#include "base/json.h"
#include "engine/cmd/text/story.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "color/swatch.h"
#include "doc/document.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text {
namespace {
using base::json::Value;
using kit::json_of;

Value query(StoryStage& stage, std::string_view params = "{}") {
  const CmdResult r = stage.session.execute("type.selectionAttrs", json_of(params));
  EXPECT_TRUE(r) << r.error().text();
  return r ? *r : Value();
}

/// "plain emph": paragraph style "Body" (left indent 10), the paragraph's own left indent 10 (the
/// style's), space before 3 and size 11; "emph" in character style "Emph" (italic, 12 pt) with
/// its own 14 pt.
struct Formatted : ::testing::Test {
  StoryStage stage{"plain emph\nnext"};
  void SetUp() override {
    stage.change([&](doc::Document& d) {
      // What a new document holds, so the fill the query reports names a swatch.
      d.swatches_mut().push_back(color::Swatch::color("[Black]", color::Color::gray(1.0f)));
      doc::Styles& styles = d.styles_mut();
      doc::ParagraphStyle body;
      body.name = "Body";
      body.para.set_left_indent(10.0);
      styles.paragraph.push_back(std::move(body));
      doc::CharacterStyle emph;
      emph.name = "Emph";
      emph.chars.set_font_style("Italic").set_size(12.0);
      styles.character.push_back(std::move(emph));
      doc::Story& s = *d.story_mut(stage.story);
      s.format_paras(0, 0, [](doc::ParaFormat& f) {
        f.style = "Body";
        f.para.set_left_indent(10.0).set_space_before(3.0);
        f.chars.set_size(11.0);
      });
      s.format_chars(6, 10, [](doc::CharFormat& f) {
        f.style = "Emph";
        f.over.set_size(14.0);
      });
    });
  }
};

TEST_F(Formatted, CountsWhatTheTextHasOfItsOwn) {
  stage.select(10, 6);
  const Value styled = query(stage);
  EXPECT_EQ(styled["story"], stage.story.value);
  EXPECT_EQ(styled["paragraphStyle"], "Body");
  EXPECT_EQ(styled["characterStyle"], "Emph");
  EXPECT_EQ(styled["chars"]["size"], 14.0);
  EXPECT_EQ(styled["chars"]["fontStyle"], "Italic");
  EXPECT_EQ(styled["para"]["leftIndent"], 10.0);
  EXPECT_EQ(styled["ownChars"], json_of(R"({"fontStyle": "Italic", "size": 14.0})"));
  EXPECT_EQ(styled["paraOverrides"], 2);  // space before and the paragraph's size, not its indent
  EXPECT_EQ(styled["charOverrides"], 1);
  EXPECT_EQ(styled["characterStyleOverrides"], 1);
  EXPECT_EQ(styled["selectedText"], "emph");
  EXPECT_FALSE(styled.contains("paraMixed"));
  stage.select(0, 5);
  const Value plain = query(stage);
  EXPECT_EQ(plain["characterStyle"], "[None]");
  EXPECT_EQ(plain["ownChars"], Value::object());
  EXPECT_EQ(plain["charOverrides"], 0);
  EXPECT_EQ(plain["characterStyleOverrides"], 0);
  EXPECT_EQ(plain["chars"]["size"], 11.0);
  // Keys sorted by bytes, as every command result writes them.
  const std::string text = styled.dump();
  EXPECT_LT(text.find("\"charOverrides\""), text.find("\"characterStyle\""));
  EXPECT_LT(text.find("\"characterStyleOverrides\""), text.find("\"chars\""));
}

// What the query reports, given back to "type.char" and "type.para" over the same text, leaves
// every resolved attribute as it was.
TEST_F(Formatted, TheResolvedRecordsRoundTripThroughTheFormattingCommands) {
  for (const auto& [a, b] : {std::pair<std::size_t, std::size_t>{6, 10}, {0, 5}, {12, 14}}) {
    SCOPED_TRACE(testing::Message() << a << ".." << b);
    stage.select(a, b);
    const Value before = query(stage);
    Value chars = Value::object(), para = Value::object();
    chars["attrs"] = before["chars"];
    para["attrs"] = before["para"];
    const CmdResult c = stage.session.execute("type.char", chars);
    ASSERT_TRUE(c) << c.error().text();
    const CmdResult p = stage.session.execute("type.para", para);
    ASSERT_TRUE(p) << p.error().text();
    const Value after = query(stage);
    EXPECT_EQ(after["chars"], before["chars"]);
    EXPECT_EQ(after["para"], before["para"]);
  }
}

TEST_F(Formatted, ParaMixedListsTheKeysThatDifferOnlyWhenAsked) {
  stage.select(3, 3);
  EXPECT_EQ(query(stage, R"({"mixed": true})")["paraMixed"], Value::array());
  stage.select(0, 12);
  // "next" is in the basic style with no overrides: the indent, the space and the size differ.
  EXPECT_EQ(query(stage, R"({"mixed": true})")["paraMixed"], json_of(R"(["leftIndent", "spaceBefore"])"));
  EXPECT_FALSE(query(stage, R"({"mixed": 1})").contains("paraMixed"));
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->format_paras(0, 12, [](doc::ParaFormat& f) {
      f.style = "Body";
      f.para = {};
      f.chars = {};
    });
    d.story_mut(stage.story)->format_paras(12, 12, [](doc::ParaFormat& f) { f.para.set_align(doc::Align::center); });
  });
  EXPECT_EQ(query(stage, R"({"mixed": true})")["paraMixed"], json_of(R"(["align"])"));
}

// "plain" is size 11 through its paragraph, "emph" Italic at 14, "next" the defaults.
TEST_F(Formatted, CharsMixedListsTheCharacterKeysThatDifferOverTheRange) {
  const struct {
    std::size_t anchor, focus;
    const char* want;
  } cases[] = {
      {0, 5, "[]"},                            // one run
      {7, 7, "[]"},                            // a caret has no characters to differ
      {6, 10, "[]"},                           // "emph" alone
      {3, 8, R"(["fontStyle", "size"])"},      // across the run boundary
      {8, 3, R"(["fontStyle", "size"])"},      // the same range selected backwards
      {9, 12, R"(["fontStyle", "size"])"},     // into the next paragraph
      {0, 11, R"(["fontStyle", "size"])"},
      {11, 15, "[]"},                          // "next" alone
      {4, 12, R"(["fontStyle", "size"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor << ".." << c.focus);
    stage.select(c.anchor, c.focus);
    EXPECT_EQ(query(stage, R"({"mixed": true})")["charsMixed"], json_of(c.want));
  }
  // "plain" and "next" differ only in the paragraph's size.
  stage.select(0, 15);
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->format_chars(6, 10, [](doc::CharFormat& f) { f = {}; });
  });
  EXPECT_EQ(query(stage, R"({"mixed": true})")["charsMixed"], json_of(R"(["size"])"));
  EXPECT_FALSE(query(stage).contains("charsMixed"));
}

TEST(SelectedTextPreview, OneLineOfAtMostSixtyCharacters) {
  // Characters of 1, 2, 3 and 4 bytes, 25 times over: 100 characters.
  std::string mixed;
  for (int k = 0; k < 25; ++k) mixed += "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
  std::string sixty;
  for (int k = 0; k < 15; ++k) sixty += "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
  struct Case {
    std::string text, want;
  };
  const Case cases[] = {
      {"\n\t  Hello\nworld", "Hello world"},
      {"a\xEE\x80\x8E" "b", "a b"},             // the anchored-object mark
      {"\x7F\xC2\x85\xC2\x9Fx\x01y", "x y"},     // DEL, NEL and the C1 controls
      {"\xE2\x80\xA8z", "z"},                    // a leading line separator is white space
      {mixed, sixty},
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(selected_text_preview(c.text), c.want) << c.text;
  EXPECT_EQ(k_preview_chars, 60u);
  // 61 characters after the leading space: the 61st is dropped.
  EXPECT_EQ(selected_text_preview(" " + std::string(60, 'x') + "y"), std::string(60, 'x'));
}

TEST(SelectionAttrs, TheExcerptIsTrimmedAndEmptyOffCharacterBoundaries) {
  StoryStage stage("\xC3\xA9t\xC3\xA9  \n" + std::string(3000, ' ') + "deep");
  struct Case {
    std::size_t anchor, focus;
    const char* want;
  };
  const Case cases[] = {{0, 7, "\xC3\xA9t\xC3\xA9"}, {1, 4, ""}, {0, 1, ""}, {3, 3, ""}, {2, 3010, "t\xC3\xA9"},
                        {7, 3012, "deep"}};
  for (const Case& c : cases) {
    stage.select(c.anchor, c.focus);
    EXPECT_EQ(query(stage)["selectedText"], c.want) << c.anchor << ".." << c.focus;
  }
}

TEST(SelectionAttrs, NullWithoutATargetAndTheStoryOptionsOfTheSelectedStories) {
  StoryStage stage("first story");
  EXPECT_EQ(query(stage), Value());
  doc::ItemId other_frame;
  doc::StoryId other;
  stage.change([&](doc::Document& d) {
    std::tie(other_frame, other) =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 200}, {100, 300}, d.default_layer(), "second", {});
    d.story_mut(other)->optical_margin.size = 10.0;
  });
  stage.state().selection = doc::Selection::of_items({stage.frame, other_frame});
  const Value both = query(stage);
  EXPECT_EQ(both["story"], stage.story.value);
  EXPECT_EQ(both["selectedText"], "first story");
  EXPECT_EQ(both["storyOptions"], json_of(R"({"opticalMargin": false, "opticalMarginSize": null})"));
  const doc::StoryId stories[] = {doc::StoryId{99998}, doc::StoryId{99999}};
  EXPECT_EQ(story_options_of(*stage.state().doc, stories),
            json_of(R"({"opticalMargin": null, "opticalMarginSize": null})"));
  stage.change([&](doc::Document& d) { d.story_mut(other)->optical_margin = {true, 12.0}; });
  EXPECT_EQ(query(stage)["storyOptions"], json_of(R"({"opticalMargin": null, "opticalMarginSize": 12.0})"));
}

TEST(StoryOptions, ClampsKeepsWhatIsNotGivenAndCountsTargets) {
  StoryStage stage("text");
  const auto margin = [&] { return stage.text().optical_margin; };
  stage.select(1, 1);
  const auto ran = stage(R"(story.options {"opticalMarginSize": 0, "$expect": {"result": {"stories": 1}}})");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(margin().size, 0.1);
  ASSERT_TRUE(stage(R"(story.options {"opticalMarginSize": 5000})"));
  EXPECT_EQ(margin().size, 1296.0);
  ASSERT_TRUE(stage(R"(story.options {"opticalMarginSize": 1295.5, "opticalMargin": true})"));
  ASSERT_TRUE(stage(R"(story.options {"opticalMargin": false, "opticalMarginSize": null})"));
  EXPECT_EQ(margin(), (doc::OpticalMargin{false, 1295.5}));
  // The same values again: the story is left as it was, and still counted.
  const std::uint64_t rev = stage.text().rev;
  ASSERT_TRUE(stage(R"(story.options {"opticalMargin": false, "$expect": {"result": {"stories": 1}}})"));
  EXPECT_EQ(stage.text().rev, rev);
}

TEST(StoryOptions, NamedStoryAndFrameAreBothCheckedAndTheStoryDecides) {
  StoryStage stage("a");
  doc::ItemId second_frame, other_frame;
  doc::StoryId other;
  stage.change([&](doc::Document& d) {
    std::tie(other_frame, other) =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 200}, {100, 300}, d.default_layer(), "b", {});
    const auto [extra, extra_story] =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 400}, {100, 500}, d.default_layer(), "", {});
    second_frame = extra;
    d.update_item(second_frame, [&](doc::Item& item) { item.content.text_frame_mut()->story = stage.story; });
    d.story_mut(stage.story)->frames.push_back(second_frame);
    d.stories.make_mut().erase(extra_story);
  });
  const auto ran = stage(fmt::format(R"(story.options {{"story": {}, "frame": @f, "opticalMargin": true, "$expect": {{"result": {{"stories": 1}}}}}})",
                                     other.value));
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(stage.state().doc->story(other)->optical_margin.on);
  EXPECT_FALSE(stage.text().optical_margin.on);
  // Two frames of one story are one target; a caret in one story and a frame of another, two.
  stage.state().selection = doc::Selection::of_items({stage.frame, second_frame});
  EXPECT_EQ(*selected_stories(stage.session), std::vector<doc::StoryId>{stage.story});
  stage.select(0, 0);
  stage.state().selection.items = {other_frame, stage.frame};
  EXPECT_EQ(*selected_stories(stage.session), (std::vector<doc::StoryId>{stage.story, other}));
  ASSERT_TRUE(stage(R"(type.storyDirection {"vertical": true, "$expect": {"result": {"stories": 2}}}
type.storyDirection {"vertical": false})"));
  EXPECT_FALSE(stage.text().vertical);
  ASSERT_TRUE(stage(R"(type.storyDirection {"vertical": true})"));
  EXPECT_TRUE(stage.text().vertical);
  EXPECT_TRUE(stage.state().doc->story(other)->vertical);
  // A cell selection's story after the text selection's, not repeated.
  stage.state().selection.cells = doc::TableSel{stage.story, 1, doc::CellRange{0, 0, 0, 0}};
  EXPECT_EQ(*selected_stories(stage.session), (std::vector<doc::StoryId>{stage.story, other}));
}

}  // namespace
}  // namespace vt::engine::cmd::text
