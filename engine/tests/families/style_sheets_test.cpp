// Composite fonts, export tags, the style list, the text nesting check and the GREP check.

#include "base/json.h"
#include "engine/cmd/style/style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "engine/cmd/style/color.h"
#include "engine/cmd/style/grep_checks.h"
#include "engine/tests/families/style_kit.h"

namespace vt::engine::cmd::style {
namespace {
using base::json::Value;

// Gives the whole text of a refusal, command prefix included, so the cases below compare messages
// exactly and not by a fragment.
std::string font_set_refusal(std::string_view reason) {
  return fmt::format("invalid parameters for `style.compositeFont.set`: {}", reason);
}

// Runs each definition through the command on one shared stage. An accepted one answers with just
// the font's name; a refused one gives its exact reason and must leave the document's revision
// where it was.
TEST(CompositeFontSet, RefusesUnsoundDefinitions) {
  StyledStage stage("text");
  const std::string bad = font_set_refusal(k_bad_composite_font);
  // An entry with empty `characters` is the base entry a font must have: the case whose only entry
  // names characters is refused. Leaving `characters` out counts as empty, which is why the cases
  // giving just a family can pass.
  const std::string base = R"({"characters": "", "family": "Kozuka"})";
  std::string many = "[";
  // The bound is inclusive, so this builds one entry more than the limit: `i` runs from 0 to 1,024
  // and gives 1,025 entries. The comma goes before each entry but the first, which keeps the list
  // valid JSON.
  for (std::size_t i = 0; i <= k_max_composite_entries; ++i) many += (i ? "," : "") + base;
  many += "]";
  struct Case {
    const char* what;
    std::string font;
    std::string error;  // empty: accepted
  };
  // The 1,024-entry case is cut from `many`: dropping `base.size() + 2` characters removes the
  // last entry, the comma before it and the closing bracket, and "]}" then closes the list and the
  // object. The number cases stand close to the limits: relative size 100 passes while 0 and 101
  // fail, and baseline shift -100 passes while -100.5 fails.
  const Case cases[] = {
      {"no entries", R"({"name": "CJK", "entries": []})", bad},
      {"only a base entry", R"({"name": "CJK", "entries": [)" + base + "]}", ""},
      {"every entry names characters", R"({"name": "CJK", "entries": [{"characters": "a", "family": "F"}]})", bad},
      {"a blank name", R"({"name": " \u3000", "entries": [)" + base + "]}", bad},
      {"a blank family", R"({"name": "CJK", "entries": [{"family": " "}]})", bad},
      {"1,024 entries", R"({"name": "CJK", "entries": )" + many.substr(0, many.size() - base.size() - 2) + "]}", ""},
      {"1,025 entries", R"({"name": "CJK", "entries": )" + many + "}", bad},
      {"relative size 0", R"({"name": "CJK", "entries": [{"family": "F", "relativeSize": 0}]})", bad},
      {"relative size 100", R"({"name": "CJK", "entries": [{"family": "F", "relativeSize": 100}]})", ""},
      {"relative size 101", R"({"name": "CJK", "entries": [{"family": "F", "relativeSize": 101}]})", bad},
      {"horizontal scale 0", R"({"name": "CJK", "entries": [{"family": "F", "horizontalScale": 0}]})", bad},
      {"vertical scale 100.5", R"({"name": "CJK", "entries": [{"family": "F", "verticalScale": 100.5}]})", bad},
      {"baseline shift -100", R"({"name": "CJK", "entries": [{"family": "F", "baselineShift": -100}]})", ""},
      {"baseline shift -100.5", R"({"name": "CJK", "entries": [{"family": "F", "baselineShift": -100.5}]})", bad},
      {"baseline shift 100.5", R"({"name": "CJK", "entries": [{"family": "F", "baselineShift": 100.5}]})", bad},
      {"a value of the wrong type", R"({"name": "CJK", "entries": [{"family": "F", "relativeSize": "big"}]})",
       font_set_refusal(R"(invalid type: string "big", expected f64)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read afresh for each case, because an accepted case earlier in the table may have moved it.
    const std::uint64_t revision = stage.state().revision;
    const CmdResult got = stage.session.execute("style.compositeFont.set", kit::json_of(c.font));
    if (c.error.empty()) {
      // A failed ASSERT leaves the whole test, not just this case, so `*got` is not read from a
      // result that holds an error.
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ(*got, kit::json_of(R"({"name": "CJK"})"));
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text(), c.error);
      EXPECT_EQ(stage.state().revision, revision);
    }
  }
}

// Names are compared exactly, case and trailing space included, so four calls leave three fonts.
// The fourth call replaces the first font in its place, and "CJK" stays at index 0 and does not
// move to the end.
TEST(CompositeFontSet, ReplacesByExactNameAndListsInStoredOrder) {
  StyledStage stage("text");
  const auto run = stage(R"(style.compositeFont.set {"name": "CJK", "entries": [{"family": "A"}]}
style.compositeFont.set {"name": "cjk", "entries": [{"family": "B"}]}
style.compositeFont.set {"name": "CJK ", "entries": [{"family": "C"}]}
style.compositeFont.set {"name": "CJK", "entries": [{"family": "D", "characters": "x"}, {"family": "E", "baselineShift": 2}]})");
  ASSERT_TRUE(run) << run.error();
  const CmdResult list = stage.session.execute("style.compositeFont.list", Value::object());
  ASSERT_TRUE(list);
  // An entry given only a family takes every default.
  const Value defaults = kit::json_of(R"({"name": "", "characters": "", "family": "B", "style": "Regular",
      "relativeSize": 1.0, "horizontalScale": 1.0, "verticalScale": 1.0, "baselineShift": 0.0, "scaleOption": true})");
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0]["name"], "CJK");
  // Both entries come from the fourth call; the earlier family "A" is gone, so a replacement swaps
  // the whole entry list and does not add to it.
  EXPECT_EQ((*list)[0]["entries"].size(), 2u);
  EXPECT_EQ((*list)[0]["entries"][1]["baselineShift"], 2.0);
  // Compares the whole object, so a default that changes, or a key added to the answer, shows up
  // here.
  EXPECT_EQ((*list)[1], (Value{{"name", "cjk"}, {"entries", Value::array({defaults})}}));
  EXPECT_EQ((*list)[2]["name"], "CJK ");
}

// Calls on the same style build up one record: the second call gives no tag, yet its answer still
// holds "h2" from the first.
TEST(ExportTag, StoresTheRecordAndDropsItWhenEmpty) {
  StyledStage stage("text");
  // `character` decides which list of styles the name is looked up in, so "Em" is unknown without
  // it and "Head" is unknown with it. A false `split` is accepted for a character style and left
  // out of the answer; a true one is refused.
  const auto run = stage(R"(style.exportTag {"style": "Head", "tag": "h2", "$expect": {"result": {"tag": "h2", "class": ""}}}
style.exportTag {"style": "Head", "class": "x\"<y>", "split": true, "$expect": {"result": {"tag": "h2", "class": "x\"<y>", "split": true}}}
style.exportTag {"style": "Em", "character": true, "tag": "em", "split": false, "$expect": {"result": {"tag": "em", "class": ""}}}
style.exportTag {"style": "Em", "character": true, "split": true, "$expect": {"error": "invalid parameters for `style.exportTag`: `split` is for paragraph styles"}}
style.exportTag {"style": "Em", "$expect": {"error": "invalid parameters for `style.exportTag`: no style `Em`"}}
style.exportTag {"style": "Head", "character": true, "$expect": {"error": "invalid parameters for `style.exportTag`: no style `Head`"}}
style.exportTag {"tag": "p", "$expect": {"error": "invalid parameters for `style.exportTag`: `style` required"}})");
  ASSERT_TRUE(run) << run.error();
  const doc::Styles& styles = *stage.state().doc->styles;
  // Records are keyed by kind and name together, so a paragraph style and a character style of the
  // same name do not share one.
  ASSERT_NE(styles.export_tags.find(export_tag_key("Head", false)), styles.export_tags.end());
  EXPECT_EQ(styles.export_tags.at("c:Em").tag, "em");
  // Emptied again, the record goes and the style is tagged automatically; the answer shows it.
  ASSERT_TRUE(stage(R"(style.exportTag {"style": "Head", "tag": "", "class": "", "split": false, "$expect": {"result": {"tag": "", "class": ""}}}
style.exportTag {"style": "Body", "tag": "", "$expect": {"result": {"tag": "", "class": ""}}})"));
  // Only the record for "Em" is left: the one for "Head" was erased, and the call on "Body" with
  // an empty tag made none. The styles are fetched from the state again because `styles` was bound
  // before this last script ran.
  EXPECT_EQ(stage.state().doc->styles->export_tags.size(), 1u);
  EXPECT_EQ(export_tag_key("Head", false), "p:Head");
  // The name follows the two-character prefix unchanged, so a colon inside it needs no escaping.
  EXPECT_EQ(export_tag_key("a:b", true), "c:a:b");
}

TEST(StyleList, NamesEachKindInStoredOrder) {
  StyledStage stage("text");
  // "Zed" is put in front of the existing character styles; a list sorted by name would not be
  // expected to start with it.
  stage.change([](doc::Document& d) {
    doc::CharacterStyle first;
    first.name = "Zed";
    // The call's object expression is evaluated before its arguments, so `styles_mut()` has
    // already run when `begin()` is read, and the iterator belongs to the list being changed.
    d.styles_mut().character.insert(d.styles->character.begin(), first);
  });
  const CmdResult got = stage.session.execute("style.list", Value::object());
  ASSERT_TRUE(got);
  const doc::Styles& s = *stage.state().doc->styles;
  EXPECT_EQ((*got)["paragraph"], (Value::array({"[No Paragraph Style]", "[Basic Paragraph]", "Body", "Head", "Indented"})));
  EXPECT_EQ((*got)["character"][0], "Zed");
  EXPECT_EQ((*got)["character"].size(), s.character.size());
  EXPECT_EQ((*got)["object"], (Value::array({"[None]", "[Basic Graphics Frame]", "[Basic Text Frame]"})));
  EXPECT_EQ((*got)["cell"], (Value::array({"[None]"})));
  EXPECT_EQ((*got)["table"], (Value::array({"[Basic Table]"})));
}

// [SECTION] Text nesting

enum class Nest { cell, footnote, endnote };

/// A story holding text `levels` levels down, each level nested the way `kinds` says in turn.
doc::Story nested(std::size_t levels, const std::vector<Nest>& kinds) {
  // Built from the inside out: the deepest text comes first and each round wraps it once more, so
  // 0 levels gives just "deep". With 2 levels and {cell, footnote}, level 2 picks `kinds[0]` and
  // wraps the text in a cell, then level 1 picks `kinds[1]` and puts that in a footnote. `kinds`
  // must not be empty, as its size is the divisor.
  doc::Story inner = doc::Story::with_text(doc::StoryId{0}, "deep", {});
  for (std::size_t level = levels; level > 0; --level) {
    doc::Story outer = doc::Story::with_text(doc::StoryId{0}, "x", {});
    switch (kinds[level % kinds.size()]) {
      case Nest::cell: {
        doc::Table t = doc::Table::make(1, 1, 1, 0, 0, 90);
        t.cell_mut(0, 0)->text = std::move(inner);
        outer.tables.emplace(1, base::Shared<doc::Table>(std::move(t)));
        break;
      }
      case Nest::footnote:
        outer.notes.push_back(base::Shared<doc::Footnote>(doc::Footnote{1, std::move(inner)}));
        break;
      case Nest::endnote:
        outer.endnotes.push_back(base::Shared<doc::Footnote>(doc::Footnote{1, std::move(inner)}));
        break;
    }
    // `inner` was moved from in the switch; this gives it a value again before the next round or
    // the return uses it.
    inner = std::move(outer);
  }
  return inner;
}

TEST(TextNesting, ThirtyTwoLevelsPassAndTheThirtyThirdFails) {
  // Each kind alone shows that it counts as a level; the mixed row shows that all three add to one
  // shared count.
  const std::vector<std::vector<Nest>> ways = {
      {Nest::cell}, {Nest::footnote}, {Nest::endnote}, {Nest::cell, Nest::footnote, Nest::endnote}};
  for (const auto& kinds : ways) {
    // A failure is labelled with the number of the single kind, 0 to 2, or with -1 for the mixed
    // row.
    SCOPED_TRACE(kinds.size() == 1 ? static_cast<int>(kinds[0]) : -1);
    EXPECT_TRUE(check_text_nesting::within(nested(k_max_text_nesting, kinds), 0));
    EXPECT_FALSE(check_text_nesting::within(nested(k_max_text_nesting + 1, kinds), 0));
    // The depth given counts: a text already one level down has one level less.
    EXPECT_FALSE(check_text_nesting::within(nested(k_max_text_nesting, kinds), 1));
  }
  // The test's name and the "32 levels" in the message below both rest on this value.
  EXPECT_EQ(k_max_text_nesting, 32u);

  StyledStage stage("flat text");
  EXPECT_TRUE(check_text_nesting(*stage.state().doc, "swatch.options"));
  // Puts a story 33 levels deep straight into the document beside the flat one, so the check has
  // to look past the first text. `nested` gives every story the id 0, so a separate id is set
  // before it is used as the key.
  stage.change([&](doc::Document& d) {
    doc::Story deep = nested(k_max_text_nesting + 1, {Nest::cell, Nest::footnote});
    deep.id = doc::StoryId{9000};
    d.stories.make_mut().emplace(deep.id, base::Shared<doc::Story>(std::move(deep)));
  });
  const auto refused = check_text_nesting(*stage.state().doc, "swatch.options");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "invalid parameters for `swatch.options`: story nesting exceeds 32 levels");
}

// The empty pattern and "\d+" pass, "(a" with a line break is the first that does not compile, and
// the broken "[" after it is not the one reported.
TEST(CheckGrepStyles, RefusesTheFirstPatternThatDoesNotCompile) {
  doc::ParaAttrs attrs;
  attrs.set_grep_styles({{"Bold", ""}, {"Bold", "\\d+"}, {"Bold", "(a\n"}, {"Bold", "["}});
  const auto refused = check_grep_styles("type.para", attrs);
  ASSERT_FALSE(refused);
  const std::string text = refused.error().text();
  // Only the two ends of the message are compared, since the words between them explain why the
  // pattern failed to compile.
  EXPECT_TRUE(text.starts_with("invalid parameters for `type.para`: bad GREP: ")) << text;
  // The raw string holds a backslash and an "n": the message shows the pattern's line break
  // escaped, which keeps the text on one line.
  EXPECT_TRUE(text.ends_with(R"( (pattern "(a\n"))")) << text;
  // `grep_style_error` gives the same reason without the command prefix, so the two can't drift
  // apart.
  EXPECT_EQ(grep_style_error(attrs), text.substr(text.find("bad GREP")));
  attrs.set_grep_styles({{"Bold", "\\d+"}, {"Bold", ""}});
  EXPECT_TRUE(check_grep_styles("type.para", attrs));
  EXPECT_TRUE(check_grep_styles("type.para", doc::ParaAttrs{}));
}

}  // namespace
}  // namespace vt::engine::cmd::style
