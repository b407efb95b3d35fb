// The Appearance section's opacity drag in the program's window at 1920×1080 on the built-in
// sample with its first frame selected: each frame is the raw-input hook, logic, the interface
// pass (the main window with its canvas, and the Properties panel in a 300-point column at the
// right edge), the GL draw, the swap and a wait for the GPU (glFinish). With the preview, every
// frame moves the opacity one step as a drag does (`live_preview` of "object.opacity", held by the
// frame) and the canvas renders the changed frame; without it, the same frame with nothing
// changing, in the same run. Run under xvfb-run with LP_NUM_THREADS=2 and again with 8 (see
// README).
//
// Counters: the median and 99th percentile of a frame in milliseconds (per-iteration times of our
// own).

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app-ui/panels/properties/host.h"
#include "base/json.h"
#include "engine/session.h"
#include "shell/bench/app_window.h"
#include "shell/bench/stats.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vt;
using Json = base::json::Value;

constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr float k_column = 300.0f;

struct Window : shell::bench::AppWindow {
  bool preview = false;
  int step = 0;

  bool open() {
    if (!AppWindow::open(k_width, k_height)) return false;
    if (!app->run("file.newSample", Json::object())) return false;
    const auto inspected = app->run("document.inspect", Json::object());
    if (!inspected || (*inspected)["spreads"].empty() || (*inspected)["spreads"][0]["items"].empty()) return false;
    const Json id = (*inspected)["spreads"][0]["items"][0]["id"];
    return app->run("selection.set", Json{{"ids", Json::array({id})}}).has_value();
  }

  void column() {
    ui::Area area = begin_column("properties_column", float(k_width) - k_column, k_column, float(k_height));
    app_ui::panels::properties::show(*app, area);
    ImGui::End();
  }

  double timed_frame() {
    const auto t = Clock::now();
    tk->begin_frame(window->gather(std::chrono::milliseconds(0)), window->record().facts());
    app->raw_input_hook(*tk, tk->raw());
    app->logic(*tk);
    bool first = true;
    do {
      tk->begin_pass(1.0f / 60.0f);
      // What the slider sends in a frame of the drag: 100 % down to 1 % and back.
      if (preview && first) {
        const int percent = 100 - std::abs(step % 198 - 99);
        (void)app->live_preview("Opacity", "object.opacity", Json{{"opacity", percent / 100.0}});
      }
      first = false;
      ui::Area root{*tk, ui::Rect{{0.0f, 0.0f}, tk->viewport().inner_size}};
      app->ui(root);
      column();
    } while (tk->end_pass());
    present();
    ++step;
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }
};

void BM_OpacityDragFrame(benchmark::State& state) {
  Window w;
  if (!w.open()) {
    state.SkipWithError("no window or no sample");
    return;
  }
  w.preview = state.range(0) == 1;
  // The first frames install the fonts and render the sample.
  for (int i = 0; i < 60; ++i) (void)w.timed_frame();
  std::vector<double> ms;
  for (auto _ : state) ms.push_back(w.timed_frame());
  w.app->end_live_preview();
  shell::bench::frame_counters(state, std::move(ms));
}
BENCHMARK(BM_OpacityDragFrame)->ArgName("preview")->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
