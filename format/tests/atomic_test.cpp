/*
 * Tests the saving of a file by way of a temporary one that is flushed and then renamed over the
 * destination. Plain calls run on the real file system; FaultyFs makes one step fail and logs the
 * operations; a table of recording system calls shows what the real file system asks of the
 * kernel. After a save the tests compare the folder's names as well as the content, since a
 * temporary file left behind would show there. In atomic_write_custom the second number is how
 * often a locked rename is tried again.
 */
#include "format/atomic.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "format/atomic_internal.h"
#include "scratch_folder.h"

namespace vt::format {
namespace {

using testing::ScratchFolder;

// Ends the message if the destination existed; a failed save of a fresh file must not carry it.
constexpr std::string_view k_unchanged = "; the original file was not changed";

// Sets the creation mask for one test.
class UmaskGuard {
 public:
  // umask returns the old mask as it sets the new one, so one call does both. The mask belongs to
  // the whole process; the destructor puts it back even when an ASSERT leaves the test early.
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

enum class Step { none, create, write, permissions, sync, rename, sync_dir };

// The real file system with one step made to fail, recording the operations it is asked for.
class FaultyFs : public RealFs {
 public:
  // With none, the calls go to the real file system and are merely logged.
  Step fail_at = Step::none;
  int error = EIO;
  int collisions = 0;  // create_new answers already_exists this many times first
  // Counts down only while fail_at is rename. The default of 1 is enough to fail a save that has
  // no retries.
  int rename_failures = 1;
  std::vector<std::string> calls;

  // Counts attempts, failed ones included.
  [[nodiscard]] long renames() const { return std::count(calls.begin(), calls.end(), "rename"); }

  std::expected<File, IoError> create_new(const std::filesystem::path& path, bool fresh) override {
    // fresh is logged because a new destination and a replacement create their temporary file
    // differently.
    calls.push_back(fresh ? "create_new fresh" : "create_new");
    // Comes before the fail_at test, so taken names can be followed by another failure.
    if (collisions > 0) {
      --collisions;
      return std::unexpected(io_error(EEXIST));
    }
    if (fail_at == Step::create) return std::unexpected(io_error(error));
    auto file = RealFs::create_new(path, fresh);
    // Writes to /dev/full fail as on a full disk, while the temporary file exists to be removed.
    if (file && fail_at == Step::write) return File(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    return file;
  }
  IoStatus sync(File& file) override {
    return step("sync", Step::sync, [&] { return RealFs::sync(file); });
  }
  IoStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    calls.push_back("rename");
    // The order matters: && leaves the count alone for other steps. With 3, the first three calls
    // fail and the fourth reaches the real rename.
    if (fail_at == Step::rename && rename_failures-- > 0) return std::unexpected(io_error(error));
    return RealFs::rename(from, to);
  }
  IoStatus sync_dir(const std::filesystem::path& folder) override {
    return step("sync_dir", Step::sync_dir, [&] { return RealFs::sync_dir(folder); });
  }
  IoStatus set_permissions(File& file, std::uint32_t mode) override {
    return step("set_permissions", Step::permissions, [&] { return RealFs::set_permissions(file, mode); });
  }

 private:
  template <class F>
  IoStatus step(const char* name, Step which, F real) {
    // Logged before the failure is decided, so calls shows a step that was tried and failed. The
    // real operation does not run in that case.
    calls.push_back(name);
    if (fail_at == which) return std::unexpected(io_error(error));
    return real();
  }
};

std::span<const std::byte> bytes_of(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

using AtomicWrite = ScratchFolder;

TEST_F(AtomicWrite, CreatesAFreshFileWithTheCreationMask) {
  UmaskGuard mask(022);
  const auto dest = at("new.txt");
  ASSERT_TRUE(atomic_write(dest, "hello"));
  EXPECT_EQ(content_of(dest), "hello");
  // The mask 022 takes the write bits of group and others from 0666, which leaves 0644.
  EXPECT_EQ(mode_of(dest), 0644u);
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"new.txt"});
  // An owner-only file is 0600 whatever the mask; replacing one keeps the mode it has.
  const auto private_dest = at("prefs.json");
  ASSERT_TRUE(atomic_write(private_dest, "{}", NewFile::owner_only));
  EXPECT_EQ(mode_of(private_dest), 0600u);
  // 0640 is neither 0600 nor 0644, so a mode set anew on replacement would be noticed.
  ASSERT_EQ(::chmod(private_dest.c_str(), 0640), 0);
  ASSERT_TRUE(atomic_write(private_dest, "{ }", NewFile::owner_only));
  EXPECT_EQ(content_of(private_dest), "{ }");
  EXPECT_EQ(mode_of(private_dest), 0640u);
}

TEST_F(AtomicWrite, ReplacedFileKeepsItsPermissions) {
  UmaskGuard mask(022);
  const auto dest = at("doc.vt");
  // Longer than the new content, so that a write in place without truncation would leave a tail.
  put(dest, "old content that is longer than the new");
  ASSERT_EQ(::chmod(dest.c_str(), 0640), 0);
  FaultyFs fs;
  ASSERT_TRUE(atomic_write_custom(fs, 0, 0, dest, bytes_of("new")));
  EXPECT_EQ(content_of(dest), "new");
  EXPECT_EQ(mode_of(dest), 0640u);
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"doc.vt"});
}

// The content must be on the disk, with its final permissions, before it takes the name.
TEST_F(AtomicWrite, FlushesBeforeRenamingAndFlushesTheFolderAfter) {
  const auto dest = at("doc.vt");
  FaultyFs fresh_fs;
  ASSERT_TRUE(atomic_write_custom(fresh_fs, 0, 0, dest, bytes_of("1")));
  // No set_permissions here: the creation has settled the mode of a fresh file. Writes go through
  // File and are not logged.
  EXPECT_EQ(fresh_fs.calls, (std::vector<std::string>{"create_new fresh", "sync", "rename", "sync_dir"}));
  FaultyFs existing_fs;
  ASSERT_TRUE(atomic_write_custom(existing_fs, 0, 0, dest, bytes_of("2")));
  // The permissions are set before the flush, so the flush covers them too.
  EXPECT_EQ(existing_fs.calls,
            (std::vector<std::string>{"create_new", "set_permissions", "sync", "rename", "sync_dir"}));
}

// The system calls themselves, as a replacement makes them: a substitute file system cannot show
// that the real one flushes.
std::vector<std::string> system_calls_made;

// Looks at the size at the moment of the flush: "file of 5 bytes" proves that the whole content
// had been written by then.
std::string described(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "?";
  return S_ISDIR(st.st_mode) ? "folder" : fmt::format("file of {} bytes", st.st_size);
}

// The lambdas capture nothing, so the log they append to is at namespace scope. Each notes the
// call and then makes it, so the save really happens.
const atomic_detail::SystemCalls k_recording{
    [](int fd, const void* data, std::size_t size) {
      system_calls_made.push_back(fmt::format("write {} bytes", size));
      return ::write(fd, data, size);
    },
    [](int fd) {
      system_calls_made.push_back("fsync " + described(fd));
      return ::fsync(fd);
    },
    [](const char* from, const char* to) {
      // File names alone, since the scratch folder's path is of no interest here.
      system_calls_made.push_back(fmt::format("rename {} over {}",
                                              std::filesystem::path(from).filename().string(),
                                              std::filesystem::path(to).filename().string()));
      return ::rename(from, to);
    },
};

TEST_F(AtomicWrite, TheSystemSeesWriteThenFlushThenRenameThenTheFolderFlushed) {
  const auto dest = at("doc.vt");
  // The log outlives a test, so it is emptied first.
  system_calls_made.clear();
  atomic_detail::set_system_calls(&k_recording);
  const IoStatus written = atomic_write(dest, "hello");
  // Put back before the first ASSERT, which could leave the test with the recorder still
  // installed.
  atomic_detail::set_system_calls(nullptr);
  ASSERT_TRUE(written);
  EXPECT_EQ(content_of(dest), "hello");
  ASSERT_EQ(system_calls_made.size(), 4u) << fmt::format("{}", fmt::join(system_calls_made, "; "));
  EXPECT_EQ(system_calls_made[0], "write 5 bytes");
  EXPECT_EQ(system_calls_made[1], "fsync file of 5 bytes");
  // The middle of the temporary name varies between runs, so just its start and the destination
  // are compared.
  EXPECT_TRUE(system_calls_made[2].starts_with("rename .doc.vt.")) << system_calls_made[2];
  EXPECT_TRUE(system_calls_made[2].ends_with(" over doc.vt")) << system_calls_made[2];
  EXPECT_EQ(system_calls_made[3], "fsync folder");
}

struct FailureCase {
  Step step;
  // Not used for Step::write, where /dev/full brings its own ENOSPC; hence the 0 in that case.
  int error;
  IoErrorKind kind;
  std::string text;  // after "cannot save <path>: "
};

// A crash anywhere before the rename must leave the old file as it was and no temporary file.
TEST_F(AtomicWrite, FailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  // The wording depends on the step as well as the error: EACCES speaks of the folder at creation
  // and of the file at the rename.
  const FailureCase cases[] = {
      {Step::create, EACCES, IoErrorKind::permission_denied,
       fmt::format("the folder {} is not writable (Permission denied)", dir_.string())},
      {Step::create, ENOENT, IoErrorKind::not_found,
       fmt::format("the folder {} does not exist (No such file or directory)", dir_.string())},
      {Step::write, 0, IoErrorKind::storage_full, "the disk is full (No space left on device)"},
      {Step::permissions, EPERM, IoErrorKind::permission_denied,
       "the new file cannot be given the original's permissions (Operation not permitted)"},
      {Step::sync, EIO, IoErrorKind::other, "Input/output error"},
      {Step::rename, EXDEV, IoErrorKind::crosses_devices,
       "the temporary file is on a different volume than the destination (Invalid cross-device link)"},
      {Step::rename, EACCES, IoErrorKind::permission_denied,
       "the file is locked or read-only (Permission denied)"},
      {Step::rename, EBUSY, IoErrorKind::other, "Device or resource busy"},
  };
  const auto dest = at("doc.vt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from the same file, whatever the one before it did.
    put(dest, "old");
    ASSERT_EQ(::chmod(dest.c_str(), 0644), 0);
    FaultyFs fs;
    fs.fail_at = c.step;
    fs.error = c.error;
    // With 0 retries, the single rename failure FaultyFs gives by default is final.
    auto written = atomic_write_custom(fs, 0, 0, dest, bytes_of("new"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, c.kind);
    EXPECT_EQ(written.error().message,
              fmt::format("cannot save {}: {}{}", dest.string(), c.text, k_unchanged));
    EXPECT_EQ(content_of(dest), "old");
    EXPECT_EQ(mode_of(dest), 0644u);
    // One name means that the temporary file, which existed in all cases from the write on, was
    // removed.
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"doc.vt"});
  }
}

TEST_F(AtomicWrite, FailureForAFreshDestinationSaysNothingOfAnOriginal) {
  const auto missing = at("no-such-folder") / "a.txt";
  auto written = atomic_write(missing, "x");
  // The folder is missing, so not even a temporary file can be created.
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, IoErrorKind::not_found);
  EXPECT_EQ(written.error().message,
            fmt::format("cannot save {}: the folder {} does not exist (No such file or directory)",
                        missing.string(), missing.parent_path().string()));

  FaultyFs fs;
  fs.fail_at = Step::sync;
  written = atomic_write_custom(fs, 0, 0, at("fresh.txt"), bytes_of("x"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message,
            fmt::format("cannot save {}: Input/output error", at("fresh.txt").string()));
  // Here the temporary file had been created and was removed; the destination never appeared.
  EXPECT_TRUE(names_in(dir_).empty());
}

TEST_F(AtomicWrite, FolderFlushFailureIsNoFailure) {
  FaultyFs fs;
  fs.fail_at = Step::sync_dir;
  // By this step the rename is done and the destination holds the new content, so the save counts
  // as made.
  ASSERT_TRUE(atomic_write_custom(fs, 0, 0, at("a.txt"), bytes_of("x")));
  EXPECT_EQ(content_of(at("a.txt")), "x");
}

TEST_F(AtomicWrite, RetriesALockedRenameWithinItsBudget) {
  const auto dest = at("a.txt");
  put(dest, "old");
  FaultyFs patient;
  patient.fail_at = Step::rename;
  patient.error = EACCES;
  patient.rename_failures = 3;
  // Three failures use up three retries and the next attempt succeeds: four renames.
  ASSERT_TRUE(atomic_write_custom(patient, 1, 3, dest, bytes_of("new")));
  EXPECT_EQ(patient.renames(), 4);
  EXPECT_EQ(content_of(dest), "new");

  FaultyFs impatient = {};
  impatient.fail_at = Step::rename;
  impatient.error = EACCES;
  impatient.rename_failures = 3;
  // Two retries allow three attempts, one short of what this lock needs.
  auto written = atomic_write_custom(impatient, 0, 2, dest, bytes_of("newer"));
  ASSERT_FALSE(written);
  EXPECT_EQ(impatient.renames(), 3);
  EXPECT_EQ(content_of(dest), "new");
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"a.txt"});

  // Only a lock is worth waiting for.
  FaultyFs other;
  other.fail_at = Step::rename;
  other.error = EXDEV;
  // Five retries are allowed, but a different volume stays different, so one attempt is made.
  EXPECT_FALSE(atomic_write_custom(other, 0, 5, dest, bytes_of("x")));
  EXPECT_EQ(other.renames(), 1);
}

TEST_F(AtomicWrite, TakenTemporaryNamesAreSkippedUpToEightTimes) {
  FaultyFs lucky;
  // Seven names are taken and the eighth is free, the last one tried.
  lucky.collisions = 7;
  ASSERT_TRUE(atomic_write_custom(lucky, 0, 0, at("a.txt"), bytes_of("x")));
  EXPECT_EQ(content_of(at("a.txt")), "x");

  FaultyFs unlucky;
  unlucky.collisions = 8;
  auto written = atomic_write_custom(unlucky, 0, 0, at("b.txt"), bytes_of("x"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, IoErrorKind::already_exists);
  EXPECT_EQ(written.error().message, fmt::format("{}: could not create a temporary file", dir_.string()));
  // Eight creations and nothing else: no later step was begun.
  EXPECT_EQ(unlucky.calls.size(), 8u);
}

TEST_F(AtomicWrite, FollowsSymbolicLinksAndKeepsThem) {
  ASSERT_TRUE(std::filesystem::create_directory(at("real")));
  put(at("real") / "doc.vt", "old");
  // The target is relative to the folder of the link, not to the current one.
  std::filesystem::create_symlink("real/doc.vt", at("link"));
  ASSERT_TRUE(atomic_write(at("link"), "new"));
  // A rename over the link itself would have put a plain file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(at("link")));
  EXPECT_EQ(content_of(at("real") / "doc.vt"), "new");
  // No temporary file is left beside the real document either.
  EXPECT_EQ(names_in(at("real")), std::set<std::string>{"doc.vt"});
}

TEST_F(AtomicWrite, GivesUpOnTheFortiethLinkOfAChain) {
  put(at("target"), "old");
  // Builds a chain and returns its head. chain(3) makes c3-0 to the target, c3-1 to c3-0 and c3-2
  // to c3-1, and returns c3-2. The length is part of the name so that two chains fit in one
  // folder.
  const auto chain = [&](int links) {
    std::string next = "target";
    for (int i = 0; i < links; ++i) {
      const std::string name = fmt::format("c{}-{}", links, i);
      std::filesystem::create_symlink(next, at(name));
      next = name;
    }
    return at(next);
  };
  // The longest chain that is followed.
  ASSERT_TRUE(atomic_write(chain(39), "via 39"));
  EXPECT_EQ(content_of(at("target")), "via 39");
  const auto head = chain(40);
  auto written = atomic_write(head, "via 40");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, IoErrorKind::invalid_input);
  EXPECT_EQ(written.error().message,
            fmt::format("cannot save {}: too many levels of symbolic links", head.string()));
  // The refused save did not touch the file at the end of the chain.
  EXPECT_EQ(content_of(at("target")), "via 39");
}

// Renaming over a FIFO or a device node would replace it with a plain file.
TEST_F(AtomicWrite, RefusesADestinationThatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
  ASSERT_TRUE(std::filesystem::create_directory(at("folder")));
  // A link must not get round the refusal: what it leads to is what counts.
  std::filesystem::create_symlink("fifo", at("link-to-fifo"));
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = at("sock").string();
  // Strictly less leaves room for the closing NUL, which the zeroed addr supplies because copy()
  // does not write one.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  sock_path.copy(addr.sun_path, sock_path.size());
  // bind creates the socket's file, which stays in the folder after the descriptor is closed.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(sock);

  // A folder has a kind of its own but the same message. The message names the path that was asked
  // for, so the link and not the FIFO behind it.
  const std::pair<std::string, IoErrorKind> cases[] = {{"fifo", IoErrorKind::invalid_input},
                                                       {"link-to-fifo", IoErrorKind::invalid_input},
                                                       {"sock", IoErrorKind::invalid_input},
                                                       {"folder", IoErrorKind::is_a_directory}};
  const auto before = names_in(dir_);
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    auto written = atomic_write(at(name), "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, kind);
    EXPECT_EQ(written.error().message,
              fmt::format("cannot save {}: the destination is not a regular file", at(name).string()));
  }
  // The refusals left no temporary file and removed nothing.
  EXPECT_EQ(names_in(dir_), before);
  EXPECT_TRUE(std::filesystem::is_fifo(at("fifo")));
}

TEST_F(AtomicWrite, RefusesPathsWithoutAFileName) {
  ASSERT_TRUE(std::filesystem::create_directory(at("sub")));
  // "/" and "sub/" have an empty last part, and "." and ".." name folders. The message has no
  // "cannot save" in front.
  for (const std::filesystem::path& path :
       {std::filesystem::path("/"), at("sub") / "..", at("sub") / ".", at("sub/")}) {
    SCOPED_TRACE(path);
    auto written = atomic_write(path, "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, IoErrorKind::invalid_input);
    EXPECT_EQ(written.error().message, fmt::format("{}: not a file path", path.string()));
  }
}

TEST_F(AtomicWrite, WritesABareNameInTheCurrentFolder) {
  const auto old_cwd = std::filesystem::current_path();
  // The current folder belongs to the whole process. It is put back before the first ASSERT, which
  // might otherwise end the test in the wrong place.
  std::filesystem::current_path(dir_);
  auto written = atomic_write("bare.txt", "x");
  FaultyFs fs;
  fs.fail_at = Step::create;
  fs.error = EACCES;
  auto refused = atomic_write_custom(fs, 0, 0, "other.txt", bytes_of("x"));
  std::filesystem::current_path(old_cwd);
  ASSERT_TRUE(written);
  EXPECT_EQ(content_of(at("bare.txt")), "x");
  ASSERT_FALSE(refused);
  // A bare name has no folder part, and the message gives it as ".".
  EXPECT_EQ(refused.error().message,
            "cannot save other.txt: the folder . is not writable (Permission denied)");
}

// 64 four-byte characters alone pass the 255-byte name limit; the temporary file must still fit.
TEST_F(AtomicWrite, WritesADestinationWithALongMultiByteName) {
  std::string name;
  // 63 characters make 252 bytes, so the name itself fits. The dot, process id, counter and ending
  // of a temporary file do not fit in the 3 bytes left, so the name has to be cut there.
  for (int i = 0; i < 63; ++i) name += "\U0001F600";
  ASSERT_EQ(name.size(), 252u);
  ASSERT_TRUE(atomic_write(at(name), "x"));
  EXPECT_EQ(content_of(at(name)), "x");
  EXPECT_EQ(names_in(dir_), std::set<std::string>{name});
}

// Root may write anything, so the refusal is checked as an unprivileged user.
std::string write_unprivileged(const std::filesystem::path& path) {
  const auto attempt = [&] {
    auto written = atomic_write(path, "new");
    return written ? std::string("written") : written.error().message;
  };
  // Without root the refusal can be seen in this process. As root, a child gives up its rights,
  // since they could not be taken back afterwards, and sends the result through a pipe.
  if (::geteuid() != 0) return attempt();
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group.
    std::string result =
        ::setgid(65534) == 0 && ::setuid(65534) == 0 ? attempt() : "could not drop privileges";
    (void)!::write(fds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buffer[512];
  // Reads until the end of the data, which comes because the parent has closed its own write end
  // above; with that open, read would wait forever.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return result;
}

TEST_F(AtomicWrite, ReadOnlyFileOrFolderIsReportedWithoutCreatingAnything) {
  ASSERT_TRUE(std::filesystem::create_directory(at("open")));
  ASSERT_TRUE(std::filesystem::create_directory(at("closed")));
  // Lets the unprivileged user pass through the scratch folder.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  // The folder is open to all, so what refuses the first save is the file's own mode.
  ASSERT_EQ(::chmod(at("open").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(at("closed").c_str(), 0555), 0);
  const auto locked = at("open") / "locked.vt";
  put(locked, "old");
  // A rename needs write access to the folder and not to the file it replaces, so this refusal has
  // to come from a look at the file itself.
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);

  EXPECT_EQ(write_unprivileged(locked),
            fmt::format("cannot save {}: the file is read-only (Permission denied){}", locked.string(),
                        k_unchanged));
  EXPECT_EQ(content_of(locked), "old");
  EXPECT_EQ(names_in(at("open")), std::set<std::string>{"locked.vt"});

  const auto fresh = at("closed") / "fresh.vt";
  // No original exists here, so the message does not speak of one.
  EXPECT_EQ(write_unprivileged(fresh),
            fmt::format("cannot save {}: the folder {} is not writable (Permission denied)", fresh.string(),
                        at("closed").string()));
  EXPECT_TRUE(names_in(at("closed")).empty());
}

using AtomicWriteWith = ScratchFolder;

TEST_F(AtomicWriteWith, FillsTheFileThroughTheWriter) {
  // The writer may write in several pieces; they land one after the other in the same temporary
  // file. Its status is the save's, so an early failure must be returned.
  ASSERT_TRUE(atomic_write_with(at("a.txt"), [](File& file) -> IoStatus {
    if (auto r = file.write_all(bytes_of("part one, ")); !r) return r;
    return file.write_all(bytes_of("part two"));
  }));
  EXPECT_EQ(content_of(at("a.txt")), "part one, part two");
}

TEST_F(AtomicWriteWith, WriterFailureOrExceptionLeavesTheOldFile) {
  const auto dest = at("a.txt");
  put(dest, "old");
  auto thrown = atomic_write_with(dest, [](File& file) -> IoStatus {
    (void)file.write_all(bytes_of("half"));
    // The exception does not leave atomic_write_with but becomes an error of kind other. Its own
    // text, "boom", is not passed on.
    throw std::runtime_error("boom");
  });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().kind, IoErrorKind::other);
  EXPECT_EQ(thrown.error().message, fmt::format("cannot save {}: the file writer stopped unexpectedly{}",
                                                dest.string(), k_unchanged));

  // An error the writer returns is worded like one from the save's own steps.
  auto failed = atomic_write_with(dest, [](File&) -> IoStatus { return std::unexpected(io_error(ENOSPC)); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            fmt::format("cannot save {}: the disk is full (No space left on device){}", dest.string(),
                        k_unchanged));
  EXPECT_EQ(content_of(dest), "old");
  // The half written before the exception went with the temporary file.
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"a.txt"});
}

// Readers racing the writers see one whole version or another, never a mixture or a short file.
TEST_F(AtomicWrite, ConcurrentWritersAndReadersSeeWholeVersions) {
  const auto dest = at("shared.vt");
  constexpr std::size_t size = 256 * 1024;
  // The file exists before the reader starts, so a missing file is a fault too.
  put(dest, std::string(size, 'a'));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const std::string seen = content_of(dest);
      // The size is tested first, so front() is not called on an empty string. A version is one
      // letter throughout, so a second letter means a mixture.
      if (seen.size() != size || seen.find_first_not_of(seen.front()) != std::string::npos) ++torn;
    }
  });
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      // The four writers use 'b' to 'e', distinct from each other and from the initial 'a'.
      const std::string version(size, static_cast<char>('b' + w));
      for (int i = 0; i < 10; ++i)
        if (!atomic_write(dest, version)) ++failures;
    });
  }
  for (auto& t : writers) t.join();
  // Set after the writers have ended, so that the reader covers all their saves.
  done = true;
  reader.join();
  // All 40 saves succeed, so writers neither share a temporary file nor remove each other's.
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"shared.vt"});
}

// A save that was killed leaves its temporary file; the next save of that file removes it, but not
// the temporary file of a save still writing (it holds a lock), nor anything else.
TEST_F(AtomicWrite, TheNextSaveRemovesTemporaryFilesOfKilledSaves) {
  const auto dest = at("doc.vt");
  put(dest, "first");
  // The form of a leftover: a dot, the destination's name, a process id, a counter and the ending.
  put(at(".doc.vt.4242-7.plait_tmp"), "left by a killed save");
  // Each misses the form in one point: another destination, an id that is no number, another
  // ending, no leading dot. The last has the right form but is made a symbolic link below.
  const std::set<std::string> others = {".other.vt.4242-7.plait_tmp", ".doc.vt.x-7.plait_tmp", ".doc.vt.4242-7.tmp",
                                        "doc.vt.4242-7.plait_tmp", ".doc.vt.4242-8.plait_tmp"};
  for (const auto& name : others)
    if (name != ".doc.vt.4242-8.plait_tmp") put(at(name), "not ours to remove");
  std::filesystem::create_symlink("doc.vt", at(".doc.vt.4242-8.plait_tmp"));
  // Taken before the child starts, so that its temporary file can be told by being new.
  std::set<std::string> before = names_in(dir_);

  // A save in another process, stopped while it writes.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)atomic_write_with(dest, [&](File& file) -> IoStatus {
      (void)file.write_all(bytes_of("half"));
      (void)!::write(ready[1], "x", 1);
      // Keeps the file open, and with it the lock, until the child is killed.
      for (;;) ::pause();
    });
    ::_exit(1);
  }
  char signal = 0;
  // Waits for the child's byte, sent after its write, so the temporary file is there to be found.
  ASSERT_EQ(::read(ready[0], &signal, 1), 1);
  std::set<std::string> live;
  for (const auto& name : names_in(dir_))
    if (!before.contains(name)) live.insert(name);
  ASSERT_EQ(live.size(), 1u);

  // A save beside the live one: the stale file goes, while the child's is held by its lock.
  ASSERT_TRUE(atomic_write(dest, "second"));
  std::set<std::string> expected = others;
  expected.insert("doc.vt");
  expected.insert(*live.begin());
  EXPECT_EQ(names_in(dir_), expected) << "the stale one goes, the live one stays";

  ::kill(child, SIGKILL);
  // Waits for the child's end, and so for the release of its lock; without this the third save
  // might still find the file locked.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(names_in(dir_), expected) << "killed, it leaves its file";
  // The same file as before, now without a lock, is a leftover and is removed.
  ASSERT_TRUE(atomic_write(dest, "third"));
  expected.erase(*live.begin());
  EXPECT_EQ(names_in(dir_), expected);
  EXPECT_EQ(content_of(dest), "third");
}

// A long name's temporary files carry its first 64 characters: those are its own, a longer cut
// is not.
TEST_F(AtomicWrite, LeftoversOfALongNameAreKnownByItsCut) {
  // 103 characters, so the name is cut in its temporary files.
  const std::string name = std::string(100, 'n') + ".vt";
  const std::string stale = "." + name.substr(0, 64) + ".4242-7.plait_tmp";
  const std::string longer = "." + name.substr(0, 65) + ".4242-7.plait_tmp";
  put(at(stale), "left by a killed save");
  // 65 characters of the name are not the cut this destination uses, so the file stays.
  put(at(longer), "not ours");
  ASSERT_TRUE(atomic_write(at(name), "saved"));
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{name, longer}));
}

TEST(TempName, KeepsSixtyFourCharactersWithinTheNameLimit) {
  // The process id and the dash mark where the name part ends.
  const std::string marker = fmt::format(".{}-", ::getpid());
  // ".{name}.{pid}-{counter}.plait_tmp": gives the name part.
  const auto name_part = [&](const std::string& name) {
    const std::string temp = atomic_detail::temp_name(name);
    EXPECT_LE(temp.size(), atomic_detail::k_name_max);
    EXPECT_TRUE(base::utf8::is_valid(temp));
    // Searched from the end, since the name itself might contain the marker. In
    // ".report.pdf.4242-7.plait_tmp" with process id 4242 it is found at 11, and the 10 characters
    // after the first dot are the name.
    const std::size_t at = temp.rfind(marker);
    const std::size_t suffix = temp.size() - std::string_view(".plait_tmp").size();
    EXPECT_TRUE(temp.starts_with('.') && temp.ends_with(".plait_tmp") && at != std::string::npos) << temp;
    // Without the marker in its place the lengths below would wrap round; the EXPECT above has
    // noted the failure already.
    if (at == std::string::npos || at > suffix) return std::string();
    const std::string counter = temp.substr(at + marker.size(), suffix - at - marker.size());
    EXPECT_TRUE(!counter.empty() && counter.find_first_not_of("0123456789") == std::string::npos) << temp;
    return temp.substr(1, at - 1);
  };
  const std::string ascii(100, 'x');
  EXPECT_EQ(name_part(ascii), std::string(64, 'x'));
  EXPECT_EQ(name_part("report.pdf"), "report.pdf");

  std::string euros;
  for (int i = 0; i < 100; ++i) euros += "\u20AC";
  // The count is of characters, not bytes: 64 euro signs of 3 bytes make 192.
  EXPECT_EQ(name_part(euros), euros.substr(0, 64 * 3));

  std::string faces;
  for (int i = 0; i < 100; ++i) faces += "\U0001F600";
  const std::string cut = name_part(faces);
  // 64 characters of 4 bytes would be 256, more than a name may hold, so fewer are kept. A
  // multiple of 4 shows that none was split.
  EXPECT_EQ(cut.size() % 4, 0u);
  // The cut must not take more than it needs: at least 50 characters, 200 bytes, remain.
  EXPECT_GE(cut.size(), 4u * 50);
  EXPECT_EQ(faces.compare(0, cut.size(), cut), 0);

  // The same name twice gives two temporary names, so saves of one file do not collide.
  EXPECT_NE(atomic_detail::temp_name("a"), atomic_detail::temp_name("a"));
}

TEST(Split, TakesTheFolderAndTheNameAsText) {
  auto bare = atomic_detail::split("doc.vt", "doc.vt");
  ASSERT_TRUE(bare);
  // An empty folder part becomes ".", which can be opened and flushed like any other folder.
  EXPECT_EQ(bare->folder, ".");
  auto odd = atomic_detail::split("/tmp/a\xFF.vt", "/tmp/a\xFF.vt");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->folder, "/tmp");
  // The byte 0xFF is not valid UTF-8, so the name has U+FFFD in its place.
  EXPECT_EQ(odd->file_name, "a\uFFFD.vt");
}

}  // namespace
}  // namespace vt::format
