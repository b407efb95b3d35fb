// Imported paragraph settings against the same settings made with the program's own commands: the
// two documents resolve every paragraph alike and compose to the same glyphs.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "compose/composed.h"
#include "compose/entry.h"
#include "doc/document.h"
#include "engine/tests/interchange/compose_kit.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::engine {
namespace {

namespace json = base::json;
using compose_kit::glyphs;
using compose_kit::run;
using compose_kit::select_para;
using compose_kit::story_of;

std::unique_ptr<Session> opened(bool formatted) {
  auto s = std::make_unique<Session>(command_registry(), program_seams());
  const auto ran = s->execute("file.openIdml", place_kit::inline_file(
                                                   idml::kit::formatted_package(idml::kit::formatted_paragraphs(formatted)),
                                                   formatted ? "formatted.idml" : "plain.idml"));
  EXPECT_TRUE(ran) << (ran ? std::string() : ran.error().detail);
  return s;
}

/// The kit's plain story given the formatted story's settings by "type.para", "list.define",
/// "list.numbers" and "list.bullets", paragraph by paragraph.
std::unique_ptr<Session> made_natively() {
  std::unique_ptr<Session> s = opened(false);
  // The story's last, empty paragraph follows the bulleted one, as the import reads it.
  const auto para = [&](std::size_t index, const char* json_text) {
    select_para(*s, index, index == 6 ? std::nullopt : std::optional(index));
    run(*s, "type.para", *json::parse(json_text));
  };
  para(0, R"({"leftIndent": 24, "rightIndent": 18, "firstLineIndent": -12, "spaceBefore": 6, "spaceAfter": 9, "align": "right"})");
  para(1, R"({"dropCapLines": 2, "dropCapChars": 1})");
  para(2, R"({"nestedStyles": [{"style": "Lead", "through": true, "count": 1, "until": {"kind": "words"}}]})");
  para(3, R"({"tabs": [{"position": 60, "align": "left", "leader": "."}, {"position": 200, "align": "right"}]})");
  run(*s, "list.define", json::Value{{"name", "Steps"}});
  for (const std::size_t i : {4u, 5u}) {
    para(i, R"({"leftIndent": 18, "firstLineIndent": -18})");
    run(*s, "list.numbers", json::Value{{"on", true}});
    para(i, R"({"listName": "Steps", "numberExpression": "^#.^t"})");
  }
  para(4, R"({"startAt": 3})");
  para(6, R"({"leftIndent": 18, "firstLineIndent": -18})");
  run(*s, "list.bullets", json::Value{{"on", true}});
  para(6, R"({"bulletChar": "•", "listSeparator": "^t"})");
  return s;
}

TEST(InterchangeParagraphs, ImportedParagraphsComposeAsTheSameSettingsMadeWithTheCommands) {
  std::unique_ptr<Session> imported = opened(true);
  std::unique_ptr<Session> native = made_natively();
  const std::unique_ptr<Session> plain = opened(false);
  for (Session* s : {imported.get(), native.get(), plain.get()})
    run(*s, "style.character.create", *json::parse(R"({"name": "Lead", "chars": {"size": 20}})"));

  const doc::Document& a = *imported->active()->doc;
  const doc::Document& b = *native->active()->doc;
  EXPECT_TRUE(a.check());
  ASSERT_EQ(story_of(*imported).para_count(), story_of(*native).para_count());
  for (std::size_t i = 0; i < story_of(*imported).para_count(); ++i) {
    const doc::ParaProps ours = a.styles->resolve_para(story_of(*imported).para_format(i)).first;
    const doc::ParaProps theirs = b.styles->resolve_para(story_of(*native).para_format(i)).first;
    EXPECT_TRUE(ours == theirs) << "paragraph " << i << ": "
                                << json::dump(doc::ParaProps::delta(theirs, ours).to_value(), json::Style::compact) << " for "
                                << json::dump(doc::ParaProps::delta(ours, theirs).to_value(), json::Style::compact);
  }
  const std::string ours = glyphs(*imported);
  EXPECT_EQ(ours, glyphs(*native));
  // The settings change what composes: a reader that kept nothing would compose as the plain text.
  EXPECT_NE(ours, glyphs(*plain));
  for (const char32_t label : {U'•', U'3', U'4'})
    EXPECT_NE(ours.find(fmt::format("\n{:x}@", std::uint32_t(label))), std::string::npos)
        << "a line starts with the list label " << std::uint32_t(label) << "\n" << ours;
}

}  // namespace
}  // namespace vt::engine
