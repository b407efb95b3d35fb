#pragma once
// The fixture of the process tests: the program on the headless host with a clean environment of
// the test's own (its home, settings folder and a free control port), run to a marker and ended by
// a signal, with a retry when the port was taken in between.

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shell/tests/control_client.h"
#include "shell/tests/process.h"
#include "shell/tests/temp_env.h"

namespace vt::shell::testing {

namespace fs = std::filesystem;

inline constexpr std::string_view k_log_line = "vellumtrove: Pellam Layout 0.14.0, log file ";
inline constexpr std::string_view k_failed_bind = "control server failed to bind";

inline void write(const fs::path& p, std::string_view text, fs::perms mode = fs::perms(0644)) {
  std::ofstream(p, std::ios::binary) << text;
  fs::permissions(p, mode);
}

inline fs::perms mode_of(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

struct Ended {
  int status = -1;
  std::string err;
  std::string out;
};

class HeadlessTest : public ::testing::Test {
 protected:
  HeadlessTest() {
    fs::create_directories(home());
    fs::create_directories(cfg());
  }
  [[nodiscard]] fs::path home() const { return tmp.path() / "home"; }
  [[nodiscard]] fs::path cfg() const { return tmp.path() / "cfg"; }

  /// A clean environment: the headless host, this test's own folders, a free port.
  [[nodiscard]] Process::Env env() const {
    return {{"PATH", "/usr/bin:/bin"},
            {"HOME", home().string()},
            {"ASAN_OPTIONS", "detect_leaks=0"},
            {"VELLUMTROVE_HEADLESS", "1"},
            {"VELLUMTROVE_CONFIG_DIR", cfg().string()},
            {"VELLUMTROVE_CONTROL_PORT", std::to_string(free_port())}};
  }

  /// Starts the program, waits until standard error shows `marker` (the start line of the log
  /// unless told otherwise), sends `sig` and waits for the end. A port taken between finding it and
  /// binding it is tried again with another.
  Ended run(const std::vector<std::string>& args, Process::Env e, std::string_view marker = k_log_line,
            int sig = SIGTERM) {
    for (int attempt = 0;; ++attempt) {
      Process p(VT_SHELL_EXE, args, e, tmp.path() / "out", tmp.path() / "err");
      const bool seen = p.wait_for(marker);
      if (seen) {
        // The start-up runs to its end before the host takes the signal.
        p.signal(sig);
      }
      const std::optional<int> status = p.wait_exit();
      Ended ended{status.value_or(-1), p.err(), read_file(tmp.path() / "out")};
      if (ended.err.find(k_failed_bind) != std::string::npos && attempt < 5 &&
          e.contains("VELLUMTROVE_CONTROL_PORT")) {
        e["VELLUMTROVE_CONTROL_PORT"] = std::to_string(free_port());
        continue;
      }
      EXPECT_TRUE(seen) << marker << " not seen in:\n" << ended.err;
      return ended;
    }
  }

  TempDir tmp;
  std::string env_port_;
};

inline bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace vt::shell::testing
