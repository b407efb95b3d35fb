#include "base/json.h"
#include "engine/cmd/xref/xref.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/mark_records.h"
#include "doc/story.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"

namespace vt::engine::cmd::xref {
namespace {

namespace json = base::json;

/// Three pages. The first story, on page 1, reads "Alpha", "Step 1: Mix", "Plain"; the second, on
/// page 2, "Beta", "The Intro part", "Intro again"; the third, in a small frame on page 3, has a
/// last paragraph "Hidden" that does not fit.
struct Doc {
  Session session{command_registry(), program_seams()};
  doc::StoryId first, second, small;

  Doc() {
    doc::Document d = kit::document("Xrefs", 3);
    const auto a = d.add_text_frame(doc::SpreadRef::doc_spread(0), {20, 20}, {300, 200}, d.default_layer(),
                                    "Alpha\nStep 1: Mix\nPlain", {});
    const auto b = d.add_text_frame(doc::SpreadRef::doc_spread(1), {20, 20}, {300, 200}, d.default_layer(),
                                    "Beta\nThe Intro part\nIntro again", {});
    std::string words = "Fits";
    for (int i = 0; i < 60; ++i) words += "\nnever shown";
    words += "\nHidden";
    const auto c = d.add_text_frame(doc::SpreadRef::doc_spread(2), {20, 20}, {120, 40}, d.default_layer(), words, {});
    if (!a || !b || !c) throw std::logic_error("frames");
    first = a->second;
    second = b->second;
    small = c->second;
    session.add_document(DocState(std::move(d)));
  }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  [[nodiscard]] const doc::Story& story(doc::StoryId s) const { return *doc().story(s); }
  void select(doc::StoryId s, std::size_t anchor, std::size_t focus) {
    session.active()->selection = doc::Selection::of_text(doc::TextSel{s, anchor, focus, {}, {}});
  }
  [[nodiscard]] std::size_t at(doc::StoryId s, std::string_view text) const { return story(s).text().find(text); }
  /// The parameters with S1 and S2 standing for the first and second story's ids.
  CmdResult run(std::string_view id, std::string_view params) {
    std::string p(params);
    for (const auto& [token, story] : {std::pair{"S1", first}, std::pair{"S2", second}})
      for (std::size_t at = p.find(token); at != std::string::npos; at = p.find(token))
        p.replace(at, 2, std::to_string(story.value));
    return session.execute(id, kit::json_of(p));
  }
  [[nodiscard]] json::Value list(std::string_view id) {
    auto r = session.execute(id, json::Value::object({}));
    if (!r) throw std::logic_error(r.error().detail);
    return *r;
  }
};

// Each way of naming the destination: the anchor lands at the start of the paragraph named (first
// match in story order for a substring), and each refusal changes nothing.
TEST(XrefDestination, FindsTheParagraphOrRefuses) {
  struct Case {
    std::string params;
    int story;  // 0 first, 1 second, 2 small
    std::string para;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"({"paragraph": "Intro"})", 1, "The Intro part", ""},
      {R"({"paragraph": "Mix"})", 0, "Step 1: Mix", ""},
      {R"({"paragraph": "intro"})", 0, "", "no paragraph contains `intro`"},
      {R"({"story": S2, "para": 2})", 1, "Intro again", ""},
      {R"({"story": S2, "para": 0})", 1, "Beta", ""},
      {R"({"story": S2, "para": 3})", 0, "", "no such paragraph"},
      {R"({"story": S2})", 0, "", "give `anchor`, `paragraph` or `story` + `para`"},
      {R"({"story": -1, "para": 0})", 0, "", "give `anchor`, `paragraph` or `story` + `para`"},
      {R"({"story": 99999, "para": 0})", 0, "", "no such story"},
      {R"({"anchor": 12345})", 0, "", "no anchor 12345"},
  };
  for (const Case& c : cases) {
    Doc d;
    d.select(d.first, 0, 0);
    const std::string before = d.story(d.second).text();
    const auto r = d.run("xref.insert", c.params);
    if (!c.error.empty()) {
      ASSERT_FALSE(r) << c.params;
      EXPECT_EQ(r.error().detail, c.error) << c.params;
      EXPECT_EQ(d.story(d.second).text(), before) << c.params;
      EXPECT_TRUE(d.story(d.first).xrefs.empty()) << c.params;
      continue;
    }
    ASSERT_TRUE(r) << c.params << ": " << r.error().detail;
    const doc::StoryId want = c.story == 0 ? d.first : c.story == 1 ? d.second : d.small;
    const auto place = d.doc().find_anchor((*r)["target"].get<std::uint64_t>());
    ASSERT_TRUE(place) << c.params;
    EXPECT_EQ(place->story, want) << c.params;
    const std::string mark(doc::mark_bytes(doc::MarkKind::anchor));
    EXPECT_EQ(d.story(want).text().substr(place->offset, 3 + c.para.size()), mark + c.para) << c.params;
  }
}

// A second reference to the same paragraph reuses its anchor; one by id points at it directly; a
// caret later in the anchored story moves by the new anchor's mark, so the reference lands where
// the caret was.
TEST(XrefInsert, ReusesTheParagraphAnchorAndFollowsTheCaret) {
  Doc d;
  const std::size_t plain = d.at(d.first, "Plain");
  d.select(d.first, plain + 2, plain + 2);
  const auto one = d.run("xref.insert", R"({"paragraph": "Mix"})");
  ASSERT_TRUE(one) << one.error().detail;
  EXPECT_EQ((*one)["pos"].get<std::size_t>(), plain + 2 + 3);
  EXPECT_EQ(d.story(d.first).text().substr(plain + 3, 5), "Pl" + std::string(doc::mark_bytes(doc::MarkKind::xref)));
  EXPECT_EQ(d.session.active()->selection.text->focus, plain + 2 + 6);
  const std::uint64_t target = (*one)["target"].get<std::uint64_t>();
  d.select(d.second, 0, 4);  // "Beta" replaced
  const auto two = d.run("xref.insert", fmt::format(R"({{"anchor": {}, "format": "Page Number"}})", target));
  ASSERT_TRUE(two) << two.error().detail;
  const auto three = d.run("xref.insert", R"({"story": S1, "para": 1})");
  ASSERT_TRUE(three) << three.error().detail;
  EXPECT_EQ((*three)["target"].get<std::uint64_t>(), target);
  EXPECT_EQ(d.story(d.first).anchors.size(), 1u);
  EXPECT_TRUE(d.story(d.second).text().starts_with(doc::mark_bytes(doc::MarkKind::xref)));
  EXPECT_EQ(d.story(d.second).text().find("Beta"), std::string::npos);
  const json::Value refs = d.list("xref.list");
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs[1]["text"].get<std::string>(), "page 1");
  EXPECT_EQ(refs[1]["story"].get<std::uint64_t>(), d.second.value);
  EXPECT_EQ(refs[2]["text"].get<std::string>(), "\u201cStep 1: Mix\u201d on page 1");
}

// Replacing a selection that holds the destination paragraph's start would delete the new (or
// reused) anchor's mark with it and leave a reference to nothing: refused, nothing changed. A
// selection starting right at the paragraph keeps clear of the mark and succeeds.
TEST(XrefInsert, RefusesASelectionHoldingItsOwnDestination) {
  for (const bool reused : {false, true}) {
    Doc d;
    const std::size_t step = d.at(d.first, "Step");
    if (reused) {
      d.select(d.first, step, step);
      ASSERT_TRUE(d.run("anchor.create", R"({"name": "Mixing"})"));
    }
    const std::string before = d.story(d.first).text();
    d.select(d.first, step - 2, step + 4);
    const auto r = d.run("xref.insert", R"({"paragraph": "Step 1"})");
    ASSERT_FALSE(r) << reused;
    EXPECT_EQ(r.error().detail, "the selection holds the cross-reference's destination");
    EXPECT_EQ(d.story(d.first).text(), before);
    EXPECT_TRUE(d.story(d.first).xrefs.empty());
  }
  Doc d;
  const std::size_t step = d.at(d.first, "Step");
  d.select(d.first, step, step + 4);
  const auto r = d.run("xref.insert", R"({"paragraph": "Step 1", "format": "Paragraph Text"})");
  ASSERT_TRUE(r) << r.error().detail;
  const json::Value refs = d.list("xref.list");
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0]["text"].get<std::string>(), "\u201c1: Mix\u201d");
}

// The eleven built-in formats' texts for an anchor named "Fig. 1" on "Step 1: Mix" on page 1, the
// partial paragraph with and without its delimiter and without one in the text; a deleted anchor
// shows "??" and one in overset text "?" for its page.
TEST(XrefList, ShowsEachFormatsText) {
  Doc d;
  d.select(d.first, d.at(d.first, "Step"), d.at(d.first, "Step"));
  const auto id = d.run("anchor.create", R"({"name": "Fig. 1"})");
  ASSERT_TRUE(id) << id.error().detail;
  const std::uint64_t fig = (*id)["id"].get<std::uint64_t>();
  struct Case {
    std::string format, text;
  };
  const std::vector<Case> cases = {
      {"Full Paragraph & Page Number", "\u201cStep 1: Mix\u201d on page 1"},
      {"Full Paragraph", "\u201cStep 1: Mix\u201d"},
      {"Paragraph Text & Page Number", "\u201cStep 1: Mix\u201d on page 1"},
      {"Paragraph Text", "\u201cStep 1: Mix\u201d"},
      {"Paragraph Number & Page Number", " on page 1"},
      {"Paragraph Number", ""},
      {"Text Anchor Name & Page Number", "\u201cFig. 1\u201d on page 1"},
      {"Text Anchor Name", "\u201cFig. 1\u201d"},
      {"Page Number", "page 1"},
      {"Partial Paragraph & Page Number", "\u201cStep 1\u201d on page 1"},
      {"Partial Paragraph", "\u201cStep 1\u201d"},
      {"Delim kept", "Step 1:"},
      {"Chapter and file", "1 Xrefs"},
  };
  ASSERT_TRUE(d.run("xref.defineFormat", R"({"name": "Delim kept", "definition": "<partialPara delim=\":\" includeDelim=\"true\" />"})"));
  ASSERT_TRUE(d.run("xref.defineFormat", R"({"name": "Chapter and file", "definition": "<chapNum /> <fileName />"})"));
  for (const Case& c : cases) {
    d.select(d.second, 0, 0);
    ASSERT_TRUE(d.run("xref.insert", fmt::format(R"({{"anchor": {}, "format": "{}"}})", fig, c.format)));
  }
  const json::Value formats = d.list("xref.formats");
  ASSERT_EQ(formats.size(), 13u);
  EXPECT_EQ(formats[0]["name"].get<std::string>(), "Full Paragraph & Page Number");
  // Inserted at the start each time, so the story lists them last first.
  json::Value refs = d.list("xref.list");
  ASSERT_EQ(refs.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(refs[cases.size() - 1 - i]["text"].get<std::string>(), cases[i].text) << cases[i].format;

  // The same paragraph without its delimiter; then the anchor deleted with its text.
  const std::size_t colon = d.at(d.first, ":");
  ASSERT_TRUE(d.session.edit([&](doc::Document& doc, doc::Selection&) -> CmdResult {
    doc.story_mut(d.first)->delete_range(colon, colon + 1);
    return json::Value(nullptr);
  }));
  refs = d.list("xref.list");
  EXPECT_EQ(refs[cases.size() - 1 - 10]["text"].get<std::string>(), "\u201cStep 1 Mix\u201d");
  EXPECT_EQ(refs[cases.size() - 1 - 11]["text"].get<std::string>(), "Step 1 Mix");
  const std::size_t step = d.at(d.first, "Step");
  ASSERT_TRUE(d.session.edit([&](doc::Document& doc, doc::Selection&) -> CmdResult {
    doc.story_mut(d.first)->delete_range(step - 3, step + 4);
    return json::Value(nullptr);
  }));
  EXPECT_EQ(d.list("xref.list")[0]["text"].get<std::string>(), "??");

  d.select(d.second, 0, 0);
  ASSERT_TRUE(d.run("xref.insert", R"({"paragraph": "Hidden", "format": "Page Number"})"));
  EXPECT_EQ(d.list("xref.list")[0]["text"].get<std::string>(), "page ?");
  const json::Value anchors = d.list("anchor.list");
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(anchors[0]["story"].get<std::uint64_t>(), d.small.value);
  EXPECT_TRUE(anchors[0]["page"].is_null());
}

// Anchor names: blank refused, an exact duplicate refused, a trailing space makes another name;
// the caret follows the new mark. Formats replace in place; setting one checks the index.
TEST(XrefFormats, NamesAnchorsAndChangesFormats) {
  Doc d;
  d.select(d.first, 1, 3);
  EXPECT_EQ(d.run("anchor.create", R"({"name": "  "})").error().detail,
            "a text anchor needs a name (a cross-reference and a hyperlink find it by that name)");
  EXPECT_EQ(d.run("anchor.create", "{}").error().detail, "missing name");
  ASSERT_TRUE(d.run("anchor.create", R"({"name": "Intro"})"));
  EXPECT_EQ(d.session.active()->selection.text->focus, 6u);
  EXPECT_EQ(d.run("anchor.create", R"({"name": "Intro"})").error().detail,
            "a text anchor named `Intro` is already in this document (anchor.list names them)");
  ASSERT_TRUE(d.run("anchor.create", R"({"name": "Intro "})"));
  const json::Value anchors = d.list("anchor.list");
  ASSERT_EQ(anchors.size(), 2u);
  EXPECT_EQ(anchors[1]["name"].get<std::string>(), "Intro ");
  EXPECT_EQ(anchors[0]["pos"].get<std::size_t>(), 1u);
  EXPECT_EQ(anchors[0]["page"].get<std::string>(), "1");

  ASSERT_TRUE(d.run("xref.defineFormat", R"({"name": "Page Number", "definition": "p. <pageNum />"})"));
  const json::Value formats = d.list("xref.formats");
  ASSERT_EQ(formats.size(), 11u);
  EXPECT_EQ(formats[8]["definition"].get<std::string>(), "p. <pageNum />");
  EXPECT_EQ(d.run("xref.defineFormat", R"({"name": "x"})").error().detail, "missing definition");

  d.select(d.second, 0, 0);
  ASSERT_TRUE(d.run("xref.insert", R"({"paragraph": "Plain"})"));
  const std::uint64_t rev = d.story(d.second).rev;
  EXPECT_EQ(d.run("xref.setFormat", R"({"story": S2, "index": 1, "format": "Page Number"})").error().detail,
            "no such cross-reference");
  EXPECT_EQ(d.run("xref.setFormat", R"({"story": S2, "index": 0, "format": "Nope"})").error().detail,
            "no cross-reference format `Nope`");
  EXPECT_EQ(d.run("xref.setFormat", R"({"story": 99999, "index": 0, "format": "Page Number"})").error().detail,
            "no such story s99999");
  ASSERT_TRUE(d.run("xref.setFormat", R"({"story": S2, "index": 0, "format": "Page Number"})"));
  EXPECT_GT(d.story(d.second).rev, rev);
  EXPECT_EQ(d.list("xref.list")[0]["text"].get<std::string>(), "p. 1");
  EXPECT_EQ(d.run("xref.insert", R"({"paragraph": "Plain", "format": "Gone"})").error().detail,
            "no cross-reference format `Gone`");

  EXPECT_EQ(in_story_text(d.session), std::nullopt);
  d.session.active()->selection = doc::Selection::of_text(doc::TextSel{d.first, 0, 0, {}, doc::CellAddr{}});
  EXPECT_EQ(in_story_text(d.session), "cross-references go in story text (not table cells or footnotes yet)");
  d.session.active()->selection = {};
  EXPECT_EQ(in_story_text(d.session), "no text insertion point");
}

}  // namespace
}  // namespace vt::engine::cmd::xref
