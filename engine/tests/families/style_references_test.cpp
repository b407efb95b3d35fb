// Renaming, deleting and grouping styles on the scenario runner: every reference follows, in the
// style sheets, the document's settings and every story, cell, footnote and endnote.

#include "base/json.h"
#include "engine/cmd/style/delete_rename.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "engine/tests/families/style_kit.h"

namespace vt::engine::cmd::style {
namespace {

constexpr std::string_view k_para = "Pstyle";
constexpr std::string_view k_char = "Cstyle";

/// A paragraph override naming `chars` from each of its six character-style places.
doc::ParaAttrs naming(std::string_view chars) {
  doc::ParaAttrs a;
  doc::NestedStyle nested;
  nested.style = chars;
  a.set_nested_styles({nested});
  a.set_nested_line_styles({doc::NestedLineStyle{std::string(chars), 2}});
  a.set_grep_styles({doc::GrepStyle{std::string(chars), "\\d"}});
  a.set_drop_cap_style(std::string(chars));
  a.set_bullet_char_style(std::string(chars));
  a.set_number_char_style(std::string(chars));
  return a;
}

/// The paragraphs and runs of `text` in the two styles.
void style_text(doc::Story& text) {
  text.format_paras(0, text.len(), [](doc::ParaFormat& f) {
    f.style = k_para;
    f.para = naming(k_char);
  });
  text.format_chars(0, text.len(), [](doc::CharFormat& f) { f.style = k_char; });
}

/// A document naming the paragraph style "Pstyle" and the character style "Cstyle" from every
/// place a style name is followed, with "Rp" and "Rc" to replace them.
struct Everywhere {
  StyledStage stage{"one\ntwo"};
  Everywhere() {
    stage.change([this](doc::Document& d) {
      doc::Styles& styles = d.styles_mut();
      doc::ParagraphStyle p;
      p.name = k_para;
      p.based_on = "Body";
      doc::ParagraphStyle child;
      child.name = "Child";
      child.based_on = k_para;
      child.next_style = k_para;
      child.para = naming(k_char);
      doc::ParagraphStyle rp;
      rp.name = "Rp";
      for (auto* s : {&p, &child, &rp}) styles.paragraph.push_back(*s);
      doc::CharacterStyle c;
      c.name = k_char;
      c.chars.set_size(9.0);
      doc::CharacterStyle kid;
      kid.name = "Ckid";
      kid.based_on = k_char;
      doc::CharacterStyle rc;
      rc.name = "Rc";
      for (auto* s : {&c, &kid, &rc}) styles.character.push_back(*s);
      doc::ObjectStyle object;
      object.name = "Obj";
      object.paragraph_style = k_para;
      styles.object.push_back(object);
      doc::CellStyle cell_style;
      cell_style.name = "Cells";
      cell_style.paragraph_style = k_para;
      styles.cell.push_back(cell_style);
      styles.default_paragraph = k_para;
      styles.default_character = k_char;
      styles.export_tags["p:Pstyle"].tag = "h1";
      styles.export_tags["c:Cstyle"].tag = "em";
      d.footnote_options.make_mut().para_style = k_para;
      d.footnote_options.make_mut().ref_char_style = k_char;
      d.endnote_options.make_mut().para_style = k_para;
      d.endnote_options.make_mut().heading_style = k_para;
      doc::Toc toc;
      toc.story = stage.story;
      toc.title_style = k_para;
      doc::TocEntry entry = doc::TocEntry::make(std::string(k_para), 1);
      entry.entry_style = k_para;
      entry.page_number_style = k_char;
      entry.separator_style = k_char;
      toc.entries.push_back(entry);
      d.toc = toc;
      d.settings.epub_split.kind = doc::EpubSplit::Style{std::string(k_para)};
      // The story, a table cell of it, a footnote in that cell and an endnote of the story.
      doc::Story& s = *d.story_mut(stage.story);
      style_text(s);
      doc::ParaFormat in_style;
      in_style.style = k_para;
      in_style.para = naming(k_char);
      const auto endnote = s.insert_endnote(1, "end", in_style);
      ASSERT_TRUE(endnote);
      style_text(*s.endnote_mut(*endnote));
      auto at = s.insert_table(s.len(), doc::Table::from_strings(1, {{"cell"}}, in_style, {}, 100));
      ASSERT_TRUE(at) << at.error();
      doc::Table& table = *s.table_mut(*s.table_at(*at));
      doc::Story& cell = table.cells.mut(0).text;
      style_text(cell);
      const auto note = cell.insert_note(2, "note", in_style);
      ASSERT_TRUE(note);
      style_text(*cell.note_mut(*note));
      cell.format_chars(0, cell.len(), [](doc::CharFormat& f) { f.style = k_char; });
    });
  }
  [[nodiscard]] std::string stored() {
    auto text = doc::write_document(*stage.state().doc, base::json::Style::compact);
    return text ? *text : text.error().message();
  }
  /// The names the stored document still holds of the two styles, as style names or tag keys.
  [[nodiscard]] std::vector<std::string> left_over() {
    const std::string text = stored();
    std::vector<std::string> out;
    for (const std::string needle : {"\"Pstyle\"", "\"Cstyle\"", "\"p:Pstyle\"", "\"c:Cstyle\""})
      if (text.find(needle) != std::string::npos) out.push_back(needle);
    return out;
  }
  [[nodiscard]] std::size_t count(std::string_view needle) {
    const std::string text = stored();
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
};

TEST(StyleReferences, EveryReferenceFollowsARenameDeleteOrGroup) {
  struct Case {
    const char* script;
    const char* para;  // what the paragraph references name afterwards
    const char* chars;
  };
  const Case cases[] = {
      {R"(style.paragraph.edit {"name": "Pstyle", "rename": "Pnew"}
style.character.edit {"name": "Cstyle", "rename": "Cnew"})",
       "Pnew", "Cnew"},
      {R"(style.paragraph.delete {"name": "Pstyle", "replaceWith": "Rp"}
style.character.delete {"name": "Cstyle", "replaceWith": "Rc"})",
       "Rp", "Rc"},
      {R"(style.paragraph.delete {"name": "Pstyle"}
style.character.delete {"name": "Cstyle"})",
       "[Basic Paragraph]", "[None]"},
      {R"(style.group {"names": ["Pstyle"], "group": "G", "$expect": {"result": {"renamed": {"Pstyle": "G/Pstyle"}}}}
style.group {"kind": "character", "names": ["Cstyle"], "group": "/G/"})",
       "G/Pstyle", "G/Cstyle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Everywhere doc;
    ASSERT_EQ(doc.left_over().size(), 4u) << doc.stored();
    const auto ran = doc.stage(c.script);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(doc.left_over(), std::vector<std::string>{});
    const doc::Document& d = *doc.stage.state().doc;
    EXPECT_TRUE(d.check());
    // A few of the places by name: the bullets follow too, which the walk once skipped.
    const doc::Story& s = *d.story(doc.stage.story);
    EXPECT_EQ(s.para_format(0).style, c.para);
    EXPECT_EQ(*s.para_format(0).para.bullet_char_style(), c.chars);
    EXPECT_EQ(*s.para_format(0).para.number_char_style(), c.chars);
    EXPECT_EQ(s.runs().front().format.style, c.chars);
    EXPECT_EQ(d.styles->default_paragraph, c.para);
    EXPECT_EQ(d.footnote_options->ref_char_style, c.chars);
    EXPECT_EQ(d.toc->entries.front().style, c.para);
  }
}

// Deleting re-bases the children on the replacement, or, when the replacement inherits from the
// deleted style, on the deleted style's own parent, so that no cycle arises.
TEST(StyleDelete, ChildrenAreReBasedAndReplacementsChecked) {
  StyledStage stage("text");
  const auto ran = stage(R"(
style.paragraph.create {"name": "A", "basedOn": "Head"}
style.paragraph.create {"name": "B", "basedOn": "A", "nextStyle": "A"}
style.paragraph.create {"name": "C", "basedOn": "B"}
style.paragraph.delete {"name": "A", "replaceWith": "C"}
style.paragraph.create {"name": "D", "basedOn": "C"}
style.paragraph.delete {"name": "C", "replaceWith": "[No Paragraph Style]"}
style.paragraph.delete {"name": "[Basic Paragraph]", "$expect": {"error": "invalid parameters for `style.paragraph.delete`: built-in styles can't be deleted"}}
style.paragraph.delete {"name": "", "$expect": {"error": "invalid parameters for `style.paragraph.delete`: missing name"}}
style.paragraph.delete {"name": "B", "replaceWith": "B", "$expect": {"error": "invalid parameters for `style.paragraph.delete`: `replaceWith` can't be the deleted style"}}
style.paragraph.delete {"name": "Nope", "$expect": {"error": "invalid parameters for `style.paragraph.delete`: no style `Nope`"}}
style.paragraph.delete {"name": "B", "replaceWith": "Nope", "$expect": {"error": "invalid parameters for `style.paragraph.delete`: no style `Nope` to replace it with"}}
style.character.delete {"name": "Em", "replaceWith": "Nope", "$expect": {"error": "invalid parameters for `style.character.delete`: no style `Nope` to replace it with"}}
style.character.create {"name": "Strong", "basedOn": "Em"}
style.character.delete {"name": "Em"}
)");
  ASSERT_TRUE(ran) << ran.error();
  const doc::Styles& styles = *stage.state().doc->styles;
  // C inherited from A through B: B went to A's own parent, Head, and its next style to C.
  ASSERT_NE(styles.para("B"), nullptr);
  EXPECT_EQ(styles.para("B")->based_on, "Head");
  EXPECT_EQ(styles.para("B")->next_style, "[No Paragraph Style]");
  EXPECT_EQ(styles.para("D")->based_on, std::nullopt) << "[No Paragraph Style] re-bases on nothing";
  EXPECT_EQ(styles.char_style("Strong")->based_on, std::nullopt);
}

TEST(StyleGroup, MovesIntoAndOutOfGroups) {
  StyledStage stage("text");
  const auto ran = stage(R"(
style.paragraph.create {"name": "Heads/Body"}
style.group {"names": ["Body", "Head", 4], "group": "/Heads/", "$expect": {"result": {"renamed": {"Body": "Heads/Body 2", "Head": "Heads/Head"}}}}
style.group {"names": ["Heads/Head"], "group": "Heads", "$expect": {"result": {"renamed": {}}}}
style.paragraph.create {"name": "Heads/Display/Title"}
style.group {"names": ["Heads/Display/Title"], "group": "", "$expect": {"result": {"renamed": {"Heads/Display/Title": "Title"}}}}
style.group {"names": ["Title", "Title"], "group": "X", "$expect": {"error": "invalid parameters for `style.group`: no style `Title`"}}
style.group {"names": ["[Basic Paragraph]"], "group": "X", "$expect": {"error": "invalid parameters for `style.group`: `[Basic Paragraph]` is built in"}}
style.group {"kind": "Paragraph", "names": [], "$expect": {"error": "invalid parameters for `style.group`: unknown kind `Paragraph`"}}
style.group {"kind": "character", "names": ["Em"], "group": "Inline", "$expect": {"result": {"renamed": {"Em": "Inline/Em"}}}}
)");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_NE(stage.state().doc->styles->para("Title"), nullptr);
  EXPECT_EQ(stage.state().doc->styles->para("X/Title"), nullptr) << "a group failing part-way renames none";
}

// A rename moves the export tag; one kept under the new name is dropped.
TEST(StyleRename, MovesTheExportTag) {
  StyledStage stage("text");
  stage.change([](doc::Document& d) {
    d.styles_mut().export_tags["p:Body"].tag = "h2";
    d.styles_mut().export_tags["p:Prose"].tag = "pre";
  });
  ASSERT_TRUE(stage(R"(style.paragraph.edit {"name": "Body", "rename": "Prose"})"));
  const auto& tags = stage.state().doc->styles->export_tags;
  EXPECT_FALSE(tags.contains("p:Body"));
  ASSERT_TRUE(tags.contains("p:Prose"));
  EXPECT_EQ(tags.at("p:Prose").tag, "h2");
}

// The walk reads first: stories that don't name the style keep their value, shared with the undo
// step, and their revision; those that do are raised once.
TEST(StyleRename, TouchesOnlyTheStoriesThatNameTheStyle) {
  StyledStage stage("plain");
  doc::StoryId other;
  std::string long_text;
  for (int i = 0; i < 400; ++i)
    long_text += fmt::format("paragraph {} of a story long enough for several pieces\n", i);
  stage.change([&](doc::Document& d) {
    doc::ItemId frame;
    std::tie(frame, other) = *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 120}, {200, 220},
                                               d.default_layer(), long_text, {});
    d.story_mut(other)->format_chars(10, 12, [](doc::CharFormat& f) { f.style = "Em"; });
  });
  const base::Shared<doc::Document> before = stage.state().doc;
  ASSERT_GT(before->story(other)->pieces().size(), 2u);
  ASSERT_TRUE(stage(R"(style.character.edit {"name": "Em", "rename": "Emphasis"})"));
  const doc::Document& after = *stage.state().doc;
  EXPECT_EQ(&after.stories->at(stage.story).get(), &before->stories->at(stage.story).get());
  EXPECT_EQ(after.story(other)->rev, before->story(other)->rev + 1);
  EXPECT_EQ(after.story(other)->runs()[1].format.style, "Emphasis");
  // Only the piece holding the run was copied.
  const auto& was = before->story(other)->pieces();
  const auto& now = after.story(other)->pieces();
  ASSERT_EQ(was.size(), now.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < was.size(); ++i) copied += &was[i].get() != &now[i].get();
  EXPECT_EQ(copied, 1u);
}

}  // namespace
}  // namespace vt::engine::cmd::style

namespace vt::engine::cmd::style {
namespace {

// Random definition, rename, delete, group and redefine steps on the document naming the styles
// everywhere: none may fault, and each keeps the runner's invariants (a refusal changes nothing,
// an edit is one undo step, the document checks, saves and reopens alike).
TEST(StyleReferences, RandomStepsKeepTheDocumentSound) {
  const std::string_view ids[] = {"style.paragraph.create",
                                  "style.paragraph.edit",
                                  "style.paragraph.delete",
                                  "style.character.create",
                                  "style.character.edit",
                                  "style.character.delete",
                                  "style.group",
                                  "style.paragraph.redefine",
                                  "style.character.redefine",
                                  "style.paragraph.apply",
                                  "style.character.apply"};
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Everywhere doc;
    doc.stage.select(1, 6);
    auto tally = scenario::random(doc.stage.session, ids, seed, 200);
    ASSERT_TRUE(tally) << tally.error();
    EXPECT_GT(tally->succeeded, 0u) << tally->refused;
  }
}

}  // namespace
}  // namespace vt::engine::cmd::style
