// One live-preview frame of the layout dialogs: the argument object built from the fields, the
// engine preview on the document before the interaction, and the canvas texture brought up to date
// on a 1920 × 1080 canvas. Step and Repeat with 10 to 1,000 copies of one frame, Create Guides with
// about 100 to 8,000 guides on one spread, Margins and Columns with Adjust Layout over 250 to 2,000
// pages of 20 items each: p50 and p99 per frame. Each frame changes one field, so each previews.
// Then a drag: 100 frames whose offset grows by a point each, with the render worker, and the
// renders started over them by role. Goal: at most 2.2× per doubling. Run in Release.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/bench/paged_document.h"
#include "app-ui/bench/render_counts.h"
#include "app-ui/canvas/render.h"
#include "app-ui/canvas/render_worker.h"
#include "app-ui/canvas/transform.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/preview.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "tools/layout.h"
#include "ui/null_toolkit.h"
#include "ui/textures.h"

namespace {

using namespace vt;
using namespace app_ui::bench;
using Json = base::json::Value;
using app_ui::Dialog;
using app_ui::render_worker::Role;

const ui::Rect k_canvas{{0.0f, 0.0f}, {1920.0f, 1080.0f}};

/// The program over one document, its canvas laid out, and a dialog kept beside it (not installed,
/// so the frame does not draw it).
struct Bench {
  explicit Bench(doc::Document d) : app(engine::command_registry(), engine::program_seams(), app_ui::Services{}) {
    app.session.recovery_dir = "/nonexistent-recovery";
    app.session.add_document(engine::DocState(std::move(d)));
    app.session.set_active(0);
    app.canvas_rect = k_canvas;
    app.view_mut()->origin = {-400.0, -36.0};
    app.view_mut()->zoom = 1.0;
  }
  std::shared_ptr<Counts> fresh_cache(bool sync) { return counted_cache(app.canvas_cache, sync); }
  /// One preview frame of `d`: its arguments previewed, then the canvas texture.
  template <class Params>
  double frame(Dialog& d, Params params, const app_ui::dialogs::PreviewOptions& options) {
    const auto t0 = Clock::now();
    app_ui::dialogs::keep_preview(app, d, true, params(app, d), options);
    const engine::CanvasLayout l = engine::CanvasLayout::make(*app.session.active()->doc, false);
    app_ui::canvas::render::render_texture(app, tk, store, k_canvas, app_ui::canvas::Xf::make(k_canvas, *app.view()),
                                           l, false);
    return ms_since(t0);
  }

  ui::NullToolkit tk;
  ui::FakeTextures store{16384};
  app_ui::VellumtroveApp app;
};

auto step_params = [](const app_ui::VellumtroveApp& app, const Dialog& d) {
  return app_ui::dialogs::step_and_repeat_params(app, d);
};
auto layout_params = [](const app_ui::VellumtroveApp&, const Dialog& d) {
  return app_ui::dialogs::layout_dialog_params(d);
};

template <class Params>
void frames(benchmark::State& st, Bench& b, Dialog d, const char* key, Json a, Json z, Params params,
            app_ui::dialogs::PreviewOptions options) {
  (void)b.fresh_cache(true);
  std::vector<double> times;
  bool second = false;
  for (auto _ : st) {
    d.fields[key] = (second = !second) ? z : a;
    times.push_back(b.frame(d, params, options));
    if (d.field("status")) st.SkipWithError(d.s("status").c_str());
  }
  app_ui::dialogs::drop_preview(b.app, d);
  st.counters["p50_ms"] = quantile(times, 0.5);
  st.counters["p99_ms"] = quantile(times, 0.99);
}

/// One page holding one selected frame: each copy is one item, so 1,000 copies stay within the
/// command's limit.
std::unique_ptr<Bench> one_frame_selected() {
  doc::NewDocument spec;
  spec.facing_pages = false;
  spec.pages = 1;
  auto b = std::make_unique<Bench>(doc::make_document(spec));
  (void)b->app.run("frame.create", Json{{"spread", 0}, {"rect", {40, 40, 60, 60}}});
  (void)b->app.run("edit.selectAll", Json::object());
  return b;
}

void step_and_repeat(benchmark::State& st) {
  std::unique_ptr<Bench> b = one_frame_selected();
  const Json fields{{"count", std::to_string(st.range(0))}, {"vertical", "0.5 pt"}, {"horizontal", "0.5 pt"}};
  frames(st, *b, Dialog::make("cmd:edit.stepAndRepeat", fields, {}), "vertical", "0.5 pt", "0.4 pt", step_params,
         {.command = "edit.stepAndRepeat", .label = "Step and Repeat"});
  st.counters["copies"] = double(st.range(0));
}
BENCHMARK(step_and_repeat)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

/// Guides on both pages of a facing spread: (divisions − 1) × 2 per axis and page, gutters on.
void create_guides(benchmark::State& st) {
  Bench b(paged(3, true));
  const std::int64_t n = st.range(0);
  const Json fields{{"rows", n},           {"columns", n},  {"rowGutter", 6},  {"columnGutter", 6},
                    {"fitTo", "margins"},  {"spread", 1},   {"target", "spread"}};
  frames(st, b, Dialog::make("createGuides", fields, {}), "rowGutter", 6, 5, layout_params,
         {.command = "layout.createGuides", .label = "Create Guides"});
  st.counters["guides"] = double((n - 1) * 2 * 2 * 2);
}
// 104, 1,000, 3,992 and 7,992 guides.
BENCHMARK(create_guides)->Arg(14)->Arg(126)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void margins_and_columns(benchmark::State& st) {
  Bench b(paged(std::size_t(st.range(0)), false));
  const Json fields{{"marginTop", 36},   {"marginBottom", 36}, {"marginInside", 36}, {"marginOutside", 36},
                    {"columns", 2},      {"gutter", 12},       {"adjustLayout", true}, {"target", "all"}};
  frames(st, b, Dialog::make("marginsAndColumns", fields, {}), "marginTop", 36, 40, layout_params,
         {.command = "layout.marginsAndColumns", .label = "Margins and Columns"});
  st.counters["pages"] = double(st.range(0));
}
BENCHMARK(margins_and_columns)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

/// 100 frames of a drag of the offset, with the render worker: the renders started.
void drag(benchmark::State& st) {
  std::unique_ptr<Bench> b = one_frame_selected();
  constexpr int k_frames = 100;
  std::shared_ptr<Counts> counts;
  std::vector<double> times;
  for (auto _ : st) {
    counts = b->fresh_cache(false);
    Dialog d = Dialog::make("cmd:edit.stepAndRepeat", Json{{"count", "100"}, {"vertical", "0"}}, {});
    for (int i = 0; i < k_frames; ++i) {
      d.fields["horizontal"] = std::to_string(1 + i) + " pt";
      times.push_back(b->frame(d, step_params, {.command = "edit.stepAndRepeat", .label = "Step and Repeat"}));
      if (d.field("status")) st.SkipWithError(d.s("status").c_str());
    }
    app_ui::dialogs::drop_preview(b->app, d);
  }
  // Of the last drag: whole renders and patches on this thread, and the worker's renders.
  st.counters["full"] = double(counts->full.load());
  st.counters["patch"] = double(counts->patch.load());
  st.counters["worker"] = double(counts->worker.load());
  st.counters["p50_ms"] = quantile(times, 0.5);
  st.counters["p99_ms"] = quantile(times, 0.99);
}
BENCHMARK(drag)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
