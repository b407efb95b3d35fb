// The frame of the main window with 0 to 6 desktop panel windows beside it, each a borderless SDL
// window drawing a frame of its own ImGui context (sharing the main atlas) with the main window's
// GL context and renderer. Run under Xvfb (1920×1080, Mesa's software renderer) once with
// LP_NUM_THREADS=2 and once with 8. A panel window's content stands in for a docked panel: its bar
// and 30 rows of text (the docking surface does not draw into these windows yet). Each frame waits
// for the GPU (glFinish), so a frame's time is its whole cost. The GL surfaces are the program's
// with desktop panel windows. Counters: mean and p99 of a frame in milliseconds.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "shell/bench/gl_window.h"
#include "shell/platform/desktop_panels.h"
#include "shell/platform/viewports.h"
#include "ui/scopes.h"
#include "ui/theme.h"
#include "ui/viewport_imgui.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace platform = vt::shell::platform;
namespace ui = vt::ui;

constexpr int k_width = 1280;
constexpr int k_height = 800;
constexpr ui::Vec2 k_panel{280, 420};

struct Panel {
  std::string id;
  std::unique_ptr<ui::ViewportImGui> imgui;
};

struct Frame : vt::shell::bench::GlWindow {
  std::unique_ptr<platform::ViewportWindows> panels;
  std::vector<Panel> shown;

  bool open(int count) {
    platform::choose_gl_surfaces(true);
    if (!GlWindow::open(k_width, k_height)) return false;
    panels = std::make_unique<platform::ViewportWindows>(window->handle(), SDL_WINDOW_OPENGL);
    window->set_foreign([this](const SDL_Event& e) { return panels->offer(e); });
    for (int i = 0; i < count; ++i) {
      Panel p{"panel-" + std::to_string(i),
              std::make_unique<ui::ViewportImGui>(tk->imgui_context(), [](std::string) {})};
      shown.push_back(std::move(p));
    }
    return true;
  }

  void frame() {
    tk->begin_frame(window->gather(std::chrono::milliseconds(0)), window->record().facts());
    panels->route_main(tk->raw());
    tk->begin_pass(1.0f / 60.0f);
    {
      ImGui::SetNextWindowPos({20, 20});
      ui::scope::Window w("status");
      if (w) ImGui::TextUnformatted("Ready");
    }
    tk->end_pass();
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, k_width, k_height);
    gl->swap();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const Panel& p = shown[i];
      const platform::ViewportAttributes a{.title = p.id,
                                           .position = {float(40 + 300 * (i % 6)), 560.0f},
                                           .size = k_panel,
                                           .min_size = {160, 100},
                                           .max_size = std::nullopt,
                                           .resizable = true,
                                           .on_top = true};
      if (!panels->show(p.id, a)) continue;
      const ui::RawInput in = panels->take_input(p.id);
      p.imgui->begin(k_panel, 1.0f, in.events, 1.0f / 60.0f);
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({k_panel.x, k_panel.y});
      ImGui::Begin("body", nullptr, ImGuiWindowFlags_NoDecoration);
      ImGui::GetWindowDrawList()->AddRectFilled({0, 0}, {k_panel.x, 18}, IM_COL32(60, 60, 64, 255));
      for (int row = 0; row < 30; ++row) ImGui::Text("Swatch %d  C 20 M 40 Y 0 K 10", row);
      ImGui::End();
      panels->present(p.id, *renderer, *gl, p.imgui->end(), ui::theme::k_surface_clear);
    }
    panels->end_frame();
    // Stacked as the program stacks them each frame: the order stands, so only the server's is read.
    std::vector<std::string> order;
    for (const Panel& p : shown) order.push_back(p.id);
    panels->stack(order);
    glFinish();
    tk->end_frame();
  }
};

void BM_PanelWindowsFrame(benchmark::State& state) {
  Frame f;
  if (!f.open(int(state.range(0)))) {
    state.SkipWithError("no window");
    return;
  }
  for (int i = 0; i < 10; ++i) f.frame();
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t = Clock::now();
    f.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
}
BENCHMARK(BM_PanelWindowsFrame)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
