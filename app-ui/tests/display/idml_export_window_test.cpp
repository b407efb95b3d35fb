// Export IDML in the program's own window on Xvfb: chosen from the File menu over the sample, the
// save question answered by a substitute zenity on the PATH, and the file it wrote read back as an
// IDML package by an independent checker (mimetype first and stored, every part well-formed, the
// designmap listing exactly the parts present) with one spread part per spread of the document; and
// the package written opened again through File › Open with the text typed and formatted in the
// window and the sample's table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/tests/display/program_kit.h"
#include "doc/story_marks.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

/// What "table.get" answers for each table of the inspected document, found by its mark in its
/// story's text, without the keys the import gives anew and with the border as drawn on each side
/// (the format knows borders by side only); in story order. Leaves the type tool on.
std::vector<Json> tables_of(Program& p, const Json& inspected) {
  const std::string mark(doc::mark_bytes(doc::MarkKind::table));
  p.command("tool.select", Json{{"tool", "type"}});
  std::vector<Json> out;
  for (const Json& s : inspected["stories"]) {
    const std::uint64_t id = s["id"].get<std::uint64_t>();
    const std::string text = p.command("story.get", Json{{"story", id}})["text"].get<std::string>();
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) {
      p.command("text.select", Json{{"story", id}, {"anchor", at}, {"focus", at}});
      Json table = p.command("table.get");
      for (const char* key : {"story", "table"}) table.erase(key);
      Json& options = table["options"];
      Json sides = Json::array();
      for (std::size_t side = 0; side < 4; ++side) {
        const bool own = options.contains("borders") && !options["borders"][side].is_null();
        sides.push_back(own ? options["borders"][side] : options["border"]);
      }
      options.erase("border");
      options.erase("borders");
      options["sides"] = std::move(sides);
      out.push_back(std::move(table));
    }
  }
  return out;
}

TEST(IdmlExportWindow, TheFileMenuEntryWritesAPackageWhereTheSaveQuestionSays) {
  shell::testing::TempDir tools;
  const fs::path target = tools.path() / "out" / "sample doc.idml";
  fs::create_directories(target.parent_path());
  Program p({}, answering_zenity(tools.path(), target));
  ASSERT_TRUE(started(p)) << p.process.err();
  const Json inspected = p.command("document.inspect");
  ASSERT_TRUE(inspected["spreads"].is_array() && inspected["parents"].is_array()) << inspected.dump();
  p.result("ui.menu.invoke", Json{{"command", "app.exportIdml"}});
  const Json after = p.settled([&](const Json&) { return fs::exists(target); });
  ASSERT_TRUE(fs::exists(target)) << after["status"] << "\n" << p.process.err();
  const std::string asked = zenity_asked(tools.path());
  EXPECT_NE(asked.find("--save"), std::string::npos) << asked;
  EXPECT_NE(asked.find(".idml"), std::string::npos) << "the proposed name: " << asked;
  const std::string verdict = run_text("/usr/bin/python3 '" VT_IDML_CHECKER "' '" + target.string() + "'");
  const auto parsed = base::json::parse(verdict);
  ASSERT_TRUE(parsed && parsed->is_object()) << verdict;
  std::size_t spread_parts = 0, parent_parts = 0;
  for (const auto& name : (*parsed)["entries"]) {
    spread_parts += name.get<std::string>().starts_with("Spreads/");
    parent_parts += name.get<std::string>().starts_with("MasterSpreads/");
  }
  EXPECT_EQ((*parsed)["entries"][0], "mimetype");
  EXPECT_EQ(spread_parts, inspected["spreads"].size());
  EXPECT_EQ(parent_parts, inspected["parents"].size());
  // Every reference resolves, the styles' included.
  for (const auto& problem : (*parsed)["problems"]) ADD_FAILURE() << problem.get<std::string>();
}


TEST(IdmlExportWindow, APackageWrittenFromTheFileMenuOpensAgainThroughFileOpen) {
  shell::testing::TempDir tools;
  const fs::path target = tools.path() / "again.idml";
  // One substitute zenity answers both questions: where to save, then what to open.
  Program p({}, answering_zenity(tools.path(), target));
  ASSERT_TRUE(started(p)) << p.process.err();
  // Text typed in the window, one word of it set large and bold.
  const auto story = typed_story(p, {40, 40, 160, 200}, "Written out\nand read back");
  ASSERT_TRUE(story);
  p.command("text.select", Json{{"story", *story}, {"anchor", 0}, {"focus", 7}});
  p.command("type.char", Json{{"attrs", Json{{"size", 30}, {"fontStyle", "Bold"}}}});
  // The second paragraph centred and indented.
  const Json indents{{"align", "center"}, {"leftIndent", 18}, {"firstLineIndent", -6}, {"spaceBefore", 4}};
  p.command("text.select", Json{{"story", *story}, {"anchor", 12}, {"focus", 12}});
  p.command("type.para", Json{{"attrs", indents}});
  const auto second_para = [&](std::uint64_t id) {
    p.command("text.select", Json{{"story", id}, {"anchor", 14}, {"focus", 14}});
    const Json a = p.command("type.selectionAttrs");
    Json out = Json::object();
    for (const auto& [key, value] : indents.items()) out[key] = a["para"][key];
    return out;
  };
  ASSERT_EQ(second_para(*story), indents);
  p.command("tool.select", Json{{"tool", "selection"}});
  const Json sample = p.command("document.inspect");
  const std::vector<Json> tables_before = tables_of(p, sample);
  ASSERT_FALSE(tables_before.empty()) << "the sample holds a table";
  p.command("tool.select", Json{{"tool", "selection"}});
  p.result("ui.menu.invoke", Json{{"command", "app.exportIdml"}});
  p.settled([&](const Json&) { return fs::exists(target); });
  ASSERT_TRUE(fs::exists(target)) << p.process.err();
  p.result("ui.menu.invoke", Json{{"command", "app.openDialog"}});
  const Json opened = p.settled([](const Json& i) { return i["activeDocument"] == 1; });
  ASSERT_EQ(opened["activeDocument"], 1) << opened.dump() << "\n" << p.process.err();
  const Json back = p.command("document.inspect");
  EXPECT_EQ(back["pageCount"], sample["pageCount"]) << back.dump();
  EXPECT_EQ(back["spreads"].size(), sample["spreads"].size());
  EXPECT_EQ(back["swatches"], sample["swatches"]) << "the same swatches in the same order";
  // Every story has the same text in as many paragraphs, the sample's table's mark included.
  const auto shown = [](const Json& inspected) {
    std::vector<std::string> out;
    for (const Json& s : inspected["stories"])
      out.push_back(Json{{"preview", s["preview"]}, {"length", s["length"]}, {"paragraphs", s["paragraphs"]}}.dump());
    std::ranges::sort(out);
    return out;
  };
  EXPECT_EQ(shown(back), shown(sample));
  // The sample's table comes back with its rows, columns, cells and options.
  EXPECT_EQ(tables_of(p, back), tables_before);
  // The typed story, in the styles the document starts with, composes in the window to as many
  // lines as before: the large words take a line each, the indented paragraph its own. (The sample's own styles are the
  // styles part's, which is not written yet.)
  const auto typed_lines = [](const Json& inspected) -> Json {
    for (const Json& s : inspected["stories"])
      if (s["preview"] == "Written out\nand read back") return s["lines"];
    return nullptr;
  };
  ASSERT_TRUE(typed_lines(sample).is_number()) << sample["stories"].dump();
  // The reopened paragraph has its alignment and indents.
  std::optional<std::uint64_t> reopened;
  for (const Json& s : back["stories"])
    if (s["preview"] == "Written out\nand read back") reopened = s["id"].get<std::uint64_t>();
  ASSERT_TRUE(reopened) << back["stories"].dump();
  p.command("tool.select", Json{{"tool", "type"}});
  EXPECT_EQ(second_para(*reopened), indents);
  p.command("tool.select", Json{{"tool", "selection"}});
  EXPECT_GE(typed_lines(sample).get<int>(), 3);
  p.settled([&](const Json&) { return typed_lines(p.command("document.inspect")) == typed_lines(sample); });
  EXPECT_EQ(typed_lines(p.command("document.inspect")), typed_lines(sample));
}

}  // namespace
}  // namespace vt::app_ui
