// A frame of key presses through the dispatcher to their hits: 1 and 20 key presses per frame,
// each resolved by the layout tracker and looked up in a keymap of 100 and of 1,000 commands with
// 4,096 overrides. The presses are the same at both sizes (bound once in both), so only the
// catalogue differs; "per_press" is the time of one press to its hit.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "keymap/bench/catalogue.h"
#include "keymap/toolkit.h"

namespace vt::keymap::bench {
namespace {

/// The text context is active and a panel focused.
const std::vector<std::string_view> k_contexts{"Text"};
const ActiveScopes k_active{k_contexts, std::string_view("Pages"), false};

/// Key events for the first bindings of the first commands whose trigger holds that one binding at
/// both sizes, in force in the active scopes, and which the tracker resolves back to the bound chord.
const std::vector<toolkit::Event>& presses() {
  static const std::vector<toolkit::Event> out = [] {
    const Keymap big = build(catalogue(1000), full_overrides(1000));
    const Keymap small = build(catalogue(100), full_overrides(100));
    std::vector<toolkit::Event> events;
    for (std::size_t i = 0; i < 100; ++i) {
      if (big.current(i).empty()) continue;
      const Trigger t = big.current(i).front().trigger;
      if (t.twice() || big.by_trigger().find(t.folded(big.platform())).size() != 1) continue;
      if (small.by_trigger().find(t.folded(small.platform())).size() != 1) continue;
      const Chord c = t.chord();
      if (std::holds_alternative<lookup::None>(big.lookup(c, false, k_active)) ||
          std::holds_alternative<lookup::None>(small.lookup(c, false, k_active)))
        continue;
      toolkit::KeyEvent e;
      e.key = e.physical = key::toolkit_name(c.key);
      e.mods.mac_cmd = e.mods.command = c.mods.cmd;
      e.mods.ctrl = c.mods.ctrl;
      e.mods.alt = c.mods.alt;
      e.mods.shift = c.mods.shift;
      if (Layout{}.resolve(KeyInput::from_toolkit(e, Platform::Mac)) != c) continue;
      events.push_back(std::move(e));
    }
    return events;
  }();
  return out;
}

void BM_Frame(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto per_frame = static_cast<std::size_t>(state.range(1));
  const Keymap km = build(catalogue(n), full_overrides(n));
  const std::vector<toolkit::Event>& all = presses();
  // Frames of `per_frame` presses, taken in turn from the list.
  std::vector<toolkit::Input> frames;
  for (std::size_t start = 0; start + per_frame <= all.size(); start += per_frame) {
    toolkit::Input in;
    in.events.assign(all.begin() + std::ptrdiff_t(start), all.begin() + std::ptrdiff_t(start + per_frame));
    frames.push_back(std::move(in));
  }
  Dispatcher d;
  std::size_t i = 0, hits = 0;
  double time = 0.0;
  for (auto _ : state) {
    toolkit::Input& in = frames[i++ % frames.size()];
    // A second apart: no press pairs with the last frame's into a double press.
    in.time = time += 1.0;
    Dispatcher::Frame f = d.dispatch(in, km, k_active);
    hits += f.hits.size();
    benchmark::DoNotOptimize(f);
  }
  if (hits != state.iterations() * per_frame) state.SkipWithError("a press found no hit");
  state.counters["per_press"] = benchmark::Counter(static_cast<double>(state.iterations() * per_frame),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["presses"] = static_cast<double>(all.size());
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{100, 1000}, {1, 20}})
    ->ArgNames({"commands", "keys"})
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::ranges::min_element(v); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::ranges::max_element(v); });

}  // namespace
}  // namespace vt::keymap::bench
