// Crash recovery between real processes: a run killed with SIGKILL is taken over by the next, a
// live holder of a run's lock keeps its folder (the lock is a `flock` that `flock(1)` sees), a child
// of a dying run does not keep its lock (close-on-exec), and the system calls a save makes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json.h"
#include "engine/cmd/file/bytes.h"
#include "engine/recovery/hooks.h"
#include "engine/recovery/posix.h"
#include "engine/tests/families/recovery_kit.h"

extern char** environ;

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
namespace rec = recovery;
using recovery_kit::add_unsaved;
using recovery_kit::names_in;
using recovery_kit::Root;
using test_tools::run_command;

constexpr std::string_view k_mode = "VT_RECOVERY_CHILD";
constexpr std::string_view k_root = "VT_RECOVERY_ROOT";

/// Starts a program with the environment, `extra` variables replacing those of the same name, in a
/// process group of its own (so that a test can end it with everything it started); its pid.
pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& extra = {}) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> owned = extra;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view var(*e);
    const bool replaced = std::any_of(owned.begin(), owned.end(), [&](const std::string& x) {
      return var.substr(0, var.find('=') + 1) == std::string_view(x).substr(0, x.find('=') + 1);
    });
    if (!replaced) env.push_back(*e);
  }
  for (std::string& e : owned) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), env.data());
  posix_spawnattr_destroy(&attr);
  return pid;
}

/// Ends a process started by `spawn` with its group, and reaps it.
void end_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

std::string self() { return fs::read_symlink("/proc/self/exe").string(); }

std::vector<fs::path> runs_in(const fs::path& root) {
  std::vector<fs::path> out;
  for (const std::string& name : names_in(root))
    if (name.starts_with("run-")) out.push_back(root / name);
  return out;
}

/// Whether another open file description holds the lock: tried a bounded number of times.
bool held_within(const fs::path& lock, int tries) {
  for (int i = 0; i < tries; ++i) {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      auto state = rec::posix::try_lock(fd);
      ::close(fd);
      if (state && *state == rec::posix::Lock::held) return true;
    }
    ::usleep(20'000);
  }
  return false;
}

// Run only as the child of the tests below. "crash": makes its run, saves two unsaved documents,
// starts `sleep 60` and kills itself. "trace": starts up (taking over what the parent left) and saves.
TEST(RecoveryProcess, Child) {
  const char* mode = std::getenv(k_mode.data());
  const char* root = std::getenv(k_root.data());
  if (!mode || !root) GTEST_SKIP() << "run by the other RecoveryProcess tests";
  Session session{command_registry(), program_seams()};
  const rec::StartUp started = rec::start_up(session, fs::path(root));
  ASSERT_TRUE(started.folder);
  if (std::string_view(mode) == "trace") {
    ASSERT_EQ(started.recovered, 1U);
    add_unsaved(session, "T");
    ASSERT_TRUE(session.execute("file.recovery.save", json::Value::object()));
    ASSERT_TRUE(session.execute("file.recovery.save", json::Value::object()));
    return;
  }
  add_unsaved(session, "A");
  add_unsaved(session, "B", fs::path(root) / "b.vellumtrove");
  ASSERT_TRUE(session.execute("file.recovery.save", json::Value::object()));
  const pid_t sleeper = spawn({"sleep", "60"});
  recovery_kit::write(fs::path(root) / "sleeper.pid", std::to_string(sleeper));
  ::raise(SIGKILL);
}

TEST(RecoveryProcess, KilledRunIsTakenOverByTheNext) {
  const Root root("vt-rec-proc");
  const pid_t child = spawn({self(), "--gtest_filter=RecoveryProcess.Child"},
                            {fmt::format("{}=crash", k_mode), fmt::format("{}={}", k_root, root.path().string())});
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const std::vector<fs::path> dead = runs_in(root.path());
  ASSERT_EQ(dead.size(), 1U);
  EXPECT_EQ(names_in(dead[0]).size(), 5U);
  std::vector<std::uint64_t> old_ids;
  for (const std::string& name : names_in(dead[0]))
    if (name.ends_with(".vellumtrove")) old_ids.push_back(std::stoull(name));
  // The dead run's child lives on, yet its lock is free at once: the child never had it.
  const pid_t sleeper = std::stoi(recovery_kit::read(root / "sleeper.pid"));
  ASSERT_EQ(::kill(sleeper, 0), 0);
  EXPECT_EQ(run_command(fmt::format("flock -n -x '{}' true", (dead[0] / "lock").string())).status, 0);
  ::kill(sleeper, SIGKILL);

  Session fresh{command_registry(), program_seams()};
  const rec::StartUp started = rec::start_up(fresh, root.path());
  ASSERT_TRUE(started.folder);
  EXPECT_EQ(started.recovered, 2U);
  EXPECT_EQ(started.status, "Recovered 2 unsaved documents from the last session.");
  ASSERT_EQ(fresh.document_count(), 2U);
  for (const auto& state : fresh.documents()) {
    EXPECT_TRUE(state->is_dirty());
    EXPECT_EQ(std::count(old_ids.begin(), old_ids.end(), state->uid), 0) << state->uid;
  }
  EXPECT_EQ(fresh.state(0)->doc->title, "A");
  EXPECT_EQ(fresh.state(1)->path, root / "b.vellumtrove");
  EXPECT_FALSE(fs::exists(dead[0]));
  EXPECT_EQ(runs_in(root.path()), std::vector<fs::path>{*started.folder});
  EXPECT_EQ(names_in(*started.folder).size(), 5U);
  // One whole-file write lock for the run, as the system reports it.
  const json::Value locks = json::parse(run_command(fmt::format("lslocks -J -p {}", ::getpid())).out).value();
  std::size_t mine = 0;
  for (const json::Value& lock : locks["locks"]) {
    if (!lock["path"].is_string() || !lock["path"].get<std::string>().starts_with(root.path().string())) continue;
    ++mine;
    EXPECT_EQ(lock["type"], "FLOCK");
    EXPECT_EQ(lock["mode"], "WRITE");
  }
  EXPECT_EQ(mine, 1U);
  EXPECT_EQ(rec::recovered_status(1), "Recovered 1 unsaved document from the last session.");
}

TEST(RecoveryProcess, LiveHolderKeepsItsFolder) {
  const Root root("vt-rec-live");
  const fs::path other = recovery_kit::left_run(root.path(), "run-77777-0", "77777:0:0");
  recovery_kit::write(other / "1.vellumtrove", "theirs");
  const pid_t holder = spawn({"flock", "-n", "-x", (other / "lock").string(), "sleep", "60"});
  ASSERT_TRUE(held_within(other / "lock", 250));
  Session session{command_registry(), program_seams()};
  const rec::StartUp started = rec::start_up(session, root.path());
  ASSERT_TRUE(started.folder);
  EXPECT_EQ(started.recovered, 0U);
  EXPECT_EQ(names_in(other), (std::vector<std::string>{"1.vellumtrove", "lock"}));
  const CmdResult r = session.execute("file.recovery.open", json::Value{{"dir", other.string()}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), other.string() +
                                  ": another running Pellam Layout keeps its recovery data here; choose another "
                                  "recovery folder");
  end_group(holder);
}

TEST(RecoveryProcess, SystemCallsOfASave) {
  const Root root("vt-rec-trace");
  const fs::path dead = recovery_kit::left_run(root.path(), "run-1-0", "1:0:0");
  auto copy = cmd::file::bytes::to_bytes(kit::document("Left"));
  ASSERT_TRUE(copy);
  recovery_kit::write(dead / "4.vellumtrove", std::string(copy->begin(), copy->end()));
  const fs::path log = root / "trace.log";
  const pid_t child = spawn({"strace", "-f", "-qq", "-e", "trace=openat,flock,rename,renameat,renameat2,fsync", "-o",
                             log.string(), self(), "--gtest_filter=RecoveryProcess.Child"},
                            {fmt::format("{}=trace", k_mode), fmt::format("{}={}", k_root, root.path().string()),
                             // LeakSanitizer cannot run under ptrace.
                             "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::vector<std::string> lines = test_tools::lines_of(recovery_kit::read(log));
  const auto has = [&](std::initializer_list<std::string_view> parts) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return std::all_of(parts.begin(), parts.end(), [&](std::string_view p) { return line.find(p) != std::string::npos; });
    });
  };
  EXPECT_TRUE(has({"openat(", "\"lock\", O_RDWR|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, 0600"}));
  EXPECT_TRUE(has({"openat(", ".vellumtrove-recovery-", ".tmp\"", "O_EXCL", "O_CLOEXEC", "0600"}));
  EXPECT_TRUE(has({"flock(", "LOCK_EX|LOCK_NB"}));
  EXPECT_TRUE(has({"renameat2(", ".vellumtrove-recovery-", "RENAME_NOREPLACE"}));
  EXPECT_TRUE(has({"renameat(", ".vellumtrove-recovery-"}));
  // Every file of the recovery folder is opened close-on-exec.
  for (const std::string& line : lines)
    if (line.find("openat(") != std::string::npos && line.find(root.path().string()) != std::string::npos &&
        line.find("trace.log") == std::string::npos) {
      EXPECT_NE(line.find("O_CLOEXEC"), std::string::npos) << line;
    }
  // Each publish: the staging file flushed before its rename, the folder after it.
  std::size_t publishes = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("rename") == std::string::npos || lines[i].find(".vellumtrove-recovery-") == std::string::npos)
      continue;
    ++publishes;
    const auto fsync_in = [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k)
        if (lines[k].find("fsync(") != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(fsync_in(i >= 3 ? i - 3 : 0, i)) << lines[i];
    EXPECT_TRUE(fsync_in(i + 1, std::min(lines.size(), i + 4))) << lines[i];
  }
  // The reopened copy and its sidecar, then twice two documents' pairs.
  EXPECT_EQ(publishes, 2U + 8U);
}

}  // namespace
}  // namespace vt::engine
