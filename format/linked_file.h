#pragma once
// Opening what a resolved link names. Links come from documents, which may come from anyone: a
// link to /dev/zero, a FIFO or a /proc file would hang or flood the reader, so only regular files
// on real file systems are opened.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "format/docpath.h"
#include "format/file.h"

namespace vt::format {

struct OpenFailure {
  /// Set when the path names something that is not a document or asset: a folder
  /// (not_a_file_path); a device, FIFO, socket or a file of the kernel's pseudo file systems such
  /// as /proc and /sys (device).
  std::optional<docpath::Refused> refused;
  /// Otherwise why the file could not be opened (not_found for a missing file).
  IoError error;

  /// The refusal's display text or the error's message.
  [[nodiscard]] std::string text() const;
};

/// Opens a regular file for reading. Checked before opening, so that no device is ever opened,
/// and again on the open file, so that a swap in between is caught; never blocks.
[[nodiscard]] std::expected<File, OpenFailure> open_regular_file(const std::filesystem::path& path);

/// The same, for `relative` under the open folder `folder`, resolved by the kernel so that no
/// component, link or ".." leads outside it (and no /proc magic link is followed), whatever
/// changes on the disk meanwhile. A path that would leave the folder fails as permission denied
/// ("the path leads outside its folder"); a kernel without the call fails with ENOSYS.
[[nodiscard]] std::expected<File, OpenFailure> open_regular_file_beneath(const File& folder,
                                                                        const std::filesystem::path& relative);

}  // namespace vt::format
