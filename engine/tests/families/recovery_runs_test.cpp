// Run folders and their locks: layout and permissions, the attempt limit, a root others can write
// refused, lock markers, locks lost and restored, ids in file names, and what take-over leaves.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/recovery/entries.h"
#include "engine/recovery/runs.h"
#include "engine/tests/families/recovery_kit.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
namespace rec = recovery;
using recovery_kit::mode_of;
using recovery_kit::Root;

// Builds the folder name `run_dir` is expected to pick at a given attempt. The process id is part
// of it, so process 500 at attempt 3 gives "run-500-3", and the expectations follow whichever
// process runs the tests.
std::string run_name(std::size_t attempt) { return fmt::format("run-{}-{}", ::getpid(), attempt); }

TEST(RecoveryRuns, RunFolderIsPrivateLockedAndTheSameForOneRoot) {
  const Root tmp("vt-rec-run");
  const fs::path root = tmp / "a" / "Recovery";
  auto folder = rec::run_dir(root);
  ASSERT_TRUE(folder) << folder.error().text();
  EXPECT_EQ(*folder, root / run_name(0));
  // The test creates neither "a" nor "Recovery", so `run_dir` has to make the missing levels
  // itself, each closed to group and others.
  EXPECT_EQ(mode_of(tmp / "a"), "700");
  EXPECT_EQ(mode_of(root), "700");
  EXPECT_EQ(mode_of(*folder), "700");
  EXPECT_EQ(mode_of(*folder / "lock"), "600");
  // "{pid}:{counter}:{nanoseconds}", no line end.
  const std::string marker = recovery_kit::read(*folder / "lock");
  // In "500:0:1800000000000000000" the colons are at 3 and 5, so the parts are "500" and the text
  // from 6. With no colon at all, `first + 1` wraps round to 0 and the second search fails as
  // well, so the one assertion on `second` covers both.
  const auto first = marker.find(':');
  const auto second = marker.find(':', first + 1);
  ASSERT_NE(second, std::string::npos) << marker;
  EXPECT_EQ(marker.substr(0, first), std::to_string(::getpid()));
  // The bound also checks the unit: a clock reading in microseconds since 1970 is a thousand times
  // smaller and would fail.
  EXPECT_GT(std::stoull(marker.substr(second + 1)), 1'700'000'000'000'000'000ULL);
  EXPECT_EQ(marker.find('\n'), std::string::npos);
  auto again = rec::run_dir(root);
  ASSERT_TRUE(again);
  // The second call must hand back the folder already held. Moving on to `run_name(1)` would leave
  // one process with two runs under one root.
  EXPECT_EQ(*again, *folder);
  // Another open file description of the lock cannot take it: the lock is a `flock`.
  const int fd = ::open((*folder / "lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto locked = rec::posix::try_lock(fd);
  ::close(fd);
  // Contention is a successful result whose value is `held`, not an error. An `fcntl` record lock
  // belongs to the process and would have been granted here, so this also tells the two kinds of
  // lock apart.
  ASSERT_TRUE(locked);
  EXPECT_EQ(*locked, rec::posix::Lock::held);
}

TEST(RecoveryRuns, SixtyFourAttemptsThenNoFreeFolder) {
  // The two rounds stand on either side of the limit: with 63 names taken the last one is still
  // free, with 64 none is.
  for (const std::size_t taken : {rec::k_run_attempts - 1, rec::k_run_attempts}) {
    SCOPED_TRACE(taken);
    const Root root("vt-rec-attempts");
    // Bare directories without a lock file are enough to use up a name: `run_dir` passes over them
    // instead of adopting them.
    for (std::size_t n = 0; n < taken; ++n) fs::create_directory(root / run_name(n));
    auto folder = rec::run_dir(root.path());
    if (taken < rec::k_run_attempts) {
      ASSERT_TRUE(folder) << folder.error().text();
      // The literal 63 pins the limit itself. If `k_run_attempts` became 65, the first round would
      // take 64 names and get `run_name(64)`, which fails here.
      EXPECT_EQ(*folder, root / run_name(63));
    } else {
      ASSERT_FALSE(folder);
      EXPECT_EQ(folder.error().text(), root.path().string() + ": no free folder for this run");
    }
  }
}

TEST(RecoveryRuns, RootOthersCanWriteIsRefused) {
  struct Case {
    fs::perms mode;
    bool refused;
  };
  // Reading by others is allowed, as 0755 shows. A write bit for the group (0770) or for others
  // (0702) is enough for a refusal, even without the matching read bit.
  const Case cases[] = {{fs::perms(0700), false}, {fs::perms(0755), false}, {fs::perms(0770), true},
                        {fs::perms(0702), true}, {fs::perms(0777), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const Root tmp("vt-rec-shared");
    fs::create_directory(tmp / "Recovery");
    // The mode is set after creation because `create_directory` is subject to the umask, which
    // could strip the very write bits under test.
    fs::permissions(tmp / "Recovery", c.mode);
    auto folder = rec::run_dir(tmp / "Recovery");
    EXPECT_EQ(!folder, c.refused);
    if (!folder) {
      EXPECT_EQ(folder.error().text(), (tmp / "Recovery").string() +
                                           ": recovery folders must belong to this user and be writable by nobody else");
    }
  }
}

TEST(RecoveryRuns, LinksAreNeverUsedAsFolders) {
  const Root tmp("vt-rec-link");
  fs::create_directory(tmp / "real");
  // The target itself has an acceptable mode, so the refusal below comes from the link and not
  // from permissions. The same directory later serves as a proper root.
  fs::permissions(tmp / "real", fs::perms(0700));
  fs::create_directory_symlink(tmp / "real", tmp / "Recovery");
  auto folder = rec::run_dir(tmp / "Recovery");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().text(), (tmp / "Recovery").string() + " must not be a symbolic link or reparse point");
  recovery_kit::write(tmp / "file", "x");
  EXPECT_EQ(rec::validate_recovery_dir(tmp / "file").error().text(), (tmp / "file").string() + " is not a directory");
  // A run folder that is a link, or whose lock is, is never taken over.
  const Root other("vt-rec-link-target");
  // Both runs look as if they had ended, since no one holds a lock on either. They differ from a
  // run that can be taken over in a link: "run-1-0" is itself a link to a folder outside the root,
  // and "run-2-0" is a real folder whose lock is a link.
  fs::create_directory(other / "run-1-0");
  recovery_kit::write(other / "run-1-0" / "lock", "1:0:0");
  recovery_kit::write(other / "run-1-0" / "4.vellumtrove", "x");
  fs::create_directory_symlink(other / "run-1-0", tmp / "real" / "run-1-0");
  fs::create_directory(tmp / "real" / "run-2-0");
  fs::permissions(tmp / "real" / "run-2-0", fs::perms(0700));
  fs::create_symlink(other / "run-1-0" / "lock", tmp / "real" / "run-2-0" / "lock");
  recovery_kit::write(tmp / "real" / "run-2-0" / "5.vellumtrove", "x");
  auto mine = rec::run_dir(tmp / "real");
  ASSERT_TRUE(mine) << mine.error().text();
  rec::take_over(*mine);
  // A lone "lock" shows that nothing was brought in, and the two checks after it show that the
  // copies were not removed from where they lay either.
  EXPECT_TRUE(recovery_kit::names_in(*mine) == std::vector<std::string>{"lock"});
  EXPECT_TRUE(fs::exists(other / "run-1-0" / "4.vellumtrove"));
  EXPECT_TRUE(fs::exists(tmp / "real" / "run-2-0" / "5.vellumtrove"));
}

TEST(RecoveryRuns, MarkerOfOneHundredTwentyEightBytesAtMost) {
  const Root tmp("vt-rec-marker");
  for (const std::size_t size : {rec::k_max_marker_bytes, rec::k_max_marker_bytes + 1}) {
    // The filler has no colons, so the accepted case shows that `lock_marker` checks the length
    // here and not the three-part form.
    recovery_kit::write(tmp / "lock", std::string(size, '7'));
    const int fd = ::open((tmp / "lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto marker = rec::lock_marker(fd);
    ::close(fd);
    if (size <= rec::k_max_marker_bytes) {
      ASSERT_TRUE(marker);
      EXPECT_EQ(marker->size(), size);
    } else {
      // At 129 bytes the marker is refused outright. A result cut to 128 bytes would pass for a
      // marker that nobody wrote.
      ASSERT_FALSE(marker);
      EXPECT_EQ(marker.error().text(), "invalid recovery lock marker");
    }
  }
}

TEST(RecoveryRuns, DeletedLockIsRestoredReplacedLockIsLost) {
  const Root root("vt-rec-relock");
  auto folder = rec::run_dir(root.path());
  ASSERT_TRUE(folder);
  const std::string before = recovery_kit::read(*folder / "lock");
  fs::remove(*folder / "lock");
  // With `false` the caller does not claim to have made the folder again. A missing lock file in
  // the unchanged folder is still put back, and the run stays its own.
  auto own = rec::access(*folder, false);
  ASSERT_TRUE(own) << own.error().text();
  EXPECT_TRUE(own->own_run);
  const std::string after = recovery_kit::read(*folder / "lock");
  // The restored lock gets a fresh marker, so its text cannot be expected to match the one written
  // at the start.
  EXPECT_NE(after, before);
  EXPECT_EQ(mode_of(*folder / "lock"), "600");
  // The same text in another file is not the lock this run holds.
  fs::remove(*folder / "lock");
  recovery_kit::write(*folder / "lock", after);
  // Two rounds show that the refusal lasts: the first failed call must not adopt the foreign file
  // and let the second one through.
  for (int use = 0; use < 2; ++use) {
    auto lost = rec::access(*folder, false);
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().text(), folder->string() + ": this run no longer owns its recovery lock");
  }
  // The whole folder replaced by one this process did not make.
  const Root root2("vt-rec-refolder");
  // A second root is needed because the run under the first one has lost its lock for good.
  auto second = rec::run_dir(root2.path());
  ASSERT_TRUE(second);
  fs::remove_all(*second);
  // The path is the same as before but the directory is a new one, so a check of the name alone
  // would not notice the swap.
  fs::create_directory(*second);
  auto replaced = rec::access(*second, false);
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().text(), second->string() + ": this run no longer owns its recovery folder");
  // Made again by this process: the lock comes back.
  auto remade = rec::access(*second, true);
  ASSERT_TRUE(remade) << remade.error().text();
  EXPECT_TRUE(fs::exists(*second / "lock"));
}

TEST(RecoveryRuns, IdsInFileNames) {
  struct Case {
    std::string_view name;
    std::optional<std::uint64_t> json;
    std::optional<std::uint64_t> copy;
  };
  // The columns are the name, the id expected for "json" and the id expected for "vellumtrove". A
  // leading plus and leading zeros are accepted, a minus, an empty number or an extension in
  // capitals is not. The largest 64-bit value passes, and one more gives no id instead of wrapping
  // to 0.
  const Case cases[] = {{"7.json", 7, {}},
                        {"+7.json", 7, {}},
                        {"-7.json", {}, {}},
                        {"x.json", {}, {}},
                        {".json", {}, {}},
                        {"+.json", {}, {}},
                        {"7.JSON", {}, {}},
                        {"7.tar.json", {}, {}},
                        {"18446744073709551615.vellumtrove", {}, 18446744073709551615ULL},
                        {"18446744073709551616.vellumtrove", {}, {}},
                        {"0012.vellumtrove", {}, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each name is tried with both extensions, so "7.json" must also yield nothing when asked for
    // as a copy.
    EXPECT_EQ(rec::entry_uid(c.name, "json"), c.json);
    EXPECT_EQ(rec::entry_uid(c.name, "vellumtrove"), c.copy);
  }
  const Root root("vt-rec-ids");
  for (const char* name : {"+7.json", "7.json", "-7.json", "x.json", "9.vellumtrove", "notes.txt"})
    recovery_kit::write(root / name, "");
  auto ids = rec::occupied_uids(root.path());
  ASSERT_TRUE(ids);
  // "+7.json" and "7.json" fall together as 7, and 9 comes from a copy without a record: an id
  // counts as occupied through either kind of file.
  EXPECT_EQ(*ids, (std::set<std::uint64_t>{7, 9}));
}

TEST(RecoveryRuns, EndedRunIsTakenOverUnlessItHoldsOtherFiles) {
  for (const bool notes : {false, true}) {
    SCOPED_TRACE(notes);
    const Root root("vt-rec-takeover");
    // No one holds this run's lock, which is what lets `take_over` treat it as ended.
    const fs::path dead = recovery_kit::left_run(root.path(), "run-111-0", "111:0:0");
    recovery_kit::write(dead / "3.vellumtrove", "three");
    recovery_kit::write(dead / "3.json", "{}");
    recovery_kit::write(dead / "8.vellumtrove", "eight");
    recovery_kit::write(dead / "12.json", "{}");
    recovery_kit::write(dead / ".vellumtrove-recovery-abc123.tmp", "half");
    if (notes) recovery_kit::write(dead / "notes.txt", "mine");
    recovery_kit::write(root / "5.vellumtrove", "loose");
    auto mine = rec::run_dir(root.path());
    ASSERT_TRUE(mine);
    rec::take_over(*mine);
    // Both copies and the loose one come in under new ids, in ascending order of the old ones.
    std::vector<std::string> contents;
    for (const auto& entry : rec::document_entries(*mine)) contents.push_back(recovery_kit::read(*mine / entry.document));
    // The loose file had id 5, between 3 and 8, yet it comes first. Ascending order holds among
    // the copies of the ended run, not across the root and the run together.
    EXPECT_EQ(contents, (std::vector<std::string>{"loose", "three", "eight"}));
    EXPECT_FALSE(fs::exists(root / "5.vellumtrove"));
    if (notes) {
      // Copy 3 and its record have gone, and so has copy 8. Record 12 has no copy beside it and
      // stays with the half-written file, because one foreign file keeps the folder and its
      // remains in place. Without notes.txt they all go with the folder.
      EXPECT_EQ(recovery_kit::names_in(dead),
                (std::vector<std::string>{".vellumtrove-recovery-abc123.tmp", "12.json", "lock", "notes.txt"}));
    } else {
      EXPECT_FALSE(fs::exists(dead));
    }
  }
}

// Another instance's run is live while it holds its lock: its copies stay, even when a start that
// takes over finds them; once it has ended they are taken. A lock held through a second open file
// of this process stands in for the other instance: `flock` keeps the two apart all the same.
TEST(RecoveryRuns, LiveRunIsLeftAloneUntilItEnds) {
  const Root root("vt-rec-live");
  const fs::path other = recovery_kit::left_run(root.path(), "run-222-0", "222:0:0");
  recovery_kit::write(other / "4.vellumtrove", "four");
  recovery_kit::write(other / "4.json", "{}");
  const int held = ::open((other / "lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The lock must be held before `take_over` runs. `LOCK_NB` turns an unexpected conflict into a
  // failed assertion instead of a test that hangs.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  auto mine = rec::run_dir(root.path());
  ASSERT_TRUE(mine);
  rec::take_over(*mine);
  EXPECT_EQ(recovery_kit::names_in(other), (std::vector<std::string>{"4.json", "4.vellumtrove", "lock"}));
  EXPECT_TRUE(rec::document_entries(*mine).empty());
  ::close(held);
  // Closing the descriptor released the `flock`, and nothing else about the folder changed. The
  // same call can be repeated later and picks up runs that have ended since.
  rec::take_over(*mine);
  EXPECT_FALSE(fs::exists(other));
  // The size is asserted first because the next line indexes the first entry.
  ASSERT_EQ(rec::document_entries(*mine).size(), 1u);
  EXPECT_EQ(recovery_kit::read(*mine / rec::document_entries(*mine)[0].document), "four");
}

}  // namespace
}  // namespace vt::engine
