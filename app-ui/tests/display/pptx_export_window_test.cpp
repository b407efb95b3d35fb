// Export PowerPoint in the program's own window on Xvfb: chosen from the File menu over the
// sample, the save question answered by a substitute zenity on the PATH, and the file it wrote
// read back as a presentation package (every part well-formed, every relationship resolved, one
// slide per page of the document, the sample's text frames carrying their text).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

TEST(PptxExportWindow, TheFileMenuEntryWritesAPresentationWhereTheSaveQuestionSays) {
  shell::testing::TempDir tools;
  const fs::path target = tools.path() / "out" / "sample deck.pptx";
  fs::create_directories(target.parent_path());
  Program p({}, answering_zenity(tools.path(), target));
  ASSERT_TRUE(started(p)) << p.process.err();
  const Json pages = p.command("document.inspect")["pageCount"];
  ASSERT_TRUE(pages.is_number_unsigned() && pages.get<std::uint64_t>() > 0) << pages.dump();
  p.result("ui.menu.invoke", Json{{"command", "app.exportPptx"}});
  const Json after = p.settled([&](const Json&) { return fs::exists(target); });
  ASSERT_TRUE(fs::exists(target)) << after["status"] << "\n" << p.process.err();
  const std::string asked = zenity_asked(tools.path());
  EXPECT_NE(asked.find("--save"), std::string::npos) << asked;
  EXPECT_NE(asked.find(".pptx"), std::string::npos) << "the proposed name: " << asked;
  // The package as its readers take it.
  const std::string verdict = run_text("/usr/bin/python3 '" VT_PPTX_CHECKER "' '" + target.string() + "'");
  const auto parsed = base::json::parse(verdict);
  ASSERT_TRUE(parsed && parsed->is_object()) << verdict;
  EXPECT_EQ((*parsed)["problems"], Json::array()) << verdict;
  EXPECT_EQ((*parsed)["slides"], pages);
  // The text of every slide, read with the standard library's ZIP and XML readers.
  const std::string text = run_text(
      "/usr/bin/python3 -c \"import sys, zipfile, xml.etree.ElementTree as E; z = zipfile.ZipFile(sys.argv[1]); "
      "print(''.join(t.text or '' for n in z.namelist() if n.startswith('ppt/slides/slide') "
      "for t in E.fromstring(z.read(n)).iter('{http://schemas.openxmlformats.org/drawingml/2006/main}t')))\" '" +
      target.string() + "'");
  EXPECT_GT(text.size(), 20u) << text;
  EXPECT_EQ(after["status"].dump().find("text is not exported yet"), std::string::npos) << after["status"];
}

}  // namespace
}  // namespace vt::app_ui
