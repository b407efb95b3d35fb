#pragma once
// The parts of an Office package, read whole as text within a cap (UTF-16 after its byte-order
// mark made UTF-8). A part that cannot be read, or whose bytes are not UTF-8 without a mark, counts
// as absent; one past its cap is refused with its name, after
// reading at most one byte more than the cap.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "format/archive.h"

namespace vt::textimport::ooxml {

inline constexpr std::uint64_t k_part_cap = 64ULL << 20;

/// The text of the entry of exactly `name`; none when it is absent or unreadable; the error
/// "{name} is larger than {cap in MiB} MiB uncompressed" when it holds more than `cap` bytes.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> part_capped(format::Archive& archive,
                                                                                 std::string_view name,
                                                                                 std::uint64_t cap);
/// `part_capped` with the 64 MiB cap.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> part(format::Archive& archive,
                                                                          std::string_view name);

}  // namespace vt::textimport::ooxml
