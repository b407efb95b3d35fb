// One drag event of the rectangle frame tool through the session: snapping the dragged rectangle
// and previewing "frame.create" on a spread of 500, 1,000 and 2,000 items in rows (the snapping
// benchmark's spread). The view is the interface's default: every switch on but the document grid.

#include <benchmark/benchmark.h>

#include "tools/bench/rows.h"
#include "tools/tests/gesture_kit.h"

namespace {

using namespace vt;

void drag_step(benchmark::State& state) {
  tools::kit::ToolSession ts;
  ts.snap.snap_to_document_grid = false;
  ts.open(tools::bench::spread_of(static_cast<int>(state.range(0))));
  ts.session.set_tool("rectangleFrame");
  const tools::CanvasLayout layout = tools::layout_of(ts.context());
  const doc::SpreadRef spread = doc::SpreadRef::doc_spread(0);
  engine::PointerEvent e;
  e.pos = layout.to_canvas(spread, {530.3, 300.7});
  e.phase = engine::PointerPhase::down;
  (void)ts.session.pointer(e, ts.view());
  e.phase = engine::PointerPhase::drag;
  const geom::Point ends[2] = {layout.to_canvas(spread, {611.1, 402.9}), layout.to_canvas(spread, {640.6, 431.2})};
  int k = 0;
  for (auto _ : state) {
    e.pos = ends[k ^= 1];
    if (!ts.session.pointer(e, ts.view())) state.SkipWithError("the drag failed");
  }
  state.counters["items"] = static_cast<double>(state.range(0));
}
BENCHMARK(drag_step)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
