// A drag of the drop shadow's distance in the Effects dialog: 120 frames whose distance grows by a
// quarter point each, on a selection of 1 and of 200 items. Per frame: the engine preview alone
// (the parameters built and previewed) and the whole frame (that and the canvas texture brought up
// to date on a 1920 × 1080 canvas at typical display quality with the render worker), p50 and p99,
// with the renders started over the drag against its 120 frames. Goal: p99 of the whole frame
// under 16 ms for 1 item. Run in Release.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/bench/render_counts.h"
#include "app-ui/canvas/render.h"
#include "app-ui/canvas/transform.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/effects/model.h"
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

const ui::Rect k_canvas{{0.0f, 0.0f}, {1920.0f, 1080.0f}};
constexpr int k_frames = 120;

struct Bench {
  explicit Bench(std::int64_t items) : app(engine::command_registry(), engine::program_seams(), app_ui::Services{}) {
    doc::NewDocument spec;
    spec.facing_pages = false;
    spec.pages = 1;
    app.session.recovery_dir = "/nonexistent-recovery";
    app.session.add_document(engine::DocState(doc::make_document(spec)));
    app.session.set_active(0);
    app.canvas_rect = k_canvas;
    app.view_mut()->origin = {-400.0, -36.0};
    app.view_mut()->zoom = 1.0;
    // Fast display leaves effects out: the shadow is drawn at typical quality.
    app.state.display_quality = app_ui::state::DisplayQuality::typical;
    for (std::int64_t i = 0; i < items; ++i) {
      const double x = 36.0 + double(i % 20) * 27.0, y = 36.0 + double(i / 20) * 70.0;
      (void)app.run("frame.create", Json{{"spread", 0}, {"rect", {x, y, x + 20, y + 50}}});
      (void)app.run("object.fill", Json{{"swatch", "[Black]"}});
    }
    (void)app.run("edit.selectAll", Json::object());
  }
  ui::NullToolkit tk;
  ui::FakeTextures store{16384};
  app_ui::VellumtroveApp app;
};

void drag(benchmark::State& st) {
  Bench b(st.range(0));
  std::shared_ptr<Counts> counts;
  std::vector<double> engine_ms, frame_ms;
  for (auto _ : st) {
    counts = counted_cache(b.app.canvas_cache, false);
    std::optional<Dialog> d = app_ui::effects_dialog::seeded(b.app, "dropShadow");
    if (!d) {
      st.SkipWithError("nothing selected");
      return;
    }
    for (int i = 0; i < k_frames; ++i) {
      app_ui::effects_dialog::set(*d, std::array{std::string_view("dropShadow"), std::string_view("distance")},
                                  Json(7.0 + 0.25 * i));
      const auto t0 = Clock::now();
      app_ui::effects_dialog::keep_preview(b.app, *d);
      engine_ms.push_back(ms_since(t0));
      const engine::CanvasLayout l = engine::CanvasLayout::make(*b.app.session.active()->doc, false);
      app_ui::canvas::render::render_texture(b.app, b.tk, b.store, k_canvas,
                                             app_ui::canvas::Xf::make(k_canvas, *b.app.view()), l, false);
      frame_ms.push_back(ms_since(t0));
      if (d->field("status")) st.SkipWithError(d->s("status").c_str());
    }
    app_ui::dialogs::drop_preview(b.app, *d);
  }
  st.counters["items"] = double(st.range(0));
  st.counters["engine_p50_ms"] = quantile(engine_ms, 0.5);
  st.counters["engine_p99_ms"] = quantile(engine_ms, 0.99);
  st.counters["frame_p50_ms"] = quantile(frame_ms, 0.5);
  st.counters["frame_p99_ms"] = quantile(frame_ms, 0.99);
  // Of the last drag: renders started on this thread and by the worker, against its frames.
  st.counters["frames"] = k_frames;
  st.counters["full"] = double(counts->full.load());
  st.counters["patch"] = double(counts->patch.load());
  st.counters["worker"] = double(counts->worker.load());
}
BENCHMARK(drag)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
