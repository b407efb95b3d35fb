// Imported paragraph and character styles against the same styles made with the "style.*"
// commands: the paragraphs resolve alike and compose to the same glyphs.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "doc/document.h"
#include "engine/tests/interchange/compose_kit.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::engine {
namespace {

namespace json = base::json;
using compose_kit::glyphs;
using compose_kit::run;
using compose_kit::story_of;

// Opens the kit's style package with file.openIdml in a session of its own. The flag picks the
// styled package or the plain one, which serves both as the base for the command-made copy and as
// the control. A failed open is recorded with its detail, but the caller still gets the session
// back and goes on.
std::unique_ptr<Session> opened(bool styles) {
  auto s = std::make_unique<Session>(command_registry(), program_seams());
  const auto ran = s->execute("file.openIdml", place_kit::inline_file(idml::kit::style_sheet_package(styles),
                                                                      styles ? "styled.idml" : "plain.idml"));
  EXPECT_TRUE(ran) << (ran ? std::string() : ran.error().detail);
  return s;
}

/// The plain package given the styled one's styles by the style commands, grouped and applied.
std::unique_ptr<Session> made_natively() {
  // The order of the steps matters. Each base is settled before the style that names it: [Basic
  // Paragraph], then Body on it, then Title on Body. Grouping puts the group's path in front of
  // the name, so the apply steps have to ask for "Heads/Display/Big/Title" and "Marks/Em", not the
  // bare names.
  std::unique_ptr<Session> s = opened(false);
  const auto step = [&](std::string_view id, const char* params) { run(*s, id, *json::parse(params)); };
  step("style.paragraph.edit", R"({"name": "[Basic Paragraph]", "chars": {"size": 11}})");
  step("style.paragraph.create",
       R"({"name": "Body", "basedOn": "[Basic Paragraph]", "para": {"leftIndent": 10, "spaceBefore": 6}, "chars": {"size": 12, "leading": {"kind": "points", "value": 16}}})");
  // Title sets only its alignment and size itself. The left indent of 10, the space before of 6
  // and the 16 point leading come from Body, so its resolved values depend on the whole chain.
  step("style.paragraph.create",
       R"({"name": "Title", "basedOn": "Body", "nextStyle": "Body", "para": {"align": "center"}, "chars": {"size": 20}})");
  step("style.group", R"({"kind": "paragraph", "names": ["Title"], "group": "Heads/Display/Big"})");
  step("style.character.create", R"({"name": "Em", "chars": {"size": 14, "tracking": 50}})");
  step("style.group", R"({"kind": "character", "names": ["Em"], "group": "Marks"})");
  compose_kit::select_para(*s, 0, 0);
  step("style.paragraph.apply", R"({"name": "Heads/Display/Big/Title"})");
  compose_kit::select_para(*s, 1, std::nullopt);
  step("style.paragraph.apply", R"({"name": "Body"})");
  // "title", the second word of "Styled title text".
  const std::uint64_t start = story_of(*s).para_ranges().at(0).start + 7;
  compose_kit::select_bytes(*s, start, start + 5);
  step("style.character.apply", R"({"name": "Marks/Em"})");
  return s;
}

TEST(InterchangeStyles, ImportedStylesComposeAsTheSameStylesMadeWithTheCommands) {
  const std::unique_ptr<Session> imported = opened(true);
  const std::unique_ptr<Session> native = made_natively();
  const std::unique_ptr<Session> plain = opened(false);
  const doc::Document& a = *imported->active()->doc;
  const doc::Document& b = *native->active()->doc;
  EXPECT_TRUE(a.check());
  const doc::Story& ours = story_of(*imported);
  const doc::Story& theirs = story_of(*native);
  // Fatal, because the loop reads both stories with the same index.
  ASSERT_EQ(ours.para_count(), theirs.para_count());
  for (std::size_t i = 0; i < ours.para_count(); ++i) {
    EXPECT_EQ(ours.para_format(i).style, theirs.para_format(i).style) << i;
    const auto [our_para, our_chars] = a.styles->resolve_para(ours.para_format(i));
    const auto [their_para, their_chars] = b.styles->resolve_para(theirs.para_format(i));
    EXPECT_TRUE(our_para == their_para) << "paragraph " << i << ": "
                                        << json::dump(doc::ParaProps::delta(their_para, our_para).to_value(), json::Style::compact);
    EXPECT_TRUE(our_chars == their_chars) << "paragraph " << i;
  }
  // Em lies on five bytes inside paragraph 0, which the paragraph formats compared above do not
  // show, so the runs are compared as well.
  EXPECT_EQ(ours.runs(), theirs.runs());
  // The style commands list what the import read, in the order the command-made document has.
  const auto listed = imported->execute("style.list", json::Value::object());
  ASSERT_TRUE(listed);
  const auto native_list = native->execute("style.list", json::Value::object());
  ASSERT_TRUE(native_list);
  // The names are spelled out before the two lists are compared, so a mistake that both documents
  // share still fails.
  EXPECT_EQ((*listed)["paragraph"],
            (json::Value::array({"[No Paragraph Style]", "[Basic Paragraph]", "Body", "Heads/Display/Big/Title"})));
  EXPECT_EQ((*listed)["paragraph"], (*native_list)["paragraph"]);
  EXPECT_EQ((*listed)["character"], (json::Value::array({"[None]", "Marks/Em"})));
  // The next style is part of neither the resolved properties nor the runs, so it needs a check of
  // its own.
  EXPECT_EQ(a.styles->para("Heads/Display/Big/Title")->next_style, b.styles->para("Heads/Display/Big/Title")->next_style);
  const std::string composed = glyphs(*imported);
  EXPECT_EQ(composed, glyphs(*native));
  // The styles change what composes: an import that kept none would compose as the plain text.
  EXPECT_NE(composed, glyphs(*plain));
}

}  // namespace
}  // namespace vt::engine
