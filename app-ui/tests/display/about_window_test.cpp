// The About window on Xvfb and Mesa's software renderer, through the shell's window, GL and texture
// layers with the pinned fonts, in English and laid out right to left in Arabic, against goldens:
// at most 0.5 % of the window's pixels may differ by more than 8 in a channel (a new version
// number stays within that). VT_UPDATE_GOLDENS=1 writes the goldens instead.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app-ui/about/about.h"
#include "app-ui/app/app.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/display/golden.h"
#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/theme/fonts.h"
#include "shell/gpu/gl_textures.h"
#include "shell/tests/display/gl_window.h"
#include "ui/theme.h"

namespace vt::app_ui::about {
namespace {

using namespace std::chrono_literals;

constexpr ui::Vec2 k_window{800, 720};
constexpr int k_channel_tolerance = 8;
constexpr double k_pixel_share = 0.005;

const std::filesystem::path k_goldens = std::filesystem::path(VT_TESTDATA_DIR) / "about";

struct Window : shell::testing::GlWindow {
  kit::AppFixture f;
  std::optional<shell::gpu::GlTextures> textures;

  Window() : GlWindow("about", k_window) {
    if (!ok()) return;
    textures.emplace();
    tk->set_textures(&*textures);
  }

  ui::Image frame() {
    tk->begin_frame(window->gather(0ms), window->record().facts());
    do {
      tk->begin_pass(1.0f / 60.0f);
      ui::Area area{*tk, {{0, 0}, k_window}};
      show(*f.app, area);
    } while (tk->end_pass());
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, std::uint32_t(k_window.x), std::uint32_t(k_window.y));
    gl->swap();
    tk->end_frame();
    return renderer->capture();
  }
};

ui::Image crop(const ui::Image& shot, ui::Rect r) {
  const auto x0 = std::uint32_t(std::max(0.0f, std::floor(r.min.x)));
  const auto y0 = std::uint32_t(std::max(0.0f, std::floor(r.min.y)));
  const auto x1 = std::min(shot.width, std::uint32_t(std::ceil(r.max.x)));
  const auto y1 = std::min(shot.height, std::uint32_t(std::ceil(r.max.y)));
  ui::Image out{x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0, {}};
  for (std::uint32_t y = y0; y < y0 + out.height; ++y) {
    const auto* row = &shot.rgba[(std::size_t(y) * shot.width + x0) * 4];
    out.rgba.insert(out.rgba.end(), row, row + std::size_t(out.width) * 4);
  }
  return out;
}

TEST(AboutWindow, EachLanguageDrawsItsGolden) {
  Window w;
  ASSERT_TRUE(w.ok());
  for (const std::string_view language : {"en", "ar"}) {
    SCOPED_TRACE(std::string(language));
    theme::FontInstaller installer(theme::pinned::db(), fonts::k_plait_fonts, theme::pinned::toolkit());
    ASSERT_TRUE(installer.install(*w.tk, language));
    w.f.app->state.language = language == "en" ? "" : std::string(language);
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
