// The program's own start: the logger from the first step, the log file in the settings folder,
// the portable-mode warning, and the flags the log file is opened with.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shell/tests/temp_env.h"

namespace vt::shell {
namespace {

using std::filesystem::path;
using testing::read_file;
using testing::TempDir;

// Without a display the start ends after the settings step, the window failing to open.
constexpr int k_no_window = 1;
constexpr std::string_view k_no_window_line = "vellumtrove: the window could not be opened: ";

// Runs `program` with a clean environment of HOME, the settings override (when given) and
// `prefix` before it, standard error to `err`; gives the exit status. SDL is held to X11, which
// fails at once without a display (its other drivers write notes of their own to standard error).
int run_program(const std::string& prefix, const path& program, const path& home, const std::string& config,
                const path& err) {
  const std::string command = fmt::format(
      "env -i PATH=/usr/bin:/bin HOME='{}' ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 {} {} '{}' --sample "
      ">/dev/null 2>'{}'",
      home.string(), config, prefix, program.string(), err.string());
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StartupTest, TheLogFileIsAttachedCloseOnExecWithTheStartLine) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  TempDir tmp;
  const path config = tmp.path() / "cfg";
  const path trace = tmp.path() / "trace.txt";
  ASSERT_EQ(run_program(fmt::format("strace -f -qq -e trace=openat -o '{}'", trace.string()), VT_SHELL_EXE,
                        tmp.path(), fmt::format("VELLUMTROVE_CONFIG_DIR='{}'", config.string()), tmp.path() / "err"),
            k_no_window);
  const path log = config / "logs" / "vellumtrove.log";
  const std::string text = read_file(log);
  EXPECT_NE(text.find(fmt::format("INFO  [main] vellumtrove: Pellam Layout 0.14.0, log file {}\n", log.string())),
            std::string::npos)
      << text;
  // Every record went to both; standard error ends with the plain line about the window.
  const std::string err = read_file(tmp.path() / "err");
  EXPECT_TRUE(err.starts_with(text)) << err;
  EXPECT_TRUE(err.substr(std::min(text.size(), err.size())).starts_with(k_no_window_line)) << err;
  std::istringstream lines(read_file(trace));
  int opens = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(log.string()) == std::string::npos) continue;
    ++opens;
    EXPECT_NE(line.find("O_CLOEXEC"), std::string::npos) << line;
  }
  EXPECT_EQ(opens, 1);
  // No graphics processor was reached: the backend record is left as good, so that the next start
  // does not count OpenGL as failed.
  EXPECT_EQ(read_file(config / "gpu.json"), "{\n  \"version\": \"0.14.0\",\n  \"trying\": null,\n  \"failed\": []\n}");
}

TEST(StartupTest, UnwritablePortableFolderIsLoggedAndTheUsualFolderUsed) {
  TempDir tmp;
  const path bin = tmp.path() / "bin";
  std::filesystem::create_directory(bin);
  std::filesystem::copy_file(VT_SHELL_EXE, bin / "vellumtrove");
  std::filesystem::permissions(bin / "vellumtrove", std::filesystem::perms::owner_all);
  std::ofstream(bin / "portable.txt") << "";
  std::ofstream(bin / "VellumtroveData") << "a file where the folder would go";
  ASSERT_EQ(run_program("", bin / "vellumtrove", tmp.path(), "", tmp.path() / "err"), k_no_window);
  const std::string text = read_file(tmp.path() / ".config" / "vellumtrove" / "logs" / "vellumtrove.log");
  EXPECT_NE(text.find(fmt::format("WARN  [main] vellumtrove: portable mode is off: {} cannot be written; settings and "
                                  "recovery use the usual folders\n",
                                  (bin / "VellumtroveData").string())),
            std::string::npos)
      << text;
  // The same start with the folder writable: everything lives beside the program.
  std::filesystem::remove(bin / "VellumtroveData");
  ASSERT_EQ(run_program("", bin / "vellumtrove", tmp.path(), "", tmp.path() / "err"), k_no_window);
  EXPECT_TRUE(std::filesystem::exists(bin / "VellumtroveData" / "logs" / "vellumtrove.log"));
  // A settings folder that cannot hold a log: the warning goes to standard error and the start
  // goes on.
  std::ofstream(tmp.path() / "blocked") << "";
  ASSERT_EQ(run_program("", VT_SHELL_EXE, tmp.path(), fmt::format("VELLUMTROVE_CONFIG_DIR='{}'", (tmp.path() / "blocked").string()),
                        tmp.path() / "err"),
            k_no_window);
  EXPECT_NE(read_file(tmp.path() / "err").find(fmt::format("WARN  [main] vellumtrove: no log file: {}: ",
                                                           (tmp.path() / "blocked" / "logs").string())),
            std::string::npos)
      << read_file(tmp.path() / "err");
  // An empty override: no settings folder and no log file, and the start still succeeds.
  const path elsewhere = tmp.path() / "h2";
  std::filesystem::create_directory(elsewhere);
  ASSERT_EQ(run_program("", VT_SHELL_EXE, elsewhere, "VELLUMTROVE_CONFIG_DIR=", tmp.path() / "err"), k_no_window);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

}  // namespace
}  // namespace vt::shell
