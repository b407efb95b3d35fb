// Step and Repeat in the program's own window on Xvfb, opened from its menu entry over a table of
// window sizes: ticking Preview puts the copies on the canvas outside the dialog, Cancel takes them
// away again to the pixel; OK clicked with xdotool commits exactly what the preview showed, as one
// undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

constexpr const char* k_id = "cmd:edit.stepAndRepeat";

/// `changed` over the canvas (`canvas`, [x, y, width, height]) without the dialog (`dialog`, grown
/// by a margin for its shadow): the panels and the window's title follow the document's state.
Box changed_on_canvas(const images::codec::Image& a, const images::codec::Image& b, const Json& canvas,
                      const Json& dialog) {
  constexpr int k_margin = 24;
  images::codec::Image ma = a, mb = b;
  const auto inside = [](const Json& r, int x, int y, int margin) {
    return x >= int(double(r[0])) - margin && y >= int(double(r[1])) - margin &&
           x < int(double(r[0]) + double(r[2])) + margin && y < int(double(r[1]) + double(r[3])) + margin;
  };
  for (int y = 0; y < int(a.height); ++y)
    for (int x = 0; x < int(a.width); ++x)
      if (!inside(canvas, x, y, 0) || inside(dialog, x, y, k_margin)) {
        const std::size_t at = (std::size_t(y) * a.width + std::size_t(x)) * 4;
        std::copy_n(&ma.data[at], 4, &mb.data[at]);
      }
  return changed(ma, mb);
}

std::string where(const Box& b) {
  return fmt::format("{},{} {}x{}", b.x0, b.y0, b.width(), b.height());
}

std::optional<images::codec::Image> shot(Program& p, const std::string& name) {
  std::this_thread::sleep_for(400ms);
  return read_png(p.screenshot(name));
}

std::size_t items(Program& p) {
  return p.command("document.inspect")["spreads"][0]["items"].size();
}

/// Opens the dialog from the Edit menu with two copies 40 points down and right, not previewed.
Json open_dialog(Program& p) {
  EXPECT_EQ(p.result("ui.menu.invoke", Json{{"command", "edit.stepAndRepeat"}}), (Json{{"dialog", k_id}}));
  const Json r = dialog_rect(p);
  p.result("ui.dialog.set", Json{{"field", "count"}, {"value", "2"}});
  p.result("ui.dialog.set", Json{{"field", "horizontal"}, {"value", "40 pt"}});
  p.result("ui.dialog.set", Json{{"field", "vertical"}, {"value", "40 pt"}});
  return r;
}

Json previewed(Program& p) {
  p.result("ui.dialog.set", Json{{"field", "preview"}, {"value", true}});
  return p.settled(
      [](const Json& s) { return s["dialog"].is_object() && s["dialog"]["fields"].contains("_previewed"); });
}

bool same_box(const Box& a, const Box& b) {
  constexpr int k_slack = 2;
  return !a.empty() && std::abs(a.x0 - b.x0) <= k_slack && std::abs(a.y0 - b.y0) <= k_slack &&
         std::abs(a.x1 - b.x1) <= k_slack && std::abs(a.y1 - b.y1) <= k_slack;
}

// The modal dialog dims the window behind it: shots with the dialog are compared with each other,
// shots without it likewise.
TEST(StepAndRepeatWindow, PreviewShowsTheCopiesOnTheCanvasAndCancelTakesThemAway) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  p.command("edit.selectAll");
  const std::size_t before = items(p);
  ASSERT_GT(before, 0u);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1280, 900}, Size{1000, 740}, Size{900, 680}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    const auto closed = shot(p, fmt::format("closed-{}.png", size.width));
    const Json r = open_dialog(p);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    EXPECT_GE(double(r[0]), 0.0);
    EXPECT_LE(double(r[0]) + double(r[2]), size.width);
    EXPECT_LE(double(r[1]) + double(r[3]), size.height);
    const Json canvas = p.result("ui.inspect")["canvasRect"];
    const auto plain = shot(p, fmt::format("plain-{}.png", size.width));
    const Json s = previewed(p);
    ASSERT_TRUE(s["dialog"]["fields"].contains("_previewed")) << s["dialog"].dump();
    EXPECT_FALSE(s["dialog"]["fields"].contains("status")) << s["dialog"]["fields"]["status"];
    EXPECT_EQ(items(p), 3 * before);
    const auto shown = shot(p, fmt::format("preview-{}.png", size.width));
    ASSERT_TRUE(closed && plain && shown);
    ASSERT_EQ(shown->width, std::uint32_t(size.width));
    EXPECT_FALSE(changed_on_canvas(*plain, *shown, canvas, r).empty())
        << "the copies do not show on the canvas";
    p.result("ui.dialog.cancel");
    ASSERT_TRUE(p.settled([](const Json& i) { return i["dialog"].is_null(); })["dialog"].is_null());
    EXPECT_EQ(items(p), before);
    const auto after = shot(p, fmt::format("cancelled-{}.png", size.width));
    ASSERT_TRUE(after);
    const Box left = changed_on_canvas(*closed, *after, canvas, r);
    EXPECT_TRUE(left.empty()) << "copies left at " << where(left);
  }
}

TEST(StepAndRepeatWindow, OkCommitsWhatThePreviewShowedAsOneUndoStep) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1100, 800));
  p.command("edit.selectAll");
  const std::size_t before = items(p);
  const auto closed = shot(p, "closed.png");
  const Json r = open_dialog(p);
  ASSERT_TRUE(r.is_array());
  const Json canvas = p.result("ui.inspect")["canvasRect"];
  const auto plain = shot(p, "plain.png");
  (void)previewed(p);
  const auto shown = shot(p, "preview.png");
  // OK stands at the bottom right of the dialog.
  const int x = int(double(r[0]) + double(r[2])) - 24, y = int(double(r[1]) + double(r[3])) - 18;
  (void)run_text(
      fmt::format("xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; sleep 0.3; "
                  "xdotool click 1; sleep 0.3; xdotool mousemove --window {0} 2 2",
                  p.window, x, y));
  const Json gone = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(gone["dialog"].is_null()) << gone["dialog"].dump();
  EXPECT_EQ(items(p), 3 * before);
  const auto committed = shot(p, "committed.png");
  ASSERT_TRUE(closed && plain && shown && committed);
  // What the preview changed on the canvas is what the command changed.
  const Box previewed_box = changed_on_canvas(*plain, *shown, canvas, r);
  const Box committed_box = changed_on_canvas(*closed, *committed, canvas, r);
  EXPECT_TRUE(same_box(previewed_box, committed_box))
      << "previewed " << where(previewed_box) << ", committed " << where(committed_box);
  p.command("edit.undo");
  EXPECT_EQ(items(p), before) << "one undo step takes all the copies";
}

}  // namespace
}  // namespace vt::app_ui
