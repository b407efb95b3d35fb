// Object Layer Options… in the program on Xvfb: a placed PDF's layers are listed in the dialog the
// Object menu's command opens, as the file sets them; with Red switched off, a click on OK hides it
// in the item, and the page then shows neither coloured half.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"
#include "render/tests/pdf_oracles.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

/// Pixels of the page image that are clearly red or clearly blue.
std::pair<std::size_t, std::size_t> red_and_blue(const images::codec::Image& page) {
  std::size_t red = 0, blue = 0;
  for (std::size_t i = 0; i + 3 < page.data.size(); i += 4) {
    const int r = page.data[i], g = page.data[i + 1], b = page.data[i + 2];
    red += r > 200 && g < 80 && b < 80 ? 1 : 0;
    blue += b > 200 && r < 80 && g < 80 ? 1 : 0;
  }
  return {red, blue};
}

std::optional<images::codec::Image> page_image(Program& p, const std::string& name) {
  const fs::path at = p.tmp.path() / name;
  p.result("ui.render", Json{{"page", 0}, {"scale", 1}, {"path", at.string()}});
  return read_png(at);
}

TEST(LayerOptionsWindow, ThePlacedPdfsLayersShowAndOkHidesTheUntickedOne) {
  shell::testing::TempDir files;
  const fs::path pdf = files.path() / "layers.pdf";
  std::ofstream(pdf, std::ios::binary) << test_pdf::layered_pdf();
  Program p;
  ASSERT_TRUE(started(p)) << p.process.err();
  ASSERT_TRUE(p.resize(1280, 800));
  const Json placed = p.command("file.place", Json{{"path", pdf.string()}, {"spread", 0}, {"x", 100}, {"y", 100}});
  ASSERT_TRUE(placed.is_object() && placed.contains("id")) << placed.dump();
  const std::uint64_t id = placed["id"].get<std::uint64_t>();
  p.command("selection.set", Json{{"ids", {id}}});
  // By the file's default Red shows and Blue does not.
  const auto before = page_image(p, "before.png");
  ASSERT_TRUE(before);
  EXPECT_GT(red_and_blue(*before).first, 1000u);
  EXPECT_EQ(red_and_blue(*before).second, 0u);

  p.result("ui.menu.invoke", Json{{"command", "app.layerOptions"}});
  const Json shown = p.settled([](const Json& i) { return dialog_field(i, "layers").size() == 2; });
  ASSERT_TRUE(dialog_open(shown)) << shown.dump();
  EXPECT_EQ(shown["dialog"]["id"], "layerOptions");
  Json layers = dialog_field(shown, "layers");
  ASSERT_EQ(layers.size(), 2u) << layers.dump();
  EXPECT_EQ(layers[0]["name"], "Red");
  EXPECT_EQ(layers[0]["visible"], true);
  EXPECT_EQ(layers[1]["name"], "Blue");
  EXPECT_EQ(layers[1]["visible"], false);
  const Json rect = dialog_rect(p);
  ASSERT_TRUE(rect.is_array()) << "the dialog is drawn";
  // Red's box switched off, as a click on it records; the dialog draws the change.
  const auto ticked = read_png(p.screenshot("ticked.png"));
  layers[0]["visible"] = false;
  p.result("ui.dialog.set", Json{{"field", "layers"}, {"value", layers}});
  p.result("ui.dialog.set", Json{{"field", "useDefaults"}, {"value", false}});
  p.frames();
  const auto unticked = read_png(p.screenshot("unticked.png"));
  ASSERT_TRUE(ticked && unticked);
  const Box drawn = changed(*ticked, *unticked);
  ASSERT_FALSE(drawn.empty()) << "nothing drawn for the switched box";
  EXPECT_GE(drawn.x0, int(double(rect[0])));
  EXPECT_LE(drawn.x1, int(double(rect[0]) + double(rect[2])));
  EXPECT_GE(drawn.y0, int(double(rect[1])));
  EXPECT_LE(drawn.y1, int(double(rect[1]) + double(rect[3])));

  click_ok(p, rect);
  const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(closed)) << closed["dialog"].dump();
  const Json rows = p.command("object.pdfLayers", Json{{"id", id}});
  ASSERT_TRUE(rows.is_array() && rows.size() == 2) << rows.dump();
  EXPECT_EQ(rows[0]["visible"], false) << rows.dump();
  EXPECT_EQ(rows[1]["visible"], false) << rows.dump();
  const auto after = page_image(p, "after.png");
  ASSERT_TRUE(after);
  EXPECT_EQ(red_and_blue(*after), (std::pair<std::size_t, std::size_t>{0, 0}));
}

}  // namespace
}  // namespace vt::app_ui
