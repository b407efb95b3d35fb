#include "format/file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vt::format {

IoError io_error(int os_error) {
  IoErrorKind kind = IoErrorKind::other;
  switch (os_error) {
    case ENOENT: kind = IoErrorKind::not_found; break;
    case EACCES:
    case EPERM: kind = IoErrorKind::permission_denied; break;
    case EEXIST: kind = IoErrorKind::already_exists; break;
    case EROFS: kind = IoErrorKind::read_only_file_system; break;
    case ENOSPC: kind = IoErrorKind::storage_full; break;
    case EXDEV: kind = IoErrorKind::crosses_devices; break;
    case EINVAL: kind = IoErrorKind::invalid_input; break;
    case EISDIR: kind = IoErrorKind::is_a_directory; break;
    case ENOTDIR: kind = IoErrorKind::not_a_directory; break;
    case ELOOP: kind = IoErrorKind::filesystem_loop; break;
    case EINTR: kind = IoErrorKind::interrupted; break;
    default: break;
  }
  char buffer[256];
  // The GNU strerror_r returns the text, which need not be in the buffer.
  const char* text = strerror_r(os_error, buffer, sizeof buffer);
  return IoError{kind, os_error, text};
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = other.release();
  }
  return *this;
}

File::~File() { (void)close(); }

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
    if (n == 0) return std::unexpected(IoError{IoErrorKind::other, 0, "failed to write whole buffer"});
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

IoStatus File::close() {
  if (fd_ < 0) return {};
  // Linux releases the descriptor even when close fails, so it is never retried.
  const int result = ::close(release());
  if (result != 0 && errno != EINTR) return std::unexpected(io_error(errno));
  return {};
}

}  // namespace vt::format
