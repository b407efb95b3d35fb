// The menus in the program's own window on Xvfb, used with xdotool as a person would: a click on a
// title of the bar opens its menu in the next frame and an entry chosen there runs; a right-click
// on a frame opens the object menu; the quick-apply palette finds a command as it is typed and
// Enter runs it. Titles and entries are clicked where the program reports it laid them out.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

/// The mean absolute difference of the colour channels of two screenshots over a rectangle.
double changed(const fs::path& a_path, const fs::path& b_path, int x0, int y0, int w, int h) {
  const auto a = read_png(a_path), b = read_png(b_path);
  // A file that can't be read or a size mismatch gives -1.0, which lies below the 8.0 that callers
  // ask for, so a lost screenshot fails their check instead of passing it.
  if (!a || !b || a->width != b->width || a->height != b->height) return -1.0;
  double sum = 0.0;
  int n = 0;
  // The rectangle is clipped to the image, so one that reaches past an edge is averaged over the
  // pixels that exist. One wholly outside leaves `n` at 0 and yields 0.0, which reads as no
  // change.
  for (int y = std::max(0, y0); y < std::min(int(a->height), y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(int(a->width), x0 + w); ++x)
      for (int c = 0; c < 3; ++c) {
        // Four bytes a pixel, row after row, and `c` stops at 2, so the fourth byte is never
        // compared. In a 1280 wide shot, x 10, y 2, c 1 is (2 * 1280 + 10) * 4 + 1 = 10281.
        const std::size_t at = (std::size_t(y) * a->width + std::size_t(x)) * 4 + std::size_t(c);
        sum += std::abs(int(a->data[at]) - int(b->data[at]));
        ++n;
      }
  // `n` counts channels, not pixels, so the result is in colour levels: if a quarter of the
  // rectangle changes by 40 levels in each channel and the rest stays equal, the mean is 10, just
  // enough for the callers' limit of 8.
  return n ? sum / n : 0.0;
}

// `x` and `y` are relative to the program's window, the same space as the rectangles it reports,
// and are rounded to whole pixels for xdotool. The window is focused first. Button 3 is the right
// button.
void click(Program& p, double x, double y, int button = 1) {
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; "
                       "xdotool click {3}",
                       p.window, int(std::lround(x)), int(std::lround(y)), button));
}

// One program serves all sizes, so each round starts from the rulers as the last one left them:
// three rounds turn them over three times. The checks therefore compare with the state read in the
// same round.
TEST(MenusWindow, AClickOnViewOpensItsMenuAndChoosingRulersTurnsThemOver) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1280, 800}, Size{1000, 700}, Size{900, 560}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    // Looked up again after each resize, once all nine titles are reported, so that the click uses
    // the layout of the current size.
    const Json bar = p.settled([](const Json& s) { return s["menuBar"].size() == 9u; })["menuBar"];
    const auto view = rect_of(bar, "title", "View");
    ASSERT_TRUE(view) << bar.dump();
    EXPECT_GE((*view)[1], 0.0) << "the menus are not in the app bar at the window's top";
    EXPECT_LE((*view)[1] + (*view)[3], 43.0) << "the menus are not in the app bar at the window's top";
    // The baseline for the drawing check; it has to be taken before the click opens the menu.
    const fs::path closed = p.screenshot(fmt::format("closed-{}.png", size.width));

    click(p, (*view)[0] + (*view)[2] / 2, (*view)[1] + (*view)[3] / 2);
    const Json open = p.settled([](const Json& s) { return rect_of(s["menuEntries"], "label", "Show/Hide Rulers").has_value(); });
    const auto rulers = rect_of(open["menuEntries"], "label", "Show/Hide Rulers");
    ASSERT_TRUE(rulers) << open["menuEntries"].dump();
    const fs::path shown = p.screenshot(fmt::format("open-{}.png", size.width));
    // The menu hangs below the title: the strip under it changed.
    EXPECT_GT(changed(closed, shown, int((*view)[0]), int((*view)[3]) + 4, 200, 160), 8.0) << "no menu drawn";

    const bool before = open["ui"]["rulers"];
    click(p, (*rulers)[0] + (*rulers)[2] / 2, (*rulers)[1] + (*rulers)[3] / 2);
    // Waits for both effects at once, so the two checks below judge a single state and not one
    // caught between the switch turning and the menu closing.
    const Json after = p.settled([&](const Json& s) { return s["ui"]["rulers"] != before && s["menuEntries"].empty(); });
    EXPECT_NE(after["ui"]["rulers"], before) << "choosing the entry did not turn the rulers over";
    EXPECT_TRUE(after["menuEntries"].empty()) << "the menu stayed open: " << after["menuEntries"].dump();
  }
}

/// The entry labelled `label` among the shown ones, or null.
Json entry_of(const Json& entries, std::string_view label) {
  // The first match wins when a label occurs twice.
  for (const Json& e : entries)
    if (e["label"] == label) return e;
  return nullptr;
}

// What a person reads in the menus: every entry carries its label, never a command id, and is
// enabled as its command and the document allow; Print… stands in File right under Print Booklet….
TEST(MenusWindow, EntriesShowTheirLabelsAndStateAndFileHoldsPrint) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1280, 800));
  // Clicks a title and returns the entries once `entry` is among them. A missing title is reported
  // with EXPECT, since ASSERT can't be used in a lambda that returns a value; the empty array then
  // makes the callers' lookups null, and their ASSERTs end the test.
  const auto open_menu = [&](std::string_view title, std::string_view entry) {
    const Json bar = p.settled([](const Json& s) { return s["menuBar"].size() == 9u; })["menuBar"];
    const auto at = rect_of(bar, "title", title);
    EXPECT_TRUE(at) << bar.dump();
    if (!at) return Json::array();
    click(p, (*at)[0] + (*at)[2] / 2, (*at)[1] + (*at)[3] / 2);
    return p.settled([&](const Json& s) { return !entry_of(s["menuEntries"], entry).is_null(); })["menuEntries"];
  };
  const Json layout = open_menu("Layout", "Create Alternate Layout\u2026");
  for (const Json& e : layout) {
    const std::string label = e["label"].get<std::string>();
    // A label with a dot and no space is taken for a command id: "layout.createGuides" would fail.
    // "Print…" passes, because its ellipsis is one character and not dots.
    EXPECT_FALSE(label.find('.') != std::string::npos && label.find(' ') == std::string::npos)
        << "a command id for a label: " << label;
  }
  const Json alternate = entry_of(layout, "Create Alternate Layout\u2026");
  ASSERT_FALSE(alternate.is_null()) << layout.dump();
  EXPECT_EQ(alternate["enabled"], true) << "its command has landed and a document is open";
  const Json toc = entry_of(layout, "Table of Contents\u2026");
  ASSERT_FALSE(toc.is_null()) << layout.dump();
  EXPECT_EQ(toc["enabled"], true) << "a built command";
  // The one entry expected to be disabled; without it a menu that enabled everything would pass.
  const Json update = entry_of(layout, "Update Table of Contents");
  ASSERT_FALSE(update.is_null()) << layout.dump();
  EXPECT_EQ(update["enabled"], false) << "built, but the document holds no table of contents";
  const Json margins = entry_of(layout, "Margins and Columns\u2026");
  ASSERT_FALSE(margins.is_null()) << layout.dump();
  EXPECT_EQ(margins["enabled"], true) << "a built command beside them";
  // Layout is closed, and seen to be closed, before File is opened, so the next click doesn't meet
  // an open menu.
  paced(p, fmt::format("xdotool key --window {} Escape", p.window));
  p.settled([](const Json& s) { return s["menuEntries"].empty(); });

  const Json file = open_menu("File", "Print\u2026");
  const Json booklet = entry_of(file, "Print Booklet\u2026"), print = entry_of(file, "Print\u2026");
  ASSERT_FALSE(booklet.is_null()) << file.dump();
  ASSERT_FALSE(print.is_null()) << file.dump();
  EXPECT_EQ(print["enabled"], true);
  // Print's top must meet Print Booklet's bottom within a pixel: a booklet row at y 200, 24 high,
  // puts Print between 223 and 225. A row or separator between them would break this.
  EXPECT_NEAR(double(print["rect"][1]), double(booklet["rect"][1]) + double(booklet["rect"][3]), 1.0)
      << "Print… is not the row right under Print Booklet…";
}

TEST(MenusWindow, ARightClickOnAFrameOpensTheObjectMenuAndLockLocksIt) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1100, 720));
  const Json shown = p.settled([](const Json& s) { return s["canvasRect"].is_array() && s["view"].is_object(); });
  ASSERT_TRUE(shown["canvasRect"].is_array()) << shown.dump();
  // A frame larger than the view on every spread: whatever lies at the centre is a frame.
  const std::size_t spreads = p.command("document.inspect")["spreads"].size();
  // Without a spread the loop below would create no frame and the right-click would have nothing
  // to hit.
  ASSERT_GT(spreads, 0u);
  for (std::size_t s = 0; s < spreads; ++s)
    p.command("frame.create", Json{{"spread", s}, {"rect", Json::array({-7000, -7000, 7000, 7000})}, {"content", "text"}});
  // With nothing selected, the object menu and its Lock have to come from the frame the
  // right-click lands on.
  p.command("edit.deselectAll");
  const Json c = shown["canvasRect"];
  const double cx = double(c[0]) + double(c[2]) / 2, cy = double(c[1]) + double(c[3]) / 2;
  const fs::path before = p.screenshot("context-before.png");
  click(p, cx, cy, 3);
  const Json open = p.settled([](const Json& s) { return rect_of(s["menuEntries"], "label", "Transform").has_value(); });
  ASSERT_TRUE(rect_of(open["menuEntries"], "label", "Transform")) << open["menuEntries"].dump();
  EXPECT_TRUE(rect_of(open["menuEntries"], "label", "Arrange"));
  EXPECT_FALSE(rect_of(open["menuEntries"], "label", "Zoom In")) << "the canvas menu, not the object menu";
  const fs::path menu = p.screenshot("context-open.png");
  EXPECT_GT(changed(before, menu, int(cx), int(cy), 200, 200), 8.0) << "no menu drawn at the click";

  const auto lock = rect_of(open["menuEntries"], "label", "Lock");
  ASSERT_TRUE(lock);
  click(p, (*lock)[0] + (*lock)[2] / 2, (*lock)[1] + (*lock)[3] / 2);
  // One locked item on any spread is enough, as the test doesn't know which spread lies under the
  // click. An item without a "locked" key counts as unlocked.
  const auto locked = [&] {
    const Json d = p.command("document.inspect");
    for (const Json& spread : d["spreads"])
      for (const Json& item : spread["items"])
        if (item.value("locked", false)) return true;
    return false;
  };
  // Polled, because the click reaches the program through its window and the document changes some
  // time after it.
  const bool done = eventually(locked);
  EXPECT_TRUE(done) << "Lock chosen in the context menu locked nothing";
  const Json closed = p.settled([](const Json& s) { return s["menuEntries"].empty(); })["menuEntries"];
  EXPECT_TRUE(closed.empty()) << closed.dump();
}

TEST(MenusWindow, ThePaletteFindsACommandAsItIsTypedAndEnterRunsIt) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1000, 700));
  const bool rulers = p.settled([](const Json& s) { return s["canvasRect"].is_array(); })["ui"]["rulers"];
  const fs::path before = p.screenshot("palette-before.png");
  EXPECT_EQ(p.result("ui.menu.invoke", Json{{"id", "app.palette"}}), (Json{{"dialog", nullptr}}));
  // "palette" is null while closed, empty when just opened and otherwise the typed text. Typing
  // waits for the empty state, so that the first letters aren't sent before the palette is there.
  EXPECT_EQ(p.settled([](const Json& s) { return s["palette"] == ""; })["palette"], "");
  paced(p,
        fmt::format("xdotool windowfocus --sync {0}; xdotool type --delay 60 --window {0} 'show/hide rulers'",
                    p.window));
  EXPECT_EQ(p.settled([](const Json& s) { return s["palette"] == "show/hide rulers"; })["palette"], "show/hide rulers");
  const fs::path open = p.screenshot("palette-open.png");
  // A fixed rectangle that fits the 1000 wide window set above: 260 + 480 / 2 = 500, its middle.
  // Another window size needs other numbers.
  EXPECT_GT(changed(before, open, 260, 200, 480, 200), 8.0) << "the palette is not drawn";
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Return", p.window));
  const Json after = p.settled([&](const Json& s) { return s["palette"].is_null() && s["ui"]["rulers"] != rulers; });
  EXPECT_TRUE(after["palette"].is_null());
  EXPECT_NE(after["ui"]["rulers"], rulers) << "Enter did not run the first row";
}

}  // namespace
}  // namespace vt::app_ui
