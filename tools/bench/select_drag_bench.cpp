// The selection tool's drags as a user makes them: every item of a spread of 100, 1,000 or 10,000
// (the snapping benchmark's rows) selected, then one gesture of 200 drag events through
// `Session::pointer`, each event timed whole: the tool's step, snapping and the engine's preview of
// the command on the document as the gesture found it. Snapping is on (guides and smart guides,
// the view's other switches at their defaults, the document grid off) or off. The move gesture runs
// once more over "ui.pointer" on the headless program, one request per drag event, to show what
// the control channel and the frame loop add. Last, a hover frame: the cursor and the overlays.
//
// Each run is one gesture (Iterations(1)); the time reported is the mean per drag event, with the
// median and the 95th percentile as counters (milliseconds). `tool_step` runs the same events
// straight to a tool, without the engine, to tell the tool's and snapping's share from the preview's.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/base64.h"
#include "base/json.h"
#include "format/package.h"
#include "tools/bench/rows.h"
#include "tools/context.h"
#include "tools/select/select.h"
#include "tools/tests/gesture_kit.h"

#ifdef VT_SHELL_EXE
#include "shell/tests/control_client.h"
#include "shell/tests/headless_program.h"
#endif

namespace {

using namespace vt;
using tools::bench::event;
using tools::bench::report;
using Clock = std::chrono::steady_clock;

constexpr int k_events = 200;

enum class Gesture : int { move, resize, rotate };

engine::SnapView view_of(bool snapping) {
  engine::SnapView v;
  v.snap_to_document_grid = false;
  if (!snapping) v.snap_to_guides = v.smart_guides = false;
  return v;
}

/// Every top-level item of the spread.
doc::Selection everything(const doc::Document& d) {
  std::vector<doc::ItemId> ids;
  for (const auto& item : d.spread(doc::SpreadRef::doc_spread(0))->items) ids.push_back(item->id);
  return doc::Selection::of_items(std::move(ids));
}

/// Where a gesture presses and where its k-th drag event is, on the canvas.
struct Path {
  geom::Point press;
  std::vector<geom::Point> drags;
};

Path path_of(Gesture g, const geom::Rect& bounds, geom::Point first_item) {
  Path p;
  const geom::Point c = bounds.center();
  if (g == Gesture::move) p.press = first_item;
  if (g == Gesture::resize) p.press = {bounds.x1, bounds.y1};
  // Just outside the top-right corner: a rotate zone.
  if (g == Gesture::rotate) p.press = {bounds.x1 + 10.0, bounds.y0 - 10.0};
  const double start = std::atan2(p.press.y - c.y, p.press.x - c.x), radius = std::hypot(p.press.x - c.x, p.press.y - c.y);
  for (int k = 1; k <= k_events; ++k) {
    const double t = k;
    if (g == Gesture::rotate) {
      const double a = start + t * 0.004;
      p.drags.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    } else {
      // Across guides and item edges, so snapping has candidates on the way.
      p.drags.push_back({p.press.x + 4.0 + 1.7 * t, p.press.y + 4.0 + 0.9 * t});
    }
  }
  return p;
}

struct Fixture {
  tools::kit::ToolSession ts;
  Path path;

  Fixture(int items, bool snapping, Gesture g) {
    ts.snap = view_of(snapping);
    doc::Document d = tools::bench::spread_of(items);
    doc::Selection all = everything(d);
    ts.open(std::move(d), std::move(all));
    const engine::ToolContext ctx = ts.context();
    const geom::Point first = tools::layout_of(ctx).to_canvas(doc::SpreadRef::doc_spread(0), {35.0, 35.0});
    path = path_of(g, *tools::selection_bounds(ctx), first);
  }
};

/// The whole gesture through the session: `events` drag events timed one by one.
void run_drag(benchmark::State& state, int events) {
  const auto g = static_cast<Gesture>(state.range(0));
  const int items = static_cast<int>(state.range(1));
  const bool snapping = state.range(2) != 0;
  Fixture f(items, snapping, g);
  f.path.drags.resize(static_cast<std::size_t>(events));
  const engine::ViewInfo view = f.ts.view();
  for (auto _ : state) {
    std::vector<double> ms;
    ms.reserve(f.path.drags.size());
    if (!f.ts.session.pointer(event(engine::PointerPhase::down, f.path.press), view)) state.SkipWithError("press failed");
    for (const geom::Point& at : f.path.drags) {
      const auto before = Clock::now();
      const engine::Outcome r = f.ts.session.pointer(event(engine::PointerPhase::drag, at), view);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      if (!r) state.SkipWithError(r.error().text().c_str());
    }
    if (!f.ts.session.pointer(event(engine::PointerPhase::up, f.path.drags.back()), view))
      state.SkipWithError("release failed");
    if (f.ts.undo_labels().empty()) state.SkipWithError("the gesture committed nothing");
    report(state, ms);
  }
  state.counters["items"] = items;
  state.counters["events"] = events;
}

void drag(benchmark::State& state) { run_drag(state, k_events); }
/// At 10,000 items the engine's preview takes seconds an event, so only the first ten are run.
void drag_large(benchmark::State& state) { run_drag(state, 10); }

/// The tool's own step and its snapping, without the engine: the same events straight to a tool
/// with the session's context at the gesture's start.
void tool_step(benchmark::State& state) {
  const auto g = static_cast<Gesture>(state.range(0));
  const int items = static_cast<int>(state.range(1));
  const bool snapping = state.range(2) != 0;
  Fixture f(items, snapping, g);
  const engine::ToolContext ctx = f.ts.context();
  for (auto _ : state) {
    tools::select::SelectionTool tool(false);
    std::vector<double> ms;
    ms.reserve(k_events);
    (void)tool.pointer(ctx, event(engine::PointerPhase::down, f.path.press));
    if (!tool.busy()) state.SkipWithError("nothing pressed");
    for (const geom::Point& at : f.path.drags) {
      const auto before = Clock::now();
      benchmark::DoNotOptimize(tool.pointer(ctx, event(engine::PointerPhase::drag, at)));
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    (void)tool.pointer(ctx, event(engine::PointerPhase::up, f.path.drags.back()));
    report(state, ms);
  }
  state.counters["items"] = items;
}

void args_for(benchmark::internal::Benchmark* b, std::initializer_list<int> sizes) {
  for (int g = 0; g < 3; ++g)
    for (const int items : sizes)
      for (const int snapping : {1, 0}) b->Args({g, items, snapping});
  b->ArgNames({"gesture", "items", "snapping"})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(drag)->Apply([](auto* b) { args_for(b, {100, 1000, 2000}); })->Repetitions(1);
BENCHMARK(drag_large)->Apply([](auto* b) { args_for(b, {10000}); })->Repetitions(1);
BENCHMARK(tool_step)->Apply([](auto* b) { args_for(b, {100, 1000, 2000, 10000}); })->Repetitions(3);

/// One idle frame's questions with the pointer over the selection.
void hover(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  Fixture f(items, true, Gesture::move);
  const engine::ViewInfo view = f.ts.view();
  const geom::Point at{f.path.press.x + 5.0, f.path.press.y + 5.0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.ts.session.cursor(at, {}, view));
    benchmark::DoNotOptimize(f.ts.session.overlays(view));
  }
  state.counters["items"] = items;
}
BENCHMARK(hover)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

#ifdef VT_SHELL_EXE

using shell::testing::LineClient;

shell::testing::HeadlessProgram& program() {
  static const auto p = shell::testing::start_headless_program({});
  return *p;
}

bool ok(const std::optional<std::string>& answer) {
  if (!answer) return false;
  const base::json::Value v = base::json::Value::parse(*answer, nullptr, false);
  return v.is_object() && v.value("ok", false);
}

std::string pointer_request(const char* kind, geom::Point at) {
  return base::json::Value{{"id", 1},
                           {"method", "ui.pointer"},
                           {"params", {{"events", base::json::Value::array({{{"kind", kind}, {"x", at.x}, {"y", at.y}}})}}}}
      .dump();
}

/// The move gesture at 1,000 items, one "ui.pointer" request per event, with snapping as the
/// program's view has it by default.
void ui_pointer_move(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  LineClient client(program().port);
  if (!client.connected()) {
    state.SkipWithError("the program is not listening");
    return;
  }
  const doc::Document d = tools::bench::spread_of(items);
  const std::expected<format::Bytes, format::FormatError> bytes = format::save(d);
  if (!bytes) {
    state.SkipWithError("the document did not save");
    return;
  }
  const base::json::Value open{
      {"id", 1},
      {"method", "command"},
      {"params", {{"command", "file.openBytes"}, {"params", {{"name", "rows.vellumtrove"}, {"base64", base::base64::encode(*bytes)}}}}}};
  if (!ok(client.request(open.dump())) ||
      !ok(client.request(R"({"id":1,"method":"command","params":{"command":"edit.selectAll","params":{}}})"))) {
    state.SkipWithError("the document did not open");
    return;
  }
  // The program lays the spread out as the tools do.
  const tools::CanvasLayout layout = tools::CanvasLayout::make(d, false);
  engine::ToolContext ctx;
  ctx.document = d;
  ctx.selection = everything(d);
  ctx.layout = std::make_shared<const tools::CanvasLayout>(layout);
  const Path path = path_of(Gesture::move, *tools::selection_bounds(ctx),
                            layout.to_canvas(doc::SpreadRef::doc_spread(0), {35.0, 35.0}));
  for (auto _ : state) {
    std::vector<double> ms;
    if (!ok(client.request(pointer_request("down", path.press)))) state.SkipWithError("press failed");
    for (const geom::Point& at : path.drags) {
      const auto before = Clock::now();
      const bool done = ok(client.request(pointer_request("drag", at)));
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      if (!done) state.SkipWithError("drag failed");
    }
    if (!ok(client.request(pointer_request("up", path.drags.back())))) state.SkipWithError("release failed");
    report(state, ms);
  }
  state.counters["items"] = items;
}
BENCHMARK(ui_pointer_move)->Arg(1000)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
