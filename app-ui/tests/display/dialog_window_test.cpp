// The dialog frame in the program's own window on Xvfb: "ui.dialog.open" shows a centred modal
// window over a dimmed main window at every window size of the table, a drag of its title row
// with xdotool moves it by the dragged distance, Escape closes it and Enter confirms it (the
// confirm error that nothing else showed reaching the status line). The generic form of an engine
// command shows its rows, takes fields a script sets, and its OK, clicked, runs the command.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

TEST(DialogWindow, OpensCentredAtEveryWindowSizeAndIsDrawnOverTheDimmedWindow) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1280, 800}, Size{1000, 700}, Size{900, 560}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    const fs::path before = p.screenshot(fmt::format("before-{}.png", size.width));
    p.result("ui.dialog.open", Json{{"id", "goToPage"}});
    const Json r = p.dialog_rect();
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    const double x = r[0], y = r[1], w = r[2], h = r[3];
    // Its kind's limit where the window allows, else the window's width less the margins.
    EXPECT_LE(w, 640.0);
    EXPECT_GE(w, std::min(380.0, size.width - 32.0));
    EXPECT_NEAR(x + w / 2, size.width / 2.0, 1.0) << "not centred across";
    EXPECT_GT(y, 0.0);
    EXPECT_LT(y + h, size.height);
    const fs::path shot_path = p.tmp.path() / fmt::format("dialog-{}.png", size.width);
    p.result("ui.screenshot", Json{{"path", shot_path.string()}});
    const auto shot = read_png(shot_path);
    const auto plain = read_png(before);
    ASSERT_TRUE(shot && plain);
    ASSERT_EQ(shot->width, std::uint32_t(size.width));
    // Outside the window the main window is dimmed; inside it the dialog's own background shows.
    const int corner = 4;
    EXPECT_LT(channel_mean(*shot, corner, size.height / 2, 40, 40),
              channel_mean(*plain, corner, size.height / 2, 40, 40) - 10)
        << "the main window is not dimmed";
    EXPECT_GT(std::abs(channel_mean(*shot, int(x) + 8, int(y + h) - 20, int(w) - 16, 12) -
                       channel_mean(*shot, corner, size.height / 2, 40, 40)),
              5.0)
        << "nothing distinct drawn inside the dialog";
    p.result("ui.dialog.cancel");
  }
}

TEST(DialogWindow, ATitleDragMovesItEscapeClosesItEnterConfirmsIt) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  p.result("ui.resize", Json{{"width", 1280}, {"height", 800}});
  const Json want = Json::array({1280, 800});
  ASSERT_EQ(p.settled([&](const Json& s) { return s["window"] == want; })["window"], want);
  p.result("ui.dialog.open", Json{{"id", "goToPage"}});
  const Json r = p.dialog_rect();
  ASSERT_TRUE(r.is_array());
  const int gx = int(double(r[0])) + 40, gy = int(double(r[1])) + 12;
  std::string script = fmt::format(
      "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; sleep 0.3; xdotool mousedown 1; "
      "sleep 0.3; ",
      p.window, gx, gy);
  for (int step = 1; step <= 6; ++step)
    script += fmt::format("xdotool mousemove --window {} {} {}; sleep 0.1; ", p.window, gx + 10 * step, gy + 5 * step);
  script += "sleep 0.3; xdotool mouseup 1; sleep 0.3";
  (void)run_text(script);
  const Json moved = p.settled([&](const Json& s) {
    return s["dialogRect"].is_array() && std::abs(double(s["dialogRect"][0]) - double(r[0]) - 60) < 2;
  })["dialogRect"];
  ASSERT_TRUE(moved.is_array());
  EXPECT_NEAR(double(moved[0]) - double(r[0]), 60.0, 1.5);
  EXPECT_NEAR(double(moved[1]) - double(r[1]), 30.0, 1.5);

  (void)run_text(fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Escape; sleep 0.3", p.window));
  EXPECT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null()) << "Escape";

  p.result("ui.dialog.open", Json{{"id", "goToPage"}, {"fields", {{"page", "2"}}}});
  ASSERT_TRUE(p.dialog_rect().is_array());
  (void)run_text(fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Return; sleep 0.3", p.window));
  const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  EXPECT_TRUE(after["dialog"].is_null()) << "Enter";
  // Until its confirm handler lands the dialog answers "not built yet", which nothing else shows.
  EXPECT_EQ(after["status"], "`goToPage` is not built yet");
}

TEST(DialogWindow, TheGenericFormShowsItsFieldsAndItsOkRunsTheCommand) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1280, 800}, Size{900, 560}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    p.result("ui.resize", Json{{"width", size.width}, {"height", size.height}});
    const Json want = Json::array({size.width, size.height});
    ASSERT_EQ(p.settled([&](const Json& s) { return s["window"] == want; })["window"], want);
    const double pages = p.command("document.inspect")["pageCount"];
    // A stand-in body is one line high; the form has a row per parameter.
    p.result("ui.dialog.open", Json{{"id", "goToPage"}});
    const Json stand_in = p.dialog_rect();
    ASSERT_TRUE(stand_in.is_array());
    p.result("ui.dialog.open", Json{{"id", "cmd:layout.pages.insert"}});
    p.result("ui.dialog.set", Json{{"field", "count"}, {"value", "2"}});
    const Json r = p.dialog_rect();
    ASSERT_TRUE(r.is_array());
    EXPECT_GT(double(r[3]), double(stand_in[3]) + 60.0) << "the form shows no rows";
    const fs::path shot_path = p.tmp.path() / fmt::format("form-{}.png", size.width);
    p.result("ui.screenshot", Json{{"path", shot_path.string()}});
    const auto shot = read_png(shot_path);
    ASSERT_TRUE(shot);
    // The rows' labels and fields are drawn: the body is not one flat colour.
    const int bx = int(double(r[0])) + 12, by = int(double(r[1])) + 40, bw = int(double(r[2])) - 24;
    double lo = 1e9, hi = -1e9;
    for (int row = 0; row < 6; ++row) {
      const double m = channel_mean(*shot, bx, by + row * 12, bw, 10);
      lo = std::min(lo, m);
      hi = std::max(hi, m);
    }
    EXPECT_GT(hi - lo, 4.0) << "nothing drawn in the form's body";
    // OK sits at the bottom right of the window.
    const int ox = int(double(r[0]) + double(r[2])) - 24, oy = int(double(r[1]) + double(r[3])) - 18;
    (void)run_text(fmt::format(
        "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; sleep 0.3; xdotool click 1; sleep 0.3",
        p.window, ox, oy));
    const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
    EXPECT_TRUE(after["dialog"].is_null()) << "OK did not close the form: " << after.dump();
    EXPECT_EQ(double(p.command("document.inspect")["pageCount"]), pages + 2);
  }
}

}  // namespace
}  // namespace vt::app_ui
