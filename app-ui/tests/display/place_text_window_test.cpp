// Placing text files in the program's window on Xvfb: an RTF file asks for its import options,
// OK clicked places its text with its bold and italic runs in a new frame; a Word file likewise,
// its styles listed; a UTF-16 text file places at once. The path is handed over as the file dialog hands it (the command the dialog's
// answer runs), since the native dialog is not driven here.

#include <gtest/gtest.h>

#include <fstream>

#include "app-ui/tests/display/program_kit.h"
#include "base/tests/tool_run.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The story of the inspection whose preview starts with `head`, or null.
Json story_starting(const Json& inspected, std::string_view head) {
  for (const Json& s : inspected["stories"])
    if (s["preview"].get<std::string>().starts_with(head)) return s;
  return nullptr;
}

TEST(PlaceTextWindow, RtfThroughImportOptionsAndUtf16AtOnce) {
  Program p;
  ASSERT_TRUE(started(p)) << p.process.err();
  ASSERT_TRUE(p.resize(1280, 800));
  ASSERT_TRUE(p.command("file.new", Json{{"preset", "Letter"}}).is_object());

  const fs::path rtf = p.tmp.path() / "Letter.rtf";
  write_file(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0\\fs48 Placed {\\b bold} and {\\i italic}\\par "
                  "caf\\'e9 \\u8364?{\\*\\shppict{\\pict\\bin4 }}{}}}");
  p.command("app.placeWithOptions", Json{{"path", rtf.string()}});
  const Json asked = p.settled([](const Json& s) { return dialog_open(s); });
  ASSERT_EQ(asked["dialog"]["id"], "importOptions") << asked.dump();
  EXPECT_EQ(dialog_field(asked, "styles"), Json::array()) << "the RTF reader keeps no styles";
  const Json r = dialog_rect(p);
  ASSERT_TRUE(r.is_array());
  click_ok(p, r);
  // The picture was dropped, and said so in the status line and the Import Warnings alert.
  const Json warned = p.settled([](const Json& s) { return dialog_open(s) && s["dialog"]["id"] == "alert"; });
  ASSERT_EQ(warned["dialog"]["id"], "alert") << warned["status"];
  EXPECT_EQ(dialog_field(warned, "title"), "Import Warnings");
  EXPECT_EQ(dialog_field(warned, "message"), "Pictures in the RTF file were not imported.");
  EXPECT_EQ(warned["status"], "Letter.rtf: Pictures in the RTF file were not imported.");
  const Json placed = story_starting(p.command("document.inspect"), "Placed");
  ASSERT_TRUE(placed.is_object());
  EXPECT_EQ(placed["preview"], "Placed bold and italic\ncaf\u00e9 \u20ac");
  EXPECT_EQ(placed["paragraphs"], 2);
  EXPECT_TRUE(read_png(p.screenshot("placed-rtf.png")).has_value());
  xdo(p, fmt::format("xdotool key --window {} Return", p.window));
  const Json closed = p.settled([](const Json& s) { return !dialog_open(s); });
  ASSERT_FALSE(dialog_open(closed)) << closed["dialog"].dump();

  const fs::path txt = p.tmp.path() / "notes.txt";
  write_file(txt, std::string_view("\xFF\xFE" "U\0T\0F\0\r\0\n\0" "1\0" "6\0", 16));
  p.command("app.placeWithOptions", Json{{"path", txt.string()}});
  const Json after = p.settled([](const Json& s) { return !dialog_open(s); });
  const Json text = story_starting(p.command("document.inspect"), "UTF");
  ASSERT_TRUE(text.is_object()) << after["status"];
  EXPECT_EQ(text["preview"], "UTF\n16");
}

TEST(PlaceTextWindow, WordThroughImportOptionsWithItsStyles) {
  Program p;
  ASSERT_TRUE(started(p)) << p.process.err();
  ASSERT_TRUE(p.resize(1280, 800));
  ASSERT_TRUE(p.command("file.new", Json{{"preset", "Letter"}}).is_object());
  const fs::path docx = p.tmp.path() / "Report.docx";
  const std::string w = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
  const std::string styles = "<w:styles " + w +
                             R"(><w:style w:type="paragraph" w:styleId="T"><w:name w:val="Title Word"/><w:rPr><w:b/></w:rPr></w:style></w:styles>)";
  const std::string body = "<w:document " + w +
                           R"(><w:body><w:p><w:pPr><w:pStyle w:val="T"/></w:pPr><w:r><w:t>Quarterly</w:t></w:r></w:p>)"
                           R"(<w:p><w:r><w:t>figures</w:t><w:drawing/></w:r></w:p></w:body></w:document>)";
  ASSERT_TRUE(test_tools::python_zip(docx.string(), {{"word/styles.xml", styles}, {"word/document.xml", body}}));
  p.command("app.placeWithOptions", Json{{"path", docx.string()}});
  const Json asked = p.settled([](const Json& s) { return dialog_open(s); });
  ASSERT_EQ(asked["dialog"]["id"], "importOptions") << asked.dump();
  EXPECT_EQ(dialog_field(asked, "styles"), Json::array({"Title Word"}));
  const Json r = dialog_rect(p);
  ASSERT_TRUE(r.is_array());
  click_ok(p, r);
  const Json warned = p.settled([](const Json& s) { return dialog_open(s) && s["dialog"]["id"] == "alert"; });
  ASSERT_EQ(warned["dialog"]["id"], "alert") << warned["status"];
  EXPECT_EQ(dialog_field(warned, "message"), "Images and drawings in the Word file were not imported (place them separately).");
  const Json placed = story_starting(p.command("document.inspect"), "Quarterly");
  ASSERT_TRUE(placed.is_object());
  EXPECT_EQ(placed["preview"], "Quarterly\nfigures");
  EXPECT_TRUE(read_png(p.screenshot("placed-docx.png")).has_value());
}

}  // namespace
}  // namespace vt::app_ui
