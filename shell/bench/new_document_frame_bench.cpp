// The program's whole frame with the New Document dialog open, in its window at 1200×800 (the wide
// form): the raw-input hook, logic, the interface pass with the dialog over the canvas, the GL draw,
// the swap and a wait for the GPU (glFinish). With 12 recent settings and 200 saved presets, on the
// recent, print (the built-in cards) and saved tabs, thumbnails included; then the frame after a
// field change with a 1-page preview open (the preview waits for the settings to settle, so each
// frame is the body, the argument object and the bookkeeping over the preview's canvas); and the
// idle frame without a dialog beside them. Each dialog frame is timed with the window beneath cut
// under the dialog (cut 1, as the program draws) and without (cut 0). Run under xvfb-run with
// LP_NUM_THREADS=2 and again with 8 (see README).
//
// Counters: the median and 99th percentile of a frame in milliseconds (per-iteration times of our
// own), the cards of the tab, and what the last frame handed the GPU: draw lists, draw calls,
// vertices and the pixels its triangles cover (overlaps counted each time).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/new_document/model.h"
#include "shell/bench/app_window.h"
#include "shell/bench/draw_counts.h"
#include "shell/bench/stats.h"
#include "ui/under_modal.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = vt::base::json::Value;
using namespace vt;

constexpr int k_width = 1200;
constexpr int k_height = 800;

struct Window : shell::bench::AppWindow {
  bool open() { return AppWindow::open(k_width, k_height); }

  /// 12 recent settings and 200 saved presets.
  bool fill() {
    for (int i = 0; i < 12; ++i) {
      doc::NewDocument s;
      s.width = 300.0 + 10.0 * i;
      app->state.recent_new_documents.push_back(s);
    }
    for (int i = 0; i < 200; ++i)
      if (!app->run("file.savePreset", Json{{"name", fmt::format("Preset {}", i)}, {"width", 400 + i}, {"height", 600}}))
        return false;
    return true;
  }
};

/// Times `step` then a frame over the benchmark's iterations; the median and p99 as counters. With
/// `cut` false the window beneath the dialog is drawn under it too, as the toolkit alone would.
template <class Step>
void timed(benchmark::State& state, Window& w, Step step, bool cut) {
  ui::under_modal::set_enabled(cut);
  std::vector<double> ms;
  for (auto _ : state) {
    step();
    const auto t = Clock::now();
    w.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  ui::under_modal::set_enabled(true);
  shell::bench::frame_counters(state, std::move(ms));
  const shell::bench::DrawCounts drawn = shell::bench::counted(w.tk->draw_data());
  state.counters["draw_lists"] = double(drawn.lists);
  state.counters["draw_calls"] = double(drawn.commands);
  state.counters["vertices"] = double(drawn.vertices);
  state.counters["covered_mpx"] = drawn.covered / 1e6;
}

void BM_DialogFrame(benchmark::State& state) {
  static constexpr const char* k_tabs[] = {"recent", "print", "saved"};
  Window w;
  if (!w.open()) {
    state.SkipWithError("no window");
    return;
  }
  if (!w.fill()) {
    state.SkipWithError("a preset was refused");
    return;
  }
  const char* tab = k_tabs[state.range(0)];
  app_ui::dialogs::open_dialog(*w.app, "newDocument", Json{{"preview", false}, {"tab", tab}});
  // The first frames install the fonts and lay the dialog out.
  for (int i = 0; i < 30; ++i) w.frame();
  if (!w.app->dialog) {
    state.SkipWithError("the dialog closed");
    return;
  }
  timed(state, w, [] {}, state.range(1) == 1);
  state.counters["cards"] = double(app_ui::new_document::cards(*w.app, tab).size());
}
BENCHMARK(BM_DialogFrame)
    ->ArgNames({"tab", "cut"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

void BM_FieldChangeWithPreview(benchmark::State& state) {
  Window w;
  if (!w.open() || !w.fill()) {
    state.SkipWithError("no window");
    return;
  }
  app_ui::dialogs::open_dialog(*w.app, "newDocument", Json{{"preview", true}, {"pages", "1"}, {"facingPages", false}});
  for (int i = 0; i < 30; ++i) w.frame();
  if (!w.app->dialog || !w.app->session.active()) {
    state.SkipWithError("no preview");
    return;
  }
  int i = 0;
  timed(state, w, [&] { w.app->dialog->fields["width"] = (++i % 2) ? "40p" : "41p"; }, state.range(0) == 1);
}
BENCHMARK(BM_FieldChangeWithPreview)->ArgName("cut")->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_IdleFrame(benchmark::State& state) {
  Window w;
  if (!w.open()) {
    state.SkipWithError("no window");
    return;
  }
  for (int i = 0; i < 30; ++i) w.frame();
  timed(state, w, [] {}, true);
}
BENCHMARK(BM_IdleFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
