// The cell stroke editor's edge proxy drawn by the real renderer in a window on Xvfb, at several
// window sizes and places: pixels probed on each line show the chosen edges in the accent colour
// and the others in grey, over the inner square's fill and the proxy's background.

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <tuple>

#include "app-ui/panels/cell_stroke.h"
#include "app-ui/kit/theme/tokens.h"
#include "shell/tests/display/gl_window.h"
#include "ui/theme.h"

namespace vt::app_ui::panels::cell_stroke {
namespace {

using namespace std::chrono_literals;

struct Rgb {
  int r, g, b;
};

Rgb at(const ui::Image& shot, int x, int y) {
  const std::size_t i = (std::size_t(y) * shot.width + std::size_t(x)) * 4;
  return {shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]};
}

bool near(Rgb a, Rgb b, int tolerance = 12) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

Rgb rgb(ui::Premul p) { return {p.r, p.g, p.b}; }

struct Window : shell::testing::GlWindow {
  explicit Window(ui::Vec2 size) : GlWindow("cell edges", size), size(size) {}

  ui::Image frame(ui::Vec2 origin, Edges edges) {
    tk->begin_frame(window->gather(0ms), window->record().facts());
    tk->begin_pass(1.0f / 60.0f);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({size.x, size.y});
    ImGui::Begin("proxy", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::SetCursorScreenPos({origin.x, origin.y});
    (void)edge_proxy(*tk, "probe", edges, "en");
    ImGui::End();
    while (tk->end_pass()) tk->begin_pass(1.0f / 60.0f);
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, std::uint32_t(size.x), std::uint32_t(size.y));
    gl->swap();
    tk->end_frame();
    return renderer->capture();
  }
  ui::Vec2 size;
};

TEST(CellEdgesWindow, TheChosenEdgesAreDrawnInTheAccent) {
  const theme::Tokens t = theme::Tokens::for_brightness(theme::Brightness::dark);
  // Top and the line between the columns chosen.
  const Edges edges{true, false, false, false, false, true};
  struct Place {
    ui::Vec2 window, origin;
  };
  for (const Place& p : {Place{{160, 120}, {10, 10}}, Place{{320, 240}, {128, 88}}, Place{{480, 320}, {400, 240}}}) {
    SCOPED_TRACE(std::to_string(int(p.window.x)) + "×" + std::to_string(int(p.window.y)));
    Window w(p.window);
    ASSERT_TRUE(w.ok());
    theme::apply(*w.tk, t);
    ui::Image shot;
    for (int i = 0; i < 3; ++i) shot = w.frame(p.origin, edges);
    ASSERT_GE(shot.width, std::uint32_t(p.origin.x + k_proxy_side));
    ASSERT_GE(shot.height, std::uint32_t(p.origin.y + k_proxy_side));
    const int x = int(p.origin.x), y = int(p.origin.y);
    // The inner square runs from 8 to 56; its centre lines at 32.
    EXPECT_TRUE(near(at(shot, x + 3, y + 3), rgb(t.field_bg))) << "the proxy's background";
    EXPECT_TRUE(near(at(shot, x + 20, y + 20), rgb(k_inner_fill))) << "the inner square";
    EXPECT_TRUE(near(at(shot, x + 20, y + 8), rgb(t.accent))) << "top, chosen";
    EXPECT_TRUE(near(at(shot, x + 32, y + 20), rgb(t.accent))) << "innerVertical, chosen";
    for (const auto& [px, py, what] : {std::tuple{20, 56, "bottom"}, std::tuple{8, 20, "left"},
                                       std::tuple{56, 20, "right"}, std::tuple{20, 32, "innerHorizontal"}}) {
      // A line one point wide may straddle two pixel rows: one of them is grey, neither the accent.
      const bool vertical = px == 8 || px == 56;
      const Rgb a = at(shot, x + px, y + py), b = vertical ? at(shot, x + px - 1, y + py) : at(shot, x + px, y + py - 1);
      EXPECT_FALSE(near(a, rgb(t.accent), 40) || near(b, rgb(t.accent), 40)) << what << " is not chosen";
      EXPECT_TRUE(!near(a, rgb(k_inner_fill), 20) || !near(b, rgb(k_inner_fill), 20)) << what << " is drawn";
    }
  }
}

}  // namespace
}  // namespace vt::app_ui::panels::cell_stroke
