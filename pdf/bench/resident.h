#pragma once
// The process's resident set as the kernel counts it, for the memory counters of the benchmarks.

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace vt::pdf::bench {

/// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when missing.
inline double status_bytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
      return std::atof(line.c_str() + key.size() + 1) * 1024;
  }
  return 0;
}

/// Sets the kernel's peak resident set to the current one, so that VmHWM counts from here; false
/// where the kernel does not allow it.
inline bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

/// The process's peak resident set so far in bytes (getrusage's, never reset).
inline double peak_rss_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) * 1024;
}

}  // namespace vt::pdf::bench
