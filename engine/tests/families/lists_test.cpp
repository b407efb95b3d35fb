#include "base/json.h"
#include "engine/cmd/lists/lists.h"

#include <fmt/format.h>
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


const doc::ParaAttrs& own(const StoryStage& stage, std::size_t p) { return stage.text().para_format(p).para; }

CmdResult press(StoryStage& stage, std::string_view id, std::string params = "{}") {
  return stage.session.execute(id, base::json::Value::parse(params));
}

// Pressing a button on a mixed span switches every paragraph on; pressing again, all of them off,
// and the overrides are exactly as before: the hanging indent given went, listHang with it.
TEST(ListButtons, OnThenOffRestoresTheOverrides) {
  for (const std::string_view id : {"list.bullets", "list.numbers"}) {
    const doc::ListType kind = id == "list.bullets" ? doc::ListType::bullets : doc::ListType::numbers;
    StoryStage stage(k_text);
    set_kinds(stage, {kind});
    const std::vector<doc::ParaFormat> before = stage.text().para_formats();
    stage.select(1, 9);  // paragraphs 0 to 2; the first has the kind already, the others not
    EXPECT_EQ(*press(stage, id), base::json::Value::parse(R"({"on": true})")) << id;
    for (std::size_t p = 0; p < 3; ++p) {
      EXPECT_EQ(*own(stage, p).list_type(), kind) << id << " " << p;
      EXPECT_EQ(*own(stage, p).left_indent(), 18.0);
      EXPECT_EQ(*own(stage, p).first_line_indent(), -18.0);
      EXPECT_TRUE(*own(stage, p).list_hang());
    }
    EXPECT_FALSE(own(stage, 3).list_type()) << "the fourth paragraph is not selected";
    EXPECT_TRUE(stage.session.selection_has_list(kind));
    EXPECT_EQ(*press(stage, id), base::json::Value::parse(R"({"on": false})")) << id;
    // The first, which had the kind before, is left with no override: its style gives none.
    EXPECT_EQ(own(stage, 0).count(), 0u);
    for (std::size_t p = 1; p < 4; ++p) EXPECT_EQ(stage.text().para_format(p), before[p]) << id << " " << p;
  }
}

TEST(ListButtons, IndentsAndStyles) {
  using L = doc::ListType;
  StoryStage stage(k_text);
  stage.change([&](doc::Document& d) {
    doc::ParagraphStyle hung;
    hung.name = "Hung";
    hung.para.set_left_indent(k_hang);
    hung.para.set_first_line_indent(-k_hang);
    doc::ParagraphStyle bulleted;
    bulleted.name = "Bulleted";
    bulleted.para.set_list_type(L::bullets);
    d.styles_mut().paragraph.push_back(std::move(hung));
    d.styles_mut().paragraph.push_back(std::move(bulleted));
    doc::Story& s = *d.story_mut(stage.story);
    s.format_paras(0, 0, [](doc::ParaFormat& f) { f.para.set_left_indent(10); });
    s.format_paras(4, 4, [](doc::ParaFormat& f) { f.style = "Hung"; });
    s.format_paras(8, 8, [](doc::ParaFormat& f) { f.style = "Bulleted"; });
  });
  stage.select(0, 18);
  ASSERT_TRUE(press(stage, "list.bullets", R"({"on": true})"));
  // An indent of its own is kept and no listHang given.
  EXPECT_EQ(*own(stage, 0).left_indent(), 10.0);
  EXPECT_FALSE(own(stage, 0).first_line_indent());
  EXPECT_FALSE(own(stage, 0).list_hang());
  // The style's hanging indent is left alone: only the kind is set.
  EXPECT_EQ(own(stage, 1).keys(), std::vector<std::string_view>{"list_type"});
  // The style gives bullets already: no kind of its own, only the hang its style does not give.
  EXPECT_EQ(own(stage, 2).keys(), (std::vector<std::string_view>{"left_indent", "first_line_indent", "list_hang"}));
  // Off writes "none" over the style's bullets; numbers stay numbers when bullets go off.
  set_kinds(stage, {L::numbers});
  ASSERT_TRUE(press(stage, "list.bullets", R"({"on": false})"));
  EXPECT_EQ(*own(stage, 0).list_type(), L::numbers);
  EXPECT_EQ(*own(stage, 2).list_type(), L::none);
}

// The user moved the indent after switching on: switching off keeps what the user set.
TEST(ListButtons, AChangedIndentIsKeptWhenSwitchedOff) {
  StoryStage stage(k_text);
  stage.select(1, 1);
  ASSERT_TRUE(press(stage, "list.bullets"));
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->format_paras(0, 0, [](doc::ParaFormat& f) { f.para.set_left_indent(24); });
  });
  ASSERT_TRUE(press(stage, "list.bullets"));
  EXPECT_EQ(*own(stage, 0).left_indent(), 24.0);
  EXPECT_EQ(*own(stage, 0).first_line_indent(), -k_hang);
  EXPECT_FALSE(own(stage, 0).list_hang());
  EXPECT_FALSE(own(stage, 0).list_type()) << "none is what the style gives";
}

TEST(ListButtons, Refusals) {
  StoryStage stage(k_text);
  stage.select(1, 1);
  const std::uint64_t revision = stage.state().revision;
  EXPECT_EQ(press(stage, "list.bullets", R"({"on": 1})").error().text(),
            "invalid parameters for `list.bullets`: `on` must be true or false");
  stage.state().selection = {};
  EXPECT_EQ(press(stage, "list.numbers").error().text(),
            "command `list.numbers` is not available right now: select text or a text frame");
  EXPECT_EQ(stage.state().revision, revision);
}

TEST(ListDefinitions, DefineRenameAndDelete) {
  StoryStage stage(k_text);
  const struct {
    const char* id;
    const char* params;
    const char* lists;
  } steps[] = {
      {"list.define", R"({"name": "A"})", R"([{"name": "A", "continueAcrossStories": true}])"},
      {"list.define", R"({"name": "B", "continueAcrossStories": false})",
       R"([{"name": "A", "continueAcrossStories": true}, {"name": "B", "continueAcrossStories": false}])"},
      {"list.define", R"({"name": "A", "continueAcrossStories": "no", "rename": "C"})",
       R"([{"name": "C", "continueAcrossStories": true}, {"name": "B", "continueAcrossStories": false}])"},
      {"list.define", R"({"name": "missing", "rename": "B"})",
       R"([{"name": "C", "continueAcrossStories": true}, {"name": "B", "continueAcrossStories": false},
           {"name": "B", "continueAcrossStories": true}])"},
      {"list.delete", R"({"name": "nothing"})",
       R"([{"name": "C", "continueAcrossStories": true}, {"name": "B", "continueAcrossStories": false},
           {"name": "B", "continueAcrossStories": true}])"},
      {"list.delete", R"({"name": "B"})", R"([{"name": "C", "continueAcrossStories": true}])"},
  };
  for (const auto& s : steps) {
    const CmdResult r = press(stage, s.id, s.params);
    ASSERT_TRUE(r) << s.params;
    EXPECT_EQ((*r)["lists"], base::json::Value::parse(s.lists)) << s.params;
  }
  ASSERT_EQ(stage.state().doc->settings.lists.size(), 1u);
  for (const char* id : {"list.define", "list.delete"})
    EXPECT_EQ(press(stage, id, R"({"name": 3})").error().text(), fmt::format("invalid parameters for `{}`: missing name", id));
}

}  // namespace
}  // namespace vt::engine::cmd::lists
