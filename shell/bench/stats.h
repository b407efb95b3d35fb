#pragma once
// Figures of the shell's benchmarks.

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

}  // namespace vt::shell::bench
