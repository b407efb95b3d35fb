// The About window on Xvfb and Mesa's software renderer, through the shell's window, GL and texture
// layers with the pinned fonts, in English and laid out right to left in Arabic, against goldens:
// at most 0.5 % of the window's pixels may differ by more than 8 in a channel (a new version
// number stays within that). VT_UPDATE_GOLDENS=1 writes the goldens instead.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app-ui/dialogs/about/about.h"
#include "app-ui/app/app.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/display/app_gl_window.h"
#include "app-ui/tests/display/golden.h"
#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/kit/theme/fonts.h"
#include "ui/theme.h"

namespace vt::app_ui::about {
namespace {

using namespace std::chrono_literals;

constexpr ui::Vec2 k_window{800, 720};
constexpr int k_channel_tolerance = 8;
constexpr double k_pixel_share = 0.005;

const std::filesystem::path k_goldens = std::filesystem::path(VT_TESTDATA_DIR) / "about";

struct Window : testing::AppGlWindow {
  Window() : AppGlWindow("about", k_window) {}
  ui::Image frame() {
    return AppGlWindow::frame([this] {
      ui::Area area{*tk, {{0, 0}, k_window}};
      show(*f.app, area);
    });
  }
};

using testing::crop;

TEST(AboutWindow, EachLanguageDrawsItsGolden) {
  Window w;
  ASSERT_TRUE(w.ok());
  for (const std::string_view language : {"en", "ar"}) {
    SCOPED_TRACE(std::string(language));
    ASSERT_TRUE(w.use_language(language));
    w.f.app->state.about = true;
    w.f.app->state.about_tab = 0;
    ui::Image shot;
    // The first frames measure the window and centre it; the picture settles after them.
    for (int i = 0; i < 6; ++i) shot = w.frame();
    const Layout* layout = last_layout(*w.tk);
    ASSERT_NE(layout, nullptr);
    const ui::Image about = crop(shot, layout->window);
    ASSERT_EQ(about.width, std::uint32_t(k_about_width));
    ASSERT_GT(about.height, 300u);
    testing::expect_golden(about, k_goldens / (std::string(language) + ".png"), k_channel_tolerance, k_pixel_share);
  }
}

}  // namespace
}  // namespace vt::app_ui::about
