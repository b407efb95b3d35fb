#pragma once
// The steps of the replacement sequence, shared by its entry points and open to this folder's
// tests. Messages use the path as the caller gave it.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "format/file.h"

namespace vt::format::atomic_detail {

/// Links followed before a destination counts as a loop.
inline constexpr int k_link_limit = 40;
/// Temporary names tried before giving up.
inline constexpr int k_temp_attempts = 8;
/// Characters of the destination's name kept in a temporary name.
inline constexpr std::size_t k_temp_name_chars = 64;
/// The longest file name the file systems take, in bytes.
inline constexpr std::size_t k_name_max = 255;
inline constexpr std::uint64_t k_max_rename_wait_ms = 200;

/// Follows symbolic links from `path` to the file they end at (the last path that is not a link,
/// or that cannot be examined).
[[nodiscard]] std::expected<std::filesystem::path, IoError> resolve_links(const std::filesystem::path& path);

struct Split {
  std::filesystem::path folder;  ///< "." for a bare name
  std::string file_name;         ///< as text, ill-formed UTF-8 replaced by U+FFFD
};
/// Splits the resolved target into its folder and name; a target without a name ("/", "a/..",
/// "a/.", "a/") is "{}: not a file path" with the caller's path.
[[nodiscard]] std::expected<Split, IoError> split(const std::filesystem::path& target,
                                                  const std::filesystem::path& path);

/// ".{name}.{pid}-{counter}.plait_tmp", the name cut to 64 characters and, on a character
/// boundary, to as many bytes as keep the whole under the file-name limit. Every call takes the
/// next value of a process-wide counter.
[[nodiscard]] std::string temp_name(std::string_view file_name);

/// Removes the temporary files `temp_name` gave for `file_name` in `folder` that are left over:
/// regular files of this user that no open file holds locked (each save holds its temporary file
/// locked while it writes). Returns how many went.
std::size_t remove_stale_temps(const std::filesystem::path& folder, std::string_view file_name);
/// Opens the file for writing without creating or truncating it, and closes it again.
[[nodiscard]] IoStatus check_writable(const std::filesystem::path& path);
/// The system calls that make a replacement whole and durable, through which the writer makes
/// them, so that a test can see each one made and their order: nothing else observes a flush.
struct SystemCalls {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};
/// The calls in use: the system's own unless a test set others.
[[nodiscard]] const SystemCalls& system_calls() noexcept;
/// Null gives the system's own back. Not for use while a write runs.
void set_system_calls(const SystemCalls* calls) noexcept;

/// The full flush of a file to the disk.
[[nodiscard]] IoStatus sync_file(int fd);
/// A rename failure worth retrying: another program holding the file.
[[nodiscard]] bool is_transient_lock(const IoError& error);

[[nodiscard]] IoError write_error(const std::filesystem::path& path, const std::filesystem::path& folder,
                                  const IoError& error, bool existed);
[[nodiscard]] IoError rename_error(const std::filesystem::path& path, const IoError& error, bool existed);
[[nodiscard]] IoError read_only_error(const std::filesystem::path& path, const IoError& error);
[[nodiscard]] IoError permissions_error(const std::filesystem::path& path, const IoError& error);

/// A path as text for a message.
[[nodiscard]] std::string shown(const std::filesystem::path& path);

}  // namespace vt::format::atomic_detail
