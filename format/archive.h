#pragma once
// A ZIP archive opened for reading, from bytes in memory or from an open file, and the bounded
// entry reader the package reader is built on. Only stored and DEFLATE entries are read: any other
// method (the ZIP library also inflates bzip2) counts as unreadable.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "format/file.h"
#include "format/package.h"

struct zip_source;
struct zip_error;

namespace vt::format {

class Archive {
 public:
  /// Reads the directory of the ZIP held in `bytes`, which must outlive the archive; the error is
  /// the ZIP reader's text.
  [[nodiscard]] static std::expected<Archive, std::string> open(std::span<const std::uint8_t> bytes);
  /// The same over an open file (a duplicate of its descriptor, so the file stays the caller's).
  [[nodiscard]] static std::expected<Archive, std::string> open(const File& file);

  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  ~Archive();

  [[nodiscard]] std::uint64_t entry_count() const;
  /// The entry's name as stored (raw bytes); none past the end.
  [[nodiscard]] std::optional<std::string_view> entry_name(std::uint64_t index) const;
  /// The first entry of exactly that name.
  [[nodiscard]] std::optional<std::uint64_t> find(std::string_view name) const;

  /// Why the entry cannot be opened at all, in the ZIP reader's words: "Password required to
  /// decrypt file" for an encrypted entry, "Compression method not supported" for a method other
  /// than stored and DEFLATE, "Entry not found" past the end; none when it can be opened.
  [[nodiscard]] std::optional<std::string> entry_problem(std::uint64_t index) const;

  enum class ReadOutcome { ok, unreadable, too_large };
  /// Reads the entry's content into `out`, at most `cap` bytes: `too_large` as soon as the directory
  /// declares more or more comes out (never reading past cap + 1), `unreadable` for an unknown
  /// method, encryption, corrupt data or a wrong checksum (checked on the read past the end). The
  /// buffer is of the declared size: content that runs past it is counted, and then, when within
  /// the cap, read again into a buffer of the counted size.
  [[nodiscard]] ReadOutcome read(std::uint64_t index, std::uint64_t cap, Bytes& out);

  /// Every content byte handed out by the ZIP library so far, kept or not.
  [[nodiscard]] std::uint64_t bytes_pulled() const { return pulled_; }
  /// The most bytes one read has held at once, buffers of the content and of the count together.
  [[nodiscard]] std::uint64_t largest_buffer() const { return largest_buffer_; }

 private:
  struct Handle;
  struct Pass {
    ReadOutcome outcome;
    /// The bytes the entry gave, kept or only counted.
    std::uint64_t size;
  };
  /// One read of the entry into a buffer of `size` bytes; what comes past it is counted up to
  /// cap + 1 and dropped.
  Pass read_pass(std::uint64_t index, std::uint64_t cap, std::size_t size, Bytes& out);
  static std::expected<Archive, std::string> open_source(zip_source* source, zip_error& error,
                                                        std::uint64_t input_bytes);
  Archive(std::unique_ptr<Handle> handle, std::uint64_t input_bytes);
  std::unique_ptr<Handle> handle_;
  /// The archive's own size: no entry's content can be more than DEFLATE makes of it.
  std::uint64_t input_bytes_ = 0;
  std::uint64_t pulled_ = 0;
  std::uint64_t largest_buffer_ = 0;
};

/// Why the ZIP in `bytes` cannot be read as one this program writes, each entry's bytes its own:
/// two entries whose stored ranges (local header, name, extra field and compressed data) overlap,
/// or a directory that cannot be walked. Nothing when all is well. Looks at the records only, in
/// time proportional to their number (and a sort).
[[nodiscard]] std::optional<std::string> overlapping_entries(std::span<const std::uint8_t> bytes);

/// The entry of exactly this name: nothing when there is none or it cannot be read; the
/// `archive_failure` "{} is larger than the {}-byte limit (or the archive is larger than {} bytes)"
/// when it holds more than the smaller of `limit` and `budget`. `budget` loses what was read.
[[nodiscard]] std::expected<std::optional<Bytes>, FormatError> read_entry(Archive& archive, std::string_view name,
                                                                          std::uint64_t limit, std::uint64_t& budget);
/// The same for the entry at `index`, named `name` in the size failure.
[[nodiscard]] std::expected<std::optional<Bytes>, FormatError> read_entry_at(Archive& archive, std::uint64_t index,
                                                                             std::string_view name, std::uint64_t limit,
                                                                             std::uint64_t& budget);

}  // namespace vt::format
