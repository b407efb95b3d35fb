// Frame edges of a spread of 2,000 items, 50 of them traced paths of thousands of points: one
// frame's flattening and painting with every outline flattened afresh, beside the same frame through
// the outline cache the canvas keeps per (item value, zoom), which maps and paints the kept outlines.
// Then a page of 500 to 4,000 text frames with nothing changed between frames, with the signatures
// and compositions the frame asks the composition cache for.
// The painter's target only counts, so the figures are the canvas's own work without the toolkit's
// tessellation.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/bench/counting_target.h"
#include "app-ui/canvas/frames.h"
#include "app-ui/canvas/page_decor.h"
#include "compose/cache.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/command.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "tools/layout.h"

namespace {

using namespace vt;
using app_ui::canvas::Xf;

using app_ui::bench::Counting;

/// 1,950 rectangles on a grid and 50 traced outlines: 25 polylines of 3,000 corners and 25 smooth
/// closed paths of 1,000 anchors.
doc::Document spread_of_2000() {
  doc::NewDocument spec;
  spec.facing_pages = false;
  doc::Document d = doc::make_document(spec);
  const doc::LayerId layer = d.default_layer();
  for (int i = 0; i < 1950; ++i) {
    const double x = 10.0 + (i % 50) * 12.0, y = 10.0 + (i / 50) * 19.0;
    const geom::Point pts[4] = {{x, y}, {x + 10, y}, {x + 10, y + 15}, {x, y + 15}};
    (void)d.insert_item(doc::SpreadRef::doc_spread(0),
                        doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::rectangle,
                                        geom::PathData::single(geom::SubPath::polyline(pts, true))));
  }
  for (int k = 0; k < 50; ++k) {
    geom::SubPath sub;
    const double cx = 100.0 + (k % 10) * 45.0, cy = 100.0 + (k / 10) * 120.0;
    const int n = k < 25 ? 3000 : 1000;
    for (int i = 0; i < n; ++i) {
      const double t = 2.0 * M_PI * i / n, r = 40.0 + 6.0 * std::sin(17.0 * t);
      const geom::Point p{cx + r * std::cos(t), cy + r * std::sin(t)};
      if (k < 25) {
        sub.anchors.push_back(geom::Anchor::corner(p));
      } else {
        const geom::Point out{p.x - 0.08 * r * std::sin(t), p.y + 0.08 * r * std::cos(t)};
        sub.anchors.push_back(geom::Anchor::smooth(p, out));
      }
    }
    sub.closed = true;
    (void)d.insert_item(doc::SpreadRef::doc_spread(0),
                        doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::path, geom::PathData::single(sub)));
  }
  return d;
}

struct Scene {
  Scene() : app(registry, engine::default_seams(), app_ui::Services{}) {
    app.session.recovery_dir = "/nonexistent-recovery";
    app.session.add_document(engine::DocState{spread_of_2000()});
    layout = engine::CanvasLayout::make(*app.session.active()->doc, false);
  }
  Xf xf(double zoom) const {
    app_ui::state::View v;
    v.zoom = zoom;
    v.origin = {-20.0, -20.0};
    return Xf::make(ui::Rect{{0, 0}, {1920, 1080}}, v);
  }
  engine::Registry registry;
  app_ui::VellumtroveApp app;
  engine::CanvasLayout layout;
};

/// Arguments: the zoom in percent, and 1 to draw through the outline cache as the canvas does.
void frame_edges(benchmark::State& st) {
  Scene s;
  const Xf xf = s.xf(double(st.range(0)) / 100.0);
  const doc::Document& d = *s.app.session.active()->doc;
  app_ui::canvas::frames::OutlineCache cache;
  app_ui::canvas::frames::OutlineCache* through = st.range(1) != 0 ? &cache : nullptr;
  Counting target;
  for (auto _ : st) {
    ui::Painter painter(target, 1.0f, {{0, 0}, {1920, 1080}});
    app_ui::canvas::frames::draw_frames(s.app, painter, xf, d, s.layout, through);
    cache.sweep();
  }
  st.counters["points"] = benchmark::Counter(double(target.points) / double(st.iterations()));
  st.counters["flattened"] = benchmark::Counter(double(cache.made()) / double(st.iterations()));
}

BENCHMARK(frame_edges)->Args({100, 0})->Args({100, 1})->Args({800, 0})->Args({800, 1})->Unit(benchmark::kMillisecond);

/// `n` text frames on one page, each its own story of a few words, all in view.
doc::Document text_frames(int n) {
  doc::NewDocument spec;
  spec.facing_pages = false;
  spec.width = 1800.0;
  spec.height = 1000.0;
  doc::Document d = doc::make_document(spec);
  const int columns = 80;
  for (int i = 0; i < n; ++i) {
    const double x = 10.0 + (i % columns) * 22.0, y = 10.0 + (i / columns) * 19.0;
    (void)d.add_text_frame(doc::SpreadRef::doc_spread(0), {x, y}, {x + 20.0, y + 17.0}, d.default_layer(),
                           "Some words", {});
  }
  return d;
}

/// The frame edges of a page of text frames through the session's composition cache, as the canvas
/// draws them every frame while nothing changes. Counters a frame: the signatures built (each one
/// a walk of the spread's items) and the compositions made.
void text_frame_edges(benchmark::State& st) {
  const engine::Registry& registry = engine::command_registry();
  app_ui::VellumtroveApp app(registry, engine::program_seams(), app_ui::Services{});
  app.session.recovery_dir = "/nonexistent-recovery";
  app.session.add_document(engine::DocState{text_frames(int(st.range(0)))});
  const engine::CanvasLayout layout = engine::CanvasLayout::make(*app.session.active()->doc, false);
  app_ui::state::View v;
  v.zoom = 1.0;
  v.origin = {-10.0, -10.0};
  const Xf xf = Xf::make(ui::Rect{{0, 0}, {1920, 1080}}, v);
  const doc::Document& d = *app.session.active()->doc;
  compose::cache::Cache& cache = *engine::composer_cache(*app.session.cache);
  Counting target;
  const auto draw = [&] {
    ui::Painter painter(target, 1.0f, {{0, 0}, {1920, 1080}});
    app_ui::canvas::frames::draw_frames(app, painter, xf, d, layout, nullptr);
  };
  draw();
  const compose::cache::Cache::Counts before = cache.counts();
  for (auto _ : st) draw();
  const compose::cache::Cache::Counts after = cache.counts();
  const double frames = double(st.iterations());
  st.counters["signatures"] = benchmark::Counter(double(after.signatures - before.signatures) / frames);
  st.counters["composed"] =
      benchmark::Counter(double(after.fresh + after.resumed - before.fresh - before.resumed) / frames);
  st.counters["text_frames"] = double(st.range(0));
}

BENCHMARK(text_frame_edges)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
