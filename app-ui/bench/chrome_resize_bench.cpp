// The app bar's own CPU time while the window is resized every frame between 1600 × 1000 and
// 1400 × 900, for 600 frames, on the desktop toolkit over a headless context with the sample open:
// the bar (menus, title, switcher, search) and, in the custom-frame arrangement, its caption
// buttons and the resize zones. Reported: p50 and p99 of the bar's time per frame in milliseconds,
// and the passes laid out again (a steady bar lays out none once the first frame has measured it).
// The toolkit's own frame (new frame, render) is outside the figure. Run in Release.

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app-ui/app/app.h"
#include "app-ui/chrome/app_bar.h"
#include "engine/families.h"
#include "ui/imgui_toolkit.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt;
namespace chrome = app_ui::chrome;
using Json = base::json::Value;
using Clock = std::chrono::steady_clock;

constexpr int k_frames = 600;

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size() - 1) + 0.5))];
}

void resize_run(benchmark::State& state, bool custom_frame) {
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};
  app.state.language = "";
  app.custom_window_controls = custom_frame;
  (void)app.run("file.newSample", Json::object());
  ui::testing::RecordingPort port;
  ui::ImGuiToolkit tk{std::make_shared<ui::Repaints>(), port};
  std::vector<double> ms;
  std::uint64_t discards = 0;
  const auto frame = [&](int i, bool timed) {
    const ui::Vec2 size = i % 2 == 0 ? ui::Vec2{1600, 1000} : ui::Vec2{1400, 900};
    tk.begin_frame({}, ui::ViewportInfo{size, 1.0f, true, false, false, false, false});
    bool again = false;
    do {
      tk.begin_pass(1.0f / 60.0f);
      const Clock::time_point t0 = Clock::now();
      ui::Area root{tk, {{0, 0}, size}};
      chrome::app_bar(app, root);
      if (custom_frame) chrome::resize_borders(app, root);
      if (timed) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      again = tk.end_pass();
      if (again && timed) ++discards;
    } while (again);
    tk.end_frame();
    port.commands.clear();
  };
  for (int i = 0; i < 3; ++i) frame(i, false);
  for (auto _ : state) {
    ms.clear();
    discards = 0;
    for (int i = 0; i < k_frames; ++i) frame(i, true);
  }
  state.counters["p50_ms"] = quantile(ms, 0.5);
  state.counters["p99_ms"] = quantile(ms, 0.99);
  state.counters["max_ms"] = quantile(ms, 1.0);
  state.counters["discards"] = static_cast<double>(discards);
  if (discards != 0) state.SkipWithError("a steady bar laid a pass out again");
}

void BM_app_bar_resized_every_frame(benchmark::State& state) { resize_run(state, false); }
BENCHMARK(BM_app_bar_resized_every_frame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_app_bar_custom_frame_resized_every_frame(benchmark::State& state) { resize_run(state, true); }
BENCHMARK(BM_app_bar_custom_frame_resized_every_frame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
