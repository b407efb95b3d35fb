#pragma once
// Figures of the shell's benchmarks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vt::shell::bench {

/// The value at fraction `p` of the sorted samples (nearest rank below).
inline double percentile(std::vector<double> v, double p) {
  const auto at = static_cast<std::size_t>(static_cast<double>(v.size() - 1) * p);
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  return v[at];
}

/// The median and 99th percentile of a window benchmark's frame times as its counters, and the
/// slowest frame when `with_max`.
inline void frame_counters(benchmark::State& state, std::vector<double> ms, bool with_max = false) {
  if (ms.empty()) return;
  std::ranges::sort(ms);
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  if (with_max) state.counters["max_ms"] = ms.back();
}

/// `frame()` (its milliseconds) run `warm_up` times untimed, then once an iteration into the
/// frame counters.
template <class Frame>
void timed_frames(benchmark::State& state, Frame&& frame, int warm_up = 30) {
  for (int i = 0; i < warm_up; ++i) (void)frame();
  std::vector<double> ms;
  for (auto _ : state) ms.push_back(frame());
  frame_counters(state, std::move(ms));
}

/// A benchmark of a panel in a window's column: `w.open()`, the content `state.range(0)` picks, then
/// frames of `w.column()` timed, scrolling `step` points further each; false (the state marked)
/// when no window opens.
template <class W>
bool column_frames(benchmark::State& state, W& w, float step) {
  if (!w.open()) {
    state.SkipWithError("no window");
    return false;
  }
  w.content = decltype(w.content)(state.range(0));
  timed_frames(state, [&] {
    const double ms = w.timed_column_frame([&] { w.column(); });
    w.scroll += step;
    return ms;
  });
  return true;
}

}  // namespace vt::shell::bench
