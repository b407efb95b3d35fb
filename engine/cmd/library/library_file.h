#pragma once
// The open object library and its file: one JSON object whose "items" are entries of a name, a
// description and a snippet in Base64. Only the data and the file's text live here, so the reader
// can be fuzzed without the family's commands.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::engine {

struct LibraryItem {
  std::string name;
  std::string description;
  /// A snippet file in Base64, standard alphabet with padding.
  std::string snippet;
  friend bool operator==(const LibraryItem&, const LibraryItem&) = default;
};

struct Library {
  std::vector<LibraryItem> items;
  /// Where it is saved; none for a library opened from text. Never written into the file.
  std::optional<std::string> path;
};

}  // namespace vt::engine

namespace vt::engine::cmd::library {

/// The largest library file read.
inline constexpr std::uint64_t k_max_library_bytes = std::uint64_t{64} << 20;

/// The text read as a library's items: every key required, other keys ignored, a repeated key
/// refused. The error is the JSON reader's message.
[[nodiscard]] std::expected<std::vector<LibraryItem>, std::string> parse_library(std::string_view text);

/// {"items": [{"name", "description", "snippet"}]} in that key order: pretty (two spaces, no final
/// line feed) or compact.
[[nodiscard]] std::string library_text(const std::vector<LibraryItem>& items, bool pretty);

}  // namespace vt::engine::cmd::library
