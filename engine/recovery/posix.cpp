/*
 * Wraps the system calls of crash recovery so that each failure comes back as a value holding
 * errno and its text. Descriptors are handed out as Fd objects, which close them on destruction,
 * and opens pass through `opened`, which turns a raw result into an Fd or an error. Interrupted
 * writes, reads, locks and random draws are repeated here, so callers never see EINTR from them.
 */
#include "engine/recovery/posix.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vt::engine::recovery::posix {

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this check, self-assignment would close the descriptor and then keep its dead number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Error error_of(int code) { return Error{code, std::strerror(code)}; }

namespace {

Meta meta_of(const struct stat& st) { return Meta{st.st_dev, st.st_ino, st.st_mode, st.st_uid}; }

// Must get the system call's result directly, before another call can change errno.
Result<Fd> opened(int fd) {
  if (fd < 0) return std::unexpected(error_of(errno));
  return Fd(fd);
}

}  // namespace

Result<Meta> lstat(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(error_of(errno));
  return meta_of(st);
}

Result<Meta> fstat(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(error_of(errno));
  return meta_of(st);
}

Result<Fd> open_dir(const std::filesystem::path& path) {
  return opened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Result<Fd> open(const std::filesystem::path& path, int flags, mode_t mode) {
  return opened(::open(path.c_str(), flags | O_CLOEXEC, mode));
}

Result<Fd> open_at(int dir, const std::string& name, int flags, mode_t mode) {
  return opened(::openat(dir, name.c_str(), flags | O_CLOEXEC, mode));
}

Result<Fd> create_exclusive(int dir, const std::string& name, mode_t mode) {
  auto fd = open_at(dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (!fd) return fd;
  // The umask only ever clears bits; the mode must be exact.
  if (::fchmod(fd->get(), mode) != 0) {
    // Taken before unlinkat, which may overwrite errno.
    const Error e = error_of(errno);
    (void)::unlinkat(dir, name.c_str(), 0);
    return std::unexpected(e);
  }
  return fd;
}

Status make_dir(const std::filesystem::path& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0) return std::unexpected(error_of(errno));
  // mkdir masks the mode with the umask, so the exact bits are set in a second step.
  if (::chmod(path.c_str(), mode) != 0) return std::unexpected(error_of(errno));
  return {};
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(error_of(errno));
    }
    // A short write leaves the rest for the next round: 10 bytes with 4 written go on with 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<std::string> read_head(int fd, std::size_t cap) {
  std::string out(cap, '\0');
  std::size_t got = 0;
  while (got < cap) {
    // pread takes its own position, so the descriptor's offset stays put and a later call starts
    // at byte 0 again.
    const ssize_t n = ::pread(fd, out.data() + got, cap - got, static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(error_of(errno));
    }
    // The file ended before the cap; the string is then cut to what was read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

Status sync(int fd) {
  if (::fsync(fd) != 0) return std::unexpected(error_of(errno));
  return {};
}

Status sync_dir(const std::filesystem::path& path) {
  auto dir = open_dir(path);
  if (!dir) return std::unexpected(dir.error());
  return sync(dir->get());
}

Status rename_at(int from_dir, const std::string& from, int to_dir, const std::string& to, bool replace) {
  if (replace) {
    if (::renameat(from_dir, from.c_str(), to_dir, to.c_str()) != 0) return std::unexpected(error_of(errno));
    return {};
  }
  if (::syscall(SYS_renameat2, from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // These two codes mean the flag or the call is not supported here; others, such as EEXIST for a
  // taken target, are final.
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(error_of(errno));
  // A file system without the no-replace rename: a hard link fails on an existing target too.
  if (::linkat(from_dir, from.c_str(), to_dir, to.c_str(), 0) != 0) return std::unexpected(error_of(errno));
  (void)::unlinkat(from_dir, from.c_str(), 0);
  return {};
}

Status unlink_at(int dir, const std::string& name) {
  if (::unlinkat(dir, name.c_str(), 0) != 0) return std::unexpected(error_of(errno));
  return {};
}

// The lock belongs to the open file description, so a second open of the same file finds it held
// even within this process.
Result<Lock> try_lock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Lock::held;
    return std::unexpected(error_of(errno));
  }
  return Lock::granted;
}

// Draws 32 bytes at a time until enough pass the cut at 248. Bytes 61 and 247 both give '9', since
// 247 % 62 is 61; without the cut, 248 to 255 would make 'a' to 'h' more likely.
Result<std::string> random_name(std::size_t count) {
  static constexpr std::string_view k_alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  while (out.size() < count) {
    unsigned char buffer[32];
    const ssize_t n = ::getrandom(buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(error_of(errno));
    }
    // 248 is the largest multiple of 62 below 256: the letters come out evenly.
    for (ssize_t i = 0; i < n && out.size() < count; ++i)
      if (buffer[i] < 248) out.push_back(k_alphabet[buffer[i] % k_alphabet.size()]);
  }
  return out;
}

}  // namespace vt::engine::recovery::posix
