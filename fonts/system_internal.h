#pragma once
// File reading shared by the installed-font and document-font loaders.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <utility>
#include <system_error>
#include <vector>

namespace vt::fonts {

/// A font file opened for reading: regular files only, and opened without blocking, so that a FIFO
/// or device named like a font (in a document's folder or a system one) never stalls the caller.
class FontFile {
 public:
  /// The file, or the system's error; a file that is not regular gives `std::errc::invalid_argument`.
  static std::expected<FontFile, std::error_code> open(const std::filesystem::path& path);
  FontFile(FontFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}
  FontFile& operator=(FontFile&&) = delete;
  ~FontFile();
  /// Exactly `length` bytes at `offset`; nothing on a short read or an error.
  [[nodiscard]] std::optional<std::vector<std::byte>> read_at(std::uint64_t offset, std::uint64_t length) const;
  /// The bytes from the start, at most `limit` of them (a file that grows while read stops there).
  [[nodiscard]] std::expected<std::vector<std::byte>, std::error_code> read_all(std::uint64_t limit) const;

 private:
  explicit FontFile(int fd) noexcept : fd_(fd) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

/// `FontFile::open` and `read_all`: the file's bytes, at most `limit` of them (a file that grows while read stops there); the
/// system's error when it can't be opened or read.
[[nodiscard]] std::expected<std::vector<std::byte>, std::error_code> read_file_bytes(const std::filesystem::path& path,
                                                                                    std::uint64_t limit);

}  // namespace vt::fonts
