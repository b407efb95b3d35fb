#pragma once
// Base64: strict with the standard alphabet and padding, and a lenient decoder.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::base::base64 {

[[nodiscard]] std::string encode(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string encode(std::string_view bytes);

/// Decodes padded standard Base64. Refuses a character outside the alphabet, a length that is not a
/// multiple of four, misplaced padding and non-zero trailing bits, with a text naming the fault.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> decode(std::string_view text);

}  // namespace vt::base::base64

namespace vt::base {

/// Lenient Base64 for file bytes that travel inside JSON: both alphabets ("+" and "-" are 62, "/"
/// and "_" are 63), every other character skipped (padding and white space included), a byte
/// emitted per eight bits collected and incomplete trailing bits dropped. Never fails.
[[nodiscard]] std::vector<std::uint8_t> base64_decode(std::string_view text);

/// The most bytes `base64_decode` gives for a text of `chars` characters.
[[nodiscard]] constexpr std::size_t base64_decoded_bound(std::size_t chars) noexcept { return chars / 4 * 3 + 2; }
/// `base64_decode` into `out`, which must hold `base64_decoded_bound(text.size())` bytes; nothing
/// is written past the bytes decoded, whose number is returned. For a buffer that is not cleared first.
std::size_t base64_decode_into(std::string_view text, std::span<std::uint8_t> out);

}  // namespace vt::base
