/*
 * Replays recorded drawing operations through an ImGui draw list and the GL renderer, and scores
 * captured pixels against a Cairo raster. Both halves rely on opaque black behind the ink: one
 * paints it as window background and clear colour, the other blends Cairo's alpha onto it. They
 * share no state.
 */
#include "app-ui/tests/display/gl_replay.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace vt::app_ui::testing {

using namespace std::chrono_literals;

ui::Image draw_on_screen(shell::testing::GlWindow& w, ui::Vec2 size, std::span<const icons::Op> ops) {
  ui::Image shot;
  // The first frames build the font atlas and settle the window.
  for (int frame = 0; frame < 3; ++frame) {
    w.tk->begin_frame(w.window->gather(0ms), w.window->record().facts());
    w.tk->begin_pass(1.0f / 60.0f);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({size.x, size.y});
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
    // A border would add pixels that the recording does not contain.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("replay", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImDrawList& list = *ImGui::GetWindowDrawList();
    // The window's own clip keeps its padding free; the recording may use all of it.
    list.PushClipRect({0, 0}, {size.x, size.y}, false);
    ui::DrawListTarget target(list, *ImGui::GetFont());
    for (const icons::Op& op : ops)
      if (op.kind != icons::Op::Kind::text) icons::replay(op, target);
    list.PopClipRect();
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    while (w.tk->end_pass()) w.tk->begin_pass(1.0f / 60.0f);
    w.renderer->draw(w.tk->draw_data(), {0, 0, 0, 255}, std::uint32_t(size.x), std::uint32_t(size.y));
    w.gl->swap();
    w.tk->end_frame();
    shot = w.renderer->capture();
  }
  return shot;
}

double ink_difference(const ui::Image& shot, const icons::Raster& cairo, ui::Vec2 at) {
  double diff = 0, total = 0;
  for (int y = 0; y < cairo.height; ++y)
    for (int x = 0; x < cairo.width; ++x) {
      const int sx = int(at.x) + x, sy = int(at.y) + y;
      // Raster pixels that fall outside the shot enter neither sum, so they do not affect the
      // ratio.
      if (sx < 0 || sy < 0 || sx >= int(shot.width) || sy >= int(shot.height)) continue;
      const std::size_t px = (std::size_t(sy) * shot.width + std::size_t(sx)) * 4;
      // Cairo's pixel over the black background, channel by channel.
      const std::uint8_t* c = &cairo.rgba[(std::size_t(y) * std::size_t(cairo.width) + std::size_t(x)) * 4];
      for (int ch = 0; ch < 3; ++ch) {
        // Colour is scaled by alpha and rounded: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
        const int gl = shot.rgba[px + std::size_t(ch)], ca = (c[ch] * c[3] + 127) / 255;
        diff += std::abs(gl - ca);
        total += std::max(gl, ca);
      }
    }
  // The result stays within 0 to 1, since a difference never exceeds the larger value: 90 against
  // 100 adds 10 and 100, giving 0.1.
  return total > 0 ? diff / total : 0.0;
}

}  // namespace vt::app_ui::testing
