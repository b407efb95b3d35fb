#pragma once
// Reading what a recovery folder holds: its copies by id, their sidecars and the files themselves.
// Everything here is outside input (any folder may be named, and others may have written it), so
// each read is capped before it starts and a sidecar is parsed with a depth limit.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/recovery/posix.h"

namespace vt::engine::recovery {

/// The longest sidecar read; a longer one counts as damaged.
inline constexpr std::size_t k_max_sidecar_bytes = 1024 * 1024;
/// The nesting a sidecar may have; it needs 1.
inline constexpr std::size_t k_max_sidecar_depth = 4;
/// The largest copy read back, the native reader's own whole-load limit.
inline constexpr std::uint64_t k_max_copy_bytes = std::uint64_t{4} << 30;

/// One copy in a folder: its id and its file name ("{id}.vellumtrove", or "+{id}.vellumtrove").
struct Entry {
  std::uint64_t uid = 0;
  std::string document;
  /// The sidecar's name: the copy's stem with ".json".
  [[nodiscard]] std::string sidecar() const;
};

/// The folder's copies ascending by id (equal ids in folder order); empty when the folder fails
/// its check or its lock, or cannot be read. Entries that cannot be read are skipped.
[[nodiscard]] std::vector<Entry> document_entries(const std::filesystem::path& folder);

/// A sidecar's text as the listing uses it: the object it holds, or an empty object when it is not
/// JSON, too deep, or not an object.
[[nodiscard]] base::json::Value parse_sidecar(std::string_view text);
/// Exactly the three keys a save writes: "path" (text or null), "saved" (a whole number ≥ 0) and
/// "title" (text).
[[nodiscard]] bool is_written_sidecar(const base::json::Value& sidecar);
/// The sidecar file beside a copy, read through `read_regular`; an empty object on any failure.
[[nodiscard]] base::json::Value read_sidecar(const std::filesystem::path& path);

/// A regular file's bytes (no link followed, never blocking), refused past `cap` before reading
/// and never read past it.
[[nodiscard]] posix::Result<std::string> read_regular(const std::filesystem::path& path, std::uint64_t cap);

}  // namespace vt::engine::recovery
