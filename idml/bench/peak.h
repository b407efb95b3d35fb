#pragma once
// The peak resident growth of one run of a piece of work, measured in a child process whose free
// heap was returned and whose peak was reset first, so that earlier work of the run takes no part.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace vt::idml::bench {

inline std::uint64_t high_water_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    std::uint64_t kib = 0;
    if (key == "VmHWM:" && status >> kib) return kib;
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

/// KiB the peak grew by while `work` ran once in a child; 0 when no child could be made.
template <typename Work>
std::uint64_t peak_growth_kib(const Work& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return 0;
  const pid_t child = ::fork();
  if (child == 0) {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::uint64_t before = high_water_kib();
    work();
    const std::uint64_t grown = high_water_kib() - before;
    (void)!::write(pipe_fds[1], &grown, sizeof grown);
    ::_exit(0);
  }
  std::uint64_t grown = 0;
  (void)!::read(pipe_fds[0], &grown, sizeof grown);
  ::waitpid(child, nullptr, 0);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  return grown;
}

}  // namespace vt::idml::bench
