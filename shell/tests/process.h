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
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shell/tests/temp_env.h"

namespace vt::shell::testing {

/// How long a test step waits for the frame, event or state it needs: far above the usual time even
/// on a machine loaded by other work, so that only what never comes runs it out. A wait still ends
/// as soon as what it waits for holds.
inline constexpr std::chrono::seconds k_patience{120};

/// Asks `done` again and again, `every` apart, until it holds (true) or `limit` has passed (false).
template <class Done>
bool eventually(Done&& done, std::chrono::steady_clock::duration limit = k_patience,
                std::chrono::milliseconds every = std::chrono::milliseconds(50)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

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
  ~Process() { end(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& o) noexcept
      : pid_(std::exchange(o.pid_, -1)), err_(std::move(o.err_)), status_(std::exchange(o.status_, std::nullopt)) {}
  /// Ends the child this one ran (if it still runs) and takes over `o`'s.
  Process& operator=(Process&& o) noexcept {
    if (this != &o) {
      end();
      pid_ = std::exchange(o.pid_, -1);
      err_ = std::move(o.err_);
      status_ = std::exchange(o.status_, std::nullopt);
    }
    return *this;
  }

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] std::string err() const { return read_file(err_); }

  /// Waits until standard error holds `text` (true), the process ended or the limit passed.
  bool wait_for(std::string_view text, std::chrono::seconds limit = k_patience) {
    return wait_for_any({text}, limit).has_value();
  }
  /// Waits until standard error holds one of `texts`: the first of them it holds, none when the
  /// process ended or the limit passed without any.
  std::optional<std::string_view> wait_for_any(std::initializer_list<std::string_view> texts,
                                               std::chrono::seconds limit = k_patience) {
    std::optional<std::string_view> seen;
    const auto held = [&] {
      const std::string now = err();
      for (const std::string_view t : texts)
        if (now.find(t) != std::string::npos) return seen = t, true;
      return false;
    };
    (void)eventually([&] { return held() || (ended() && !held()); }, limit);
    return seen;
  }
  void signal(int sig) const { ::kill(pid_, sig); }
  /// The exit status, or 128 + the signal that ended it; none when it still ran at the limit (it is
  /// killed then).
  std::optional<int> wait_exit(std::chrono::seconds limit = k_patience) {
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
  void end() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      int s = 0;
      ::waitpid(pid_, &s, 0);
    }
    pid_ = -1;
  }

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

/// `program` started with `env`, whose control port another program can take between its choosing
/// and the program's binding it: the program is then started again on another port, a few times
/// over. `env` names the port it listens on (or the last one tried).
inline Process start_on_own_port(const std::filesystem::path& program, const std::vector<std::string>& args,
                                 Process::Env& env, const std::filesystem::path& out,
                                 const std::filesystem::path& err) {
  constexpr std::string_view listening = "control server listening on", failed = "control server failed to bind";
  Process p(program, args, env, out, err);
  for (int attempt = 1; attempt < 5 && p.wait_for_any({listening, failed}) == failed; ++attempt) {
    env["VELLUMTROVE_CONTROL_PORT"] = std::to_string(free_port());
    p = Process(program, args, env, out, err);
  }
  return p;
}

}  // namespace vt::shell::testing
