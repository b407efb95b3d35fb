// "file.exportText": the story and format chosen from the parameters, through writers that name
// themselves, and the file or text result; the program's own writers.

#include "engine/cmd/export/formats.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine::export_kit {
namespace {

namespace formats = cmd::export_::formats;

// Each stub returns its own name and the story id, so one string shows both which writer was
// picked and which story it was given: story 7 through the rtf writer gives `rtf 7`.
formats::TextWriters naming() {
  const auto writer = [](std::string name) {
    return [name](const doc::Document&, doc::StoryId story) -> std::expected<std::string, std::string> {
      return fmt::format("{} {}", name, story.value);
    };
  };
  return {writer("plain"), writer("rtf"), writer("tagged")};
}

// The frame is selected as an item, not as a text caret, so a call that names no story has to
// reach it through the selected frame.
struct ExportText : ::testing::Test {
  Stage stage{1};
  doc::ItemId frame;
  doc::StoryId story;
  ExportText() {
    std::tie(frame, story) = stage.text(0, {20, 20, 200, 200}, "Some text.");
    stage.state().selection = doc::Selection::of_items({frame});
  }
};

TEST_F(ExportText, FormatFromTheParameters) {
  // Only the parent directory of this path is used; the cases put their own file names under it.
  const TempFile dir("unused");
  const std::string base = dir.path().parent_path().string();
  // The rows pin the order of choice: a `format` string beats the extension, and a `format` that
  // is not a string counts as absent. The extension is matched without regard to case and only the
  // last one counts, so `c.rtf.txt` is plain, as is a file called just `rtf`.
  const std::vector<std::pair<Value, std::string>> cases{
      {Value::object(), "plain"},
      {Value{{"format", "txt"}}, "plain"},
      {Value{{"format", "text"}}, "plain"},
      {Value{{"format", "rtf"}}, "rtf"},
      {Value{{"format", "tagged"}}, "tagged"},
      {Value{{"format", 3}}, "plain"},
      {Value{{"path", base + "/a.RTF"}}, "rtf"},
      {Value{{"path", base + "/b.rtf"}, {"format", "text"}}, "plain"},
      {Value{{"path", base + "/c.rtf.txt"}}, "plain"},
      {Value{{"path", base + "/rtf"}}, "plain"},
  };
  for (const auto& [params, writer] : cases) {
    SCOPED_TRACE(params.dump());
    const auto r = formats::export_text_with(stage.session, params, naming());
    ASSERT_TRUE(r) << r.error().text();
    const std::string expected = fmt::format("{} {}", writer, story.value);
    EXPECT_EQ((*r)["bytes"], expected.size());
    // With a path the text goes to the file alone and the result echoes the path; binary mode
    // keeps the comparison byte for byte.
    if (params.contains("path")) {
      EXPECT_EQ((*r)["path"], params["path"]);
      EXPECT_FALSE(r->contains("text"));
      std::ifstream in(params["path"].get<std::string>(), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    } else {
      EXPECT_EQ((*r)["text"], expected);
    }
  }
}

TEST_F(ExportText, StoryAndRefusals) {
  // A story named outright wins over the selection.
  doc::StoryId other;
  std::tie(std::ignore, other) = stage.text(0, {20, 220, 200, 300}, "Other.");
  const auto named = formats::export_text_with(stage.session, Value{{"story", other.value}}, naming());
  ASSERT_TRUE(named);
  EXPECT_EQ((*named)["text"], fmt::format("plain {}", other.value));
  // Format names, unlike extensions, must match exactly in case and spacing. The frame is still
  // selected here, so in the format rows the format is the only thing wrong.
  const std::vector<std::pair<Value, std::string>> refusals{
      {Value{{"story", 999}}, "no story 999"},
      {Value{{"format", "TXT"}}, "unknown format `TXT` (txt, rtf, tagged)"},
      {Value{{"format", "rtf "}}, "unknown format `rtf ` (txt, rtf, tagged)"},
  };
  for (const auto& [params, message] : refusals)
    EXPECT_EQ(formats::export_text_with(stage.session, params, naming()).error().text(),
              "invalid parameters for `file.exportText`: " + message);
  stage.state().selection = doc::Selection{};
  EXPECT_EQ(formats::export_text_with(stage.session, Value::object(), naming()).error().text(),
            "invalid parameters for `file.exportText`: edit text or select a text frame");
}

// The program's own writers, through the scenario runner: each format as text and to a file.
TEST_F(ExportText, TheProgramWritesEachFormat) {
  const std::string head = "<ASCII-WIN>\r\n<Version:8>\r\n<ParaStyle:[Basic Paragraph]>";
  const std::vector<std::pair<std::string, std::string>> formats{
      {"txt", "Some text."},
      {"tagged", head + "Some text."},
  };
  for (const auto& [format, text] : formats)
    stage.step("file.exportText", Value{{"format", format}}, Value{{"text", text}, {"bytes", text.size()}});
  // No format is given, so the `.rtf` extension has to choose the writer.
  const TempFile file("story.rtf");
  const auto r = stage.session.execute("file.exportText", Value{{"path", file.path().string()}});
  ASSERT_TRUE(r) << r.error().text();
  std::ifstream in(file.path(), std::ios::binary);
  const std::string rtf(std::istreambuf_iterator<char>(in), {});
  EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi")) << rtf;
  // In RTF a space ends the control word before it and is not part of the text, so the leading
  // space here is a delimiter.
  EXPECT_NE(rtf.find(" Some text.}\\par\n}"), std::string::npos) << rtf;
  EXPECT_EQ((*r)["bytes"], rtf.size());
}

}  // namespace
}  // namespace vt::engine::export_kit
