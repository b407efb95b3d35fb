// One frame of the rulers and of a group of guides in motion: `draw_rulers` over a 1920 × 1080
// canvas and `moving_guides` for a drag of one of 200 selected guides (100 vertical and 100
// horizontal on the two pages of a facing spread, per-page ruler origins), at zoom 0.05 with the
// whole pasteboard in view and at zoom 40. The interface's default snapping is on, so the drag's
// spot runs the tools' snapping against the spread with the 200 guides excluded. The painter's
// target only counts, so the figure is the canvas's own work without the toolkit's tessellation.

#include <benchmark/benchmark.h>

#include "app-ui/app/app.h"
#include "app-ui/bench/counting_target.h"
#include "app-ui/canvas/guides.h"
#include "app-ui/canvas/rulers.h"
#include "app-ui/kit/theme/tokens.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "tools/layout.h"
#include "ui/null_toolkit.h"

namespace {

using namespace vt;
using app_ui::canvas::Xf;

using app_ui::bench::Counting;

const ui::Rect k_widget{{0, 0}, {1935, 1095}};
const ui::Rect k_canvas{{15, 15}, {1935, 1095}};

struct Scene {
  explicit Scene(double zoom) : app(engine::command_registry(), engine::program_seams(), app_ui::Services{}) {
    app.session.recovery_dir = "/nonexistent-recovery";
    doc::NewDocument spec;
    spec.pages = 3;
    spec.facing_pages = true;
    doc::Document d = doc::make_document(spec);
    d.settings.ruler_origin = doc::RulerOrigin::page;
    doc::Selection selection;
    const doc::SpreadRef spread = doc::SpreadRef::doc_spread(1);
    for (std::size_t page = 0; page < 2; ++page) {
      auto& guides = d.spread_mut(spread)->pages[page].guides;
      const double x0 = d.spread(spread)->pages[page].x;
      for (int i = 0; i < 100; ++i) {
        const bool vertical = i % 2 == 0;
        guides.push_back(
            doc::Guide{.orientation = vertical ? doc::Orientation::vertical : doc::Orientation::horizontal,
                       .position = vertical ? x0 + 6.0 * i : 7.5 * i,
                       .layer = std::nullopt});
        selection.guides.push_back({spread, page, guides.size() - 1});
      }
    }
    engine::DocState state(std::move(d));
    state.selection = std::move(selection);
    app.session.add_document(std::move(state));
    app.canvas_rect = k_canvas;
    const engine::CanvasLayout layout = engine::CanvasLayout::make(*app.session.active()->doc, false);
    const geom::Rect b = layout.slots[1].bounds;
    app_ui::state::View& v = *app.view_mut();
    v.zoom = zoom;
    v.fitted = true;
    // The spread's centre in the middle of the canvas.
    v.origin = {b.center().x - k_canvas.width() * 0.5 / zoom, b.center().y - k_canvas.height() * 0.5 / zoom};
    xf = Xf::make(k_canvas, v);
    // The drag of the first page's first guide, pressed at the canvas's centre and 40 points along:
    // inside the canvas at either zoom.
    const ui::Vec2 at{(k_canvas.min.x + k_canvas.max.x) * 0.5f, (k_canvas.min.y + k_canvas.max.y) * 0.5f};
    drag.spread = spread;
    drag.vertical = true;
    drag.pointer_known = true;
    drag.pointer = {at.x + 40.0f, at.y};
    press = {at, false};
  }
  ui::NullToolkit tk;
  app_ui::VellumtroveApp app;
  Xf xf;
  app_ui::canvas::guides::GuideDrag drag;
  app_ui::canvas::guides::GuidePress press;
};

/// The zoom in hundredths.
void rulers_and_moving_guides(benchmark::State& st) {
  Scene s(double(st.range(0)) / 100.0);
  const doc::Document& d = *s.app.session.active()->doc;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, false);
  const app_ui::theme::Tokens tokens = app_ui::theme::Tokens::get(s.tk);
  Counting target;
  std::size_t moved = 0;
  for (auto _ : st) {
    ui::Painter painter(target, 1.0f, k_widget);
    app_ui::canvas::rulers::draw_rulers(s.app, s.tk, painter, k_widget, k_canvas, s.xf, d, layout, tokens);
    const auto m = app_ui::canvas::guides::moving_guides(s.app, s.xf, k_canvas, s.drag, s.press);
    moved += m ? m->guides.size() : 0;
    benchmark::DoNotOptimize(m);
  }
  const double n = double(st.iterations());
  st.counters["points"] = benchmark::Counter(double(target.points) / n);
  st.counters["labels"] = benchmark::Counter(double(target.texts) / n);
  st.counters["moving"] = benchmark::Counter(double(moved) / n);
}

BENCHMARK(rulers_and_moving_guides)->Arg(5)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
