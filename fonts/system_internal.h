#pragma once
// File reading shared by the installed-font and document-font loaders.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vt::fonts {

/// The file's bytes, at most `limit` of them (a file that grows while read stops there); the
/// system's error when it can't be opened or read.
[[nodiscard]] std::expected<std::vector<std::byte>, std::error_code> read_file_bytes(const std::filesystem::path& path,
                                                                                    std::uint64_t limit);

}  // namespace vt::fonts
