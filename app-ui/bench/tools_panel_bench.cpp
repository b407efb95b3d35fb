// The tools panel with its proxy on the desktop toolkit over a headless context with the sample
// open and a frame selected: steady frames at a height one column fits (and at one where two are
// forced), and frames that switch the column count every frame by changing the height. Reported:
// p50 and p99 of the panel's time per frame in milliseconds and the passes thrown away: none in
// steady frames and, the first measurement made, none when the column count switches. The figure
// is the frame's passes, the toolkit's new frame and render included. Run in Release.

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/app/app.h"
#include "app-ui/bench/render_counts.h"
#include "app-ui/chrome/toolbar/proxy.h"
#include "app-ui/chrome/toolbar/tools_panel.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/imgui_toolkit.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt;
using Json = base::json::Value;
using app_ui::bench::Clock;
using app_ui::bench::quantile;

constexpr int k_frames = 600;

/// `heights` cycled through frame by frame.
void run(benchmark::State& state, std::vector<float> heights, std::uint64_t want_discards_per_cycle) {
  app_ui::AppSeams seams = app_ui::default_app_seams();
  app_ui::toolbar::connect(seams);
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}, std::move(seams)};
  app.state.language = "";
  (void)app.run("file.newSample", Json::object());
  (void)app.run("edit.selectAll", Json::object());
  ui::testing::RecordingPort port;
  ui::ImGuiToolkit tk{std::make_shared<ui::Repaints>(), port};
  std::vector<double> ms;
  std::uint64_t discards = 0;
  const auto frame = [&](int i, bool timed) {
    const float h = heights[std::size_t(i) % heights.size()];
    const ui::Vec2 size{1200, h};
    tk.begin_frame({}, ui::ViewportInfo{size, 1.0f, true, false, false, false, false});
    const Clock::time_point t0 = Clock::now();
    bool again = false;
    do {
      tk.begin_pass(1.0f / 60.0f);
      ui::Area root{tk, {{0, 0}, size}};
      app_ui::toolbar::show(app, root);
      again = tk.end_pass();
      if (again && timed) ++discards;
    } while (again);
    if (timed) ms.push_back(app_ui::bench::ms_since(t0));
    tk.end_frame();
    port.commands.clear();
  };
  for (int i = 0; i < int(heights.size()) * 2; ++i) frame(i, false);
  for (auto _ : state) {
    ms.clear();
    discards = 0;
    for (int i = 0; i < k_frames; ++i) frame(i, true);
  }
  state.counters["p50_ms"] = quantile(ms, 0.5);
  state.counters["p99_ms"] = quantile(ms, 0.99);
  state.counters["discards"] = static_cast<double>(discards);
  const std::uint64_t want = want_discards_per_cycle * std::uint64_t(k_frames) / heights.size();
  if (discards != want) state.SkipWithError("the panel threw away passes it did not need to");
}

void BM_tools_panel_steady_one_column(benchmark::State& state) { run(state, {1000.0f}, 0); }
BENCHMARK(BM_tools_panel_steady_one_column)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_tools_panel_steady_forced_two_columns(benchmark::State& state) { run(state, {500.0f}, 0); }
BENCHMARK(BM_tools_panel_steady_forced_two_columns)->Unit(benchmark::kMillisecond)->Iterations(3);

// Short and tall in turn: the column count switches every frame, decided from the remembered
// one-column height, so no pass is thrown away once the first one measured it.
void BM_tools_panel_column_switch_every_frame(benchmark::State& state) { run(state, {500.0f, 1000.0f}, 0); }
BENCHMARK(BM_tools_panel_column_switch_every_frame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
