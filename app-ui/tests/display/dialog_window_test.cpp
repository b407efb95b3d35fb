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
    const Json r = dialog_rect(p);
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

/// Rows of `shot` in [x0, x1) × [y0, y1) holding a pixel far (over 80 in a channel) from the
/// colour at (`gx`, `gy`): the height of the ink there.
int ink_rows(const images::codec::Image& shot, int x0, int x1, int y0, int y1, int gx, int gy) {
  const auto px = [&](int x, int y) { return &shot.data[(std::size_t(y) * shot.width + std::size_t(x)) * 4]; };
  const std::uint8_t* ground = px(gx, gy);
  int first = -1, last = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* c = px(x, y);
      if (std::abs(int(c[0]) - int(ground[0])) > 80 || std::abs(int(c[1]) - int(ground[1])) > 80 ||
          std::abs(int(c[2]) - int(ground[2])) > 80) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  return first < 0 ? 0 : last - first + 1;
}

TEST(DialogWindow, AnUnknownKindShowsAnEmptyBodyWithOkAndCancelUnderATitleAtItsSize) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1280, 800));
  p.result("ui.dialog.open", Json{{"id", "noSuchKind"}});
  const Json r = dialog_rect(p);
  ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
  const int x = int(double(r[0])), y = int(double(r[1])), w = int(double(r[2])), h = int(double(r[3]));
  // The title row, the gap, a body of nothing and the button row.
  EXPECT_LT(h, 120) << "the empty body took the window's height";
  const auto shot = read_png(p.screenshot("unknown.png"));
  ASSERT_TRUE(shot);
  // "Dialog" in 16-point semibold: 10 rows from the top of the D to the foot of the g, where the
  // body's 11 points give 8.
  const int title = ink_rows(*shot, x + 4, x + w / 2, y + 2, y + 34, x + w - 6, y + 6);
  EXPECT_GE(title, 10) << "the title is not drawn at its size";
  EXPECT_LE(title, 14);
  // OK stands at the bottom right, as in every dialog: clicked, the chain refuses the kind.
  click_ok(p, r);
  const Json after = p.settled([](const Json& i) { return i["dialog"].is_null(); });
  EXPECT_TRUE(after["dialog"].is_null());
  EXPECT_EQ(after["status"], "unknown dialog noSuchKind");
}

TEST(DialogWindow, ATitleDragMovesItEscapeClosesItEnterConfirmsIt) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  p.result("ui.resize", Json{{"width", 1280}, {"height", 800}});
  const Json want = Json::array({1280, 800});
  ASSERT_EQ(p.settled([&](const Json& s) { return s["window"] == want; })["window"], want);
  p.result("ui.dialog.open", Json{{"id", "goToPage"}});
  const Json r = dialog_rect(p);
  ASSERT_TRUE(r.is_array());
  const int gx = int(double(r[0])) + 40, gy = int(double(r[1])) + 12;
  std::string script = fmt::format(
      "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; xdotool mousedown 1;",
      p.window, gx, gy);
  for (int step = 1; step <= 6; ++step)
    script += fmt::format("xdotool mousemove --window {} {} {}; ", p.window, gx + 10 * step, gy + 5 * step);
  script += "xdotool mouseup 1";
  paced(p, script);
  const Json moved = p.settled([&](const Json& s) {
    return s["dialogRect"].is_array() && std::abs(double(s["dialogRect"][0]) - double(r[0]) - 60) < 2;
  })["dialogRect"];
  ASSERT_TRUE(moved.is_array());
  EXPECT_NEAR(double(moved[0]) - double(r[0]), 60.0, 1.5);
  EXPECT_NEAR(double(moved[1]) - double(r[1]), 30.0, 1.5);

  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Escape", p.window));
  EXPECT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null()) << "Escape";

  // A page that does not resolve: the handler's error, which nothing else shows, in the status line.
  p.result("ui.dialog.open", Json{{"id", "goToPage"}, {"fields", {{"page", "999"}}}});
  ASSERT_TRUE(dialog_rect(p).is_array());
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Return", p.window));
  const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  EXPECT_TRUE(after["dialog"].is_null()) << "Enter";
  EXPECT_EQ(after["status"], "no page \"999\"");
}

TEST(DialogWindow, GoToPageShowsThePageTyped) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  p.result("ui.resize", Json{{"width", 1280}, {"height", 800}});
  p.command("layout.pages.insert", Json{{"count", 3}});
  const fs::path first = p.tmp.path() / "first.png";
  p.result("ui.screenshot", Json{{"path", first.string()}});
  p.result("ui.dialog.open", Json{{"id", "goToPage"}, {"fields", {{"page", "+3"}}}});
  ASSERT_TRUE(dialog_rect(p).is_array());
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Return", p.window));
  const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(after["dialog"].is_null()) << after.dump();
  EXPECT_NE(after["status"], "no page \"+3\"");
  const Json shown = p.settled([](const Json& s) { return s["currentPage"] == 2; });
  EXPECT_EQ(shown["currentPage"], 2) << shown.dump();
}

TEST(DialogWindow, QuittingWithAChangedDocumentAsksAndSaveKeepsTheChangeOnDisk) {
  const fs::path saved = [] {
    static shell::testing::TempDir keep;
    return keep.path() / "kept.vellumtrove";
  }();
  Json before;
  {
    Program p;
    ASSERT_NE(p.window, 0u) << p.process.err();
    p.result("ui.resize", Json{{"width", 1280}, {"height", 800}});
    p.command("file.saveAs", Json{{"path", saved.string()}});
    const double pages = p.command("document.inspect")["pageCount"];
    p.command("layout.pages.insert", Json{{"count", 2}});
    before = p.command("document.inspect");
    ASSERT_EQ(double(before["pageCount"]), pages + 2);
    p.command("app.quit");
    const Json asked = p.settled([](const Json& s) { return s["dialog"].is_object(); });
    ASSERT_EQ(asked["dialog"]["id"], "closeDocument") << asked.dump();
    // The question at every window size: narrow, centred, its text and buttons drawn.
    Json r;
    for (const auto& [width, height] : {std::pair{1000, 700}, std::pair{900, 560}, std::pair{1280, 800}}) {
      SCOPED_TRACE(fmt::format("{}x{}", width, height));
      p.result("ui.resize", Json{{"width", width}, {"height", height}});
      const Json want = Json::array({width, height});
      ASSERT_EQ(p.settled([&](const Json& s) { return s["window"] == want; })["window"], want);
      r = dialog_rect(p);
      ASSERT_TRUE(r.is_array());
      const double x = r[0], y = r[1], w = r[2], h = r[3];
      EXPECT_LE(w, 380.0);
      EXPECT_NEAR(x + w / 2, width / 2.0, 1.0) << "not centred across";
      const fs::path shot_path = p.tmp.path() / fmt::format("unsaved-{}.png", width);
      p.result("ui.screenshot", Json{{"path", shot_path.string()}});
      const auto shot = read_png(shot_path);
      ASSERT_TRUE(shot);
      double lo = 1e9, hi = -1e9;
      // Below the title row.
      for (int row = 0; row < int((h - 28) / 12) - 1; ++row) {
        const double m = channel_mean(*shot, int(x) + 12, int(y) + 28 + row * 12, int(w) - 24, 10);
        lo = std::min(lo, m);
        hi = std::max(hi, m);
      }
      EXPECT_GT(hi - lo, 4.0) << "nothing drawn in the question";
    }
    // Save is the framed button at the bottom right.
    const int ox = int(double(r[0]) + double(r[2])) - 28, oy = int(double(r[1]) + double(r[3])) - 18;
    paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; "
                         "xdotool click 1",
                         p.window, ox, oy));
    // Saved, the sequence goes on by itself: the window closes and the program ends.
    EXPECT_TRUE(p.process.wait_exit(std::chrono::seconds(30)).has_value())
        << "the program did not quit after saving";
  }
  ASSERT_TRUE(fs::exists(saved));
  Program again;
  ASSERT_NE(again.window, 0u) << again.process.err();
  again.result("app.open", Json{{"path", saved.string()}});
  Json reopened = again.command("document.inspect");
  // Equal but for what saving and opening change: the file is clean and has no undo history.
  for (const char* key : {"dirty", "canUndo"}) {
    reopened.erase(key);
    before.erase(key);
  }
  EXPECT_EQ(reopened, before);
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
    const Json stand_in = dialog_rect(p);
    ASSERT_TRUE(stand_in.is_array());
    p.result("ui.dialog.open", Json{{"id", "cmd:layout.pages.insert"}});
    p.result("ui.dialog.set", Json{{"field", "count"}, {"value", "2"}});
    const Json r = dialog_rect(p);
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
    paced(p, fmt::format(
                 "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; xdotool click 1",
                 p.window, ox, oy));
    const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
    EXPECT_TRUE(after["dialog"].is_null()) << "OK did not close the form: " << after.dump();
    EXPECT_EQ(double(p.command("document.inspect")["pageCount"]), pages + 2);
  }
}

}  // namespace
}  // namespace vt::app_ui
