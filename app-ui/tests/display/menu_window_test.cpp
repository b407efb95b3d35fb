// Menu choices in the program's own window on Xvfb, made over the control channel as the menus
// make them: a choice that needs the user's input opens its form over the dimmed window, and its OK,
// clicked with xdotool, runs the command; a switch chosen turns the rulers off on screen.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

/// The mean absolute difference of the colour channels of two screenshots over a rectangle.
double difference(const images::codec::Image& a, const images::codec::Image& b, int x0, int y0, int w, int h) {
  double sum = 0.0;
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(int(a.height), y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(int(a.width), x0 + w); ++x)
      for (int c = 0; c < 3; ++c) {
        const std::size_t at = (std::size_t(y) * a.width + std::size_t(x)) * 4 + std::size_t(c);
        sum += std::abs(int(a.data[at]) - int(b.data[at]));
        ++n;
      }
  return n ? sum / n : 0.0;
}

TEST(MenuWindow, AChoiceOpensItsFormOverTheWindowAndItsOkRunsTheCommand) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1280, 800}, Size{1000, 700}, Size{900, 560}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    const fs::path before = p.screenshot(fmt::format("menu-before-{}.png", size.width));

    // "Global Light…" asks for its settings: the choice opens the command's form.
    EXPECT_EQ(p.result("ui.menu.invoke", Json{{"command", "object.globalLight"}}),
              (Json{{"dialog", "cmd:object.globalLight"}}));
    const Json r = dialog_rect(p);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    const fs::path shown = p.screenshot(fmt::format("menu-form-{}.png", size.width));
    const auto shot = read_png(shown);
    const auto plain = read_png(before);
    ASSERT_TRUE(shot && plain);
    ASSERT_EQ(shot->width, std::uint32_t(size.width));
    EXPECT_LT(channel_mean(*shot, 4, size.height / 2, 40, 40), channel_mean(*plain, 4, size.height / 2, 40, 40) - 10)
        << "the main window is not dimmed under the form";

    // A script types the angle the command needs; OK at the bottom right of the form runs it.
    p.result("ui.dialog.set", Json{{"field", "angle"}, {"value", "45"}});
    const int ox = int(double(r[0]) + double(r[2])) - 24, oy = int(double(r[1]) + double(r[3])) - 18;
    paced(p, fmt::format(
                 "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; xdotool click 1",
                 p.window, ox, oy));
    const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
    EXPECT_TRUE(after["dialog"].is_null()) << "OK did not close the form: " << after.dump();
    EXPECT_EQ(after["status"].get<std::string>().find("invalid"), std::string::npos) << after["status"];
  }
}

TEST(MenuWindow, ChoosingRulersTakesThemOffTheCanvas) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  p.result("ui.resize", Json{{"width", 1100}, {"height", 720}});
  const Json want = Json::array({1100, 720});
  const Json shown = p.settled([&](const Json& s) { return s["window"] == want && s["canvasRect"].is_array(); });
  ASSERT_TRUE(shown["canvasRect"].is_array()) << shown.dump();
  ASSERT_EQ(shown["ui"]["rulers"], true);
  const Json c = shown["canvasRect"];
  const int cx = int(double(c[0])), cy = int(double(c[1])), cw = int(double(c[2]));
  const fs::path on = p.screenshot("rulers-on.png");

  EXPECT_EQ(p.result("ui.menu.invoke", Json{{"id", "view.rulers"}}), (Json{{"dialog", nullptr}}));
  EXPECT_EQ(p.settled([](const Json& s) { return s["ui"]["rulers"] == false; })["ui"]["rulers"], false);
  const fs::path off = p.screenshot("rulers-off.png");
  const auto a = read_png(on);
  const auto b = read_png(off);
  ASSERT_TRUE(a && b);
  // The top ruler sits above the canvas; without it the canvas takes the strip, so the ticks there
  // are gone, and the canvas grows by the ruler's height.
  ASSERT_GE(cy, 12);
  EXPECT_GT(difference(*a, *b, cx + 30, cy - 12, cw - 60, 10), 3.0) << "the top ruler is still drawn";
  const Json grown = p.result("ui.inspect")["canvasRect"];
  EXPECT_LT(double(grown[1]), double(c[1])) << grown.dump();
}

}  // namespace
}  // namespace vt::app_ui
