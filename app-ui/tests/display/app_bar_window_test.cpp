// The app bar in the program's own window on Xvfb at the largest and the smallest window size: the
// layout lines the window writes give the bar's band, and the screenshot shows the bar's colour
// across it; a word typed into the command search with xdotool stays in the field even when one of
// its letters is a shortcut, and Escape leaves the field empty.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

struct Band {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// The rectangle of the last layout line starting with `where`, or none.
std::optional<Band> last_line(const std::string& err, const std::string& where) {
  const std::regex line(where + R"( \[([-0-9.]+) ([-0-9.]+)\] - \[([-0-9.]+) ([-0-9.]+)\])");
  std::optional<Band> found;
  for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it)
    found = Band{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
  return found;
}

/// The bar's fill (the first design token) in each brightness theme, as ui.json names them.
std::array<int, 3> bar_colour(const std::string& brightness) {
  if (brightness == "Dark") return {0x18, 0x18, 0x18};
  if (brightness == "MediumDark") return {0x53, 0x53, 0x53};
  if (brightness == "Light") return {0xe4, 0xe4, 0xe4};
  if (brightness == "HighContrast") return {0, 0, 0};
  return {0xa8, 0xa8, 0xa8};
}

std::string tail(const std::string& text) { return text.substr(text.size() > 3000 ? text.size() - 3000 : 0); }

TEST(AppBarWindow, TheBarLiesAtTheTopInItsColourAndTheSearchKeepsWhatIsTyped) {
  Program p({}, {{"VELLUMTROVE_DEBUG_LAYOUT", "1"}});
  ASSERT_NE(p.window, 0u) << p.process.err();
  // "u" runs the rulers switch outside the field.
  p.command("window.setShortcut", Json{{"id", "view.rulers"}, {"shortcut", "U"}});
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1600, 1000}, Size{900, 560}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    // A frame laid out at the new size: the field stands inside the window.
    const Json shown = p.settled([&](const Json& s) {
      const Json& r = s["search"]["rect"];
      return r.is_array() && double(r[0]) + double(r[2]) < size.width;
    });
    ASSERT_TRUE(shown["search"].is_object()) << shown.dump();

    // The layout lines: the bar takes 43 points off the whole window's top.
    std::string err;
    (void)eventually([&] {
      err = p.process.err();
      const auto r = last_line(err, "root start");
      return r && r->x1 == size.width;
    });
    const auto root = last_line(err, "root start");
    const auto after = last_line(err, "after app bar");
    ASSERT_TRUE(root && after) << tail(err);
    EXPECT_EQ(root->x1, size.width);
    EXPECT_EQ(root->y1, size.height);
    EXPECT_EQ(after->y0 - root->y0, 43.0);
    EXPECT_TRUE(last_line(err, "after status")) << "the status line's layout line is missing";

    // A strip along the bar's top, clear of every control, is the bar's colour end to end.
    const auto shot = read_png(p.screenshot(fmt::format("bar-{}.png", size.width)));
    ASSERT_TRUE(shot);
    const std::array<int, 3> want = bar_colour(shown["ui"].value("brightness", std::string()));
    int off = 0;
    for (int x = 0; x < size.width; x += 7)
      for (int y = 1; y < 5; ++y) {
        const std::uint8_t* px = &shot->data[(std::size_t(y) * shot->width + std::size_t(x)) * 4];
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(px[c]) - want[c]) > 3) ++off;
      }
    EXPECT_EQ(off, 0) << "pixels of the bar's strip are not its colour";
    // Below the bar the band ends: the canvas area starts under it.
    EXPECT_GE(double(shown["canvasRect"][1]), 43.0);

    // Typed into the field, the bound letter is text, not a shortcut.
    const Json search = shown["search"]["rect"];
    const double sx = double(search[0]) + double(search[2]) - 20, sy = double(search[1]) + double(search[3]) / 2;
    ASSERT_LT(sx, size.width);
    const bool rulers = shown["ui"]["rulers"];
    xdo(p, fmt::format("xdotool mousemove --window {} {} {}; xdotool click 1", p.window, int(sx), int(sy)));
    const Json focused = p.settled([](const Json& s) { return s["search"]["focused"] == true; });
    ASSERT_EQ(focused["search"]["focused"], true) << "a click on the field did not focus it";
    xdo(p, "xdotool type --delay 60 rulers");
    const Json typed = p.settled([](const Json& s) { return s["search"]["query"] == "rulers"; });
    ASSERT_EQ(typed["search"]["query"], "rulers") << tail(p.process.err());
    EXPECT_EQ(typed["search"]["open"], true) << "the list did not open";
    EXPECT_EQ(typed["ui"]["rulers"], rulers) << "a letter typed into the field ran its shortcut";
    xdo(p, "xdotool key Escape");
    const Json left = p.settled([](const Json& s) { return s["search"]["query"] == ""; });
    EXPECT_EQ(left["search"]["query"], "");
    EXPECT_EQ(left["search"]["open"], false);
    EXPECT_EQ(left["ui"]["rulers"], rulers);
  }
}

}  // namespace
}  // namespace vt::app_ui
