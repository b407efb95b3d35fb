#pragma once
// The program as a child process for the process tests: a clean environment of the test's own,
// standard output and error to files, waits bounded by a deadline, and a free loopback port.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/tests/temp_env.h"

namespace vt::shell::testing {

/// A port that was free a moment ago (bound to 0, then closed); a start that finds it taken again
/// sees "failed to bind" and tries another.
inline std::uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

class Process {
 public:
  using Env = std::map<std::string, std::string>;
  Process(const std::filesystem::path& program, const std::vector<std::string>& args, const Env& env,
          const std::filesystem::path& out, const std::filesystem::path& err)
      : err_(err) {
    std::vector<std::string> argv_text{program.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& s : argv_text) argv.push_back(s.data());
    for (auto& s : env_text) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    // Emptied here, not in the child, so that no wait reads an earlier run's output.
    std::ofstream(out, std::ios::trunc).close();
    std::ofstream(err, std::ios::trunc).close();
    pid_ = ::fork();
    if (pid_ == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int o = ::open(out.c_str(), O_WRONLY | O_APPEND);
      const int e = ::open(err.c_str(), O_WRONLY | O_APPEND);
      ::dup2(in, 0);
      ::dup2(o, 1);
      ::dup2(e, 2);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~Process() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      int s = 0;
      ::waitpid(pid_, &s, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] std::string err() const { return read_file(err_); }

  /// Waits until standard error holds `text` (true), the process ended or the limit passed.
  bool wait_for(std::string_view text, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (err().find(text) != std::string::npos) return true;
      if (ended()) return err().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void signal(int sig) const { ::kill(pid_, sig); }
  /// The exit status, or 128 + the signal that ended it; none when it still ran at the limit (it is
  /// killed then).
  std::optional<int> wait_exit(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ended()) {
      if (std::chrono::steady_clock::now() >= end) {
        ::kill(pid_, SIGKILL);
        while (!ended()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }

  /// Whether the child has exited (reaping it once it has).
  bool ended() {
    if (status_) return true;
    int s = 0;
    if (::waitpid(pid_, &s, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    return true;
  }

 private:

  pid_t pid_ = -1;
  std::filesystem::path err_;
  std::optional<int> status_;
};

/// The environment of the program in its desktop window on the test's display: its own home and
/// settings folder inside `dir`, the display, the runtime folder and the software renderer's
/// threads as the display wrapper set them.
inline Process::Env desktop_env(const std::filesystem::path& dir, std::uint16_t port) {
  const auto env_or = [](const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return std::string(v != nullptr ? v : fallback);
  };
  std::filesystem::create_directories(dir / "home");
  return {{"PATH", "/usr/bin:/bin"},
          {"HOME", (dir / "home").string()},
          {"DISPLAY", env_or("DISPLAY", ":0")},
          {"XAUTHORITY", env_or("XAUTHORITY", "")},
          {"XDG_RUNTIME_DIR", env_or("XDG_RUNTIME_DIR", dir.c_str())},
          {"LP_NUM_THREADS", env_or("LP_NUM_THREADS", "2")},
          {"ASAN_OPTIONS", env_or("ASAN_OPTIONS", "detect_leaks=0")},
          {"VELLUMTROVE_CONFIG_DIR", (dir / "cfg").string()},
          {"VELLUMTROVE_CONTROL_PORT", std::to_string(port)}};
}

}  // namespace vt::shell::testing
