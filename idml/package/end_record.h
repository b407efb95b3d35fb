#pragma once
// Where a ZIP's central directory lies, as its end record (or the ZIP64 record it points at) says.
// Read in place; nothing is checked beyond the records themselves.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vt::idml {

struct EndRecord {
  /// Where the end record begins.
  std::size_t at = 0;
  /// This disk's number and the number of the disk where the directory begins (0 in one file).
  std::uint32_t disk = 0, directory_disk = 0;
  std::uint64_t count = 0, size = 0, offset = 0;
};

/// The last end record whose comment ends the bytes, with the ZIP64 counts when its own are
/// saturated; none when there is none or its ZIP64 record cannot be found.
[[nodiscard]] std::optional<EndRecord> find_end_record(std::span<const std::uint8_t> bytes);

}  // namespace vt::idml
