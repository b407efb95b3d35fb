#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doc/document.h"
#include "doc/xref.h"

namespace vt::doc {
namespace {

const std::string k_anchor(mark_bytes(MarkKind::anchor));

ParaFormat in_style(std::string style) {
  ParaFormat f;
  f.style = std::move(style);
  return f;
}

// A recipe story: a heading, a run of numbered steps in style "Step" (one of them empty, one
// numbered by its own override with a start value and a level the count ignores), a plain note
// that breaks the run, and one more step.
class XrefDocument : public ::testing::Test {
 protected:
  static constexpr StoryId k_story{5};

  void SetUp() override {
    ParagraphStyle step;
    step.name = "Step";
    step.para.set_list_type(ListType::numbers).set_number_style(NumberStyle::lower_roman);
    doc_.styles_mut().paragraph.push_back(step);
    doc_.title = "Cookbook";

    Story s = Story::with_text(k_story,
                               "Ingredients\n"
                               "Weigh the flour\n"
                               "\n"
                               "Add \"caster\" sugar\n"
                               "Stir:\tthen rest\n"
                               "Note\n"
                               "Bake",
                               ParaFormat{});
    for (std::size_t k : {1, 2, 3, 6}) s.set_para_format(k, in_style("Step"));
    ParaFormat own;
    own.para.set_list_type(ListType::numbers).set_start_at(5).set_list_level(2).set_restart_numbers(true);
    s.set_para_format(4, own);
    doc_.stories.make_mut().insert_or_assign(k_story, std::move(s));
  }

  // Puts an anchor named `name` at the start of paragraph `k` and returns its id.
  std::uint64_t anchor_at(std::size_t k, std::string_view name) {
    Story& s = *doc_.story_mut(k_story);
    const auto made = s.insert_anchor(s.para_ranges()[k].start, name);
    EXPECT_TRUE(made.has_value());
    return made.value_or(0);
  }

  Document doc_;
};

TEST_F(XrefDocument, ValuesCountNumberedParagraphsBackToTheRunsStart) {
  struct Want {
    std::size_t para;
    std::string para_num;
    std::string para_text;
  };
  const Want wants[] = {
      {0, "", "Ingredients"},
      {1, "i.", "Weigh the flour"},
      {3, "ii.", "Add \"caster\" sugar"},    // the empty paragraph before it is not counted
      {4, "3.", "Stir: then rest"},          // own style and override: start and level ignored
      {5, "", "Note"},
      {6, "i.", "Bake"},                     // the plain note restarted the count
  };
  std::vector<std::uint64_t> ids;
  for (const auto& w : wants) ids.push_back(anchor_at(w.para, "a" + std::to_string(w.para)));
  for (std::size_t i = 0; i < std::size(wants); ++i) {
    SCOPED_TRACE(wants[i].para);
    const auto v = doc_.xref_values(ids[i]);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->para_num, wants[i].para_num);
    EXPECT_EQ(v->para_text, wants[i].para_text);
    EXPECT_EQ(v->anchor_name, "a" + std::to_string(wants[i].para));
    EXPECT_EQ(v->page_num, "");
    EXPECT_EQ(v->file_name, "Cookbook");
    EXPECT_EQ(v->chap_num, "1");
  }
}

TEST_F(XrefDocument, ChapterNumberIsAtLeastOneInItsStyle) {
  const std::uint64_t id = anchor_at(0, "top");
  const XrefFormat chapter{"Chapter", "Chapter <chapNum />"};
  doc_.settings.chapter_number = 0;
  EXPECT_EQ(xref::expand(chapter.definition, *doc_.xref_values(id)), "Chapter 1");
  doc_.settings.chapter_number = 4;
  doc_.settings.chapter_style = NumberStyle::upper_roman;
  EXPECT_EQ(xref::expand(chapter.definition, *doc_.xref_values(id)), "Chapter IV");
}

TEST_F(XrefDocument, ShowingAReferenceTakesFormatValuesAndTheCallersPage) {
  const std::uint64_t id = anchor_at(3, "sugar");
  const XrefFormat* format = doc_.xref_format("Full Paragraph & Page Number");
  ASSERT_NE(format, nullptr);
  auto v = doc_.xref_values(id);
  ASSERT_TRUE(v.has_value());
  v->page_num = "7";
  EXPECT_EQ(xref::expand(format->definition, *v), "\u201Cii. Add \u201Ccaster\u201D sugar\u201D on page 7");
}

TEST_F(XrefDocument, AnAnchorWithoutItsMarkShowsNothing) {
  const std::uint64_t id = anchor_at(1, "flour");
  EXPECT_EQ(doc_.xref_values(0), std::nullopt);
  EXPECT_EQ(doc_.xref_values(id + 1), std::nullopt);
  Story& s = *doc_.story_mut(k_story);
  const std::size_t at = *s.anchor_pos(id);
  s.delete_range(at, at + k_anchor.size());
  EXPECT_EQ(doc_.find_anchor(id), std::nullopt);
  EXPECT_EQ(doc_.xref_values(id), std::nullopt);
}

TEST_F(XrefDocument, FindAnchorFollowsTextAppendedIntoAnotherStory) {
  Story donor = Story::with_text(StoryId{9}, "moved", ParaFormat{});
  const auto moved = donor.insert_anchor(0, "moved");
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(*moved >> 24, 9u);
  const std::size_t before = doc_.story(k_story)->len();
  doc_.story_mut(k_story)->append_story(donor);
  EXPECT_EQ(doc_.find_anchor(*moved), (AnchorPlace{k_story, before + 1}));
  const auto v = doc_.xref_values(*moved);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->para_text, "moved");
  EXPECT_EQ(v->anchor_name, "moved");
  // An anchor still in its issuing story is found there.
  const std::uint64_t home = anchor_at(0, "home");
  EXPECT_EQ(doc_.find_anchor(home), (AnchorPlace{k_story, 0}));
}

TEST_F(XrefDocument, ParagraphAnchorReusesAnOpeningAnchorOnly) {
  const std::uint64_t opening = anchor_at(1, "kept");
  const Document before = doc_;
  const std::size_t inside = doc_.story(k_story)->para_ranges()[1].start + 5;
  EXPECT_EQ(doc_.paragraph_anchor(k_story, inside), opening);
  EXPECT_TRUE(doc_.stories->at(k_story).same_object(before.stories->at(k_story)));

  // An anchor inside the paragraph does not stand for it: a new one is made at its start.
  Story& s = *doc_.story_mut(k_story);
  const std::size_t step3 = s.para_ranges()[3].start;
  ASSERT_TRUE(s.insert_anchor(step3 + 4, "inner").has_value());
  const auto made = doc_.paragraph_anchor(k_story, step3 + 9);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(doc_.find_anchor(*made), (AnchorPlace{k_story, step3}));
  EXPECT_EQ(doc_.xref_values(*made)->anchor_name, "Add \"caster\" sugar");
  EXPECT_EQ(doc_.paragraph_anchor(StoryId{77}, 0), std::nullopt);
}

TEST_F(XrefDocument, ParagraphAnchorIsNamedByTheFirstFortyCharactersOfTheCleanedText) {
  // 60 characters, a tab first and two of them two bytes long.
  const std::string text = "\t\u00C9tape " + std::string(48, 'x') + " \u00E9nd.";
  Story& s = *doc_.story_mut(k_story);
  s.insert(s.len(), "\n" + text);
  const std::size_t last = s.para_count() - 1;
  const std::size_t end = s.len();
  const Document before = doc_;
  const auto made = doc_.paragraph_anchor(k_story, end);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(doc_.story(k_story)->para_text(last), k_anchor + text);
  EXPECT_EQ(doc_.xref_values(*made)->anchor_name, "\u00C9tape " + std::string(34, 'x'));
  // The earlier version keeps its story as it was.
  EXPECT_EQ(before.story(k_story)->para_text(last), text);
  EXPECT_EQ(before.story(k_story)->anchors.size(), 0u);
}

TEST_F(XrefDocument, ParagraphAnchorAnswersNoneWhenNoIdIsLeftOrTheRecordIsMissing) {
  const StoryId huge{std::uint64_t{1} << 40};
  doc_.stories.make_mut().insert_or_assign(huge, Story::with_text(huge, "Far away", ParaFormat{}));
  EXPECT_EQ(doc_.paragraph_anchor(huge, 0), std::nullopt);
  EXPECT_EQ(doc_.story(huge)->text(), "Far away");

  // A paragraph opening with a mark whose record is gone.
  anchor_at(0, "lost");
  doc_.story_mut(k_story)->anchors.clear();
  EXPECT_EQ(doc_.paragraph_anchor(k_story, 0), std::nullopt);
}

TEST_F(XrefDocument, FormatsAreFoundByExactNameFirstMatchFirst) {
  auto& formats = doc_.xref_formats.make_mut();
  formats.push_back({"Page Number", "p. <pageNum />"});
  const XrefFormat* f = doc_.xref_format("Page Number");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->definition, "page <pageNum />");
  EXPECT_EQ(doc_.xref_format("page number"), nullptr);
  EXPECT_EQ(doc_.xref_format("Page Number "), nullptr);
}

}  // namespace
}  // namespace vt::doc
