/*
 * Wraps a file descriptor with one owner and turns errno values into error values. The descriptor
 * moves out through `release`, which leaves -1 behind, so `close`, the destructor and move
 * assignment can all run without closing it twice.
 */
#include "format/file.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vt::format {

namespace {

IoErrorKind kind_of(int os_error) {
  switch (os_error) {
    case ENOENT: return IoErrorKind::not_found;
    case EACCES:
    case EPERM: return IoErrorKind::permission_denied;
    case EEXIST: return IoErrorKind::already_exists;
    case EROFS: return IoErrorKind::read_only_file_system;
    case ENOSPC: return IoErrorKind::storage_full;
    case EXDEV: return IoErrorKind::crosses_devices;
    case EINVAL: return IoErrorKind::invalid_input;
    case EISDIR: return IoErrorKind::is_a_directory;
    case ENOTDIR: return IoErrorKind::not_a_directory;
    case ELOOP: return IoErrorKind::filesystem_loop;
    case EINTR: return IoErrorKind::interrupted;
    default: return IoErrorKind::other;
  }
}

}  // namespace

IoError io_error(int os_error) {
  char buffer[256];
  // The GNU strerror_r returns the text, which need not be in the buffer.
  const char* text = strerror_r(os_error, buffer, sizeof buffer);
  return IoError{kind_of(os_error), os_error, text};
}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the very descriptor it is meant to keep.
  if (this != &other) {
    (void)close();
    fd_ = other.release();
  }
  return *this;
}

File::~File() {
  (void)close();
}

int File::release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

IoStatus File::write_all(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    // A zero return sets no errno and would make the loop repeat without progress, so it becomes
    // an error of its own.
    if (n == 0) return std::unexpected(IoError{IoErrorKind::other, 0, "failed to write whole buffer"});
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

IoStatus File::close() {
  if (fd_ < 0) return {};
  // Linux releases the descriptor even when close fails, so it is never retried.
  const int result = ::close(release());
  // EINTR counts as success, since the descriptor is gone by then; any other failure is reported.
  if (result != 0 && errno != EINTR) return std::unexpected(io_error(errno));
  return {};
}

}  // namespace vt::format
