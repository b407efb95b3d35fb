// The start screen, the document tabs and the status bar in the program's own window on Xvfb over
// a table of window sizes: with no document the start screen shows its buttons and a recent card
// whose preview is drawn inside its box (probed by pixels); a click on the card opens the document;
// the status bar along the bottom shows the view's zoom and page in its own colour; a click on a
// tab switches the active document.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// The status bar's fill (design token 2) in each brightness theme, as ui.json names them.
std::array<int, 3> status_colour(const std::string& brightness) {
  if (brightness == "Dark") return {0x1d, 0x1d, 0x1d};
  if (brightness == "MediumDark") return {0x53, 0x53, 0x53};
  if (brightness == "Light") return {0xf0, 0xf0, 0xf0};
  if (brightness == "HighContrast") return {0, 0, 0};
  return {0xb8, 0xb8, 0xb8};
}

const std::uint8_t* pixel(const images::codec::Image& shot, int x, int y) {
  return &shot.data[(std::size_t(y) * shot.width + std::size_t(x)) * 4];
}

/// The start screen's shown entry of this kind and label, or null.
Json shown(const Json& inspected, std::string_view kind, std::string_view label = {}) {
  for (const Json& c : inspected["startScreen"])
    if (c["kind"] == kind && (label.empty() || c["label"] == label)) return c;
  return nullptr;
}

TEST(ChromeWindow, TheStartScreenOpensARecentFileAndTheTabsAndStatusBarFollow) {
  Program p({}, {}, {});
  ASSERT_NE(p.window, 0u) << p.process.err();
  const std::string saved = (p.tmp.path() / "magazine.vellumtrove").string();
  p.command("file.newSample");
  p.command("file.saveAs", Json{{"path", saved}});
  p.command("file.close");
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1600, 1000}, Size{1100, 720}, Size{900, 560}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));

    // No document: the start screen with its buttons and the recent card with its preview.
    const Json start = p.settled([&](const Json& s) {
      const Json card = shown(s, "recent", "magazine");
      return s["activeDocument"].is_null() && s["window"][0] == size.width && card.is_object() &&
             card["preview"].is_array();
    });
    ASSERT_TRUE(start["activeDocument"].is_null());
    EXPECT_TRUE(shown(start, "button", "Open sample magazine").is_object());
    EXPECT_TRUE(shown(start, "preset", "Letter").is_object());
    const Json card = shown(start, "recent", "magazine");
    ASSERT_TRUE(card.is_object()) << start["startScreen"].dump();
    ASSERT_TRUE(card["preview"].is_array()) << "the preview was never drawn";
    const Json& box = card["preview"];
    const int x0 = int(std::ceil(double(box[0]))), y0 = int(std::ceil(double(box[1])));
    const int x1 = int(double(box[0]) + double(box[2])), y1 = int(double(box[1]) + double(box[3]));
    ASSERT_LT(x1, size.width);
    ASSERT_LT(y1, size.height) << "the card lies inside the window at this size";
    const auto shot = read_png(p.screenshot(fmt::format("start-{}.png", size.width)));
    ASSERT_TRUE(shot);
    // The sample's cover is neither the light silhouette nor one flat colour.
    int silhouette = 0, total = 0;
    std::set<std::uint32_t> colours;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::uint8_t* px = pixel(*shot, x, y);
        ++total;
        if (px[0] >= 0xf0 && px[1] >= 0xf0 && px[2] >= 0xf0) ++silhouette;
        colours.insert(std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2]);
      }
    EXPECT_GT(total, 1000);
    EXPECT_LT(silhouette, total / 4) << "the card shows the silhouette, not the preview";
    EXPECT_GT(colours.size(), 50u) << "the preview box is flat";

    // A click on the card opens the document.
    const Json& r = card["rect"];
    click_at(p, int(double(r[0]) + double(r[2]) / 2), int(double(r[1]) + 40));
    const Json opened = p.settled([](const Json& s) { return s["activeDocument"] == 0; });
    ASSERT_EQ(opened["activeDocument"], 0) << "a click on the recent card opened nothing";
    EXPECT_EQ(opened["documents"][0]["title"], "magazine.vellumtrove");

    // A second document; the status bar reads the active view's zoom and page.
    p.command("file.new", Json{{"preset", "A4"}});
    const auto zoom_label = [](const Json& s) {
      return s["view"].is_object() ? fmt::format("{:.2f}% ▾", double(s["view"]["zoom"]) * 100.0) : std::string();
    };
    // The frame inspected may come before the one that drew the fitted view.
    const Json two = p.settled([&](const Json& s) {
      return s["docTabs"].size() == 2 && s["statusBar"].is_object() && s["statusBar"]["page"] == "1" &&
             s["statusBar"]["zoom"] == zoom_label(s);
    });
    ASSERT_EQ(two["docTabs"].size(), 2u) << two["docTabs"].dump();
    EXPECT_EQ(two["activeDocument"], 1);
    EXPECT_EQ(two["statusBar"]["zoom"], zoom_label(two));
    EXPECT_EQ(two["statusBar"]["page"], "1");
    const Json& bar = two["statusBar"]["rect"];
    EXPECT_EQ(double(bar[3]), 17.0);
    EXPECT_EQ(double(bar[1]) + double(bar[3]), double(size.height)) << "the bar lies along the bottom";
    const auto with_bar = read_png(p.screenshot(fmt::format("tabs-{}.png", size.width)));
    ASSERT_TRUE(with_bar);
    const std::array<int, 3> want = status_colour(two["ui"].value("brightness", std::string()));
    int off = 0;
    for (int x = size.width - 60; x < size.width - 40; ++x) {
      const std::uint8_t* px = pixel(*with_bar, x, size.height - 5);
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(px[c]) - want[c]) > 3) ++off;
    }
    EXPECT_EQ(off, 0) << "the bar's right end is not its colour";

    // A click on the first tab makes it the active document.
    const Json& tab = two["docTabs"][0]["rect"];
    click_at(p, int(double(tab[0]) + double(tab[2]) - 30), int(double(tab[1]) + double(tab[3]) / 2));
    const Json switched = p.settled([](const Json& s) {
      return s["activeDocument"] == 0 && s["docTabs"].size() == 2 && s["docTabs"][0]["active"] == true;
    });
    EXPECT_EQ(switched["activeDocument"], 0) << "a click on the first tab did not activate it";
    EXPECT_EQ(switched["docTabs"][0]["active"], true);

    p.command("file.close", Json{{"index", 1}});
    p.command("file.close", Json{{"index", 0}});
  }
}

}  // namespace
}  // namespace vt::app_ui
