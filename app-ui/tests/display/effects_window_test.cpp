// The program on Xvfb at each window size of a table: Drop Shadow chosen from the menus with a
// filled frame selected opens the Effects dialog with the shadow switched on and previewed on the
// canvas at once (pixels below and right of the frame change outside the dialog); Escape restores
// the canvas pixel for pixel; opened again and confirmed with OK, the committed shadow shows
// exactly what the preview showed (the dialog opened over it once more), and one undo takes it
// back.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

Json opened_on_drop_shadow(Program& p) {
  const Json opened = p.request("ui.menu.invoke", Json{{"id", "object.dropShadow"}});
  EXPECT_TRUE(opened.is_object() && opened.contains("result")) << opened.dump();
  const Json shown = p.settled([](const Json& i) { return dialog_field(i, "page") == "dropShadow"; });
  EXPECT_EQ(dialog_field(shown, "page"), "dropShadow") << shown.value("dialog", Json()).dump();
  return dialog_rect(p);
}

void run_size(int w, int h) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(w, h));
  ASSERT_TRUE(p.command("file.new", Json{{"preset", "Letter"}, {"units", "points"}}).is_object());
  // A wide dark band at the foot of the page, where its shadow falls below the centred dialog.
  const Json frame = p.command("frame.create", Json{{"spread", 0}, {"rect", {36, 690, 576, 740}}});
  ASSERT_TRUE(frame.is_object());
  p.command("selection.set", Json{{"ids", {frame["id"]}}});
  p.command("object.fill", Json{{"swatch", "[Black]"}});
  const Json opening = p.command("document.inspect");
  const auto park = [&] { xdo(p, fmt::format("xdotool mousemove --window {} {} {}", p.window, w - 60, 60)); };
  park();
  (void)p.settled([](const Json& i) { return !dialog_open(i); });
  const auto before = read_png(p.screenshot(fmt::format("effects-before-{}.png", w)));
  ASSERT_TRUE(before);

  const Json r = opened_on_drop_shadow(p);
  ASSERT_TRUE(r.is_array()) << "no dialog window";
  park();
  const auto during = read_png(p.screenshot(fmt::format("effects-during-{}.png", w)));
  ASSERT_TRUE(during);
  const Box shadow = changed(*before, *during);
  EXPECT_GT(changed_outside(*before, *during, r), 200) << "the canvas did not show the previewed shadow";
  EXPECT_EQ(p.command("document.inspect")["canUndo"], opening["canUndo"]);

  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Escape", p.window));
  const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(closed)) << "Escape did not cancel";
  park();
  const auto after = read_png(p.screenshot(fmt::format("effects-after-{}.png", w)));
  ASSERT_TRUE(after);
  const std::array<double, 4> whole{0.0, 0.0, double(after->width), double(after->height)};
  EXPECT_EQ(pixels_changed_in(*before, *after, whole), 0) << "Cancel left the canvas changed";
  EXPECT_EQ(p.command("document.inspect"), opening);

  // The same dialog confirmed: the committed shadow is the previewed one, pixel for pixel.
  const Json again = opened_on_drop_shadow(p);
  ASSERT_EQ(again, r);
  click_ok(p, again);
  const Json done = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(done)) << done.value("status", Json()).dump();
  park();
  const auto committed = read_png(p.screenshot(fmt::format("effects-committed-{}.png", w)));
  ASSERT_TRUE(committed);
  EXPECT_GT(pixels_changed_in(*before, *committed, whole), 200);
  // Opened over the committed shadow (which it previews unchanged), the canvas around the dialog
  // is the preview's, pixel for pixel.
  ASSERT_EQ(opened_on_drop_shadow(p), r);
  park();
  const auto reopened = read_png(p.screenshot(fmt::format("effects-reopened-{}.png", w)));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(changed_outside(*during, *reopened, r), 0) << "the committed shadow differs from its preview";
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Escape", p.window));
  ASSERT_FALSE(dialog_open(p.settled([](const Json& i) { return !dialog_open(i); })));
  EXPECT_FALSE(shadow.empty());
  EXPECT_EQ(p.command("document.inspect")["canUndo"], true);
  p.command("edit.undo");
  park();
  const auto undone = read_png(p.screenshot(fmt::format("effects-undone-{}.png", w)));
  ASSERT_TRUE(undone);
  EXPECT_EQ(pixels_changed_in(*before, *undone, whole), 0) << "one undo takes the whole dialog back";
}

constexpr std::array<std::pair<int, int>, 2> k_sizes{{{1280, 800}, {1600, 1000}}};

TEST(EffectsWindow, DropShadowPreviewedOnTheCanvasCancelledAndCommitted) {
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(w);
    run_size(w, h);
  }
}

}  // namespace
}  // namespace vt::app_ui
