// The Gradient and Color panels in Arabic drawn through the real GL renderer on Xvfb with the
// pinned fonts, against goldens: the captions, buttons, list entries and combo faces the panels hand
// the toolkit's own widgets show joined and in reading order. At most 0.2 % of the pixels may differ
// by more than 8 in a channel (the text is small: unjoined letters change about 1 %). VT_UPDATE_GOLDENS=1 writes the goldens instead.

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <string>

#include "app-ui/app/app.h"
#include "app-ui/panels/color_panel.h"
#include "app-ui/panels/gradient_panel.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/display/golden.h"
#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/theme/fonts.h"
#include "app-ui/theme/tokens.h"
#include "engine/families.h"
#include "engine/session.h"
#include "shell/tests/display/gl_window.h"
#include "ui/scopes.h"
#include "ui/theme.h"

namespace vt::app_ui {
namespace {

using namespace std::chrono_literals;

constexpr ui::Vec2 k_window{320, 140};
constexpr ui::Vec2 k_panel{300, 120};
constexpr int k_channel_tolerance = 8;
constexpr double k_pixel_share = 0.002;

const std::filesystem::path k_goldens = std::filesystem::path(VT_TESTDATA_DIR) / "arabic_panels";

struct Window : shell::testing::GlWindow {
  Window() : GlWindow("arabic panels", k_window) {}

  template <class Draw>
  ui::Image frame(Draw draw) {
    tk->begin_frame(window->gather(0ms), window->record().facts());
    tk->begin_pass(1.0f / 60.0f);
    {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({k_panel.x, k_panel.y});
      const ui::scope::Window w("panel", nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoScrollbar);
      ui::Area area{*tk, {{0, 0}, k_panel}};
      draw(area);
    }
    while (tk->end_pass()) tk->begin_pass(1.0f / 60.0f);
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, std::uint32_t(k_window.x),
                   std::uint32_t(k_window.y));
    gl->swap();
    tk->end_frame();
    return renderer->capture();
  }
};

TEST(ArabicPanels, GradientAndColorMatchTheirGoldens) {
  Window w;
  ASSERT_TRUE(w.ok());
  theme::FontInstaller installer(theme::pinned::db(), fonts::k_plait_fonts, theme::pinned::toolkit());
  ASSERT_TRUE(installer.install(*w.tk, "ar"));
  theme::apply(*w.tk, theme::Tokens::for_brightness(theme::k_brightnesses.front()));
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  VellumtroveApp& app = *f.app;
  app.state.language = "ar";
  using Json = base::json::Value;
  const auto opened = app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}});
  ASSERT_TRUE(opened) << opened.error();
  const auto made = app.run("frame.create", Json{{"spread", 0}, {"rect", Json::array({100.0, 100.0, 300.0, 300.0})}});
  ASSERT_TRUE(made) << made.error();
  const auto chosen = app.run("selection.set", Json{{"ids", Json::array({(*made)["id"]})}});
  ASSERT_TRUE(chosen) << chosen.error();
  struct Panel {
    const char* name;
    void (*show)(VellumtroveApp&, ui::Area&);
  };
  for (const Panel& p :
       {Panel{"gradient", panels::swatches::gradient_panel}, Panel{"color", panels::swatches::color_panel}}) {
    SCOPED_TRACE(p.name);
    ui::Image shot;
    // The first frames lay the window out and bake the glyphs asked for; the picture settles after.
    for (int i = 0; i < 4; ++i) shot = w.frame([&](ui::Area& area) { p.show(app, area); });
    ASSERT_GE(shot.width, std::uint32_t(k_panel.x));
    testing::expect_golden(testing::top_left(shot, k_panel), k_goldens / (std::string(p.name) + "_ar.png"),
                           k_channel_tolerance, k_pixel_share);
  }
}

}  // namespace
}  // namespace vt::app_ui
