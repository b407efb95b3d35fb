#pragma once
// Caches left as a user's command finds them after the program has drawn or worked elsewhere:
// every cache line the process had is pushed out by writing a buffer larger than the last level.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace vt::engine::bench {

/// Writes one byte per line of a buffer twice the last-level cache of the machines we measure on (32 MiB),
/// so that nothing timed next finds its code or data there. Untimed: call it with the clock paused.
inline void evict_caches() {
  static std::vector<char> buffer(std::size_t{64} << 20);
  for (std::size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<char>(buffer[i] + 1);
  benchmark::ClobberMemory();
}

}  // namespace vt::engine::bench
