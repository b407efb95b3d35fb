#include "update/process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "update/tests/files.h"

namespace vt::update::process {
namespace {

using update::test_files::read_file;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Command sh(std::string script) {
  Command c = command("sh");
  c.arg("-c").arg(std::move(script));
  return c;
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

/// The pid a script wrote to `file`, once it is there.
pid_t pid_in(const fs::path& file) {
  for (int i = 0; i < 200; ++i) {
    const std::string text = read_file(file);
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

TEST(RunCommand, MessagesFollowTheExitStatusAndStandardError) {
  struct Case {
    const char* script;
    std::expected<std::string, std::string> want;
  };
  const Case cases[] = {
      {"printf 'out\\n'", std::string("out\n")},
      {"printf '  \\n it broke \\n\\n' >&2; exit 1", std::unexpected(std::string("it broke"))},
      {"printf 'ignored'; exit 1", std::unexpected(std::string("sh failed (exit status 1)"))},
      {"printf ' \\n' >&2; exit 3", std::unexpected(std::string("sh failed (exit status 3)"))},
      {"kill -9 $$", std::unexpected(std::string("sh failed (signal 9)"))},
      // Invalid bytes are replaced, the rest kept as it is.
      {"printf 'a\\377b'", std::string("a\xEF\xBF\xBD" "b")},
  };
  for (const Case& c : cases) EXPECT_EQ(run_command(sh(c.script), "sh", 10s), c.want) << c.script;
  EXPECT_EQ(run("vt-no-such-tool-here", {}, 10s),
            std::unexpected(std::string("couldn't start vt-no-such-tool-here (No such file or directory)")));
  EXPECT_EQ(capture("sh", {"-c", "echo hi"}, 10s), std::optional<std::string>("hi\n"));
  EXPECT_EQ(capture("sh", {"-c", "echo hi; exit 2"}, 10s), std::nullopt);
}

TEST(RunCommand, ArgumentsReachTheToolAsTheyAre) {
  const std::string tricky = "a b; $(rm -rf /) 'q' \"d\" *";
  EXPECT_EQ(run("printf", {"%s|", tricky, ""}, 10s), std::string(tricky + "||"));
}

TEST(RunCommand, OutputKeepsAtMostTheCapAndDrainsTheRest) {
  for (const std::size_t n : {k_capture_cap - 1, k_capture_cap, k_capture_cap + 1, std::size_t{9} << 20}) {
    const auto got = run_command(sh("head -c " + std::to_string(n) + " /dev/zero; echo done >&2"), "sh", 60s);
    ASSERT_TRUE(got) << n;
    EXPECT_EQ(got->size(), std::min(n, k_capture_cap)) << n;
  }
  // Standard error has its own cap, and a tool that ends after flooding it still ends.
  auto ran = exchange(sh("head -c 3000 /dev/zero >&2; head -c 10 /dev/zero; exit 5"),
                      Options{.input = std::nullopt, .cap = 1000, .limit = 60s});
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->err.size(), 1000u);
  EXPECT_EQ(ran->out.size(), 10u);
  EXPECT_EQ(ran->status, 5);
}

TEST(RunCommand, AToolPastItsLimitIsEndedAndReaped) {
  test_files::TempDir d;
  struct Case {
    std::string script;
    const char* why;
  };
  // The second ignores SIGTERM, which an exec keeps: only SIGKILL ends it.
  const Case cases[] = {{"echo $$ > '" + (d.path / "a").string() + "'; exec sleep 30", "SIGTERM"},
                        {"trap '' TERM; echo $$ > '" + (d.path / "b").string() + "'; exec sleep 30", "SIGKILL"}};
  const char* files[] = {"a", "b"};
  for (int i = 0; i < 2; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto got = run_command(sh(cases[i].script), "sleepy", 1s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(got, std::unexpected(std::string("sleepy didn't finish within 1 seconds"))) << cases[i].why;
    EXPECT_LT(took, 1s + k_term_grace + 1s) << cases[i].why;
    const pid_t pid = pid_in(d.path / files[i]);
    ASSERT_GT(pid, 0);
    // Reaped: no process, not even a zombie, is left under that id.
    EXPECT_FALSE(fs::exists(fs::path("/proc") / std::to_string(pid))) << cases[i].why;
  }
  // Within its limit the same tool is not touched.
  EXPECT_EQ(run_command(sh("sleep 0.2; echo ok"), "sh", 5s), std::string("ok\n"));
}

TEST(RunCommand, WhatAToolStartedDoesNotHoldTheRunOpenPastItsLinger) {
  // The tool ends at once; the `sleep` it leaves behind keeps both streams open for 20 s.
  const Command c = sh("echo answer; sleep 20 & exit 0");
  auto ran = exchange(c, Options{.input = std::nullopt, .cap = 1000, .limit = 30s, .linger = 200ms});
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->out, "answer\n");
  EXPECT_EQ(ran->status, 0);
  EXPECT_FALSE(ran->timed_out);
  // Without a linger the limit ends the wait.
  ran = exchange(c, Options{.input = std::nullopt, .cap = 1000, .limit = 1s});
  ASSERT_TRUE(ran);
  EXPECT_TRUE(ran->timed_out);
  EXPECT_EQ(ran->out, "answer\n");
}

TEST(RunCommand, InputIsWrittenFromItsOwnThread) {
  std::vector<std::uint8_t> bytes(300000, 'x');
  auto ran = exchange(sh("wc -c"), Options{.input = std::span<const std::uint8_t>(bytes), .cap = 1000, .limit = 30s});
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->out, "300000\n");
  EXPECT_FALSE(ran->input_error);
  // A tool that reads nothing: the writer gets EPIPE, the program lives on.
  ran = exchange(sh("exit 0"), Options{.input = std::span<const std::uint8_t>(bytes), .cap = 1000, .limit = 30s});
  ASSERT_TRUE(ran);
  EXPECT_TRUE(ran->input_error);
}

TEST(CleanAppimageEnv, RemovesTheImagesVariablesOnlyInsideAnImage) {
  for (const std::string_view name : k_appimage_vars) ::setenv(std::string(name).c_str(), "vt-inherited", 1);
  ::setenv("LD_PRELOAD", "", 1);
  ::setenv("VT_OTHER", "kept", 1);
  const auto listing = [] { return run_command(command("env"), "env", 10s).value_or(""); };
  // Outside an image (APPIMAGE unset) nothing is removed.
  ::unsetenv("APPIMAGE");
  std::string env = listing();
  EXPECT_NE(env.find("APPDIR=vt-inherited\n"), std::string::npos);
  EXPECT_NE(env.find("QT_PLUGIN_PATH=vt-inherited\n"), std::string::npos);
  EXPECT_TRUE(command("env").unset.empty());
  ::setenv("APPIMAGE", "/tmp/vt.AppImage", 1);
  env = "\n" + listing();
  for (const std::string_view name : k_appimage_vars)
    EXPECT_EQ(env.find("\n" + std::string(name) + "="), std::string::npos) << name;
  EXPECT_NE(env.find("\nVT_OTHER=kept\n"), std::string::npos);
  // A value the command sets itself is removed too.
  Command c{.program = "env", .args = {}, .env = {{"OWD", "/x"}, {"VT_SET", "1"}}, .unset = {}};
  clean_appimage_env(c);
  ASSERT_EQ(c.env.size(), 1u);
  EXPECT_EQ(c.env[0].first, "VT_SET");
  for (const std::string_view name : k_appimage_vars) ::unsetenv(std::string(name).c_str());
  ::unsetenv("VT_OTHER");
}

TEST(SpawnDetached, ReturnsAtOnceWithNothingOfOursOpenInTheChild) {
  const auto pid = spawn_detached(command("sleep").arg("30"));
  ASSERT_TRUE(pid) << pid.error();
  ASSERT_TRUE(alive(*pid));
  // Its own session, so that closing this program's terminal leaves it running.
  EXPECT_EQ(::getsid(*pid), *pid);
  // The child's dynamic loader opens its libraries for a moment after exec: list the descriptors
  // once it sleeps.
  const auto state = [&] {
    std::ifstream in(fs::path("/proc") / std::to_string(*pid) / "stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
  };
  for (int i = 0; i < 500 && state() != 'S'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(state(), 'S');
  std::vector<std::string> fds;
  for (const auto& e : fs::directory_iterator(fs::path("/proc") / std::to_string(*pid) / "fd")) {
    std::error_code ec;
    fds.push_back(e.path().filename().string() + "->" + fs::read_symlink(e.path(), ec).string());
  }
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<std::string>{"0->/dev/null", "1->/dev/null", "2->/dev/null"}));
  ::kill(*pid, SIGKILL);
  // The reaper thread takes it: no zombie stays behind.
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    gone = !fs::exists(fs::path("/proc") / std::to_string(*pid));
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
  EXPECT_EQ(spawn_detached(command("vt-no-such-tool-here")),
            std::unexpected(std::string("couldn't start it (No such file or directory)")));
}

}  // namespace
}  // namespace vt::update::process
