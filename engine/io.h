#pragma once
// The file operations engine commands use. Each asks the file-access policy first (engine/
// file_access.h); a refusal comes back as the refusal text, or as a permission-denied `IoError`
// carrying it, so callers report it as they report the system's errors. Reads open only regular
// files (no device, FIFO or kernel file, never blocking) and never read past what the file held
// when opened, at most `k_max_read_bytes`. Under a policy a file is opened beneath the root that
// granted it, so a component swapped for a link after the check cannot lead out of the root.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "format/docpath.h"
#include "format/file.h"

namespace vt::engine::io {

using Bytes = std::vector<std::uint8_t>;

/// The most a whole read takes: the largest package the native reader loads.
inline constexpr std::uint64_t k_max_read_bytes = std::uint64_t{4} << 30;

/// The file's bytes; on failure "{path}: {error}" or the refusal text. A file larger than `cap`
/// bytes is refused before it is read: "{path}: the file is too large to open".
[[nodiscard]] std::expected<Bytes, std::string> read_file(const std::filesystem::path& path,
                                                          std::uint64_t cap = k_max_read_bytes);
/// The file's text, which must be UTF-8; the same failures.
[[nodiscard]] std::expected<std::string, std::string> read_to_string(const std::filesystem::path& path);
/// At most `cap` + 1 bytes (everything up to `k_max_read_bytes` without a cap): a result longer
/// than `cap` tells the caller the file is larger.
[[nodiscard]] std::expected<Bytes, format::IoError> read_capped(const std::filesystem::path& path,
                                                                std::optional<std::uint64_t> cap);
/// A regular file open for reading.
[[nodiscard]] std::expected<format::File, format::IoError> open(const std::filesystem::path& path);
/// The path's status, links followed.
[[nodiscard]] std::expected<struct stat, format::IoError> metadata(const std::filesystem::path& path);
/// False on any error or refusal.
[[nodiscard]] bool exists(const std::filesystem::path& path);
[[nodiscard]] bool is_dir(const std::filesystem::path& path);
[[nodiscard]] bool is_file(const std::filesystem::path& path);
/// The folder's entries, sorted by name.
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, format::IoError> read_dir(
    const std::filesystem::path& path);
[[nodiscard]] std::expected<std::filesystem::path, format::IoError> canonicalize(const std::filesystem::path& path);
/// Succeeds when the existing file opens for writing (neither created nor truncated).
[[nodiscard]] std::expected<void, format::IoError> writable(const std::filesystem::path& path);
/// Replaces the file atomically; on failure "{path}: {error}" or the refusal text, the file untouched.
[[nodiscard]] std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                                          std::span<const std::uint8_t> bytes);
/// Replaces `destination` atomically with a copy of `source`, a file the engine staged itself
/// (opened without a check).
[[nodiscard]] std::expected<void, format::IoError> replace_with(const std::filesystem::path& destination,
                                                                const std::filesystem::path& source);
/// The folder and its missing parents.
[[nodiscard]] std::expected<void, format::IoError> create_dir_all(const std::filesystem::path& path);
/// Removes the entry (a final link itself, not what it names); the folder holding it is checked.
[[nodiscard]] std::expected<void, format::IoError> remove_file(const std::filesystem::path& path);

/// A stored link resolved against the document's path (made absolute without touching the disk;
/// used as given when that fails). No policy check.
[[nodiscard]] std::expected<std::filesystem::path, format::docpath::Refused> document_path(
    std::string_view stored, const std::optional<std::filesystem::path>& document);
/// A stored link resolved against `folder`, as for a document inside it.
[[nodiscard]] std::expected<std::filesystem::path, format::docpath::Refused> folder_path(
    std::string_view stored, const std::filesystem::path& folder);

}  // namespace vt::engine::io
