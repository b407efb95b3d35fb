// What a keymap costs: building one from a catalogue with the reserved chords and a full set of
// overrides, reloading it, copying it (sharing the catalogue, and as a deep copy) and looking up a
// press. The catalogue is shaped like the application's: dotted command ids, a menu path each,
// most commands in "Application", some in panels and the text context, tools in families, one or
// two defaults each; the overrides hold 4,096 entries, one per command (a fifth with two texts)
// and the rest for commands the catalogue does not have, as an imported set brings.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "keymap/bench/catalogue.h"

namespace {

using namespace vt::keymap;
using namespace vt::keymap::bench;

void BM_Build(benchmark::State& state) {
  const auto entries = catalogue(1000);
  const Overrides o = full_overrides(1000);
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = entries;
    Overrides o_copy = o;
    state.ResumeTiming();
    Keymap km = build(std::move(copy), std::move(o_copy));
    benchmark::DoNotOptimize(km);
  }
}
BENCHMARK(BM_Build)->Unit(benchmark::kMicrosecond);

void BM_Reload(benchmark::State& state) {
  Keymap km = build(catalogue(1000), full_overrides(1000));
  for (auto _ : state) {
    km.reload();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMicrosecond);

void BM_CopyShared(benchmark::State& state) {
  const Keymap km = build(catalogue(1000), full_overrides(1000));
  for (auto _ : state) {
    Keymap copy = km;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyShared)->Unit(benchmark::kMicrosecond);

void BM_CopyDeep(benchmark::State& state) {
  const Keymap km = build(catalogue(1000), full_overrides(1000));
  for (auto _ : state) {
    Keymap copy = km.deep_copy();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyDeep)->Unit(benchmark::kMicrosecond);

// The same presses at every catalogue size: the first bindings of the first 100 commands whose
// trigger holds that one binding even in the 1,000-command keymap, so that only the size of the
// catalogue differs. The text context is active and a panel focused.
const std::vector<Chord>& presses() {
  static const std::vector<Chord> out = [] {
    const Keymap big = build(catalogue(1000), full_overrides(1000));
    std::vector<Chord> chords;
    for (std::size_t i = 0; i < 100; ++i) {
      if (big.current(i).empty()) continue;
      const Trigger t = big.current(i).front().trigger;
      if (!t.twice() && big.by_trigger().find(t.folded(big.platform())).size() == 1) chords.push_back(t.chord());
    }
    return chords;
  }();
  return out;
}

void BM_Lookup(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Keymap km = build(catalogue(n), full_overrides(n));
  const std::vector<Chord>& chords = presses();
  const std::vector<std::string_view> contexts{"Text"};
  const ActiveScopes active{contexts, std::string_view("Pages"), false};
  std::size_t i = 0;
  for (auto _ : state) {
    auto hit = km.lookup(chords[i++ % chords.size()], false, active);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["presses"] = static_cast<double>(chords.size());
}
BENCHMARK(BM_Lookup)->Arg(100)->Arg(1000);

}  // namespace
