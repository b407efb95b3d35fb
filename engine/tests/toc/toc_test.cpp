#include "base/json.h"
#include "engine/cmd/toc/toc.h"

#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/table_grid.h"
#include "doc/tests/page_kit.h"
#include "doc/text_frame.h"
#include "geom/affine.h"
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
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->replace(0, 5, "Gamma");
    d.bookmarks.push_back(doc::Bookmark{.name = "Later", .page = 0, .children = {}, .generated_by_toc = false});
  });
  const std::vector<doc::Bookmark> before = stage.state().doc->bookmarks;
  const auto updated = stage("toc.update {}");
  ASSERT_TRUE(updated) << updated.error();
  const doc::Document& d = *stage.state().doc;
  EXPECT_EQ(d.toc->story, story);
  EXPECT_EQ(d.story(story)->text(), "Contents\nGamma\t1\nBeta\t1");
  ASSERT_EQ(d.bookmarks.size(), 3u);
  EXPECT_EQ(d.bookmarks[0].name, "Mine");
  EXPECT_EQ(d.bookmarks[1].name, "Gamma") << "where the old generated bookmark stood";
  EXPECT_EQ(d.bookmarks[2].name, "Later");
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


/// Adds the paragraph styles and gives paragraph i of the stage's story the style `styles[i]`
/// (empty leaves it).
void style_paras(StoryStage& stage, const std::vector<std::string>& styles) {
  stage.change([&](doc::Document& d) {
    for (const std::string& name : styles) {
      if (name.empty() || d.styles->para(name) != nullptr) continue;
      doc::ParagraphStyle style;
      style.name = name;
      d.styles_mut().paragraph.push_back(std::move(style));
    }
    doc::Story& s = *d.story_mut(stage.story);
    for (std::size_t i = 0; i < styles.size(); ++i) {
      if (styles[i].empty()) continue;
      doc::ParaFormat f = s.para_format(i);
      f.style = styles[i];
      s.set_para_format(i, f);
    }
  });
}

std::vector<std::string> texts(const json::Value& list) {
  std::vector<std::string> out;
  for (const json::Value& e : list) out.push_back(e["text"].get<std::string>());
  return out;
}

// Sorted rules move their entries, each with those under it, among the places they held, by full
// lower case (so "alpha" before "Zeta", and "ωa" before "Ωb" though Ω's bytes come first); an
// unsorted rule's entry stays where it was. The query changes nothing.
TEST(TocEntries, SortsByLowerCaseAmongSiblingsWithoutChangingTheDocument) {
  StoryStage stage("Zeta\nkid b\nkid a\nFixed\nalpha\nΩb\nωa\nbody", {200, 300});
  style_paras(stage, {"H1", "H2", "H2", "H3", "H1", "H1", "H1"});
  const auto before = stage.state().doc;
  const json::Value params = json::Value::parse(
      R"({"entries": [{"style": "H1", "sort": true}, {"style": "H2", "level": 2}, {"style": "H3", "level": 1}]})");
  const CmdResult r = stage.session.execute("toc.entries", params);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(texts(*r), (std::vector<std::string>{"alpha", "Fixed", "Zeta", "kid b", "kid a", "ωa", "Ωb"}));
  EXPECT_EQ((*r)[3]["level"].get<int>(), 2);
  EXPECT_EQ((*r)[0]["page"].get<std::string>(), "1");
  EXPECT_TRUE(stage.state().doc.same_object(before)) << "the query leaves the document as it was";
  // With the children's rule sorted as well, they sort under their parent only.
  const CmdResult both = stage.session.execute(
      "toc.entries", json::Value::parse(R"({"entries": [{"style": "H1", "sort": true}, {"style": "H2", "level": 2, "sort": true}]})"));
  ASSERT_TRUE(both) << both.error().text();
  EXPECT_EQ(texts(*both), (std::vector<std::string>{"alpha", "Zeta", "kid a", "kid b", "ωa", "Ωb"}));
  const CmdResult bad = stage.session.execute("toc.entries", json::Value::parse(R"({"entries": [{"style": "H1", "level": 10}]})"));
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().text().find("toc.generate"), std::string::npos) << bad.error().text();
}

// The page number and the separator carry their character styles over exactly their characters,
// before or after the text; a missing style is refused by name and changes nothing.
TEST(TocGenerate, AppliesPageNumberAndSeparatorStyles) {
  StoryStage stage("Alpha\nBeta\nbody");
  style_paras(stage, {"H1", "H2"});
  stage.change([](doc::Document& d) {
    for (const char* name : {"Num", "Sep"}) {
      doc::CharacterStyle style;
      style.name = name;
      d.styles_mut().character.push_back(std::move(style));
    }
  });
  const auto r = stage(
      R"(toc.generate {"title": "", "rect": [0, 120, 90, 190], "entries": [{"style": "H1", "separator": " ~ ", "pageNumberStyle": "Num", "separatorStyle": "Sep"}, {"style": "H2", "pageNumber": "before", "pageNumberStyle": "Num"}]})");
  ASSERT_TRUE(r) << r.error();
  const doc::Document& d = *stage.state().doc;
  const doc::Story& table = *d.story(d.toc->story);
  ASSERT_EQ(table.text(), "Alpha ~ 1\n1\tBeta");
  const auto style_at = [&](std::size_t at) { return table.char_format_at(at + 1).style; };
  const std::vector<std::pair<std::size_t, std::string>> expected = {
      {0, "[None]"}, {4, "[None]"}, {5, "Sep"}, {7, "Sep"}, {8, "Num"}, {10, "Num"}, {11, "[None]"}, {12, "[None]"}, {13, "[None]"}};
  for (const auto& [at, style] : expected) EXPECT_EQ(style_at(at), style) << "byte " << at;
  for (const auto& [entry, message] : {std::pair{std::string(R"({"style": "H1", "pageNumberStyle": "Gone"})"), "no character style `Gone`"},
                                       std::pair{std::string(R"({"style": "H1", "separatorStyle": "Gone"})"), "no character style `Gone`"},
                                       std::pair{std::string(R"({"style": "H1", "entryStyle": "Gone"})"), "no paragraph style `Gone`"}}) {
    const CmdResult refused = stage.session.execute("toc.generate", json::Value::parse(fmt::format(R"({{"entries": [{}]}})", entry)));
    ASSERT_FALSE(refused) << entry;
    EXPECT_NE(refused.error().text().find(message), std::string::npos) << refused.error().text();
  }
  EXPECT_EQ(stage.state().doc->story(stage.state().doc->toc->story)->text(), "Alpha ~ 1\n1\tBeta");
}

// Regenerating drops what was done to the table by hand: overrides of its paragraphs and
// characters, and a table placed in it, whose key goes with its mark; marks in the title and
// separator are outside text and never reach the story.
TEST(TocUpdate, DropsHandEditsAndTablesFromTheStory) {
  StoryStage stage("Alpha\nbody");
  style_paras(stage, {"H1"});
  const auto r = stage(std::string(R"(toc.generate {"title": "T\uE009\uE00Dop", "rect": [0, 120, 90, 190], "entries": [{"style": "H1", "separator": "\uE009-"}]})"));
  ASSERT_TRUE(r) << r.error();
  const doc::StoryId story = stage.state().doc->toc->story;
  EXPECT_EQ(stage.state().doc->story(story)->text(), "Top\nAlpha-1");
  stage.change([&](doc::Document& d) {
    doc::Story& s = *d.story_mut(story);
    s.format_chars(0, 3, [](doc::CharFormat& f) { f.over.set_size(30.0); });
    doc::ParaFormat f = s.para_format(1);
    f.chars.set_size(20.0);
    s.set_para_format(1, f);
    ASSERT_TRUE(s.insert_table(s.len(), doc::Table::from_strings(7, {{"a", "b"}}, {}, {}, 60.0)));
  });
  ASSERT_EQ(stage.state().doc->story(story)->tables.size(), 1u);
  const auto updated = stage("toc.update {}");
  ASSERT_TRUE(updated) << updated.error();
  const doc::Story& s = *stage.state().doc->story(story);
  EXPECT_EQ(s.text(), "Top\nAlpha-1");
  EXPECT_TRUE(s.tables.empty());
  for (std::size_t i = 0; i < s.para_count(); ++i) {
    EXPECT_FALSE(s.para_format(i).table) << "paragraph " << i;
    EXPECT_EQ(s.para_format(i).chars, doc::CharAttrs{}) << "paragraph " << i;
  }
  EXPECT_EQ(s.char_format_at(1).over, doc::CharAttrs{});
  EXPECT_TRUE(stage.state().doc->check()) << "the story still loads";
}

// The level styles' right tab stands at the width of the text area: the new frame's, then on
// update the table's first frame's, insets taken off.
TEST(TocUpdate, TabsAtTheTextAreaWidth) {
  StoryStage stage("Alpha\nbody");
  style_paras(stage, {"H1"});
  ASSERT_TRUE(stage(R"(toc.generate {"rect": [0, 120, 80, 190], "entries": [{"style": "H1"}]})"));
  const auto tab = [&] { return (*stage.state().doc->styles->para("TOC Level 1")->para.tabs())[0].position; };
  EXPECT_EQ(tab(), 80.0);
  stage.change([&](doc::Document& d) {
    auto& paragraph = d.styles_mut().paragraph;
    paragraph.erase(std::ranges::find(paragraph, std::string("TOC Level 1"), &doc::ParagraphStyle::name));
    d.item_mut(stage.state().selection.items.front())->text_frame_mut()->options.inset = {0, 6, 0, 4};
  });
  ASSERT_TRUE(stage("toc.update {}"));
  EXPECT_EQ(tab(), 70.0);
}

// A heading in a frame inside a group turned half a turn about the spine is drawn on the right
// page, so it comes there and after the left page's heading, although its frame's own bounds lie
// on the left page.
TEST(TocGenerate, HeadingInARotatedGroupLandsOnItsDrawnPage) {
  Session session{command_registry(), program_seams()};
  doc::Document d = doc::page_kit::pages(3, doc::page_kit::k_facing);
  ASSERT_EQ(d.spreads->size(), 2u);
  ASSERT_EQ((*d.spreads)[1]->pages.size(), 2u);
  doc::ParagraphStyle h1;
  h1.name = "H1";
  d.styles_mut().paragraph.push_back(std::move(h1));
  doc::ParaFormat heading;
  heading.style = "H1";
  const auto spread = doc::SpreadRef::doc_spread(1);
  const auto moved = *d.add_text_frame(spread, {10, 20}, {90, 60}, d.default_layer(), "Moved", heading);
  const auto other = *d.add_text_frame(spread, {10, 70}, {90, 80}, d.default_layer(), "", {});
  (void)*d.add_text_frame(spread, {10, 150}, {90, 190}, d.default_layer(), "Left", heading);
  session.add_document(DocState(std::move(d)));
  const CmdResult grouped = session.execute("object.group", json::Value::object({{"ids", json::Value::array({moved.first.value, other.first.value})}}));
  ASSERT_TRUE(grouped) << grouped.error().text();
  const doc::ItemId group{(*grouped)["id"].get<std::uint64_t>()};
  const CmdResult straight = session.execute("toc.entries", json::Value::parse(R"({"styles": ["H1"]})"));
  ASSERT_TRUE(straight) << straight.error().text();
  EXPECT_EQ((*straight)[0]["page"].get<std::string>(), "2");
  session.active()->doc.make_mut().item_mut(group)->xf = geom::Affine::rotate_about(std::numbers::pi, {100, 100});
  const CmdResult r = session.execute("toc.entries", json::Value::parse(R"({"styles": ["H1"]})"));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(texts(*r), (std::vector<std::string>{"Left", "Moved"}));
  EXPECT_EQ((*r)[0]["page"].get<std::string>(), "2");
  EXPECT_EQ((*r)[1]["page"].get<std::string>(), "3");
}

}  // namespace
}  // namespace vt::engine::cmd::toc
