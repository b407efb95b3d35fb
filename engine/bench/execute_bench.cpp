// What a command costs around its own work, by how long the undo histories are: a query and a small
// edit on the active one of ten documents, each with 1, 1,000 or 10,000 undo steps, and the push of
// one undo step on its own. Neither the snapshot of every document state that fault containment
// takes nor the undo step the edit pushes may grow with the history.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

const Registry& registry() {
  static const Registry r(std::vector<CommandSpec>{
      {.id = "q.count", .label = "Count", .params = "{}",
       .run = [](Session& s, const Value&) -> CmdResult { return Value(s.active()->doc->page_count()); }},
      {.id = "e.rename", .label = "Rename", .params = "{}",
       .run =
           [](Session& s, const Value&) -> CmdResult {
             return s.edit([](doc::Document& d, doc::Selection&) -> CmdResult {
               d.title[0] = d.title[0] == 'A' ? 'B' : 'A';
               return Value();
             });
           },
       .acts = true,
       .edits = true},
  });
  return r;
}

/// Ten documents with `steps` undo steps each, the last one active. The limit keeps each history at
/// that length while the edits run.
std::unique_ptr<Session> session_with_history(std::size_t steps) {
  auto session = std::make_unique<Session>(registry(), kit::recording_seams(std::make_shared<kit::Calls>()));
  for (int d = 0; d < 10; ++d) {
    session->add_document(DocState(kit::document("A", 4)));
    session->active()->history.limit = steps;
    for (std::size_t k = 0; k < steps; ++k) (void)session->execute("e.rename", Value::object());
  }
  return session;
}

void run(benchmark::State& state, std::string_view id) {
  const auto session = session_with_history(static_cast<std::size_t>(state.range(0)));
  const Value params = Value::object();
  for (auto _ : state) benchmark::DoNotOptimize(session->execute(id, params));
  state.counters["undo_steps"] = static_cast<double>(session->active()->history.undo.size());
}

void BM_Query(benchmark::State& state) { run(state, "q.count"); }
void BM_SmallEdit(benchmark::State& state) { run(state, "e.rename"); }

/// The history's own part of an edit, as the command runner does it: a copy of the history kept
/// while one step is pushed past the limit. Every step holds one document value, so that the
/// memory held does not grow with the length and only the list's work is measured.
void BM_PushUndoUnderASnapshot(benchmark::State& state) {
  const auto steps = static_cast<std::size_t>(state.range(0));
  const base::Shared<doc::Document> doc(kit::document("A", 4));
  History h;
  h.limit = steps;
  for (std::size_t k = 0; k < steps; ++k) push_undo(h, HistoryEntry{{}, "Rename", doc});
  for (auto _ : state) {
    const History snapshot = h;
    push_undo(h, HistoryEntry{{}, "Rename", doc});
    benchmark::DoNotOptimize(snapshot);
  }
  state.counters["undo_steps"] = static_cast<double>(h.undo.size());
}

BENCHMARK(BM_Query)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallEdit)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushUndoUnderASnapshot)->Arg(1)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
