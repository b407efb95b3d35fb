#pragma once
// A benchmark loop over whole frames that reports the frame time's median and 99th percentile as
// the counters "p50_ms" and "p99_ms".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vt::bench {

/// The counters of frame times `ms` (sorted here).
inline void frame_counters(benchmark::State& state, std::vector<double>& ms) {
  std::ranges::sort(ms);
  const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
}

template <class Frame>
void frame_times(benchmark::State& state, Frame&& frame) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  frame_counters(state, ms);
}

}  // namespace vt::bench
