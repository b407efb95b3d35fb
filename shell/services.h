#pragma once
// The host services the desktop shell hands to the main-window object: files read and written on
// this machine, and the clipboard (none without a display).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app-ui/kit/services.h"

namespace vt::shell {

/// Reads a regular file of at most `cap` bytes, never blocking: a FIFO, device or folder is refused
/// with "{path}: not a regular file" before anything is read, a larger file with "{path}: the file
/// is larger than {cap} bytes". Reads no more than the file held when it was opened.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> read_regular_file(const std::filesystem::path& path,
                                                                                   std::uint64_t cap);

/// Reader (capped at the largest package the document reader loads), atomic writer, no clipboard.
[[nodiscard]] app_ui::Services host_services();

}  // namespace vt::shell
