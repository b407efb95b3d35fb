// The New Document dialog over the program's window on Xvfb and Mesa's software renderer, through
// the shell's window, GL and texture layers: drawn with nothing under the modal and drawn as the
// toolkit alone would, the window's pixels are the same, and far fewer of them are filled.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>

#include "app-ui/app/app.h"
#include "app-ui/app/dialog_seams.h"
#include "app-ui/app/theme_seams.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/display/app_gl_window.h"
#include "ui/under_modal.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

struct Window : testing::AppGlWindow {
  Window() : AppGlWindow("under-modal", {1200, 800}) {
    theme::connect(f.app->seams);
    canvas::connect(f.app->seams);
    dialogs::connect(f.app->seams);
  }
};

TEST(UnderModalWindow, TheNewDocumentDialogLooksTheSameWithFarFewerPixelsFilled) {
  Window w;
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.use_language("en"));
  dialogs::open_dialog(*w.f.app, "newDocument", Json{{"preview", false}, {"tab", "print"}});
  // The dialog settles and its dim fades in.
  for (int i = 0; i < 40; ++i) (void)w.program_frame();
  ASSERT_TRUE(w.f.app->dialog);
  const std::optional<ui::Rect> rect = dialogs::window_rect(*w.tk, "newDocument");
  ASSERT_TRUE(rect);
  const auto [cut, cut_covered] = w.program_frame();
  ui::under_modal::set_enabled(false);
  const auto [whole, whole_covered] = w.program_frame();
  ui::under_modal::set_enabled(true);
  const auto [again, again_covered] = w.program_frame();
  EXPECT_EQ(testing::differing(cut, again), 0u) << "the picture did not settle";
  EXPECT_EQ(testing::differing(cut, whole), 0u);
  // The dim is no longer filled under the dialog (nothing else lies beneath it here).
  const double dialog_area = double(rect->width()) * double(rect->height());
  EXPECT_LT(cut_covered, whole_covered - 0.9 * dialog_area) << cut_covered << " of " << whole_covered;
  EXPECT_EQ(cut_covered, again_covered);
}

}  // namespace
}  // namespace vt::app_ui
