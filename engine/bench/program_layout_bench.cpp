// One-item commands and a page move by the items of a 21-page document (1,000 to 100,000 boxes),
// through the program's registry and seams as the shell builds its session, so that every
// after-edit step the program runs (auto-size, live captions, the composition's reflow) is paid:
// "object.bringToFront", "object.group", "guide.add", "object.align", "frame.create", and
// "layout.pages.move" on single and facing pages. Each should cost by what it changes, not by
// the items elsewhere.

#include "base/json.h"

#include <cstdio>

#include <benchmark/benchmark.h>

#include "engine/bench/items_kit.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;

/// The commands timed, told when the process ends, so that a profile collecting `timed` alone
/// (callgrind's --toggle-collect) gives the instructions of one command.
struct Timed {
  std::size_t commands = 0;
  ~Timed() { std::fprintf(stderr, "timed commands: %zu\n", commands); }
} g_timed;

[[gnu::noinline]] CmdResult timed(Session& session, std::string_view id, const Value& params) {
  ++g_timed.commands;
  return session.execute(id, params);
}

/// The command on the document as it was each time, the first spread's first `select` items
/// selected, in a session made as the shell makes its own.
void by_items(benchmark::State& state, std::string_view id, const Value& params, std::size_t select = 0,
              bool facing = true) {
  Session session(command_registry(), program_seams());
  items_kit::run_by_items(state, session, items_kit::with_items(static_cast<std::size_t>(state.range(0)), 21, facing),
                          id, params, select, true, timed, true);
}

void BM_ProgramBringToFront(benchmark::State& state) { by_items(state, "object.bringToFront", Value::object(), 1); }
void BM_ProgramGroupTwo(benchmark::State& state) { by_items(state, "object.group", Value::object(), 2); }
void BM_ProgramAddGuide(benchmark::State& state) {
  by_items(state, "guide.add", Value{{"orientation", "horizontal"}, {"position", 100.0}});
}
void BM_ProgramAlignTwo(benchmark::State& state) {
  by_items(state, "object.align", Value{{"edge", "left"}, {"to", "selection"}}, 2);
}
void BM_ProgramCreateFrame(benchmark::State& state) {
  by_items(state, "frame.create", Value{{"rect", {30.0, 30.0, 60.0, 60.0}}});
}
void BM_ProgramMovePageSingle(benchmark::State& state) {
  by_items(state, "layout.pages.move", Value{{"from", 1}, {"to", 2}}, 0, false);
}
void BM_ProgramMovePageFacing(benchmark::State& state) {
  by_items(state, "layout.pages.move", Value{{"from", 1}, {"to", 2}});
}

BENCHMARK(BM_ProgramBringToFront)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgramGroupTwo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgramAddGuide)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgramAlignTwo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgramCreateFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgramMovePageSingle)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgramMovePageFacing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
