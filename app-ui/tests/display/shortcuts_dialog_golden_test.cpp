// The Keyboard Shortcuts dialog on Xvfb and Mesa's software renderer, through the shell's window,
// GL and texture layers with the pinned fonts, in English and laid out right to left in Arabic
// (the table on the right of its detail pane, labels and cells mirrored), against goldens: at most
// 0.5 % of the dialog's pixels may differ by more than 8 in a channel; and its keyboard map with
// Shift held. VT_UPDATE_GOLDENS=1 writes the goldens instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/shortcuts/host.h"
#include "app-ui/tests/display/app_gl_window.h"
#include "app-ui/tests/display/golden.h"
#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/kit/theme/fonts.h"

namespace vt::app_ui::shortcuts_dialog {
namespace {

constexpr ui::Vec2 k_window{1000, 700};
constexpr int k_channel_tolerance = 8;
constexpr double k_pixel_share = 0.005;
const std::filesystem::path k_goldens = std::filesystem::path(VT_TESTDATA_DIR) / "shortcuts_dialog";

struct Window : testing::AppGlWindow {
  Window() : AppGlWindow("shortcuts", k_window) {}
  ui::Image frame(std::vector<ui::InputEvent> extra = {}) {
    return AppGlWindow::frame([this] { show(*f.app, *tk); }, std::move(extra));
  }
};

using testing::crop;

TEST(ShortcutsDialogGolden, EachLanguageDrawsItsGolden) {
  Window w;
  ASSERT_TRUE(w.ok());
  for (const std::string_view language : {"en", "ar"}) {
    SCOPED_TRACE(std::string(language));
    ASSERT_TRUE(w.use_language(language));
    open(*w.f.app, std::nullopt);
    ui::Image shot;
    // The first frames measure the bars and centre the window; the picture settles after them.
    for (int i = 0; i < 6; ++i) shot = w.frame();
    const std::optional<ui::Rect> rect = dialogs::window_rect(*w.tk, "keyboardShortcuts");
    ASSERT_TRUE(rect);
    const ui::Image dialog = crop(shot, *rect);
    ASSERT_GT(dialog.width, 700u);
    testing::expect_golden(dialog, k_goldens / (std::string(language) + ".png"), k_channel_tolerance, k_pixel_share);
    ASSERT_TRUE(close(*w.f.app, false));
  }
}

// The keyboard map with Shift held: the Shift caps and toggle on, the caps coloured by what
// Shift+key does.
TEST(ShortcutsDialogGolden, TheKeyboardMapWithShiftHeldDrawsItsGolden) {
  Window w;
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.use_language("en"));
  open(*w.f.app, std::nullopt);
  ui::Image shot = w.frame({ui::event::Key{"Shift", true, false, {.shift = true}}});
  for (int i = 0; i < 6; ++i) shot = w.frame();
  ASSERT_TRUE(w.f.app->shortcuts_dialog);
  const auto& shown = w.f.app->shortcuts_dialog->shown;
  const auto shift = std::ranges::find_if(shown, [](const Host::Shown& s) { return s.tag == "shortcuts.mod.shift"; });
  const auto space = std::ranges::find_if(shown, [](const Host::Shown& s) { return s.tag == "shortcuts.key.Space"; });
  ASSERT_TRUE(shift != shown.end() && space != shown.end()) << "no keyboard map";
  const std::optional<ui::Rect> rect = dialogs::window_rect(*w.tk, "keyboardShortcuts");
  ASSERT_TRUE(rect);
  // From the map's header row down to the dialog's bottom edge.
  const ui::Rect map{{rect->min.x, shift->rect.min.y - 4.0f}, {rect->max.x, space->rect.max.y + 4.0f}};
  testing::expect_golden(crop(shot, map), k_goldens / "en-shift.png", k_channel_tolerance, k_pixel_share);
  ASSERT_TRUE(close(*w.f.app, false));
}

// A printed list under review: its sections in place of the table, and the report after Import.
TEST(ShortcutsDialogGolden, TheImportReviewAndItsReportDrawTheirGoldens) {
  Window w;
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.use_language("en"));
  open(*w.f.app, std::nullopt);
  (void)w.frame();
  ASSERT_TRUE(w.f.app->shortcuts_dialog);
  Host& host = *w.f.app->shortcuts_dialog;
  review(*w.f.app, host,
         "Shortcut Set: Team\nProduct area: View Menu\nRulers --- Default: Ctrl+Shift+F9\n"
         "Guides --- Default: Ctrl+Foo\nNo Such Thing --- Default: Ctrl+J\n");
  ASSERT_TRUE(host.state.review);
  const auto shot_of = [&](const char* name) {
    ui::Image shot;
    for (int i = 0; i < 6; ++i) shot = w.frame();
    const std::optional<ui::Rect> rect = dialogs::window_rect(*w.tk, "keyboardShortcuts");
    ASSERT_TRUE(rect);
    testing::expect_golden(crop(shot, *rect), k_goldens / name, k_channel_tolerance, k_pixel_share);
  };
  shot_of("en-review.png");
  with_env(*w.f.app, host, [&](keymap::ui::Env& env) { host.state.import_reviewed(env); });
  ASSERT_TRUE(host.state.review && host.state.review->done);
  shot_of("en-report.png");
  ASSERT_TRUE(close(*w.f.app, false));
}

}  // namespace
}  // namespace vt::app_ui::shortcuts_dialog
