// The freehand and pen tools through the session, as the canvas drives them with the interface's
// default view (every snapping switch on but the document grid; the pencil does not snap).
//
// - `pencil_record`: a pencil drag of 2,500 to 20,000 pointer events at a steady 2 points a step,
//   a scribble wandering over a letter page; the time of the whole drag, with the time per recorded
//   point as the `per_point` counter.
// - `pencil_release`: the release of such a drag: mapping into the spread, `freehand::fit` and
//   "path.create" run by the session with its undo step. The drag itself is recorded untimed, and
//   the document is put back after each release.
// - `pen_hover_cursor` and `pen_hover_pointer`: over a selected path of 10,000 smooth anchors, the
//   cursor question the canvas asks on every move (`hover_at`: ends, anchors and segments) and the
//   hover event itself (snapping the rubber band's end), on the path and off it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tools/bench/rows.h"
#include "tools/tests/gesture_kit.h"
#include "tools/tests/path_kit.h"

namespace {

using namespace vt;

constexpr doc::SpreadRef k_spread = doc::SpreadRef::doc_spread(0);

/// `n` points 2 apart, turning slowly and bouncing off the page's margins.
std::vector<geom::Point> scribble(int n) {
  std::vector<geom::Point> out;
  out.reserve(static_cast<std::size_t>(n));
  geom::Point p{100.0, 100.0};
  for (int k = 0; k < n; ++k) {
    out.push_back(p);
    const double heading = 0.05 * k + 1.5 * std::sin(0.013 * k);
    geom::Point next{p.x + 2.0 * std::cos(heading), p.y + 2.0 * std::sin(heading)};
    if (next.x < 36.0 || next.x > 576.0) next.x = 2.0 * p.x - next.x;
    if (next.y < 36.0 || next.y > 756.0) next.y = 2.0 * p.y - next.y;
    p = next;
  }
  return out;
}

struct Pencil {
  tools::kit::ToolSession ts;
  std::vector<geom::Point> canvas;
  explicit Pencil(int n) {
    ts.snap.snap_to_document_grid = false;
    ts.open(tools::kit::single_pages(1));
    ts.session.set_tool("pencil");
    const tools::CanvasLayout layout = tools::layout_of(ts.context());
    for (const geom::Point p : scribble(n)) canvas.push_back(layout.to_canvas(k_spread, p));
  }
  bool drag() {
    bool ok = bool(ts.session.pointer(tools::bench::event(engine::PointerPhase::down, canvas.front()), ts.view()));
    for (std::size_t k = 1; k < canvas.size(); ++k)
      ok &= bool(ts.session.pointer(tools::bench::event(engine::PointerPhase::drag, canvas[k]), ts.view()));
    return ok;
  }
};

void pencil_record(benchmark::State& state) {
  Pencil p(static_cast<int>(state.range(0)));
  for (auto _ : state)
    if (!p.drag()) state.SkipWithError("the drag failed");
  state.counters["per_point"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(pencil_record)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void pencil_release(benchmark::State& state) {
  Pencil p(static_cast<int>(state.range(0)));
  const base::Shared<doc::Document> start = p.ts.document();
  std::size_t anchors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!p.drag()) state.SkipWithError("the drag failed");
    state.ResumeTiming();
    if (!p.ts.session.pointer(tools::bench::event(engine::PointerPhase::up, p.canvas.back()), p.ts.view()))
      state.SkipWithError("the release failed");
    state.PauseTiming();
    const doc::Item* made = p.ts.state().selection.items.empty() ? nullptr : p.ts.document()->item(p.ts.state().selection.items.front());
    if (!made) state.SkipWithError("no path was made");
    else anchors = made->path.anchor_count();
    p.ts.session.close_document(0);
    p.ts.open(*start);
    state.ResumeTiming();
  }
  state.counters["anchors"] = static_cast<double>(anchors);
}
BENCHMARK(pencil_release)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

/// A serpentine of 200 rows of 50 smooth anchors over the page, selected, with the pen chosen.
struct Pen {
  tools::kit::ToolSession ts;
  tools::CanvasLayout layout;
  Pen() {
    doc::Document d = tools::kit::single_pages(1);
    std::vector<geom::Anchor> anchors;
    for (int row = 0; row < 200; ++row)
      for (int col = 0; col < 50; ++col) {
        const double dir = row % 2 == 0 ? 1.0 : -1.0;
        const double x = 36.0 + 10.8 * (row % 2 == 0 ? col : 49 - col), y = 36.0 + 3.6 * row;
        anchors.push_back(geom::Anchor::smooth({x, y}, {x + 1.8 * dir, y + 0.6}));
      }
    const doc::ItemId id = tools::kit::put_path(d, std::move(anchors));
    ts.snap.snap_to_document_grid = false;
    ts.open(std::move(d), doc::Selection::of_items({id}));
    ts.session.set_tool("pen");
    layout = tools::layout_of(ts.context());
  }
};

/// Arg 0: on a segment between two anchors of the path's third row from its end, arg 1: off the
/// path, beside the page.
geom::Point hover_point(const Pen& p, std::int64_t where) {
  return p.layout.to_canvas(k_spread, where == 0 ? geom::Point{36.0 + 10.8 * 24.5, 36.0 + 3.6 * 197} : geom::Point{700.0, 400.0});
}

void pen_hover_cursor(benchmark::State& state) {
  Pen p;
  const geom::Point at = hover_point(p, state.range(0));
  engine::Cursor cursor = engine::Cursor::arrow;
  for (auto _ : state) benchmark::DoNotOptimize(cursor = p.ts.session.cursor(at, {}, p.ts.view()));
  if (cursor != (state.range(0) == 0 ? engine::Cursor::pen_add : engine::Cursor::pen)) state.SkipWithError("unexpected hover target");
  state.counters["anchors"] = 10000;
}
BENCHMARK(pen_hover_cursor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void pen_hover_pointer(benchmark::State& state) {
  Pen p;
  const geom::Point at = hover_point(p, state.range(0));
  for (auto _ : state)
    if (!p.ts.session.pointer(tools::bench::event(engine::PointerPhase::hover, at), p.ts.view()))
      state.SkipWithError("the hover failed");
  state.counters["anchors"] = 10000;
}
BENCHMARK(pen_hover_pointer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
