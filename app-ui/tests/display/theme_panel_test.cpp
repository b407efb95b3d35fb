// A fixed panel of widgets drawn in each brightness theme with the pinned fonts, on Xvfb and
// Mesa's software renderer, against goldens: at most 0.5 % of the pixels may differ by more than 8
// in a channel. VT_UPDATE_GOLDENS=1 writes the goldens instead.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app-ui/tests/display/golden.h"
#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "images/codec.h"
#include "images/image.h"
#include "shell/tests/display/gl_window.h"
#include "ui/theme.h"

namespace vt::app_ui::theme {
namespace {

using namespace std::chrono_literals;

constexpr ui::Vec2 k_window{320, 240};
constexpr ui::Vec2 k_panel{240, 176};
constexpr int k_channel_tolerance = 8;
constexpr double k_pixel_share = 0.005;

const std::filesystem::path k_goldens = std::filesystem::path(VT_TESTDATA_DIR) / "theme";

struct Window : shell::testing::GlWindow {
  Window() : GlWindow("theme panel", k_window) {}

  ui::Image frame() {
    tk->begin_frame(window->gather(0ms), window->record().facts());
    tk->begin_pass(1.0f / 60.0f);
    panel();
    while (tk->end_pass()) tk->begin_pass(1.0f / 60.0f);
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, std::uint32_t(k_window.x), std::uint32_t(k_window.y));
    gl->swap();
    tk->end_frame();
    return renderer->capture();
  }

  void panel() {
    static char field[32] = "Field text";
    static bool check = true;
    static float slider = 0.4f;
    static int choice = 1;
    const char* choices[] = {"One", "Two", "Three"};
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({k_panel.x, k_panel.y});
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
    if (ImFont* heading = font(*tk, semibold(15.0f))) ImGui::PushFont(heading);
    ImGui::TextUnformatted("Heading ✓ → …");
    if (font(*tk, semibold(15.0f))) ImGui::PopFont();
    ImGui::TextUnformatted("Body ¶ · » ° ¬ 日本語");
    ImGui::Button("Button");
    ImGui::SameLine();
    ImGui::Checkbox("Check", &check);
    ImGui::InputText("##field", field, sizeof field);
    ImGui::SliderFloat("##slider", &slider, 0.0f, 1.0f);
    ImGui::Combo("##combo", &choice, choices, 3);
    ImGui::Separator();
    ImGui::Selectable("Selected row", true);
    ImGui::End();
  }
};

TEST(ThemePanel, EachThemeDrawsItsGolden) {
  Window w;
  ASSERT_TRUE(w.ok());
  FontInstaller installer(pinned::db(), fonts::k_plait_fonts, pinned::toolkit());
  ASSERT_TRUE(installer.install(*w.tk, "de"));
  w.tk->want_glyphs("日本語");
  for (const Brightness b : k_brightnesses) {
    SCOPED_TRACE(std::string(id(b)));
    apply(*w.tk, Tokens::for_brightness(b));
    ui::Image shot;
    // The first frame lays the window out; the picture settles after it.
    for (int i = 0; i < 3; ++i) shot = w.frame();
    ASSERT_GE(shot.width, std::uint32_t(k_panel.x));
    const ui::Image panel = testing::top_left(shot, k_panel);
    testing::expect_golden(panel, k_goldens / (std::string(id(b)) + ".png"), k_channel_tolerance, k_pixel_share);
  }
}

}  // namespace
}  // namespace vt::app_ui::theme
