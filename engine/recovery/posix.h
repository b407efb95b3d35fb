#pragma once
// The few POSIX calls crash recovery needs that `std::filesystem` does not give: descriptors,
// device and inode numbers, calls relative to an open folder, renames that refuse to replace,
// flushing folders, whole-file locks and random names. Every descriptor is opened close-on-exec,
// so a child process never inherits a run's lock. Errors are the system's text.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vt::engine::recovery::posix {

/// An owned descriptor, closed with the object.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) noexcept : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  [[nodiscard]] int get() const noexcept { return fd_; }
  [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

/// A system error: its number and text.
struct Error {
  int code = 0;
  std::string text;
};
template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

[[nodiscard]] Error error_of(int code);

/// What recovery compares of a file: its kind, identity, owner and permission bits.
struct Meta {
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t mode = 0;
  uid_t uid = 0;
  [[nodiscard]] bool is_dir() const noexcept { return S_ISDIR(mode); }
  [[nodiscard]] bool is_regular() const noexcept { return S_ISREG(mode); }
  [[nodiscard]] bool is_link() const noexcept { return S_ISLNK(mode); }
  [[nodiscard]] bool same_file(const Meta& other) const noexcept { return dev == other.dev && ino == other.ino; }
};

/// The path's own metadata, a symbolic link not followed.
[[nodiscard]] Result<Meta> lstat(const std::filesystem::path& path);
[[nodiscard]] Result<Meta> fstat(int fd);

/// Opens a folder for reading (never through a symbolic link at its last component).
[[nodiscard]] Result<Fd> open_dir(const std::filesystem::path& path);
/// `open` with O_CLOEXEC added.
[[nodiscard]] Result<Fd> open(const std::filesystem::path& path, int flags, mode_t mode = 0);
/// `openat` with O_CLOEXEC added.
[[nodiscard]] Result<Fd> open_at(int dir, const std::string& name, int flags, mode_t mode = 0);
/// Creates a file exclusively in the folder (O_CREAT | O_EXCL | O_NOFOLLOW), read and write, and
/// sets its permission bits to exactly `mode`, whatever the umask.
[[nodiscard]] Result<Fd> create_exclusive(int dir, const std::string& name, mode_t mode);
/// Makes a folder and sets its permission bits to exactly `mode`.
[[nodiscard]] Status make_dir(const std::filesystem::path& path, mode_t mode);

/// Writes every byte, retrying short writes and interruptions.
[[nodiscard]] Status write_all(int fd, std::string_view bytes);
/// Reads at most `cap` bytes from the start of the file behind `fd`, through a duplicate so the
/// holder's offset stays.
[[nodiscard]] Result<std::string> read_head(int fd, std::size_t cap);
[[nodiscard]] Status sync(int fd);
/// Opens the folder and flushes its entries to stable storage.
[[nodiscard]] Status sync_dir(const std::filesystem::path& path);

/// Renames within or across folders; with `replace` false the call fails with EEXIST when the
/// target exists (`renameat2(RENAME_NOREPLACE)`, or `link` + `unlink` where the file system has
/// no such rename).
[[nodiscard]] Status rename_at(int from_dir, const std::string& from, int to_dir, const std::string& to, bool replace);
[[nodiscard]] Status unlink_at(int dir, const std::string& name);

enum class Lock : std::uint8_t { granted, held };
/// `flock(LOCK_EX | LOCK_NB)`: granted, held by another open file description, or the error.
[[nodiscard]] Result<Lock> try_lock(int fd);

/// `count` random letters and digits from `getrandom`.
[[nodiscard]] Result<std::string> random_name(std::size_t count);

}  // namespace vt::engine::recovery::posix
