#include "update/self_update.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "update/tests/files.h"
#include "update/tests/https_server.h"
#include "update/tests/release_kit.h"

namespace vt::update::self_update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using release_kit::Entry;
using release_kit::file;
using release_kit::folder;
using release_kit::link;
using release_kit::node;
using release_kit::stated;
using release_kit::Signing;
using test_files::read_file;
using test_files::TempDir;
using test_files::write_file;

/// The program's bytes `read_program` hands on, or its refusal.
std::expected<std::string, std::string> program_of(const std::vector<Entry>& entries, std::uint64_t listed = 1 << 20) {
  TempDir d;
  release_kit::write_tarball(d.path / "a.tar.gz", entries);
  std::string got;
  auto read = read_program(d.path / "a.tar.gz", "vellumtrove", ArchiveLimits{listed},
                           [&](std::span<const std::uint8_t> b) {
                             got.append(reinterpret_cast<const char*>(b.data()), b.size());
                             return std::expected<void, std::string>();
                           });
  if (!read) return std::unexpected(read.error());
  return got;
}

TEST(ReadProgram, TakesTheFirstRegularEntryNamedAfterTheProgram) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::string program;
  };
  const std::vector<Case> cases = {
      {"bin/", {file("README", ""), file("bin/vellumtrove", "A")}, "A"},
      {"a versioned folder", {file("vellumtrove-0.15.0/vellumtrove", "B")}, "B"},
      {"at the top", {file("vellumtrove", "C"), file("bin/vellumtrove", "D")}, "C"},
      {"a folder and a link of that name are skipped",
       {folder("vellumtrove"),
        link("x/vellumtrove", "other"),
        file("y/vellumtrove", "E")},
       "E"},
      {"a name that only ends like it", {file("notvellumtrove", "F"), file("vellumtrove", "G")},
       "G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = program_of(c.entries);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, c.program);
  }
  const auto none = program_of({file("bin/other", "x")});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "release archive did not contain binary for vellumtrove");
}

TEST(ReadProgram, RefusesAnArchiveWithAnEntryThatEscapesOrHoldsMoreThanAllowed) {
  const Entry program = file("bin/vellumtrove", "#!/bin/sh\n");
  struct Case {
    const char* what;
    Entry bad;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a parent folder", file("../x", "x"), "archive entry ../x leads out of its folder"},
      {"inside, then out", file("a/../../x", "x"), "archive entry a/../../x leads out of its folder"},
      {"an absolute path", file("/tmp/x", "x"), "archive entry /tmp/x leads out of its folder"},
      {"a link out", link("lib/l", "/etc/passwd"),
       "archive entry lib/l links out of its folder"},
      {"a link up", link("lib/l", "../../x"), "archive entry lib/l links out of its folder"},
      {"a device node", node("dev/null", AE_IFCHR),
       "archive entry dev/null is not a file or a folder"},
      {"a pipe", node("p", AE_IFIFO), "archive entry p is not a file or a folder"},
      {"setuid", file("bin/helper", "x", 04755), "archive entry bin/helper asks to run with other rights"},
      {"setgid", file("bin/helper", "x", 02755), "archive entry bin/helper asks to run with other rights"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Before and after the program: the whole archive is read either way.
    for (const bool first : {true, false}) {
      const auto got = program_of(first ? std::vector{c.bad, program} : std::vector{program, c.bad});
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

TEST(ReadProgram, TheEntriesMayHoldEightTimesTheListedSizeAndNoMoreThan4096Entries) {
  // 800 bytes of content in two entries against 100 listed bytes: exactly the cap, then one past.
  const std::vector<Entry> at_cap = {file("bin/vellumtrove", std::string(500, 'p')),
                                     file("share/data", std::string(300, 'd'))};
  EXPECT_TRUE(program_of(at_cap, 100));
  std::vector<Entry> past = at_cap;
  past[1].data += 'd';
  const auto refused = program_of(past, 100);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "archive entry share/data makes the archive larger than the release allows");
  // A size that the archive states but never carries is refused on what it states.
  const auto overstated = program_of({stated("bin/vellumtrove", "x", 801)}, 100);
  ASSERT_FALSE(overstated);
  EXPECT_EQ(overstated.error(), "archive entry bin/vellumtrove makes the archive larger than the release allows");

  std::vector<Entry> many = {file("bin/vellumtrove", "x")};
  for (std::size_t i = 1; i < k_max_entries; ++i) many.push_back(file("d/" + std::to_string(i), ""));
  EXPECT_TRUE(program_of(many));
  many.push_back(file("d/last", ""));
  const auto too_many = program_of(many);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error(), "the release archive holds more than 4096 entries");
}

TEST(ReadProgram, ReadsNoArchiveItCannotOpenOrUnpack) {
  TempDir d;
  const auto sink = [](std::span<const std::uint8_t>) { return std::expected<void, std::string>(); };
  const auto missing = read_program(d.path / "none.tar.gz", "vellumtrove", ArchiveLimits{100}, sink);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("could not open " + (d.path / "none.tar.gz").string() + ": ")) << missing.error();
  const std::string junk = "\x1f\x8b this is no gzip stream at all";
  const auto bad = read_program(std::span(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()), "vellumtrove",
                                ArchiveLimits{100}, sink);
  ASSERT_FALSE(bad);
}

struct Standalone {
  TempDir prefix;
  fs::path exe = prefix.path / "bin" / "vellumtrove";
  Standalone() {
    fs::create_directories(exe.parent_path());
    write_file(exe, "#!/bin/sh\necho old\n");
    fs::permissions(exe, fs::perms(0755));
  }
  [[nodiscard]] std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(exe.parent_path())) names.push_back(e.path().filename().string());
    return names;
  }
};

TEST(ReplaceStandalone, OneRenamePutsTheProgramInPlaceOrNothingChanges) {
  Standalone s;
  TempDir d;
  const fs::path good = d.path / "good.tar.gz", bad = d.path / "bad.tar.gz";
  release_kit::write_tarball(good, {file("vellumtrove-2.0.0/vellumtrove", "#!/bin/sh\necho new\n", 0600)});
  release_kit::write_tarball(bad, {file("vellumtrove", "x"), file("../x", "y")});
  const auto refused = replace_standalone(bad, s.exe, this_app(), ArchiveLimits{1 << 20});
  ASSERT_FALSE(refused);
  EXPECT_EQ(read_file(s.exe), "#!/bin/sh\necho old\n");
  EXPECT_EQ(s.folder(), std::vector<std::string>{"vellumtrove"});
  // A file left by an earlier attempt is replaced, not written through.
  write_file(s.exe.parent_path() / ".vellumtrove.update", "left");
  ASSERT_TRUE(replace_standalone(good, s.exe, this_app(), ArchiveLimits{1 << 20}));
  EXPECT_EQ(read_file(s.exe), "#!/bin/sh\necho new\n");
  EXPECT_EQ(fs::status(s.exe).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(s.folder(), std::vector<std::string>{"vellumtrove"});
}

TEST(Detect, OnlyAStandaloneCopyInTheUsersOwnFolderUpdatesItself) {
  Standalone s;
  const release_kit::ScopedEnv clean{{"APPIMAGE", std::nullopt}, {std::string(k_dev_var), std::nullopt}};
  EXPECT_EQ(detect(this_app(), s.exe), (Install{Kind::standalone, fs::canonical(s.exe)}));
  EXPECT_EQ(package_kind(Kind::standalone), PackageKind::tarball);
  {
    const release_kit::ScopedEnv appimage{{"APPIMAGE", s.exe.string()}};
    EXPECT_EQ(detect(this_app(), s.exe), std::nullopt);
  }
  // Copies the package manager owns, and paths that are no file.
  EXPECT_EQ(detect(this_app(), "/usr/bin/env"), std::nullopt);
  EXPECT_EQ(detect(this_app(), s.exe.parent_path()), std::nullopt);
  EXPECT_EQ(detect(this_app(), s.prefix.path / "missing"), std::nullopt);
  // A build folder, two levels up, unless the development override is set.
  write_file(s.prefix.path / "CMakeCache.txt", "");
  EXPECT_EQ(detect(this_app(), s.exe), std::nullopt);
  {
    const release_kit::ScopedEnv dev{{std::string(k_dev_var), ""}};
    EXPECT_TRUE(detect(this_app(), s.exe));
  }
  // The tests themselves run from the build tree.
  EXPECT_FALSE(is_self_updating(this_app()));
}

TEST(Detect, ACopyInAFolderItsUserCannotWriteDoesNotUpdateItself) {
  if (::geteuid() == 0) GTEST_SKIP() << "as root every folder is writable, so a read-only one can't be tried";
  Standalone s;
  const release_kit::ScopedEnv clean{{"APPIMAGE", std::nullopt}};
  fs::permissions(s.exe.parent_path(), fs::perms(0555));
  EXPECT_EQ(detect(this_app(), s.exe), std::nullopt);
  fs::permissions(s.exe.parent_path(), fs::perms(0755));
}

/// A child that runs until it is ended; reaped on ending.
struct Sleeper {
  pid_t pid = ::fork();
  Sleeper() {
    if (pid == 0) {
      ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  void end() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }
  ~Sleeper() { end(); }
};

/// Until `p` exists, at most a minute; whether it does.
bool appears(const fs::path& p) {
  for (int i = 0; i < 6000 && !fs::exists(p); ++i) std::this_thread::sleep_for(10ms);
  return fs::exists(p);
}

/// Whether process `pid` has ended (reaped, or a zombie waiting for it), within a minute.
bool ends(pid_t pid) {
  for (int i = 0; i < 6000; ++i) {
    if (::kill(pid, 0) != 0) return true;
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(RelaunchAfterExit, StartsTheCommandOnceTheProcessEndsAndGivesUpWhileItLives) {
  TempDir d;
  const fs::path started = d.path / "started";
  const release_kit::ScopedEnv pretend{{"VELLUMTROVE_PRETEND_VERSION", "0.1.0"}};
  // The relaunched copy reports its real version, and an argument stays one argument whatever it
  // holds.
  const std::vector<std::string> command = {"/bin/sh", "-c",
                                            "printf '%s|%s' \"${VELLUMTROVE_PRETEND_VERSION-unset}\" \"$1\" > \"$2\"",
                                            "relaunched", "it's \"$(touch x)\"; kill $$", started.string()};
  {
    Sleeper alive;
    const auto script = relaunch_after_exit("vellumtrove", alive.pid, command, 20);
    ASSERT_TRUE(script) << script.error();
    ASSERT_TRUE(ends(*script));
    EXPECT_FALSE(fs::exists(started)) << "started while the old process still ran";
  }
  Sleeper old;
  const auto script = relaunch_after_exit("vellumtrove", old.pid, command);
  ASSERT_TRUE(script) << script.error();
  old.end();
  ASSERT_TRUE(appears(started));
  ASSERT_TRUE(ends(*script));
  EXPECT_EQ(read_file(started), "unset|it's \"$(touch x)\"; kill $$");
}

/// A standalone copy, a signed release on the loopback server, and `update` run for them.
struct Installation {
  std::unique_ptr<release_kit::ScopedEnv> env = release_kit::no_proxy_env();
  release_kit::ScopedEnv clean{{"APPIMAGE", std::nullopt}, {"VELLUMTROVE_PRETEND_VERSION", std::nullopt}};
  test_https::Nginx nginx;
  Standalone copy;
  TempDir folders;
  Paths paths{folders.path / "data", folders.path / "cache"};
  http::TestHook hook = test_https::pki().hook();
  http::Http client = http::Http::create("Vellumtrove/Update", &hook).value();
  std::string key = release_kit::key_line("test.pub");
  std::vector<install::JobPhase> phases;

  std::expected<void, std::string> run(const Release& release, const Hooks& hooks, std::string_view running = "1.0.0") {
    const http::Stop stop;
    install::Job job{client, paths, stop, [this](const install::JobPhase& p) { phases.push_back(p); }, key};
    return update(this_app(), Install{Kind::standalone, copy.exe}, release, Platform{System::linux, Processor::x64}, job,
                  {}, running, hooks);
  }
};

const std::string k_asset = "vellumtrove-2.0.0-linux-x86_64.tar.gz";

TEST(Update, ASignedReleaseReplacesTheCopyAndStartsItOnceTheOldOneEnds) {
  Installation in;
  TempDir out;
  const fs::path ran = out.path / "ran";
  const std::string program = "#!/bin/sh\nprintf 'new %s' \"${VELLUMTROVE_PRETEND_VERSION-real}\" > '" + ran.string() + "'\n";
  const auto served = release_kit::serve(in.nginx, "v2.0.0", version::parse("2.0.0"), k_asset,
                                         {folder("vellumtrove-2.0.0"),
                                          file("vellumtrove-2.0.0/vellumtrove", program)});
  Sleeper old;
  const auto done = in.run(served.release, Hooks{.pid = old.pid});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(in.copy.exe), program);
  EXPECT_EQ(in.copy.folder(), std::vector<std::string>{"vellumtrove"});
  const std::string record = read_file(in.paths.data / k_record_name);
  EXPECT_TRUE(record.starts_with("v2.0.0\n")) << record;
  EXPECT_FALSE(fs::exists(install::download_path(in.paths, served.release.assets[0])));
  ASSERT_GE(in.phases.size(), 2u);
  EXPECT_EQ(in.phases.back().kind, install::JobPhase::Kind::installing);
  // Nothing runs while the old copy does.
  EXPECT_FALSE(fs::exists(ran));
  old.end();
  ASSERT_TRUE(appears(ran));
  for (int i = 0; i < 6000 && read_file(ran).empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(read_file(ran), "new real");
}

TEST(Update, EveryRefusalLeavesTheCopyAsItWasAndNoRecord) {
  Installation in;
  const std::string program = "#!/bin/sh\necho new\n";
  const Entry good = file("bin/vellumtrove", program);
  const std::string unsigned_text(k_unsigned_message);
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    Signing signing;
    std::string error;
    std::optional<std::string> listed;
    std::string asset;
    std::string version;
    std::string running;
  };
  const auto refusal = [&](const char* what, std::vector<Entry> entries, std::string error) {
    return Case{what, std::move(entries), Signing::test_key, std::move(error), std::nullopt, k_asset, "2.0.0", "1.0.0"};
  };
  const auto signing = [&](const char* what, Signing how) {
    Case c = refusal(what, {good}, unsigned_text);
    c.signing = how;
    return c;
  };
  std::vector<Case> cases = {
      signing("unsigned list", Signing::unsigned_),
      signing("bad signature", Signing::corrupted),
      signing("another key", Signing::other_key),
      refusal("checksum mismatch", {good}, "doesn't match its published checksum"),
      refusal("another version in the name", {good}, "Vellumtrove's download does not match the advertised version 2.0.1."),
      refusal("not newer", {good}, "Vellumtrove 2.0.0 is not newer than currently running version 2.0.0"),
      refusal("no tarball for this platform", {good}, "Vellumtrove 2.0.0 has no Tarball (.tar.gz) for Linux x64"),
      refusal("../x", {good, file("../x", "x")}, "leads out of its folder"),
      refusal("absolute path", {good, file("/tmp/x", "x")}, "leads out of its folder"),
      refusal("symlink out", {good, link("l", "/etc")}, "links out of its folder"),
      refusal("device node", {good, node("d", AE_IFBLK)}, "is not a file or a folder"),
      refusal("setuid", {file("bin/vellumtrove", program, 04755)}, "asks to run with other rights"),
      refusal("past its cap", {good, file("zeros", std::string(std::size_t{4} << 20, '\0'))},
              "makes the archive larger than the release allows"),
  };
  cases[3].listed = std::string(64, 'b');
  cases[4].version = "2.0.1";
  cases[5].running = "2.0.0";
  cases[6].asset = "vellumtrove-2.0.0-linux-arm64.tar.gz";
  const std::string before = read_file(in.copy.exe);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const auto served = release_kit::serve(in.nginx, "r" + std::to_string(i), version::parse(c.version), c.asset,
                                           c.entries, c.signing, c.listed);
    Sleeper old;
    const auto got = in.run(served.release, Hooks{.pid = old.pid}, c.running);
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().find(c.error), std::string::npos) << got.error();
    EXPECT_EQ(read_file(in.copy.exe), before);
    EXPECT_EQ(in.copy.folder(), std::vector<std::string>{"vellumtrove"});
    EXPECT_FALSE(fs::exists(in.paths.data / k_record_name));
  }
  // With the shipped, empty key nothing is ever installed.
  const auto served = release_kit::serve(in.nginx, "shipped", version::parse("2.0.0"), k_asset, {good});
  in.key = std::string(k_release_public_key);
  Sleeper old;
  const auto got = in.run(served.release, Hooks{.pid = old.pid});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), unsigned_text);
  EXPECT_EQ(read_file(in.copy.exe), before);
}

}  // namespace
}  // namespace vt::update::self_update
