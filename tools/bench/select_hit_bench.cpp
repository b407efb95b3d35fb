// The selection tool's hit work on a spread of 1,000 to 10,000 items in rows (the snapping
// benchmark's spread): a press on an item through the whole press order (one item selected, so the
// handle, rotate-zone and grabber tests run before the item hit), and a marquee over every item
// and its release. The tool is called directly with the session's context, so the figures are the
// tool's own and not the selection command's.

#include <benchmark/benchmark.h>

#include "tools/bench/rows.h"
#include "tools/select/select.h"
#include "tools/tests/gesture_kit.h"

namespace {

using namespace vt;
using tools::bench::event;

struct Fixture {
  tools::kit::ToolSession ts;
  engine::ToolContext ctx;
  tools::CanvasLayout layout;

  explicit Fixture(int items) {
    ts.snap.snap_to_document_grid = false;
    doc::Document d = tools::bench::spread_of(items);
    const doc::ItemId first = d.spread(doc::SpreadRef::doc_spread(0))->items[0]->id;
    ts.open(std::move(d), doc::Selection::of_items({first}));
    ctx = ts.context();
    layout = tools::layout_of(ctx);
  }
  [[nodiscard]] geom::Point at(double x, double y) const { return layout.to_canvas(doc::SpreadRef::doc_spread(0), {x, y}); }
};

void press(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  Fixture f(items);
  tools::select::SelectionTool tool(false);
  // An unselected box in the middle of the last row.
  const double y = 25.0 + ((items - 1) / tools::bench::k_per_row) * tools::bench::k_pitch + 10.0;
  const geom::Point p = f.at(25.0 + 20 * tools::bench::k_pitch + 10.0, y);
  for (auto _ : state) {
    engine::Actions a = tool.pointer(f.ctx, event(engine::PointerPhase::down, p));
    if (a.size() != 1) state.SkipWithError("the press selected nothing");
    benchmark::DoNotOptimize(a);
    (void)tool.pointer(f.ctx, event(engine::PointerPhase::up, p));
  }
  state.counters["items"] = items;
}
BENCHMARK(press)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void marquee_release(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  Fixture f(items);
  tools::select::SelectionTool tool(false);
  const geom::Rect page = f.ctx.document->spread(doc::SpreadRef::doc_spread(0))->pages[0].bounds();
  const geom::Point from = f.at(page.x1 - 1.0, page.y1 - 1.0), to = f.at(page.x0 + 1.0, page.y0 + 1.0);
  for (auto _ : state) {
    state.PauseTiming();
    (void)tool.pointer(f.ctx, event(engine::PointerPhase::down, from));
    (void)tool.pointer(f.ctx, event(engine::PointerPhase::drag, to));
    state.ResumeTiming();
    engine::Actions a = tool.pointer(f.ctx, event(engine::PointerPhase::up, to));
    if (a.size() != 1) state.SkipWithError("the marquee selected nothing");
    benchmark::DoNotOptimize(a);
  }
  state.counters["items"] = items;
}
BENCHMARK(marquee_release)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
