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

}  // namespace vt::shell::bench
