#include "base/json.h"
#include "engine/cmd/toc/toc.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/hyperlink.h"
#include "doc/styles.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::toc {
namespace {

namespace json = base::json;
using text::StoryStage;

/// "Alpha" in H1 and "Beta" in H2, each followed by body text, and a bookmark of the user's.
void headings(StoryStage& stage) {
  stage.change([&](doc::Document& d) {
    for (const char* name : {"H1", "H2"}) {
      doc::ParagraphStyle style;
      style.name = name;
      d.styles_mut().paragraph.push_back(std::move(style));
    }
    doc::Story& s = *d.story_mut(stage.story);
    for (const auto& [para, style] : {std::pair{0u, "H1"}, std::pair{2u, "H2"}}) {
      doc::ParaFormat f = s.para_format(para);
      f.style = style;
      s.set_para_format(para, f);
    }
    d.bookmarks.push_back(doc::Bookmark{.name = "Mine", .page = 0, .children = {}, .generated_by_toc = false});
  });
}

std::vector<std::string> para_styles(const doc::Story& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.para_count(); ++i) out.push_back(s.para_format(i).style);
  return out;
}

constexpr std::string_view k_generate =
    R"(toc.generate {"title": "Contents", "createBookmarks": true, "page": 1, "rect": [0, 120, 200, 300], "entries": [{"style": "H1", "level": 1}, {"style": "H2", "level": 2}], "$expect": {"at": {"/entries": 2}}})";

// The table holds the headings in page order with their page numbers after a tab, in the built-in
// styles; the bookmarks nest by level beside the user's own.
TEST(TocGenerate, WritesHeadingsAndBookmarks) {
  StoryStage stage("Alpha\nbody\nBeta\nbody");
  headings(stage);
  const auto generated = stage(std::string(k_generate));
  ASSERT_TRUE(generated) << generated.error();
  const doc::Document& d = *stage.state().doc;
  ASSERT_TRUE(d.toc);
  const doc::Story& table = *d.story(d.toc->story);
  EXPECT_EQ(table.text(), "Contents\nAlpha\t1\nBeta\t1");
  EXPECT_EQ(para_styles(table), (std::vector<std::string>{"TOC Title", "TOC Level 1", "TOC Level 2"}));
  const doc::ParagraphStyle* level = d.styles->para("TOC Level 1");
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->para.tabs(), nullptr);
  ASSERT_EQ(level->para.tabs()->size(), 1u);
  EXPECT_EQ((*level->para.tabs())[0].position, 200.0) << "a right tab at the frame's width";
  EXPECT_EQ((*level->para.tabs())[0].align, doc::TabAlign::right);
  EXPECT_EQ((*level->para.tabs())[0].leader, ". ");
  ASSERT_EQ(d.bookmarks.size(), 2u);
  EXPECT_EQ(d.bookmarks[0].name, "Mine");
  EXPECT_EQ(d.bookmarks[1].name, "Alpha");
  EXPECT_TRUE(d.bookmarks[1].generated_by_toc);
  ASSERT_EQ(d.bookmarks[1].children.size(), 1u);
  EXPECT_EQ(d.bookmarks[1].children[0].name, "Beta");
}

// Updating rewrites the same story after a heading changed and replaces only the generated
// bookmarks; undo brings back both the text and the bookmarks.
TEST(TocUpdate, RewritesInPlaceAndUndoes) {
  StoryStage stage("Alpha\nbody\nBeta\nbody");
  headings(stage);
  const auto generated = stage(std::string(k_generate));
  ASSERT_TRUE(generated) << generated.error();
  const doc::StoryId story = stage.state().doc->toc->story;
  stage.change([&](doc::Document& d) { d.story_mut(stage.story)->replace(0, 5, "Gamma"); });
  const std::vector<doc::Bookmark> before = stage.state().doc->bookmarks;
  const auto updated = stage("toc.update {}");
  ASSERT_TRUE(updated) << updated.error();
  const doc::Document& d = *stage.state().doc;
  EXPECT_EQ(d.toc->story, story);
  EXPECT_EQ(d.story(story)->text(), "Contents\nGamma\t1\nBeta\t1");
  ASSERT_EQ(d.bookmarks.size(), 2u);
  EXPECT_EQ(d.bookmarks[0].name, "Mine");
  EXPECT_EQ(d.bookmarks[1].name, "Gamma");
  ASSERT_TRUE(stage("edit.undo {}"));
  EXPECT_EQ(stage.state().doc->story(story)->text(), "Contents\nAlpha\t1\nBeta\t1");
  EXPECT_EQ(stage.state().doc->bookmarks, before);
}

// A heading in text that does not fit its frame is not collected; one that fits is.
TEST(TocGenerate, SkipsOversetHeadings) {
  std::string text = "Alpha";
  for (int i = 0; i < 40; ++i) text += "\nbody";
  text += "\nBeta";
  StoryStage stage(text, {200, 60});
  stage.change([&](doc::Document& d) {
    doc::ParagraphStyle style;
    style.name = "H1";
    d.styles_mut().paragraph.push_back(std::move(style));
    doc::Story& s = *d.story_mut(stage.story);
    for (const std::size_t para : {std::size_t(0), s.para_count() - 1}) {
      doc::ParaFormat f = s.para_format(para);
      f.style = "H1";
      s.set_para_format(para, f);
    }
  });
  const auto r = stage(R"(toc.generate {"styles": ["H1"], "title": "", "pageNumbers": false, "rect": [0, 70, 200, 200], "$expect": {"at": {"/entries": 1}}})");
  ASSERT_TRUE(r) << r.error();
  const doc::Document& d = *stage.state().doc;
  EXPECT_EQ(d.story(d.toc->story)->text(), "Alpha") << "no title paragraph, no page number";
}

// Generating again replaces the table in its own story unless told not to.
TEST(TocGenerate, ReplacesInPlaceByDefault) {
  StoryStage stage("Alpha\nbody\nBeta\nbody");
  headings(stage);
  const auto first = stage(std::string(k_generate));
  ASSERT_TRUE(first) << first.error();
  const doc::StoryId story = stage.state().doc->toc->story;
  const std::size_t stories = stage.state().doc->stories->size();
  const auto again = stage(R"(toc.generate {"styles": ["H2"], "title": "T"})");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(stage.state().doc->toc->story, story);
  EXPECT_EQ(stage.state().doc->stories->size(), stories);
  EXPECT_EQ(stage.state().doc->story(story)->text(), "T\nBeta\t1");
  EXPECT_TRUE(stage.state().doc->toc->create_bookmarks) << "kept from the table before";
  const auto fresh = stage(R"(toc.generate {"styles": ["H2"], "replace": false, "rect": [0, 120, 200, 300]})");
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_NE(stage.state().doc->toc->story, story);
  EXPECT_EQ(stage.state().doc->stories->size(), stories + 1);
}

TEST(TocUpdate, RefusedWithoutATable) {
  StoryStage stage("Alpha");
  const CmdResult r = stage.session.execute("toc.update", json::Value::object());
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find("the document has no table of contents"), std::string::npos) << r.error().text();
}

// Limits on both sides: 64 rules, levels 1 to 9, 256-character style names, 64-character
// separators, and a frame rectangle of positive size.
TEST(TocGenerate, LimitsOnBothSides) {
  const auto entries = [](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += fmt::format("{}{{\"style\": \"S0\"}}", i ? ", " : "");
    return "[" + out + "]";
  };
  const struct {
    std::string entries;
    std::string rect;
    bool ok;
  } cases[] = {
      {entries(64), "[0, 0, 10, 10]", true},
      {entries(65), "[0, 0, 10, 10]", false},
      {R"([{"style": "H1", "level": 0}])", "[0, 0, 10, 10]", false},
      {R"([{"style": "H1", "level": 1}])", "[0, 0, 10, 10]", true},
      {R"([{"style": "H1", "level": 9}])", "[0, 0, 10, 10]", true},
      {R"([{"style": "H1", "level": 10}])", "[0, 0, 10, 10]", false},
      {fmt::format(R"([{{"style": "{}"}}])", std::string(256, 'n')), "[0, 0, 10, 10]", true},
      {fmt::format(R"([{{"style": "{}"}}])", std::string(257, 'n')), "[0, 0, 10, 10]", false},
      {fmt::format(R"([{{"style": "H1", "separator": "{}"}}])", std::string(64, '.')), "[0, 0, 10, 10]", true},
      {fmt::format(R"([{{"style": "H1", "separator": "{}"}}])", std::string(65, '.')), "[0, 0, 10, 10]", false},
      {R"([{"style": "H1"}])", "[0, 0, 0, 10]", false},
      {R"([{"style": "H1"}])", "[0, 10, 10, 0]", false},
      {R"([])", "[0, 0, 10, 10]", false},
  };
  for (const auto& c : cases) {
    StoryStage stage("Alpha");
    stage.change([](doc::Document& d) {
      for (const std::string& name : {std::string("H1"), std::string("S0"), std::string(256, 'n')}) {
        doc::ParagraphStyle style;
        style.name = name;
        d.styles_mut().paragraph.push_back(std::move(style));
      }
    });
    const json::Value params = json::Value::parse(fmt::format(R"({{"entries": {}, "rect": {}}})", c.entries, c.rect));
    const CmdResult r = stage.session.execute("toc.generate", params);
    EXPECT_EQ(r.has_value(), c.ok) << c.entries.substr(0, 80) << " " << c.rect << ": " << (r ? "" : r.error().text());
  }
}

}  // namespace
}  // namespace vt::engine::cmd::toc
