// The New Document dialog over the program's window on Xvfb and Mesa's software renderer, through
// the shell's window, GL and texture layers: drawn with nothing under the modal and drawn as the
// toolkit alone would, the window's pixels are the same, and far fewer of them are filled.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>

#include "app-ui/app/app.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/display/app_gl_window.h"
#include "shell/bench/draw_counts.h"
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
  /// One frame as the desktop host runs it; the window's pixels and what its triangles covered.
  std::pair<ui::Image, double> shot() {
    using namespace std::chrono_literals;
    tk->begin_frame(window->gather(0ms), window->record().facts());
    f.app->raw_input_hook(*tk, tk->raw());
    f.app->logic(*tk);
    do {
      tk->begin_pass(1.0f / 60.0f);
      ui::Area root{*tk, ui::Rect{{0.0f, 0.0f}, tk->viewport().inner_size}};
      f.app->ui(root);
    } while (tk->end_pass());
    const double covered = shell::bench::counted(tk->draw_data()).covered;
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, std::uint32_t(size.x), std::uint32_t(size.y));
    gl->swap();
    tk->end_frame();
    return {renderer->capture(), covered};
  }
};

std::size_t differing(const ui::Image& a, const ui::Image& b) {
  if (a.width != b.width || a.height != b.height) return SIZE_MAX;
  std::size_t n = 0;
  for (std::size_t px = 0; px < std::size_t(a.width) * a.height; ++px)
    for (int ch = 0; ch < 3; ++ch)
      if (a.rgba[px * 4 + ch] != b.rgba[px * 4 + ch]) {
        ++n;
        break;
      }
  return n;
}

TEST(UnderModalWindow, TheNewDocumentDialogLooksTheSameWithFarFewerPixelsFilled) {
  Window w;
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.use_language("en"));
  dialogs::open_dialog(*w.f.app, "newDocument", Json{{"preview", false}, {"tab", "print"}});
  // The dialog settles and its dim fades in.
  for (int i = 0; i < 40; ++i) (void)w.shot();
  ASSERT_TRUE(w.f.app->dialog);
  const std::optional<ui::Rect> rect = dialogs::window_rect(*w.tk, "newDocument");
  ASSERT_TRUE(rect);
  const auto [cut, cut_covered] = w.shot();
  ui::under_modal::set_enabled(false);
  const auto [whole, whole_covered] = w.shot();
  ui::under_modal::set_enabled(true);
  const auto [again, again_covered] = w.shot();
  EXPECT_EQ(differing(cut, again), 0u) << "the picture did not settle";
  EXPECT_EQ(differing(cut, whole), 0u);
  // The dim is no longer filled under the dialog (nothing else lies beneath it here).
  const double dialog_area = double(rect->width()) * double(rect->height());
  EXPECT_LT(cut_covered, whole_covered - 0.9 * dialog_area) << cut_covered << " of " << whole_covered;
  EXPECT_EQ(cut_covered, again_covered);
}

}  // namespace
}  // namespace vt::app_ui
