// The object family's costs by document size: "frame.grid" per cell for grids of 1,000 and 10,000
// text frames (the time per cell must not grow with the cells made), and "object.lock" on 1,000
// selected items in documents of 5,000 and 50,000 items (at most 1.5 times apart).

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

void BM_FrameGridPerCell(benchmark::State& state) {
  const auto rows = state.range(0);
  const Value params{{"rect", {0.0, 0.0, 1000.0, 1000.0}}, {"cols", 100}, {"rows", rows}, {"content", "text"},
                     {"gutter", 1.0}};
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<Session>();
    session->add_document(DocState(kit::document("Grid")));
    state.ResumeTiming();
    benchmark::DoNotOptimize(session->execute("frame.grid", params));
    // Closing the grown document frees every cell's frame and story, scattered over the heap: a
    // cost of the session's end, not of the command.
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.counters["per_cell"] =
      benchmark::Counter(static_cast<double>(100 * rows), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

// Undo steps the lock bench keeps. Each command keeps the version before it as an undo step, and
// under the default limit of 1,000 every timed command would grow the heap by its copies (about
// 660 page faults a command), more the longer a run. With a small limit, filled before timing,
// every timed command makes a version and drops the oldest, as any command does in a session
// whose history is full: the cost of both is counted, and it does not change over the run.
constexpr std::size_t k_lock_history = 16;

void BM_LockThousand(benchmark::State& state) {
  const auto items = static_cast<std::size_t>(state.range(0));
  Session session;
  doc::Document d = kit::document("Items");
  std::vector<doc::ItemId> selected;
  for (std::size_t k = 0; k < items; ++k) {
    const doc::ItemId id = doc::page_kit::put(d, 0, static_cast<double>(k % 500), static_cast<double>(k % 500) + 5.0);
    if (k % (items / 1000) == 0 && selected.size() < 1000) selected.push_back(id);
  }
  d.forget_item_index();
  DocState docstate(std::move(d));
  docstate.history.limit = k_lock_history;
  session.add_document(std::move(docstate));
  const doc::Selection selection = doc::Selection::of_items(selected);
  // Untimed: the id index, built once per document on the first lookup, and a full history.
  for (std::size_t k = 0; k <= k_lock_history; ++k) {
    session.active()->selection = selection;
    (void)session.execute("object.lock", Value::object());
  }
  for (auto _ : state) {
    session.active()->selection = selection;
    benchmark::DoNotOptimize(session.execute("object.lock", Value::object()));
  }
  state.counters["items"] = static_cast<double>(items);
  // What one more edit copies: the chunks of the spread's list it does not share with the list
  // before it, and the handles they hold.
  const base::Shared<doc::Document> prior = session.active()->doc;
  session.active()->selection = selection;
  (void)session.execute("object.lock", Value::object());
  const doc::ItemList& now = (*session.active()->doc->spreads)[0]->items;
  double handles = 0;
  (void)now.any_changed(
      &(*prior->spreads)[0]->items,
      [&](const auto&, const auto&) {
        ++handles;
        return true;
      },
      [](std::size_t, const auto&) { return false; });
  state.counters["chunks"] = static_cast<double>(now.chunk_count());
  state.counters["handles_copied"] = handles;
}

BENCHMARK(BM_FrameGridPerCell)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LockThousand)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace vt::engine
