// INDD files opened in the program's own window on Xvfb: one given on the command line converts and
// its story's text shows in the story editor as the same text made in the program shows there, and
// the text of one whose story is in a frame shows inside that frame on its page, a table in such a
// story with its cells; one
// chosen with File › Open (a substitute zenity answering, offered the INDD filter) opens with the
// conversion's warnings in the Import Warnings alert; a damaged one answers "Can't Open the File";
// the colours, tint and gradient of a converted file are rows of the Swatches panel, the colour's
// chip painted in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app-ui/tests/display/program_kit.h"
#include "indd/tests/kit/swatches.h"
#include "indd/tests/kit/text_story.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_text = "Dear reader,\nthe text came along.";

fs::path write_file(const fs::path& at, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return at;
}

/// A kit INDD file of one spread and one story of two paragraphs.
/// A letter whose conversion warns: its second spread has no data.
std::vector<std::uint8_t> indd_file() {
  indd::kit::Description d;
  d.spreads = {20, 21};
  d.stories = {0x1a0};
  d.objects = indd::kit::text_story(d.order, 0x1a0, 0x300, {u"Dear reader,", u"the text came along."});
  d.objects.push_back({20, 0x900, {indd::kit::no_containers(d.order)}, {}});
  return indd::kit::document(d).bytes;
}

/// The stories the window's document reports: id and preview.
std::vector<std::pair<std::uint64_t, std::string>> stories(Program& p) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  const Json d = p.command("document.inspect");
  for (const Json& s : d["stories"]) out.emplace_back(s["id"].get<std::uint64_t>(), s["preview"].get<std::string>());
  return out;
}

/// The dialog's field as text; empty when it has none.
std::string field(const Json& inspected, const std::string& key) {
  const Json f = dialog_field(inspected, key);
  return f.is_string() ? f.get<std::string>() : std::string();
}

/// Closes the alert the open raised, if any.
void dismiss_alert(Program& p) {
  const Json now = p.result("ui.inspect");
  if (field(now, "title").empty()) return;
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Return", p.window));
  p.settled([](const Json& i) { return field(i, "title").empty(); });
}

// The editor stands at (60, 60), 560 × 520, its text column from x 233 and its two rows under
// y 85.
constexpr std::uint32_t k_rows_top = 86, k_rows_bottom = 114, k_column_left = 233, k_column_right = 600;

/// The pixels of the editor's two text rows that differ from the editor's background.
std::size_t inked(const images::codec::Image& shot) {
  std::size_t n = 0;
  for (std::uint32_t y = k_rows_top; y < k_rows_bottom; ++y)
    for (std::uint32_t x = k_column_left; x < k_column_right; ++x)
      n += shot.data[(std::size_t(y) * shot.width + x) * 4] != shot.data[(std::size_t(y) * shot.width + k_column_right - 1) * 4];
  return n;
}

/// The story editor opened on `story` in a 1280 × 800 window, once frames show text in its rows.
std::optional<images::codec::Image> editor_shot(Program& p, std::uint64_t story, const std::string& name) {
  if (!p.resize(1280, 800)) return std::nullopt;
  p.command("window.hidePanels");
  p.command("app.storyEditor", Json{{"story", story}});
  std::optional<images::codec::Image> shot;
  (void)eventually([&] {
    p.frames();
    shot = read_png(p.screenshot(name));
    return !shot || inked(*shot) > 200;
  });
  return shot;
}

/// The first page as the window renders it at 1 pixel a point.
std::optional<images::codec::Image> first_page(Program& p, const std::string& name) {
  const fs::path at = p.tmp.path() / name;
  p.result("ui.render", Json{{"page", 0}, {"scale", 1}, {"path", at.string()}});
  return read_png(at);
}

/// The dark pixels of a page inside the kit's frame and outside it.
std::pair<std::size_t, std::size_t> frame_ink(const images::codec::Image& page) {
  const auto [left, top, right, bottom] = indd::kit::k_frame_box;
  std::size_t inside = 0, outside = 0;
  for (std::uint32_t y = 0; y < page.height; ++y)
    for (std::uint32_t x = 0; x < page.width; ++x) {
      const bool inked = page.data[(std::size_t(y) * page.width + x) * 4] < 128;
      const bool in_frame = x >= left && x < right && y >= top && y < bottom;
      (in_frame ? inside : outside) += inked ? 1 : 0;
    }
  return {inside, outside};
}

TEST(InddOpenWindow, AFileOnTheCommandLineOpensAndItsTextShowsInTheStoryEditor) {
  shell::testing::TempDir files;
  const fs::path at = write_file(files.path() / "Letter.indd", indd_file());
  std::optional<images::codec::Image> converted, made;
  {
    Program p({}, {}, {at.string()});
    ASSERT_TRUE(started(p)) << p.process.err();
    const Json inspected = p.command("document.inspect");
    EXPECT_EQ(inspected["title"], "Letter") << inspected.dump();
    EXPECT_EQ(inspected["spreads"].size(), 1u) << inspected.dump();
    dismiss_alert(p);
    const auto listed = stories(p);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].second, k_text);
    converted = editor_shot(p, listed[0].first, "converted.png");
  }
  {
    // The same text made in the program, in its own frame.
    Program p;
    ASSERT_TRUE(started(p)) << p.process.err();
    const Json made_frame = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({100, 100, 300, 200})},
                                                           {"content", "text"}, {"text", k_text}});
    ASSERT_TRUE(made_frame.is_object() && made_frame.contains("id")) << made_frame.dump();
    std::optional<std::uint64_t> id;
    for (const auto& [story, preview] : stories(p))
      if (preview == k_text) id = story;
    ASSERT_TRUE(id);
    made = editor_shot(p, *id, "made.png");
  }
  ASSERT_TRUE(converted && made);
  // In the editor's text rows the converted story's text shows as the made one's, pixel for pixel
  // (the made one's caret left of the column and the converted one's overset line above it aside).
  std::size_t differing = 0;
  for (std::uint32_t y = k_rows_top; y < k_rows_bottom; ++y)
    for (std::uint32_t x = k_column_left; x < k_column_right; ++x) {
      const std::size_t i = (std::size_t(y) * converted->width + x) * 4;
      for (int c = 0; c < 3; ++c)
        if (converted->data[i + c] != made->data[i + c]) {
          ++differing;
          break;
        }
    }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(inked(*converted), 200u) << "the rows show glyphs";
}

// The page as the window renders it: the story's ink lies inside the frame the file puts on the
// page, the rest of the page is paper.
TEST(InddOpenWindow, AFramedStoryShowsInsideItsFrameOnItsPage) {
  shell::testing::TempDir files;
  const fs::path at =
      write_file(files.path() / "Framed.indd", indd::kit::framed_text_document({u"Dear reader,", u"the text came along."}));
  Program p({}, {}, {at.string()});
  ASSERT_TRUE(started(p)) << p.process.err();
  dismiss_alert(p);
  const auto listed = stories(p);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].second, k_text);
  const std::optional<images::codec::Image> page = first_page(p, "page.png");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->width, 600u);
  ASSERT_EQ(page->height, 800u);
  const auto [inside, outside] = frame_ink(*page);
  EXPECT_GT(inside, 300u) << "the two lines show glyphs";
  EXPECT_EQ(outside, 0u);
}

// A story holding a 2 × 3 table: the window's document has the table with its cells' texts and its
// spanning cell, and the page shows it inside the frame.
TEST(InddOpenWindow, AFramedTableShowsWithItsCellsInsideItsFrame) {
  shell::testing::TempDir files;
  const fs::path at = write_file(files.path() / "Table.indd", indd::kit::framed_table_document());
  Program p({}, {}, {at.string()});
  ASSERT_TRUE(started(p)) << p.process.err();
  dismiss_alert(p);
  const auto listed = stories(p);
  ASSERT_EQ(listed.size(), 1u);
  // The caret in the paragraph holding the table names it.
  Json table;
  for (int at = 0; at <= 8 && !table.is_object(); ++at) {
    p.command("text.select", Json{{"story", listed[0].first}, {"anchor", at}, {"focus", at}});
    const Json answer = p.request("command", Json{{"id", "table.get"}, {"params", Json::object()}});
    if (answer.is_object() && answer.value("ok", false)) table = answer["result"];
  }
  ASSERT_TRUE(table.is_object()) << table.dump();
  EXPECT_EQ(table["rows"].size(), 2u) << table.dump();
  EXPECT_EQ(table["columns"].size(), 3u) << table.dump();
  EXPECT_EQ(table["headerRows"], 1) << table.dump();
  std::vector<std::string> texts;
  for (const Json& c : table["cells"]) {
    texts.push_back(c.value("text", std::string()));
    if (texts.back() == "Wide") {
      EXPECT_EQ(c["colSpan"], 2) << c.dump();
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"H1", "H2", "H3", "Wide", "End"})) << table["cells"].dump();
  const std::optional<images::codec::Image> page = first_page(p, "table-page.png");
  ASSERT_TRUE(page);
  const auto [inside, outside] = frame_ink(*page);
  EXPECT_GT(inside, 300u) << "the cells' texts and rules show";
  EXPECT_EQ(outside, 0u);
}

TEST(InddOpenWindow, FileOpenOffersTheInddFilterAndShowsTheConversionsWarnings) {
  shell::testing::TempDir tools;
  const fs::path at = write_file(tools.path() / "Letter.indd", indd_file());
  Program p({}, answering_zenity(tools.path(), at));
  ASSERT_TRUE(started(p)) << p.process.err();
  p.result("ui.menu.invoke", Json{{"command", "app.openDialog"}});
  const Json shown = p.settled([](const Json& i) { return dialog_field(i, "title") == "Import Warnings"; });
  ASSERT_EQ(dialog_field(shown, "title"), "Import Warnings") << shown.dump() << "\n" << p.process.err();
  EXPECT_EQ(dialog_field(shown, "file"), "Letter.indd");
  EXPECT_NE(field(shown, "message").find("spread 21 left out: corrupt database: object 21 has no data"), std::string::npos)
      << shown.dump();
  EXPECT_NE(zenity_asked(tools.path()).find("INDD Document or Template (INDD, INDT)"), std::string::npos)
      << zenity_asked(tools.path());
  const Json inspected = p.command("document.inspect");
  EXPECT_EQ(inspected["title"], "Letter") << inspected.dump();
  EXPECT_EQ(stories(p), (std::vector<std::pair<std::uint64_t, std::string>>{{stories(p).at(0).first, std::string(k_text)}}));
}

TEST(InddOpenWindow, ADamagedFileAnswersCantOpenTheFile) {
  shell::testing::TempDir tools;
  std::vector<std::uint8_t> bytes = indd_file();
  bytes.resize(200);
  const fs::path at = write_file(tools.path() / "Broken.indd", bytes);
  Program p({}, answering_zenity(tools.path(), at));
  ASSERT_TRUE(started(p)) << p.process.err();
  const std::size_t before = p.command("document.list").size();
  p.result("ui.menu.invoke", Json{{"command", "app.openDialog"}});
  const Json shown = p.settled([](const Json& i) { return dialog_field(i, "title") == "Can't Open the File"; });
  ASSERT_EQ(dialog_field(shown, "title"), "Can't Open the File") << shown.dump();
  EXPECT_NE(field(shown, "message").find("can't convert the INDD file"), std::string::npos) << shown.dump();
  EXPECT_EQ(p.command("document.list").size(), before);
}

TEST(InddOpenWindow, AConvertedFilesSwatchesShowInTheSwatchesPanel) {
  shell::testing::TempDir files;
  const fs::path at = write_file(files.path() / "Swatches.indd",
                                 indd::kit::document(indd::kit::swatch_description(indd::kit::Order::little)).bytes);
  Program p({}, {}, {at.string()});
  ASSERT_TRUE(started(p)) << p.process.err();
  dismiss_alert(p);
  ASSERT_TRUE(p.resize(1280, 800));
  std::vector<std::string> names;
  const Json inspected = p.command("document.inspect");
  for (const Json& n : inspected["swatches"]) names.push_back(n.get<std::string>());
  for (const char* want : {"Brand Red", "Ocean", "Brand Red 40%", "Fade"})
    EXPECT_NE(std::ranges::find(names, want), names.end()) << want << " in " << inspected["swatches"].dump();
  const auto red = std::ranges::find(names, "Brand Red");
  ASSERT_NE(red, names.end());
  const std::size_t row = std::size_t(red - names.begin());

  p.command("window.panel", Json{{"panel", "swatches"}});
  const auto list_of = [](const Json& i) -> std::optional<std::array<double, 4>> {
    for (const Json& f : i["panelFields"])
      if (f["id"] == "swatchList") return std::array<double, 4>{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]};
    return std::nullopt;
  };
  const Json shown = p.settled([&](const Json& i) { return list_of(i).has_value(); });
  const std::optional<std::array<double, 4>> list = list_of(shown);
  ASSERT_TRUE(list) << shown.dump();
  // Rows of 22 in the list's order; the chip 4 to 20 from the row's left edge.
  const double y = (*list)[1] + 22.0 * double(row) + 11.0;
  ASSERT_LT(y, (*list)[1] + (*list)[3]) << "the row is inside the list";
  const std::optional<images::codec::Image> shot = read_png(p.screenshot("swatches.png"));
  ASSERT_TRUE(shot);
  const int cx = int((*list)[0]) + 12, cy = int(y);
  ASSERT_TRUE(cx >= 0 && cy >= 0 && std::uint32_t(cx) < shot->width && std::uint32_t(cy) < shot->height);
  const std::size_t px = (std::size_t(cy) * shot->width + std::size_t(cx)) * 4;
  EXPECT_NEAR(shot->data[px], 255, 3);
  EXPECT_NEAR(shot->data[px + 1], 0, 3);
  EXPECT_NEAR(shot->data[px + 2], 0, 3);
}

}  // namespace
}  // namespace vt::app_ui
