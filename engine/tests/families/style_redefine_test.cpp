// Redefining paragraph and character styles from the selection, on the scenario runner.

#include "base/json.h"
#include "engine/cmd/style/redefine.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/document.h"
#include "engine/tests/families/style_kit.h"

namespace vt::engine::cmd::style {
namespace {

/// What every byte of [start, end) of the stage's story shows, resolved through its styles.
std::vector<doc::CharProps> shown(const StyledStage& stage, std::size_t start, std::size_t end) {
  const doc::Styles& styles = *stage.session.active()->doc->styles;
  const doc::Story& s = stage.text();
  std::vector<doc::CharProps> out;
  std::size_t at = 0;
  for (const doc::CharRun& run : s.runs()) {
    for (std::size_t i = at; i < at + run.len; ++i) {
      if (i < start || i >= end) continue;
      const doc::CharProps para = styles.resolve_para(s.para_format(s.para_at(i))).second;
      out.push_back(styles.resolve_char(para, run.format));
    }
    at += run.len;
  }
  return out;
}

const doc::ParagraphStyle& para_style(const StyledStage& stage, std::string_view name) {
  return *stage.session.active()->doc->styles->para(name);
}
const doc::CharacterStyle& char_style(const StyledStage& stage, std::string_view name) {
  return *stage.session.active()->doc->styles->char_style(name);
}

/// "body¶head¶more": Body with a left indent of 12 and a size of 14 on all its text, Head with a
/// left indent of 3, and Body again with the indent 12.
struct ThreeParagraphs {
  StyledStage stage{"body\nhead\nmore"};
  ThreeParagraphs() {
    stage.change([](doc::Document& d) {
      doc::Story& s = *d.story_mut(d.stories->begin()->first);
      for (const auto& [at, style, indent] :
           {std::tuple{0, "Body", 12.0}, {5, "Head", 3.0}, {10, "Body", 12.0}})
        s.format_paras(at, at, [&](doc::ParaFormat& f) {
          f.style = style;
          f.para.set_left_indent(indent);
        });
      s.format_chars(0, 5, [](doc::CharFormat& f) { f.over.set_size(14.0); });
    });
  }
};

TEST(RedefineParagraphStyle, TakesTheParagraphsOverridesAndCleansTheSelectedParagraphsOfIt) {
  ThreeParagraphs fixture;
  StyledStage& stage = fixture.stage;
  stage.select(1, 7);
  const std::vector<doc::CharProps> before = shown(stage, 0, 5);
  const auto ran = stage(R"(style.paragraph.redefine {"$expect": {"result": {"name": "Body"}}})");
  ASSERT_TRUE(ran) << ran.error();
  const doc::ParagraphStyle& body = para_style(stage, "Body");
  ASSERT_NE(body.para.left_indent(), nullptr);
  EXPECT_EQ(*body.para.left_indent(), 12.0);
  ASSERT_NE(body.chars.size(), nullptr) << "the first character decides the style's characters";
  EXPECT_EQ(*body.chars.size(), 14.0);
  EXPECT_EQ(body.para.keys(), (std::vector<std::string_view>{"left_indent"}));
  EXPECT_EQ(shown(stage, 0, 5), before) << "the selected paragraph looks as it did";
  const doc::Story& s = stage.text();
  EXPECT_TRUE(s.para_format(0).para.is_empty());
  EXPECT_EQ(stage.runs(), "body¶head¶more") << "its runs lost the size now in the style";
  EXPECT_EQ(*s.para_format(1).para.left_indent(), 3.0) << "a paragraph of another style is left alone";
  EXPECT_EQ(*s.para_format(2).para.left_indent(), 12.0) << "outside the selection overrides stay";
}

// The first character is in the character style Em (italic) with a size of its own.
struct EmphasisFirst {
  StyledStage stage{"italic plain\nmore"};
  EmphasisFirst() {
    stage.change([](doc::Document& d) {
      doc::Story& s = *d.story_mut(d.stories->begin()->first);
      s.format_paras(0, 13, [](doc::ParaFormat& f) { f.style = "Body"; });
      for (const std::size_t at : {0, 13})
        s.format_chars(at, at + 4, [](doc::CharFormat& f) {
          f.style = "Em";
          f.over.set_size(16.0);
        });
    });
  }
};

TEST(RedefineParagraphStyle, LeavesTheCharacterStylesAttributesOut) {
  EmphasisFirst fixture;
  fixture.stage.select(0, 3);
  ASSERT_TRUE(fixture.stage(R"(style.paragraph.redefine {"name": "Body"})"));
  const doc::ParagraphStyle& body = para_style(fixture.stage, "Body");
  ASSERT_NE(body.chars.size(), nullptr);
  EXPECT_EQ(*body.chars.size(), 16.0);
  EXPECT_EQ(body.chars.font_style(), nullptr) << "Em's italic is not captured";
}

TEST(RedefineCharacterStyle, TakesTheCharactersOverridesAndCleansItsRunsInTheSelection) {
  EmphasisFirst fixture;
  StyledStage& stage = fixture.stage;
  stage.select(1, 2);
  const std::vector<doc::CharProps> before = shown(stage, 0, 4);
  const doc::ParagraphStyle body = para_style(stage, "Body");
  ASSERT_TRUE(stage(R"(style.character.redefine {"$expect": {"result": {"name": "Em"}}})"));
  const doc::CharacterStyle& em = char_style(stage, "Em");
  ASSERT_NE(em.chars.size(), nullptr);
  EXPECT_EQ(*em.chars.size(), 16.0);
  EXPECT_EQ(para_style(stage, "Body"), body) << "no paragraph attribute is captured";
  EXPECT_EQ(shown(stage, 0, 4), before);
  // Only the selected part of the run dropped its size, which its style now gives.
  EXPECT_EQ(stage.runs(), "i/Em=16|t/Em|al/Em=16|ic plain¶|more/Em=16");
}

// At a caret right after a run in Em, the format typed text would take decides, the pending
// typing format included, and the whole run is cleaned.
TEST(RedefineCharacterStyle, AtACaretTakesThePendingFormatAndCleansTheWholeRun) {
  StyledStage stage("italic plain");
  stage.change([](doc::Document& d) {
    d.story_mut(d.stories->begin()->first)->format_chars(0, 6, [](doc::CharFormat& f) {
      f.style = "Em";
      f.over.set_tracking(30.0);
    });
  });
  stage.select(6, 6);
  ASSERT_TRUE(stage(R"(
type.char {"size": 20}
style.character.redefine {"$expect": {"result": {"name": "Em"}}}
)"));
  const doc::CharacterStyle& em = char_style(stage, "Em");
  EXPECT_EQ(*em.chars.tracking(), 30.0);
  EXPECT_EQ(*em.chars.size(), 20.0);
  EXPECT_EQ(stage.runs(), "italic/Em| plain");
  EXPECT_EQ(stage.session.typing_format, nullptr) << "a redefinition drops the pending format";
}

TEST(RedefineStyles, RefusesANameTheSelectionDoesNotUseAndTheNoStyleEntries) {
  const std::string wrong = "select text using the named style; the no-style entry cannot be redefined";
  EmphasisFirst fixture;
  StyledStage& stage = fixture.stage;
  stage.select(0, 2);
  const auto ran = stage(fmt::format(R"(
style.paragraph.redefine {{"name": "Head", "$expect": {{"error": "invalid parameters for `style.paragraph.redefine`: {0}"}}}}
style.character.redefine {{"name": "Body", "$expect": {{"error": "invalid parameters for `style.character.redefine`: {0}"}}}}
)",
                                     wrong));
  ASSERT_TRUE(ran) << ran.error();
  // A character in no character style; a paragraph in no paragraph style.
  stage.select(8, 9);
  const auto plain = stage(fmt::format(R"(
style.character.redefine {{"$expect": {{"error": "invalid parameters for `style.character.redefine`: {0}"}}}}
)",
                                       wrong));
  ASSERT_TRUE(plain) << plain.error();
  stage.change([](doc::Document& d) {
    d.story_mut(d.stories->begin()->first)->format_paras(13, 13, [](doc::ParaFormat& f) {
      f.style = "[No Paragraph Style]";
    });
  });
  stage.select(14, 15);
  const auto none = stage(fmt::format(R"(
style.paragraph.redefine {{"$expect": {{"error": "invalid parameters for `style.paragraph.redefine`: {0}"}}}}
)",
                                      wrong));
  ASSERT_TRUE(none) << none.error();
}

// With a text frame selected and no text, its whole story is the target: the first paragraph and
// character decide, and every paragraph of the style in it is cleaned.
TEST(RedefineParagraphStyle, ASelectedFrameIsItsWholeStory) {
  ThreeParagraphs fixture;
  StyledStage& stage = fixture.stage;
  stage.state().selection = doc::Selection::of_items({stage.frame});
  ASSERT_TRUE(stage(R"(style.paragraph.redefine {})"));
  EXPECT_TRUE(stage.text().para_format(0).para.is_empty());
  EXPECT_TRUE(stage.text().para_format(2).para.is_empty());
  EXPECT_EQ(*stage.text().para_format(1).para.left_indent(), 3.0);
}

}  // namespace
}  // namespace vt::engine::cmd::style
