#include "format/linked_file.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vt::format {

namespace {

std::optional<docpath::Refused> refusal_for(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return docpath::Refused::not_a_file_path;
  if (!S_ISREG(st.st_mode)) return docpath::Refused::device;
  return std::nullopt;
}

// Files of these report themselves as regular but are the kernel's interfaces: reading them can
// block, never end, or change the system.
bool is_kernel_file_system(decltype(statfs::f_type) type) {
  switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

std::unexpected<OpenFailure> refused(docpath::Refused reason) {
  return std::unexpected(OpenFailure{reason, {}});
}
std::unexpected<OpenFailure> failed() {
  return std::unexpected(OpenFailure{std::nullopt, io_error(errno)});
}
// The kernel answers EXDEV for a path that would leave the folder: that is a refusal, not a
// crossing of devices.
std::unexpected<OpenFailure> failed_beneath() {
  if (errno != EXDEV) return failed();
  return std::unexpected(
      OpenFailure{std::nullopt, IoError{IoErrorKind::permission_denied, EXDEV, "the path leads outside its folder"}});
}

int open_beneath(int folder, const std::filesystem::path& relative, std::uint64_t flags) {
  open_how how{};
  how.flags = flags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN) return static_cast<int>(fd);
  }
}

// The open file is a regular file on a real file system; `st` receives its status.
std::expected<void, OpenFailure> check_open(const File& file, struct stat& st) {
  if (::fstat(file.fd(), &st) != 0) return failed();
  if (auto reason = refusal_for(st)) return refused(*reason);
  struct statfs fs {};
  if (::fstatfs(file.fd(), &fs) != 0) return failed();
  if (is_kernel_file_system(fs.f_type)) return refused(docpath::Refused::device);
  return {};
}

void clear_nonblocking(const File& file) {
  // Reads of a regular file ignore the flag; clearing it leaves the caller an ordinary descriptor.
  const int flags = ::fcntl(file.fd(), F_GETFL);
  if (flags >= 0) (void)::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

std::string OpenFailure::text() const {
  return refused ? std::string(docpath::display_text(*refused)) : error.message;
}

std::expected<File, OpenFailure> open_regular_file_beneath(const File& folder, const std::filesystem::path& relative) {
  // A path-only descriptor is looked at first, so that no device is opened for reading.
  const File probe(open_beneath(folder.fd(), relative, O_PATH | O_CLOEXEC));
  if (!probe.is_open()) return failed_beneath();
  struct stat seen {};
  if (::fstat(probe.fd(), &seen) != 0) return failed();
  if (auto reason = refusal_for(seen)) return refused(*reason);

  File file(open_beneath(folder.fd(), relative, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.is_open()) return failed_beneath();
  struct stat st {};
  if (auto checked = check_open(file, st); !checked) return std::unexpected(std::move(checked.error()));
  clear_nonblocking(file);
  return file;
}

std::expected<File, OpenFailure> open_regular_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return failed();
  if (auto reason = refusal_for(st)) return refused(*reason);

  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.is_open()) return failed();
  if (auto checked = check_open(file, st); !checked) return std::unexpected(std::move(checked.error()));
  clear_nonblocking(file);
  return file;
}

}  // namespace vt::format
