#pragma once
// EPS text items: their text record rewritten with every multi-byte number big-endian, so that the
// bytes handed on are the same whichever byte order the file uses.

#include <cstdint>
#include <span>
#include <vector>

#include "indd/record.h"

namespace vt::indd::model::item {

/// Bytes of the fixed tail ending the text record, and of its canonical form.
inline constexpr std::size_t k_eps_tail = 210;
inline constexpr std::size_t k_eps_canonical_tail = 202;

/// The record's canonical bytes; `Corrupt` for a record whose structure does not add up. The
/// result is never longer than the record.
[[nodiscard]] Result<std::vector<std::uint8_t>> eps_text_data(header::ByteOrder order, std::uint8_t marker,
                                                              std::span<const std::uint8_t> record);

}  // namespace vt::indd::model::item
