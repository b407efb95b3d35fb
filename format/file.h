#pragma once
// The I/O error value and the owned file descriptor that the atomic writer and the linked-file
// opener hand out. An error keeps the platform's kind and code; its message is the text the user
// sees, which the writer replaces with its own.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vt::format {

enum class IoErrorKind {
  not_found,
  permission_denied,
  already_exists,
  read_only_file_system,
  storage_full,
  crosses_devices,
  invalid_input,
  is_a_directory,
  not_a_directory,
  filesystem_loop,
  interrupted,
  other,
};

struct IoError {
  IoErrorKind kind = IoErrorKind::other;
  int os_error = 0;  ///< the errno behind it, 0 when none
  std::string message;
};

using IoStatus = std::expected<void, IoError>;

/// The error for an errno value: its kind and the platform's text for it.
[[nodiscard]] IoError io_error(int os_error);

/// An open file descriptor, closed when the object goes away. Move-only.
class File {
 public:
  File() noexcept = default;
  explicit File(int fd) noexcept : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  [[nodiscard]] int fd() const noexcept { return fd_; }
  [[nodiscard]] bool is_open() const noexcept { return fd_ >= 0; }
  /// Gives up ownership without closing.
  [[nodiscard]] int release() noexcept;

  /// Writes every byte, resuming after partial writes and interruptions.
  [[nodiscard]] IoStatus write_all(std::span<const std::byte> bytes);
  /// Closes the descriptor and reports a failure of the close, which can carry a late write error.
  /// Closing a file that is not open succeeds.
  [[nodiscard]] IoStatus close();

 private:
  int fd_ = -1;
};

}  // namespace vt::format
