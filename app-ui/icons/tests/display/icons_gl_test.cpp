// Every icon drawn by the desktop toolkit and the GL renderer on Xvfb (Mesa's software renderer),
// white on black, against Cairo's drawing of the same recording over black: the colour of each
// cell may differ by at most 15 % of its ink, summed over the channels. Letters are left out of both (they need the interface fonts).

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app-ui/icons/icons.h"
#include "app-ui/icons/record.h"
#include "app-ui/icons/tests/cairo_replay.h"
#include "shell/tests/display/gl_window.h"

namespace vt::app_ui::icons {
namespace {

using namespace std::chrono_literals;

constexpr int k_side = 48;
constexpr int k_pitch = 56;
constexpr int k_columns = 16;
constexpr double k_tolerance = 0.15;

ui::Rect cell(std::size_t i) {
  const float x = float(int(i) % k_columns * k_pitch + 4), y = float(int(i) / k_columns * k_pitch + 4);
  return {{x, y}, {x + k_side, y + k_side}};
}

std::vector<Op> recording(std::string_view name, ui::Rect r) {
  Recording rec;
  ui::Painter painter(rec, 1.0f, {{0, 0}, {4000, 4000}});
  paint(painter, r, name, {255, 255, 255, 255});
  std::erase_if(rec.ops, [](const Op& op) { return op.kind == Op::Kind::text; });
  return std::move(rec.ops);
}

TEST(IconsOnScreen, TheRendererDrawsWhatCairoDrawsFromTheSameRecording) {
  const std::span<const std::string_view> names = icons::names();
  const int rows = int((names.size() + k_columns - 1) / k_columns);
  const ui::Vec2 size{float(k_columns * k_pitch), float(rows * k_pitch)};
  shell::testing::GlWindow w("icons", size);
  ASSERT_TRUE(w.ok());
  ui::Image shot;
  for (int frame = 0; frame < 3; ++frame) {
    w.tk->begin_frame(w.window->gather(0ms), w.window->record().facts());
    w.tk->begin_pass(1.0f / 60.0f);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({size.x, size.y});
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
    ImGui::Begin("icons", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ui::DrawListTarget target(*ImGui::GetWindowDrawList(), *ImGui::GetFont());
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The recording replayed, so both sides draw the same operations.
      for (const Op& op : recording(names[i], cell(i))) {
        if (op.kind == Op::Kind::polyline) target.polyline(op.points, op.colour, op.width, op.closed);
        else if (op.kind == Op::Kind::fill) target.convex_fill(op.points, op.colour);
        else target.triangles(op.points, op.colour);
      }
    }
    ImGui::End();
    ImGui::PopStyleColor();
    while (w.tk->end_pass()) w.tk->begin_pass(1.0f / 60.0f);
    w.renderer->draw(w.tk->draw_data(), {0, 0, 0, 255}, std::uint32_t(size.x), std::uint32_t(size.y));
    w.gl->swap();
    w.tk->end_frame();
    shot = w.renderer->capture();
  }
  ASSERT_EQ(shot.width, std::uint32_t(size.x));
  ASSERT_EQ(shot.height, std::uint32_t(size.y));
  double worst = 0;
  std::string_view worst_name;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ui::Rect r = cell(i);
    const Raster cairo = cairo_raster(recording(names[i], r), k_side, k_side, r.min);
    double diff = 0, total = 0;
    for (int y = 0; y < k_side; ++y)
      for (int x = 0; x < k_side; ++x) {
        const std::size_t px = (std::size_t(int(r.min.y) + y) * shot.width + std::size_t(int(r.min.x) + x)) * 4;
        // Cairo's pixel over the black background, channel by channel.
        const std::uint8_t* c = &cairo.rgba[(std::size_t(y) * k_side + std::size_t(x)) * 4];
        for (int ch = 0; ch < 3; ++ch) {
          const int gl = shot.rgba[px + std::size_t(ch)], ca = (c[ch] * c[3] + 127) / 255;
          diff += std::abs(gl - ca);
          total += std::max(gl, ca);
        }
      }
    const double d = total > 0 ? diff / total : 0.0;
    if (d > worst) worst = d, worst_name = names[i];
    EXPECT_LT(d, k_tolerance) << names[i];
  }
  std::printf("worst colour difference %.3f (%.*s)\n", worst, int(worst_name.size()), worst_name.data());
}

}  // namespace
}  // namespace vt::app_ui::icons
