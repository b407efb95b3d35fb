// The rotate and scale tools' drags as a user makes them, beside the selection tool's drags of
// select_drag_bench.cpp: every item of a spread of 100, 1,000 or 10,000 (the snapping benchmark's
// rows) selected, then one gesture of 200 drag events through `Session::pointer`, each event timed
// whole: the tool's step, snapping and the engine's preview of "transform.rotate" or
// "transform.scale" on the document as the gesture found it. Snapping on (guides and smart guides,
// the document grid off) or off. The goal is the canvas's: an event well inside a 60 Hz frame.
//
// Each run is one gesture (Iterations(1)); the time reported is the mean per drag event, with the
// median and the 95th percentile as counters (milliseconds).

#include <chrono>
#include <cmath>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "tools/bench/rows.h"
#include "tools/context.h"
#include "tools/tests/gesture_kit.h"

namespace {

using namespace vt;
using tools::bench::event;
using Clock = std::chrono::steady_clock;

constexpr int k_events = 200;

void run(benchmark::State& state, const char* tool) {
  const int items = static_cast<int>(state.range(0));
  tools::kit::ToolSession ts;
  ts.snap.snap_to_document_grid = false;
  if (state.range(1) == 0) ts.snap.snap_to_guides = ts.snap.smart_guides = false;
  doc::Document d = tools::bench::spread_of(items);
  std::vector<doc::ItemId> ids;
  for (const auto& item : d.spread(doc::SpreadRef::doc_spread(0))->items) ids.push_back(item->id);
  ts.open(std::move(d), doc::Selection::of_items(std::move(ids)));
  ts.session.set_tool(tool);
  const geom::Rect bounds = *tools::selection_bounds(ts.context());
  const geom::Point c = bounds.center();
  // Pressed off the centre on both axes, then turned about it or pulled away from it.
  const geom::Point press{bounds.x1, bounds.y1};
  const double start = std::atan2(press.y - c.y, press.x - c.x), radius = std::hypot(press.x - c.x, press.y - c.y);
  const engine::ViewInfo view = ts.view();
  for (auto _ : state) {
    std::vector<double> ms;
    ms.reserve(k_events);
    if (!ts.session.pointer(event(engine::PointerPhase::down, press), view)) state.SkipWithError("press failed");
    geom::Point at = press;
    for (int k = 1; k <= k_events; ++k) {
      const double t = k;
      at = std::string_view(tool) == "rotate"
               ? geom::Point{c.x + radius * std::cos(start + t * 0.004), c.y + radius * std::sin(start + t * 0.004)}
               : geom::Point{press.x + 1.7 * t, press.y + 0.9 * t};
      const auto before = Clock::now();
      const engine::Outcome r = ts.session.pointer(event(engine::PointerPhase::drag, at), view);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      if (!r) state.SkipWithError(r.error().text().c_str());
    }
    if (!ts.session.pointer(event(engine::PointerPhase::up, at), view)) state.SkipWithError("release failed");
    if (ts.undo_labels().empty()) state.SkipWithError("the gesture committed nothing");
    tools::bench::report(state, ms);
  }
  state.counters["items"] = items;
}

void rotate(benchmark::State& state) { run(state, "rotate"); }
void scale(benchmark::State& state) { run(state, "scale"); }

void args(benchmark::internal::Benchmark* b) {
  for (const int items : {100, 1000, 10000})
    for (const int snapping : {0, 1}) b->Args({items, snapping});
  b->ArgNames({"items", "snap"})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(rotate)->Apply(args);
BENCHMARK(scale)->Apply(args);

}  // namespace
