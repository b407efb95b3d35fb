// One `snap::snap` call per mode on a spread of 500, 1,000 and 2,000 top-level items in rows (the
// spacing pass's worst case: every item of the moving box's row is level with it), 200 guides, a
// baseline grid and nested groups; beside it the tests' naive reference on the same queries.
// Repeated calls over one document value, as in a drag, reuse what the first computed about the
// targets; the first call after an edit is measured beside them.
// The view is the interface's default (every switch on but the document grid, zone 4 pixels, zoom
// 1) unless the case says.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "doc/tests/page_kit.h"
#include "geom/shapes.h"
#include "tools/layout.h"
#include "tools/snap/snap.h"
#include "tools/snap/tests/reference_snap.h"
#include "tools/bench/rows.h"

namespace {

using namespace vt;
using tools::bench::k_per_row;
using tools::bench::k_pitch;
using tools::bench::spread_of;
using tools::snap::Mode;

struct Case {
  Mode mode;
  /// Alignment off, so that a move reaches the spacing pass.
  bool spacing_reached = false;
};

tools::snap::SnapQuery query_for(const Case& c, int items) {
  tools::snap::SnapQuery q;
  q.spread = doc::SpreadRef::doc_spread(0);
  // A 20 × 20 box in the middle row, between columns, nudged off the lattice.
  // Placed where no guide is in reach, so that the smart passes behind the guides run.
  const double row = 25.0 + (items / k_per_row / 2) * k_pitch;
  const auto clear = [](double a, double b) {
    for (int k = 0; k < 100; ++k)
      for (double v : {a, (a + b) / 2.0, b})
        if (std::fabs(v - (13.0 + 37.0 * k)) <= 4.5) return false;
    return true;
  };
  double x = 25.0 + 20.0 * k_pitch + 1.3, y = row + 0.7;
  while (!clear(x, x + 20.0)) x += 0.5;
  while (!clear(y, y + 20.0)) y += 0.5;
  q.rect = {x, y, x + 20.0, y + 20.0};
  if (c.mode == Mode::point) q.rect = geom::Rect::from_point(q.rect.origin());
  q.anchor = q.rect.center();
  q.x_edges = q.y_edges = {true, true, true};
  q.mode = c.mode;
  q.exclude_selection = true;
  q.width = 19.0;
  q.height = 21.5;
  q.angle = 1.5;
  q.radius = 80.0;
  return q;
}

engine::ToolContext context_for(const doc::Document& d, const Case& c) {
  engine::ToolContext ctx;
  ctx.document = d;
  ctx.layout = std::make_shared<const tools::CanvasLayout>(tools::CanvasLayout::make(d, false));
  // The interface's defaults: every switch on but the document grid.
  ctx.snap.snap_to_document_grid = false;
  if (c.spacing_reached) ctx.snap.align_edges = ctx.snap.align_centers = false;
  return ctx;
}

template <bool Reference>
void run(benchmark::State& state, Case c) {
  const int items = static_cast<int>(state.range(0));
  const doc::Document d = spread_of(items);
  const engine::ToolContext ctx = context_for(d, c);
  const tools::snap::SnapQuery q = query_for(c, items);
  for (auto _ : state) {
    if constexpr (Reference) benchmark::DoNotOptimize(tools::snap::reference::snap(ctx, q));
    else benchmark::DoNotOptimize(tools::snap::snap(ctx, q));
  }
  state.counters["items"] = items;
}
/// The first call after an edit: every iteration snaps over a new value of the spread (one item
/// moved), so nothing kept from an earlier call serves.
void first_call_after_edit(benchmark::State& state, Case c) {
  const int items = static_cast<int>(state.range(0));
  doc::Document d = spread_of(items);
  engine::ToolContext ctx = context_for(d, c);
  const tools::snap::SnapQuery q = query_for(c, items);
  const doc::ItemId moved = (*d.spreads)[0]->items.front()->id;
  for (auto _ : state) {
    state.PauseTiming();
    d.update_item(moved, [](doc::Item& it) { it.xf = geom::Affine::translate({0.0, 0.0}) * it.xf; });
    ctx.document = d;
    state.ResumeTiming();
    benchmark::DoNotOptimize(tools::snap::snap(ctx, q));
  }
  state.counters["items"] = items;
}
void snap_call(benchmark::State& state, Case c) { run<false>(state, c); }
void reference_call(benchmark::State& state, Case c) { run<true>(state, c); }

void sizes(benchmark::internal::Benchmark* b) { b->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond); }

#define SNAP_CASE(name, ...)                                                                     \
  BENCHMARK_CAPTURE(snap_call, name, Case{__VA_ARGS__})->Apply(sizes);                         \
  BENCHMARK_CAPTURE(first_call_after_edit, name, Case{__VA_ARGS__})->Apply(sizes);             \
  BENCHMARK_CAPTURE(reference_call, name, Case{__VA_ARGS__})->Apply(sizes);

SNAP_CASE(move, Mode::move)
SNAP_CASE(move_spacing, Mode::move, true)
SNAP_CASE(resize, Mode::resize)
SNAP_CASE(draw, Mode::draw)
SNAP_CASE(draw_no_alignment, Mode::draw, true)
SNAP_CASE(rotate, Mode::rotate)
SNAP_CASE(point, Mode::point)

}  // namespace
