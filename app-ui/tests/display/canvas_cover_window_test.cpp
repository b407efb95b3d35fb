// The sample in the program's window on Xvfb and Mesa's software renderer, through the shell's
// window, GL and texture layers: with the canvas filling only what its texture leaves to be seen,
// drawing its opaque pages without blending and its texture in rows of tiles, each cut after the
// other, and with every fill beneath it, the window's pixels are the same at three window sizes,
// fitted, zoomed in with the pages cut by the window's edges and zoomed out over the pasteboard,
// and far fewer of them are filled.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <thread>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/seams.h"
#include "app-ui/app/theme_seams.h"
#include "app-ui/canvas/cover.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/canvas/render.h"
#include "app-ui/tests/display/canvas_gl_window.h"
#include "engine/families.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

struct Window : testing::CanvasGlWindow {
  explicit Window(ui::Vec2 size) : CanvasGlWindow("canvas-cover", size) {}
};

TEST(CanvasCoverWindow, TheCanvasLooksTheSameWithEachCutOfWhatItDraws) {
  struct Level {
    const char* name;
    canvas::cover::Cuts cuts;
  };
  const Level levels[] = {{"holes", {true, false, false}},
                          {"holes, unblended pages", {true, true, false}},
                          {"holes, unblended pages, rows of tiles", {true, true, true}}};
  const canvas::cover::Cuts k_none{false, false, false};
  for (const ui::Vec2 size : {ui::Vec2{1920, 1080}, ui::Vec2{1280, 800}, ui::Vec2{1366, 771}}) {
    SCOPED_TRACE(fmt::format("{}×{}", size.x, size.y));
    Window w(size);
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.use_language("en"));
    const auto opened = w.f.app->run("file.newSample", Json::object());
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(w.settle());
    struct View {
      const char* name;
      const char* command;
      Json params;
    };
    const View views[] = {{"fitted", "view.fitSpread", Json::object()},
                          {"zoomed in", "view.zoom", Json{{"zoom", 3.0}}},
                          {"zoomed out", "view.entirePasteboard", Json::object()}};
    for (const View& v : views) {
      SCOPED_TRACE(v.name);
      ASSERT_TRUE(w.f.app->run(v.command, v.params)) << v.command;
      ASSERT_TRUE(w.settle());
      canvas::cover::set_cuts(k_none);
      const auto [whole, whole_covered] = w.program_frame();
      double covered_before = whole_covered;
      for (const Level& l : levels) {
        SCOPED_TRACE(l.name);
        canvas::cover::set_cuts(l.cuts);
        const auto [cut, cut_covered] = w.program_frame();
        const auto [again, again_covered] = w.program_frame();
        EXPECT_EQ(testing::differing(cut, again), 0u) << "the picture did not settle";
        EXPECT_EQ(testing::differing(cut, whole), 0u);
        EXPECT_EQ(cut_covered, again_covered);
        // No cut covers more than the one before it (a plain fill in place of an anti-aliased
        // one counts its edges a little differently).
        EXPECT_LE(cut_covered, covered_before + 0.001 * size.x * size.y);
        covered_before = cut_covered;
      }
      // At least a quarter of the window is no longer filled twice or more.
      EXPECT_LT(covered_before, whole_covered - 0.25 * size.x * size.y) << covered_before << " of " << whole_covered;
      canvas::cover::set_enabled(true);
    }
  }
}

}  // namespace
}  // namespace vt::app_ui
