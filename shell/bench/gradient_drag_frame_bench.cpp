// The Gradient panel in the program's window at 1920×1080 while the pointer drags the middle of
// three stops back and forth along the ramp: each frame is the interface pass with the panel in a
// 300-point column at the window's right edge, the GL draw, the swap and a wait for the GPU
// (glFinish). The pointer events are given to the toolkit as the window would deliver them. Beside
// it, in the same run, the same panel with the pointer still. Run under xvfb-run with
// LP_NUM_THREADS=2 and again with 8.
//
// Counters: the median and 99th percentile of a frame in milliseconds, and the commands run during
// the drag (none) and after the release (one: the press took the stop).

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "app-ui/panels/gradient_panel.h"
#include "engine/session.h"
#include "shell/bench/app_window.h"
#include "shell/bench/stats.h"
#include "ui/access.h"
#include "ui/interact.h"

namespace vt {
namespace {

using Clock = std::chrono::steady_clock;
using Json = base::json::Value;
namespace swatches = app_ui::panels::swatches;

constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr float k_column = 300.0f;

struct Window : shell::bench::AppWindow {
  std::optional<ui::Rect> ramp;

  bool open() {
    if (!AppWindow::open(k_width, k_height)) return false;
    app->state.language = "en";
    (void)app->run("file.new", Json{{"preset", "Letter"}, {"facingPages", false}});
    (void)app->run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 300, 300}}});
    (void)app->run("object.gradient", Json{{"stops", Json::array({Json{{"location", 0}, {"color", "#ffffff"}},
                                                                  Json{{"location", 50}, {"color", "#e02050"}},
                                                                  Json{{"location", 100}, {"color", "#2050e0"}}})}});
    return true;
  }

  double frame(std::vector<ui::InputEvent> events) {
    const auto t = Clock::now();
    tk->begin_frame(ui::RawInput::of(std::move(events)), window->record().facts());
    do {
      tk->begin_pass(1.0f / 60.0f);
      ui::Area area = begin_column("gradient_column", float(k_width) - k_column, k_column, float(k_height));
      swatches::gradient_panel(*app, area);
      ImGui::End();
      for (const ui::access::Node& n : ui::access::nodes(*tk))
        if (n.label == "Gradient Ramp")
          if (const auto r = ui::rects::find(*tk, n.id)) ramp = *r;
    } while (tk->end_pass());
    present();
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }
};

void BM_GradientRampDrag(benchmark::State& state) {
  Window w;
  if (!w.open()) {
    state.SkipWithError("no window");
    return;
  }
  for (int i = 0; i < 30; ++i) (void)w.frame({});
  if (!w.ramp) {
    state.SkipWithError("no ramp shown");
    return;
  }
  const swatches::RampGeometry geo = swatches::RampGeometry::of(*w.ramp);
  const float y = geo.bar.max.y + 10.0f;
  const float mid = geo.bar.min.x + geo.bar.width() * 0.5f;
  const bool dragging = state.range(0) == 1;
  const std::size_t commands_before = w.app->session.command_log.size();
  if (dragging) {
    (void)w.frame({ui::event::PointerMoved{{mid, y}}});
    (void)w.frame({ui::event::PointerButton{{mid, y}, 0, true, {}}});
  }
  std::vector<double> ms;
  int step = 0;
  for (auto _ : state) {
    // Between a fifth and four fifths of the bar, a tenth of it each 12 frames.
    const float phase = float(step++ % 120) / 120.0f;
    const float t = 0.2f + 0.6f * (phase < 0.5f ? phase * 2.0f : 2.0f - phase * 2.0f);
    const float x = geo.bar.min.x + geo.bar.width() * t;
    ms.push_back(w.frame(dragging ? std::vector<ui::InputEvent>{ui::event::PointerMoved{{x, y}}} : std::vector<ui::InputEvent>{}));
  }
  state.counters["commands_during"] = double(w.app->session.command_log.size() - commands_before);
  if (dragging) {
    (void)w.frame({ui::event::PointerButton{{mid, y}, 0, false, {}}});
    for (int i = 0; i < 3; ++i) (void)w.frame({});
  }
  // One "object.gradient" on release shows the press took the middle stop.
  state.counters["commands_after_release"] = double(w.app->session.command_log.size() - commands_before);
  shell::bench::frame_counters(state, std::move(ms));
}
BENCHMARK(BM_GradientRampDrag)->ArgName("drag")->Arg(1)->Arg(0)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
