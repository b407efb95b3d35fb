// The ink limit dragged in the Separations Preview panel over the 300-page threaded book
// (compose/bench/book.h), in the program's window at 1920×1080 with the view at 100 % on a spread in
// the middle of the book: each frame is the raw-input hook, logic, the interface pass (the main
// window with its canvas and the separations layer, and the panel opened by "window.panel" as the
// docking host draws it), the GL draw, the swap and a wait for the GPU (glFinish). While dragging,
// every frame runs what the limit's drag field sends for a change ({"inkLimit": v}, 0 to 400 % and
// back in steps of 4); held, the same frame with the limit left at 300 %, in the same run.
//
// The sheets come from the program's own separation of each spread (`engine_separator`: its print
// PDF made as the export makes it, the plates rendered by prepress), which the preview runs; beside
// them, the same separation with ramp plates, four inks whose coverage runs from 0 to 400 % across
// the sheet, so each step of the limit moves the highlight's edge over a band of columns, and
// scattered, over the whole of each texture (the worst case for the texture updates). Run under
// xvfb-run with LP_NUM_THREADS=2 and again with 8 (see README).
//
// Counters: the median and 99th percentile of a frame in milliseconds (per-iteration times of our
// own); the separations started before the timed frames, and during them (the worker's and the
// interface thread's); the sheets shown and their pixels.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app-ui/canvas/separations.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/app/docking_seams.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/separations.h"
#include "base/json.h"
#include "compose/bench/book.h"
#include "engine/separations/separations.h"
#include "engine/session.h"
#include "pdf/options.h"
#include "shell/bench/app_window.h"
#include "shell/bench/stats.h"
#include "ui/access.h"
#include "tools/layout.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vt;
using Json = base::json::Value;
namespace eng = engine::separations;
namespace preview = app_ui::canvas::separations;

constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr int k_limit_step = 4;
/// Frames the first separations get to come back in.
constexpr int k_settle_frames = 1200;

/// Plates `width` × `height` of cyan, magenta, yellow and black, each rising from 0 to 100 % across
/// the sheet, one after the other, so the total runs from 0 to 400 %. Scattered, each row's ramp
/// starts 37 columns further along: every total lies all over the sheet, so each step of the limit
/// rewrites the whole texture.
std::shared_ptr<const eng::PlateSeams> ramp_seams(std::uint32_t width, std::uint32_t height, bool scattered) {
  auto s = std::make_shared<eng::PlateSeams>();
  s->plates = [width, height, scattered](std::span<const std::uint8_t>, float ppi,
                                         const std::optional<color::OutputIntent>&) -> std::expected<eng::Plates, std::string> {
    eng::Plates p;
    p.width = width;
    p.height = height;
    p.ppi = ppi;
    p.rasters.assign(4, std::vector<std::uint8_t>(std::size_t(width) * height));
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t along = scattered ? (x + 37 * y) % width : x;
        const double total = 4.0 * along / std::max<std::uint32_t>(width - 1, 1);
        for (std::size_t ink = 0; ink < 4; ++ink)
          p.rasters[ink][std::size_t(y) * width + x] =
              std::uint8_t(std::lround(255.0 * std::clamp(total - double(ink), 0.0, 1.0)));
      }
    return p;
  };
  s->composite = [](const eng::Plates& p) {
    std::vector<std::uint8_t> rgb(std::size_t(p.width) * p.height * 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
      const double k = 1.0 - p.rasters[3][i] / 255.0;
      for (std::size_t c = 0; c < 3; ++c) rgb[3 * i + c] = std::uint8_t(std::lround((255 - p.rasters[c][i]) * k));
    }
    return rgb;
  };
  return s;
}

/// Where the sheets' plates come from.
enum class Plates { program, ramp, scattered };

struct Window : shell::bench::AppWindow {
  bool drag = false;
  Plates plates = Plates::program;
  int step = 0;
  std::shared_ptr<std::atomic<int>> separations = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> synchronous = std::make_shared<std::atomic<int>>(0);

  /// Why it did not open; empty when it did.
  std::string open() {
    if (!AppWindow::open(k_width, k_height)) return "no window";
    app->state.language = "en";
    // The docking host around the canvas, with this panel's body alone.
    auto bodies = std::make_shared<app_ui::dock::BodyTable>();
    app_ui::panels::separations::add_body(*bodies);
    app_ui::panel_docking::connect(app->seams, std::move(bodies));
    compose::bench::BookShape shape;
    shape.pages = 300;
    shape.paragraphs = 3000;
    app->session.add_document(engine::DocState(compose::bench::book(shape)));
    // The separation, counted, on whichever thread runs it.
    app->canvas_cache.separations.separator = [n = separations, on_ui = synchronous, ui = std::this_thread::get_id(),
                                               plates = plates, program = preview::engine_separator()](
                                                  const preview::Job& job) -> preview::Result {
      ++*n;
      if (std::this_thread::get_id() == ui) ++*on_ui;
      if (plates == Plates::program) return program(job);
      const bool scattered = plates == Plates::scattered;
      const geom::Rect area = eng::sheet_area(*job.document, job.key.spread);
      const double scale = eng::clamp_ppi(job.key.dpi) / 72.0;
      const auto w = std::uint32_t(std::ceil(area.width() * scale)), h = std::uint32_t(std::ceil(area.height() * scale));
      eng::Options options;
      if (job.key.print.flatten) options.flatten_ppi = job.key.print.flatten_ppi;
      options.compress_images = job.key.print.compress_images;
      options.standard = pdf::Standard(pdf::Standard::Kind(job.key.print.standard));
      auto sheet = eng::separate(*job.document, *job.cache, job.key.spread, options, job.key.dpi, ramp_seams(w, h, scattered));
      if (!sheet) return std::unexpected(sheet.error().text());
      return std::make_shared<const eng::Sheet>(std::move(*sheet));
    };
    // The first frames install the fonts, fit the view and compose the book.
    for (int i = 0; i < 30; ++i) frame();
    app_ui::state::View& view = *app->view_mut();
    view.zoom = 1.0;
    view.fitted = true;
    const double top = view.origin[1];
    const double bottom = engine::CanvasLayout::make(*app->session.active()->doc, false).bounds.y1 - k_height;
    view.origin[1] = top + (bottom - top) / 2.0;
    if (const auto shown = app->run("window.panel", Json{{"panel", "separations"}}); !shown) return shown.error();
    if (const auto on = app->run("view.separations", Json{{"plate", "all"}, {"inkLimit", 300}}); !on) return on.error();
    return {};
  }

  /// Whether the docking host draws the panel with its ink rows.
  [[nodiscard]] bool panel_shown() {
    const std::vector<ui::access::Node> nodes = ui::access::nodes(*tk);
    return std::ranges::any_of(nodes, [](const ui::access::Node& n) { return n.label == "Cyan"; });
  }

  /// Whether every spread in view has its sheet and nothing is on its way.
  [[nodiscard]] bool settled() const {
    const preview::Preview& p = app->canvas_cache.separations;
    return p.queued.empty() && !p.entries.empty() &&
           std::ranges::all_of(p.entries, [](const preview::Entry& e) { return e.result.has_value(); });
  }

  /// One frame; while dragging, the limit's change is run first, as the field runs it at the end of
  /// the frame before.
  double timed_frame() {
    const auto t = Clock::now();
    if (drag) {
      const int limit = 400 - std::abs(step * k_limit_step % 800 - 400);
      app_ui::panels::separations::send(*app, Json{{"inkLimit", limit}});
    }
    frame();
    ++step;
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }
};

void BM_InkLimitDragFrame(benchmark::State& state) {
  Window w;
  w.plates = Plates(state.range(1));
  if (const std::string error = w.open(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  w.drag = state.range(0) == 1;
  for (int i = 0; i < k_settle_frames && !w.settled(); ++i) {
    (void)w.timed_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!w.settled()) {
    state.SkipWithError("the first separations did not come back");
    return;
  }
  (void)w.timed_frame();
  if (!w.panel_shown()) {
    state.SkipWithError("the panel is not shown");
    return;
  }
  for (int i = 0; i < 30; ++i) (void)w.timed_frame();
  const int before = w.separations->load(), synchronous_before = w.synchronous->load();
  std::vector<double> ms;
  for (auto _ : state) ms.push_back(w.timed_frame());
  shell::bench::frame_counters(state, std::move(ms));
  state.counters["separations_first"] = before;
  state.counters["separations_during"] = w.separations->load() - before;
  state.counters["synchronous_first"] = synchronous_before;
  state.counters["synchronous_during"] = w.synchronous->load() - synchronous_before;
  state.counters["sheets"] = double(w.app->canvas_cache.separations.entries.size());
  double pixels = 0;
  for (const preview::Entry& e : w.app->canvas_cache.separations.entries)
    if (e.result && *e.result) pixels += double((*e.result)->plates.width) * (*e.result)->plates.height;
  state.counters["sheet_mpx"] = pixels / 1e6;
  state.counters["limit"] = w.app->separations.ink_limit.value_or(-1.0f);
}
BENCHMARK(BM_InkLimitDragFrame)
    ->ArgNames({"drag", "plates"})
    ->Args({0, int(Plates::program)})
    ->Args({1, int(Plates::program)})
    ->Args({1, int(Plates::ramp)})
    ->Args({1, int(Plates::scattered)})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace
