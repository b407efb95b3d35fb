#include "base/json.h"
#include "engine/cmd/lists/lists.h"

#include <gtest/gtest.h>

#include "doc/document.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::lists {
namespace {

using text::StoryStage;

/// Paragraph offsets of "one\ntwo\nthree\nfour": 0, 4, 8, 14.
constexpr std::string_view k_text = "one\ntwo\nthree\nfour";

void set_kinds(StoryStage& stage, std::initializer_list<doc::ListType> kinds) {
  stage.change([&](doc::Document& d) {
    doc::Story& s = *d.story_mut(stage.story);
    std::size_t p = 0;
    for (const doc::ListType k : kinds) {
      const std::size_t at = s.para_ranges()[p++].start;
      s.format_paras(at, at, [k](doc::ParaFormat& f) { f.para.set_list_type(k); });
    }
  });
}

// The list buttons ask, for each kind, whether the selection is all of that kind: a caret asks
// its paragraph, a range the paragraphs it covers (not one it stops at the start of), a selected
// frame its whole story; no selection and no document answer no.
TEST(SelectionHasList, AsksEveryParagraphTheSelectionCovers) {
  StoryStage stage(k_text);
  using L = doc::ListType;
  set_kinds(stage, {L::bullets, L::bullets, L::numbers, L::none});
  const struct {
    std::size_t anchor, focus;
    bool bullets, numbers;
  } cases[] = {
      {1, 1, true, false},     // a caret in a bulleted paragraph
      {9, 9, false, true},     // in a numbered one
      {15, 15, false, false},  // in a plain one
      {1, 6, true, false},     // across the two bulleted ones
      {6, 1, true, false},     // backwards
      {1, 8, true, false},     // stopping at the start of the numbered one leaves it out
      {1, 9, false, false},    // a mixed span is neither
      {8, 14, false, true},    // the numbered one alone, to the start of the next
      {0, 18, false, false},   // everything
  };
  for (const auto& c : cases) {
    stage.select(c.anchor, c.focus);
    EXPECT_EQ(stage.session.selection_has_list(L::bullets), c.bullets) << c.anchor << ".." << c.focus;
    EXPECT_EQ(stage.session.selection_has_list(L::numbers), c.numbers) << c.anchor << ".." << c.focus;
  }
  stage.state().selection = doc::Selection::of_items({stage.frame});
  EXPECT_FALSE(stage.session.selection_has_list(L::bullets));
  set_kinds(stage, {L::bullets, L::bullets, L::bullets, L::bullets});
  EXPECT_TRUE(stage.session.selection_has_list(L::bullets));
  stage.state().selection = {};
  EXPECT_FALSE(stage.session.selection_has_list(L::bullets));
  Session empty{command_registry(), program_seams()};
  EXPECT_FALSE(empty.selection_has_list(L::bullets));
}

// A style that gives the kind counts as the paragraph having it; a paragraph's own "none" over
// that style does not.
TEST(SelectionHasList, ReadsTheResolvedKind) {
  StoryStage stage(k_text);
  stage.change([&](doc::Document& d) {
    doc::ParagraphStyle listed;
    listed.name = "Listed";
    listed.para.set_list_type(doc::ListType::bullets);
    d.styles_mut().paragraph.push_back(std::move(listed));
    d.story_mut(stage.story)->format_paras(0, 5, [](doc::ParaFormat& f) { f.style = "Listed"; });
  });
  stage.select(0, 5);
  EXPECT_TRUE(stage.session.selection_has_list(doc::ListType::bullets));
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->format_paras(5, 5, [](doc::ParaFormat& f) { f.para.set_list_type(doc::ListType::none); });
  });
  EXPECT_FALSE(stage.session.selection_has_list(doc::ListType::bullets));
}

TEST(ParaSpan, StopsBeforeAReturnJustBeforeTheEnd) {
  const doc::Story s = doc::Story::with_text(doc::StoryId{1}, k_text, {});
  const doc::StoryId id{1};
  const struct {
    std::size_t start, end, want_end;
  } cases[] = {{1, 8, 7}, {1, 7, 7}, {8, 8, 8}, {4, 4, 4}, {3, 4, 3}, {0, 18, 18}, {9, 4, 9}};
  for (const auto& c : cases)
    EXPECT_EQ(para_span(s, {std::nullopt, id, c.start, c.end}), std::pair(c.start, c.want_end)) << c.start << ".." << c.end;
  // At the very end a trailing return stays in.
  const doc::Story t = doc::Story::with_text(id, "ab\n", {});
  EXPECT_EQ(para_span(t, {std::nullopt, id, 0, 3}), (std::pair<std::size_t, std::size_t>(0, 3)));
}


}  // namespace
}  // namespace vt::engine::cmd::lists
