#pragma once
// Big-endian reads of ICC data for this folder only. Callers check the range with `fits` first;
// the readers themselves do not check.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vt::cms::icc {

using Bytes = std::span<const std::byte>;

/// True when `len` bytes at `off` lie inside `data`, without overflow.
[[nodiscard]] inline bool fits(Bytes data, std::size_t off, std::size_t len) {
  return off <= data.size() && len <= data.size() - off;
}

[[nodiscard]] inline std::uint8_t u8(Bytes d, std::size_t off) { return static_cast<std::uint8_t>(d[off]); }
[[nodiscard]] inline std::uint16_t be16(Bytes d, std::size_t off) {
  return static_cast<std::uint16_t>((u8(d, off) << 8) | u8(d, off + 1));
}
[[nodiscard]] inline std::uint32_t be32(Bytes d, std::size_t off) {
  return (std::uint32_t{u8(d, off)} << 24) | (std::uint32_t{u8(d, off + 1)} << 16) |
         (std::uint32_t{u8(d, off + 2)} << 8) | std::uint32_t{u8(d, off + 3)};
}
[[nodiscard]] inline double s15f16(Bytes d, std::size_t off) {
  return static_cast<double>(static_cast<std::int32_t>(be32(d, off))) / 65536.0;
}

/// A signature as Rust-like debug text: its four bytes decoded as UTF-8 with replacement,
/// special characters escaped, between double quotes.
[[nodiscard]] std::string quoted_signature(std::uint32_t sig);
/// A signature as plain text, undecodable bytes replaced by U+FFFD.
[[nodiscard]] std::string signature_text(std::uint32_t sig);

constexpr std::uint32_t sig(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

}  // namespace vt::cms::icc
