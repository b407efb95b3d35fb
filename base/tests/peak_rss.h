#pragma once
// The kernel's count of this process's resident memory, for benchmarks that report peak memory:
// the high-water mark is reset first, so that it then measures one run.

#include <cstring>
#include <fstream>
#include <string>

namespace vt::test_tools {

/// A "VmRSS:"-style field of /proc/self/status in KiB; 0 when absent.
inline long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return 0;
}

/// Resets the peak resident size to the current one; that size in KiB.
inline long reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return status_kb("VmRSS:");
}

/// MiB resident at the peak since the reset that returned `base_kb`, above that base.
inline double peak_rss_mb_above(long base_kb) { return static_cast<double>(status_kb("VmHWM:") - base_kb) / 1024.0; }

}  // namespace vt::test_tools
