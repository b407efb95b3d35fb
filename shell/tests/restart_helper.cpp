// A program for the relaunch test. Its first image holds what the program holds when a relaunch
// comes (the log file, the control listener, a recovery run folder's lock), notes which of its
// descriptors are not close-on-exec, opens one more the way a library might (without
// close-on-exec), and calls `restart`. The new image (same process) writes its
// process id, its arguments and the descriptors it inherited, then waits for the test's "done".

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/recovery/runs.h"
#include "format/atomic.h"
#include "shell/control_server.h"
#include "shell/gpu/startup.h"
#include "shell/logging.h"

namespace {

namespace fs = std::filesystem;

fs::path g_dir;

void note(const std::string& key, const std::string& value) {
  // "e": the report itself is never inherited.
  if (std::FILE* f = std::fopen((g_dir / "report.txt").c_str(), "ae")) {
    std::fprintf(f, "%s\t%s\n", key.c_str(), value.c_str());
    std::fclose(f);
  }
}

/// The open descriptors but the listing's own.
std::vector<int> descriptors() {
  std::vector<int> out;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return out;
  const int own = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    if (fd != own) out.push_back(fd);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

std::string target(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

int g_replaced = 0;
void count_replacements(vt::format::AtomicStep step, int) {
  if (step == vt::format::AtomicStep::renamed) ++g_replaced;
}

std::vector<std::string> cmdline() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> out;
  for (std::string arg; std::getline(in, arg, '\0');) out.push_back(arg);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = std::getenv("VT_HELPER_DIR");
  const char* port = std::getenv("VT_HELPER_PORT");
  if (dir == nullptr || port == nullptr) return 2;
  g_dir = dir;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool after = std::find(args.begin(), args.end(), "queued.idml") != args.end();

  if (after) {
    note("pid after", std::to_string(::getpid()));
    const std::vector<std::string> line = cmdline();
    for (std::size_t i = 1; i < line.size(); ++i) note("arguments after", line[i]);
    std::string fds;
    for (int fd : descriptors()) fds += (fds.empty() ? "" : " ") + std::to_string(fd);
    note("descriptors after", fds);
    std::fprintf(stderr, "after exec\n");
    std::fflush(stderr);
    for (int i = 0; i < 3000 && !fs::exists(g_dir / "done"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
  }

  if (std::getenv("VT_HELPER_TOO_LONG") != nullptr) {
    // A relaunch the system refuses (one argument past its limit of 128 KiB): the record's
    // "trying" is taken out for the exec and given back when it fails.
    auto fallback = vt::shell::gpu::backend::Fallback::begin(g_dir / "gpu.json", "0.14.0", {});
    if (!fallback) return 8;
    vt::format::set_atomic_step_hook(count_replacements);
    vt::shell::gpu::Startup startup(std::move(fallback), {}, args);
    const std::string error = vt::shell::gpu::restart({std::string(256 * 1024, 'x')}, startup);
    note("restart failed", error);
    note("replaced", std::to_string(g_replaced));
    std::ifstream in(g_dir / "gpu.json");
    note("record after", std::string(std::istreambuf_iterator<char>(in), {}));
    return 3;
  }
  // What the test harness left open is not the program's.
  ::syscall(SYS_close_range, 3u, ~0u, 0u);
  note("pid before", std::to_string(::getpid()));
  vt::shell::logging::AppLogger logger(vt::shell::logging::Filter::parse("info"), 2);
  if (!logger.attach_dir(g_dir / "logs")) return 4;
  auto control = vt::shell::control_server::start(static_cast<std::uint16_t>(std::atoi(port)), [] {});
  if (!control.port) return 5;
  auto run = vt::engine::recovery::run_dir(g_dir / "Recovery");
  if (!run) return 6;
  note("lock", (*run / std::string(vt::engine::recovery::k_lock_name)).string());
  for (int fd : descriptors()) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0)
      note("not close-on-exec before", std::to_string(fd) + " " + target(fd));
  }
  // As a library might leave one: not close-on-exec. The relaunch must not pass it on either.
  if (::open((g_dir / "library.txt").c_str(), O_WRONLY | O_CREAT, 0600) < 0) return 7;
  vt::shell::gpu::Startup startup(std::nullopt, {"Old"}, args);
  startup.opening(std::vector<std::string>{"queued.idml"});
  const std::string error = vt::shell::gpu::restart({"Old", "Gl:llvmpipe"}, startup);
  note("restart failed", error);
  return 3;
}
