// What the shortcuts dialog asks of a keymap each frame and over a session: the conflicts of the
// whole keymap at doubling sizes, and an edit session of 500 steps, its size estimate set beside
// the growth of the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "keymap/bench/catalogue.h"
#include "keymap/editor.h"

namespace {

using namespace vt::keymap;
using namespace vt::keymap::bench;

std::size_t bindings_of(const Keymap& km) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < km.size(); ++i) n += km.current(i).size();
  return n;
}

void run_conflicts(benchmark::State& state, const Keymap& km) {
  std::size_t found = 0;
  for (auto _ : state) {
    auto all = km.conflicts();
    found = all.size();
    benchmark::DoNotOptimize(all);
  }
  state.counters["bindings"] = static_cast<double>(bindings_of(km));
  state.counters["conflicts"] = static_cast<double>(found);
}

void BM_Conflicts(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Keymap km = build(catalogue(n), full_overrides(n));
  run_conflicts(state, km);
}
BENCHMARK(BM_Conflicts)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Conflicts that grow as the bindings do: commands 2k and 2k + 1 share one chord, so n commands
// make n / 2 conflicts (past the 1,664 chords, double presses); what remains is the cost of the walk itself per doubling.
void BM_ConflictsPaired(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto chords = all_chords();
  std::vector<Bindable> entries;
  for (std::size_t i = 0; i < n; ++i)
    entries.push_back(Bindable(CommandRef(fmt::format("paired.command{:04}", i)), "Paired", Scope::app())
                          .with_default(Binding(Trigger(chords[i / 2 % chords.size()], i / 2 >= chords.size()))));
  const Keymap km = Keymap(std::move(entries), scopes(), Platform::Mac);
  run_conflicts(state, km);
}
BENCHMARK(BM_ConflictsPaired)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

/// The peak resident set so far, in bytes.
double peak_resident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
  return 0;
}

void BM_Session500(benchmark::State& state) {
  const auto chords = all_chords();
  for (auto _ : state) {
    state.PauseTiming();
    Keymap km = build(catalogue(1000), full_overrides(1000));
    const double before = peak_resident();
    state.ResumeTiming();
    EditSession session = EditSession::begin(km);
    for (std::size_t i = 0; i < 500; ++i)
      session.assign(km, km.entries()[i * 2].command, Binding(Trigger(chords[(i * 13 + 7) % chords.size()])), OnClash::KeepBoth);
    state.PauseTiming();
    state.counters["steps"] = static_cast<double>(session.undo_steps().size());
    state.counters["estimate_MiB"] = static_cast<double>(session.undo_size()) / (1 << 20);
    state.counters["peak_growth_MiB"] = (peak_resident() - before) / (1 << 20);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Session500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
