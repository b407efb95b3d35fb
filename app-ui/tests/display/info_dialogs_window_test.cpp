// File Info and Color Theme in the program's window on Xvfb: File Info opened from the File menu
// at two window sizes, a title typed into its field with xdotool and drawn there, OK clicked, and
// the document's file information holding the title typed; Color Theme asked for by a click of the
// colour theme tool on a placed image, showing the colours the extraction gives for that frame.

#include <gtest/gtest.h>

#include "app-ui/tests/display/program_kit.h"
#include "base/base64.h"
#include "images/png_write.h"

namespace vt::app_ui {
namespace {

TEST(InfoDialogsWindow, FileInfoFromTheFileMenuStoresTheTitleTyped) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  struct Case {
    int width, height;
    std::string title;
  };
  for (const Case& c : {Case{1280, 800, "Spring Issue"}, Case{900, 600, "Autumn"}}) {
    SCOPED_TRACE(fmt::format("{}x{}", c.width, c.height));
    ASSERT_TRUE(p.resize(c.width, c.height));
    const Json r = open_from_menu(p, "File", "File Info\u2026");
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "fileInfo");
    ASSERT_TRUE(type_in_dialog_field(p, r, "documentTitle", c.title, c.width, c.height));
    click_ok(p, r);
    const Json closed = p.settled([](const Json& s) { return s["dialog"].is_null(); });
    EXPECT_TRUE(closed["dialog"].is_null()) << closed["dialog"].dump();
    EXPECT_EQ(p.command("file.info.get")["documentTitle"], c.title) << closed["status"];
  }
}

TEST(InfoDialogsWindow, TheColourThemeToolShowsTheExtractedSwatches) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1280, 800));
  // Four flat quarters, placed over everything in view.
  constexpr std::uint8_t k_rgb[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 20}};
  images::RgbaImage img{40, 40, std::vector<std::uint8_t>(40 * 40 * 4)};
  for (std::uint32_t y = 0; y < 40; ++y)
    for (std::uint32_t x = 0; x < 40; ++x) {
      const int q = (x < 20 ? 0 : 1) + (y < 20 ? 0 : 2);
      std::uint8_t* px = &img.pixels[(std::size_t{y} * 40 + x) * 4];
      px[0] = k_rgb[q][0], px[1] = k_rgb[q][1], px[2] = k_rgb[q][2], px[3] = 255;
    }
  const auto png = images::codec::encode_png(img, images::codec::PngEffort::fast);
  ASSERT_TRUE(png);
  p.command("file.place", Json{{"base64", base::base64::encode(*png)}, {"name", "quarters.png"}, {"spread", 0},
                               {"x", -3000}, {"y", -3000}, {"width", 8000}});
  p.command("tool.select", Json{{"tool", "colorTheme"}});
  const Json shown = p.settled([](const Json& s) { return s["canvasRect"].is_array(); });
  const Json c = shown["canvasRect"];
  click_at(p, int((double(c[0]) + double(c[2])) / 2), int((double(c[1]) + double(c[3])) / 2));
  const Json open = p.settled([](const Json& s) { return dialog_open(s) && s["dialog"]["id"] == "colorTheme"; });
  ASSERT_EQ(open["dialog"]["id"], "colorTheme") << open["dialog"].dump() << open["status"];
  const Json from = dialog_field(open, "from");
  const Json direct = p.command("color.extractTheme", Json{{"id", from}});
  EXPECT_EQ(dialog_field(open, "colors"), direct["colors"]);
  ASSERT_EQ(direct["colors"].size(), 4u);
  // Each colour is painted as a swatch inside the dialog.
  const Json r = dialog_rect(p);
  ASSERT_TRUE(r.is_array());
  const auto shot = read_png(p.screenshot("theme.png"));
  ASSERT_TRUE(shot);
  for (const Json& hex : direct["colors"]) {
    const std::string h = hex.get<std::string>();
    const int want[3] = {std::stoi(h.substr(1, 2), nullptr, 16), std::stoi(h.substr(3, 2), nullptr, 16),
                         std::stoi(h.substr(5, 2), nullptr, 16)};
    int hits = 0;
    for (int y = int(r[1]); y < int(double(r[1]) + double(r[3])) && y < int(shot->height); ++y)
      for (int x = int(r[0]); x < int(double(r[0]) + double(r[2])) && x < int(shot->width); ++x) {
        const std::uint8_t* px = &shot->data[(std::size_t(y) * shot->width + std::size_t(x)) * 4];
        if (std::abs(px[0] - want[0]) <= 2 && std::abs(px[1] - want[1]) <= 2 && std::abs(px[2] - want[2]) <= 2) ++hits;
      }
    EXPECT_GE(hits, 40 * 30) << h;
  }
}

}  // namespace
}  // namespace vt::app_ui
