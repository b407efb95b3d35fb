/*
 * Checks the built-in style sheet, the JSON form of styles and the rules for style names. Sheets
 * are written to text, compared with the exact keys expected and read back, so that a change to a
 * field's name, order or default shows up here. Reading is tested for leniency, where absent lists
 * and unknown keys are accepted, and for the exact message when a required field is missing or a
 * value has the wrong type. The naming tests cover moving a style into a group and finding a free
 * name.
 */
#include "doc/styles.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using test_json::compact;
using test_json::read;

// Takes whatever can be iterated and has elements with a name, so one helper serves the five style
// lists.
std::vector<std::string> names_of(const auto& list) {
  std::vector<std::string> r;
  for (const auto& s : list) r.push_back(s.name);
  return r;
}

TEST(BuiltinStyles, ListsHoldTheBracketedStylesInOrder) {
  const Styles s = Styles::builtin();
  EXPECT_EQ(names_of(s.paragraph), (std::vector<std::string>{"[No Paragraph Style]", "[Basic Paragraph]"}));
  EXPECT_EQ(names_of(s.character), (std::vector<std::string>{"[None]"}));
  EXPECT_EQ(names_of(s.object),
            (std::vector<std::string>{"[None]", "[Basic Graphics Frame]", "[Basic Text Frame]"}));
  EXPECT_EQ(names_of(s.cell), (std::vector<std::string>{"[None]"}));
  EXPECT_EQ(names_of(s.table), (std::vector<std::string>{"[Basic Table]"}));
  // The basic style names itself as the next style, while [No Paragraph Style] leaves the field
  // unset.
  EXPECT_EQ(s.para("[Basic Paragraph]")->next_style, "[Basic Paragraph]");
  EXPECT_FALSE(s.para("[No Paragraph Style]")->next_style);

  // "[None]" is in three lists; each lookup searches its own.
  EXPECT_EQ(s.char_style("[None]"), &s.character[0]);
  EXPECT_EQ(s.object_style("[None]"), &s.object[0]);
  EXPECT_EQ(s.cell_style("[None]"), &s.cell[0]);
  EXPECT_EQ(s.char_style("[Basic Text Frame]"), nullptr);
}

TEST(BuiltinStyles, StoredFormWritesOnlyWhatTheStylesSet) {
  // Stroke and fill are spliced in through compact, so this test pins the layout of the sheet but
  // not theirs. Unset optional keys are left out, yet para and chars appear even when empty.
  const std::string text = compact(Styles::builtin());
  EXPECT_EQ(text,
            R"({"paragraph":[{"name":"[No Paragraph Style]","para":{},"chars":{}},)"
            R"({"name":"[Basic Paragraph]","nextStyle":"[Basic Paragraph]","para":{},"chars":{}}],)"
            R"("character":[{"name":"[None]","chars":{}}],)"
            R"("object":[{"name":"[None]"},{"name":"[Basic Graphics Frame]","stroke":)" +
                compact(Stroke{}) +
                R"(},{"name":"[Basic Text Frame]","fill":)" + compact(Fill::none()) + R"(,"stroke":)" +
                compact(Stroke::none()) +
                R"(,"paragraphStyle":"[Basic Paragraph]"}],)"
                R"("cell":[{"name":"[None]"}],"table":[{"name":"[Basic Table]"}],)"
                R"("defaultParagraph":"[Basic Paragraph]","defaultCharacter":"[None]",)"
                R"("defaultTextFrame":"[Basic Text Frame]","defaultGraphicFrame":"[Basic Graphics Frame]"})");
  auto back = read<Styles>(text);
  // Stops the test on failure, because back is dereferenced next.
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, Styles::builtin());
}

TEST(BuiltinStyles, BasicParagraphResolvesToTheDefaults) {
  // The sheet is a temporary that dies at the end of this statement. Holding the pair by value
  // keeps the results alive for the checks.
  const auto [para, chars] = Styles::builtin().resolve_para(ParaFormat{});
  EXPECT_EQ(para, ParaProps{});
  EXPECT_EQ(chars, CharProps{});
}

TEST(StylesJson, FullRecordRoundTripsWithTagsInKeyOrder) {
  Styles s = Styles::builtin();
  // The p: tag is added before the c: tag, so finding c: first in the text shows that keys are
  // sorted and not kept in order of insertion.
  s.export_tags["p:Heading"] = {"h1", "title", true};
  s.export_tags["c:Emphasis"] = {"em", "", false};
  ParagraphStyle heading;
  heading.name = "Heading";
  heading.based_on = "[Basic Paragraph]";
  heading.para.set_space_before(6.0);
  heading.chars.set_size(18.0);
  heading.shortcut = "Cmd+1";
  s.paragraph.push_back(heading);
  CellStyle cs;
  cs.name = "Head cell";
  // One inset is set and the others are not, so the round trip must keep set and unset entries
  // apart.
  cs.inset_overrides[1] = 3.0;
  s.cell.push_back(cs);
  s.composite_fonts.push_back({});

  const std::string text = json::to_text(s);
  EXPECT_LT(text.find("\"c:Emphasis\""), text.find("\"p:Heading\""));
  // The flag is written when true and left out when false: Heading has it, Emphasis does not. The
  // space after the colon belongs to the layout of to_text, unlike that of compact.
  EXPECT_NE(text.find("\"split\": true"), std::string::npos);
  EXPECT_EQ(text.find("\"split\": false"), std::string::npos);
  auto back = read<Styles>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
  // The value tree carries the same keys as the text.
  EXPECT_EQ(json::to_value(s), *json::parse(text));
}

TEST(StylesJson, ReadingFillsOptionalListsAndRefusesMissingOnes) {
  // The four default names are required, so each case that should fail for another reason carries
  // them.
  const std::string rest =
      R"("defaultParagraph":"a","defaultCharacter":"b","defaultTextFrame":"c","defaultGraphicFrame":"d")";
  // Leaves out cell and table, which become empty lists. An object style may lack a name, whereas
  // a paragraph style may not, as a case below shows. The unknown key is dropped and not written
  // back.
  auto s = read<Styles>(R"({"paragraph":[],"character":[],"object":[{}],"extra":1,)" + rest + "}");
  ASSERT_TRUE(s) << s.error().message;
  EXPECT_TRUE(s->cell.empty());
  EXPECT_TRUE(s->table.empty());
  ASSERT_EQ(s->object.size(), 1u);
  EXPECT_EQ(s->object[0], ObjectStyle{});
  EXPECT_EQ(compact(*s).find("extra"), std::string::npos);

  struct Case {
    std::string text;
    std::string message;
  };
  // Messages are compared word for word. When several fields are missing, the first in order is
  // reported: the second case lacks three defaults and names defaultCharacter.
  const Case cases[] = {
      {R"({"character":[],"object":[],)" + rest + "}", "missing field `paragraph`"},
      {R"({"paragraph":[],"character":[],"object":[],"defaultParagraph":"a"})", "missing field `defaultCharacter`"},
      {R"({"paragraph":[{"basedOn":"x"}],"character":[],"object":[],)" + rest + "}", "missing field `name`"},
      {R"({"paragraph":[5],"character":[],"object":[],)" + rest + "}",
       "invalid type: integer `5`, expected struct ParagraphStyle"},
      {R"({"paragraph":[],"character":[true],"object":[],)" + rest + "}",
       "invalid type: boolean `true`, expected struct CharacterStyle"},
      {R"({"paragraph":[],"character":[],"object":["x"],)" + rest + "}",
       "invalid type: string \"x\", expected struct ObjectStyle"},
      {R"({"paragraph":[],"character":[],"object":[],"exportTags":{"p:a":1},)" + rest + "}",
       "invalid type: integer `1`, expected struct ExportTag"},
      {"[]", "invalid length 0, expected struct Styles with 12 elements"},
      {"7", "invalid type: integer `7`, expected struct Styles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read<Styles>(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(StylesJson, StylesWriteOnlySetKeys) {
  ParagraphStyle p;
  p.name = "Body";
  EXPECT_EQ(compact(p), R"({"name":"Body","para":{},"chars":{}})");
  p.based_on = "A";
  p.next_style = "B";
  EXPECT_EQ(compact(p), R"({"name":"Body","basedOn":"A","nextStyle":"B","para":{},"chars":{}})");
  // Null stands for not set.
  auto q = read<ParagraphStyle>(R"({"name":"Body","basedOn":null,"nextStyle":null})");
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->based_on || q->next_style);

  // Tag and class are written even when empty, and reading fills in a tag that is absent.
  EXPECT_EQ(compact(ExportTag{}), R"({"tag":"","class":""})");
  auto tag = read<ExportTag>(R"({"class":"x"})");
  ASSERT_TRUE(tag);
  EXPECT_EQ(*tag, (ExportTag{"", "x", false}));
}

TEST(StyleNames, BuiltInStylesStayOutOfGroups) {
  struct Case {
    std::string_view name, group, result;
  };
  // The part after the last slash is kept and the new group put before it: Old/Body moved to
  // Heads/Display loses Old. An empty group moves the style to the top level, and slashes around
  // the group are trimmed.
  constexpr Case cases[] = {
      {"Body", "Heads", "Heads/Body"},
      {"Old/Body", "Heads/Display", "Heads/Display/Body"},
      {"Old/Body", "", "Body"},
      {"Body", "/Heads/", "Heads/Body"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = grouped_style_name(c.name, c.group);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.result);
  }
  // The opening bracket alone marks a name as built in: the last example has no closing bracket
  // and contains a slash, and is refused all the same.
  for (std::string_view builtin : {"[Basic Paragraph]", "[None]", "[x/y"}) {
    auto r = grouped_style_name(builtin, "Heads");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), fmt::format("`{}` is built in", builtin));
  }
}

TEST(StyleNames, UniqueNameCountsFromTwo) {
  const std::vector<std::string> taken{"Body", "Body 2", "Body 3"};
  // The caller supplies the test for taken names, so unique_name can serve lists of different
  // kinds.
  auto is_taken = [&](std::string_view n) { return std::find(taken.begin(), taken.end(), n) != taken.end(); };
  EXPECT_EQ(Styles::unique_name("Head", is_taken), "Head");
  // Body, Body 2 and Body 3 are taken, so counting reaches 4.
  EXPECT_EQ(Styles::unique_name("Body", is_taken), "Body 4");
  // A number already in the name is not counted on from: the suffix goes after the whole name,
  // giving Body 2 2 and not Body 4.
  EXPECT_EQ(Styles::unique_name("Body 2", is_taken), "Body 2 2");
}

}  // namespace
}  // namespace vt::doc
