#pragma once
// Every file the program writes goes through this writer. The new content goes to a fresh
// temporary file in the destination's own folder, is flushed to the disk and then renamed over the
// destination, so a reader sees the complete old content or the complete new one, never a mixture.
// When anything fails before the rename the temporary file is removed and the destination is left
// byte for byte as it was; the error text then says that the original file was not changed.
// Symbolic links at the destination are followed: the file they point to is replaced and the links
// stay. A replaced file keeps its permission bits. A destination that exists but is not a regular
// file (a folder, a device, a FIFO, a socket) is refused before anything is created.
//
// Every error keeps the kind and code of the failure behind it; its message is the user's text,
// built with the path as the caller gave it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "format/file.h"

namespace vt::format {

/// The file-system operations the replacement sequence runs on, so that it can be driven against
/// a substitute. `RealFs` is the operating system.
class AtomicFs {
 public:
  virtual ~AtomicFs() = default;
  /// Creates a file exclusively (already_exists when anything is at the path), open for writing,
  /// with mode 0666 less the creation mask when `fresh`, else 0600.
  virtual std::expected<File, IoError> create_new(const std::filesystem::path& path, bool fresh) = 0;
  /// Flushes the file's data and metadata to the disk.
  virtual IoStatus sync(File& file) = 0;
  /// The atomic rename, replacing `to`.
  virtual IoStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual IoStatus hard_link(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual IoStatus remove(const std::filesystem::path& path) = 0;
  /// Flushes a folder's entries to the disk.
  virtual IoStatus sync_dir(const std::filesystem::path& folder) = 0;
  /// Sets the permission bits of an open file.
  virtual IoStatus set_permissions(File& file, std::uint32_t mode) = 0;
};

/// Its temporary files are held locked (`flock`) while open: a save removes only those of its
/// destination that nothing holds, left by a save that was stopped.
class RealFs : public AtomicFs {
 public:
  std::expected<File, IoError> create_new(const std::filesystem::path& path, bool fresh) override;
  IoStatus sync(File& file) override;
  IoStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  IoStatus hard_link(const std::filesystem::path& from, const std::filesystem::path& to) override;
  IoStatus remove(const std::filesystem::path& path) override;
  IoStatus sync_dir(const std::filesystem::path& folder) override;
  IoStatus set_permissions(File& file, std::uint32_t mode) override;
};

/// The points of the replacement sequence a test may stop a writer at, in order.
enum class AtomicStep : std::uint8_t { created, written, permissions_set, synced, renamed, folder_synced };
/// Called after each step of every replacement with the temporary file's descriptor (-1 once it
/// is closed), so that a test can kill the process midway; null for none (the default).
using AtomicStepHook = void (*)(AtomicStep step, int fd);
void set_atomic_step_hook(AtomicStepHook hook) noexcept;

/// Who may read a file the writer creates (a replaced file keeps its own permission bits).
enum class NewFile : std::uint8_t {
  /// 0666 less the creation mask.
  shared,
  /// 0600, whatever the mask: settings and logs, which hold paths and folders the user granted.
  owner_only,
};

/// Replaces the file at `path` with `bytes`. The rename is not retried.
[[nodiscard]] IoStatus atomic_write(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                    NewFile created = NewFile::shared);
[[nodiscard]] IoStatus atomic_write(const std::filesystem::path& path, std::string_view text,
                                    NewFile created = NewFile::shared);

/// The same sequence through `fs`. When the final rename fails with permission denied (a file
/// briefly locked by another program) it is retried up to `rename_retries` times, waiting
/// `initial_delay_ms` (at most 200 ms) and then twice the previous wait each time, capped at 200 ms.
[[nodiscard]] IoStatus atomic_write_custom(AtomicFs& fs, std::uint64_t initial_delay_ms,
                                           std::uint32_t rename_retries, const std::filesystem::path& path,
                                           std::span<const std::byte> bytes,
                                           NewFile created = NewFile::shared);

/// Fills the temporary file through `writer` instead of from memory.
using FileWriter = std::function<IoStatus(File&)>;

/// The same sequence over the real file system with `writer` filling the temporary file. An
/// exception escaping the writer becomes an error of kind other ("the file writer stopped
/// unexpectedly"), reported like any failed write. The rename is not retried.
[[nodiscard]] IoStatus atomic_write_with(const std::filesystem::path& path, const FileWriter& writer);

}  // namespace vt::format
