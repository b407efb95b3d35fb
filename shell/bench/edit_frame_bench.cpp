// The program's whole frame after a one-item edit among many text frames, in its window at
// 1920×1080: the edit's request, then the raw-input hook, logic, the interface pass with the canvas
// and every layer over it, the GL draw, the swap and a wait for the GPU (glFinish). Two documents:
// one A4 page holding every frame in 8-point cells, fitted in the window; and frames 20 to a page,
// the view fitted on the first page. The edit is "transform.move" of the first frame by a point
// (back and forth), or "frame.create" of one more small text frame on the first page. Run under
// xvfb-run with LP_NUM_THREADS=2 and again with 8.
//
// Counters: the median and 99th percentile of the frame after the edit in milliseconds (the edit's
// own request not included), the request's median beside it, the vertices of the last frame's draw
// data, and the median of the processor time the interface thread took in the frame (with
// LP_NUM_THREADS=0 the software renderer draws on that thread too, so the figure holds the GPU's
// work and moves less with the machine's load than the wall time; the render worker's patch is
// not in it).

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/session.h"
#include "shell/bench/app_window.h"
#include "shell/bench/draw_counts.h"
#include "shell/bench/stats.h"

namespace vt {
namespace {

using Clock = std::chrono::steady_clock;
using Json = base::json::Value;

constexpr int k_width = 1920;
constexpr int k_height = 1080;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

/// The processor time this thread has used, in milliseconds.
double thread_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// `frames` text frames of a few words each: on one A4 page in a grid of 64 × 64 cells of 8 points
/// (stacked where they run past it), or 20 to an A4 page in a grid of 4 × 5.
doc::Document text_frames(std::size_t frames, bool one_page) {
  doc::NewDocument spec;
  spec.width = 595.0;
  spec.height = 842.0;
  spec.facing_pages = false;
  spec.pages = one_page ? 1 : (frames + 19) / 20;
  doc::Document d = doc::make_document(spec);
  const doc::LayerId layer = d.default_layer();
  for (std::size_t k = 0; k < frames; ++k) {
    const std::size_t page = one_page ? 0 : k / 20;
    const geom::Rect b = d.page(page)->bounds();
    const double x = one_page ? b.x0 + 36.0 + double(k % 64) * 8.0 : b.x0 + 40.0 + double(k % 4) * 130.0;
    const double y = one_page ? b.y0 + 36.0 + double((k / 64) % 64) * 8.0 : b.y0 + 40.0 + double((k % 20) / 4) * 150.0;
    const double w = one_page ? 7.0 : 110.0, h = one_page ? 7.0 : 130.0;
    (void)d.add_text_frame(doc::SpreadRef::doc_spread(d.page_loc(page)->spread), {x, y}, {x + w, y + h}, layer,
                           "Frame " + std::to_string(k) + " holds a few words of text", {});
  }
  return d;
}

/// The frame after the edit, a function of its own so that a profile (callgrind's
/// --toggle-collect) reads its cost alone.
[[gnu::noinline]] void frame_after_edit(shell::bench::AppWindow& w) { w.frame(); }

/// Arguments: the text frames, 1 for all on one page, 1 to move the first frame (else create one).
void BM_FrameAfterEdit(benchmark::State& state) {
  shell::bench::AppWindow w;
  if (!w.open(k_width, k_height)) {
    state.SkipWithError("no window");
    return;
  }
  const bool one_page = state.range(1) != 0, move = state.range(2) != 0;
  w.app->session.add_document(engine::DocState(text_frames(std::size_t(state.range(0)), one_page)));
  // The first frames install the fonts, fit the view and compose what shows.
  for (int i = 0; i < 30; ++i) w.frame();
  const doc::Document& d = *w.app->session.active()->doc;
  const doc::ItemId first = d.spread(doc::SpreadRef::doc_spread(d.page_loc(0)->spread))->items.front()->id;
  std::vector<double> requests, ms, thread;
  double dx = 1.0;
  int k = 0;
  for (auto _ : state) {
    const double x = 40.0 + double(k % 40) * 12.0, y = one_page ? 600.0 + double(k / 40 % 20) * 10.0 : 700.0;
    ++k;
    const auto t0 = Clock::now();
    const bool ran =
        move ? w.app->run("transform.move", Json{{"ids", {first.value}}, {"dx", dx}, {"dy", 0.0}}).has_value()
             : w.app->run("frame.create", Json{{"spread", 0}, {"rect", {x, y, x + 7, y + 7}}, {"text", "one more"}})
                   .has_value();
    requests.push_back(ms_since(t0));
    if (!ran) {
      state.SkipWithError("the edit failed");
      return;
    }
    dx = -dx;
    const double c0 = thread_ms();
    const auto t1 = Clock::now();
    frame_after_edit(w);
    ms.push_back(ms_since(t1));
    thread.push_back(thread_ms() - c0);
  }
  state.counters["request_p50_ms"] = shell::bench::percentile(requests, 0.5);
  state.counters["vertices"] = double(shell::bench::counted(w.tk->draw_data()).vertices);
  state.counters["text_frames"] = double(state.range(0));
  state.counters["thread_p50_ms"] = shell::bench::percentile(thread, 0.5);
  shell::bench::frame_counters(state, std::move(ms));
}
BENCHMARK(BM_FrameAfterEdit)
    ->ArgNames({"text_frames", "one_page", "move"})
    ->ArgsProduct({{500, 1000, 2000, 4000}, {1}, {1, 0}})
    ->ArgsProduct({{500, 1000, 2000, 4000}, {0}, {0}})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
