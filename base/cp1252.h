#pragma once
// Windows-1252, the code page that text without a declared encoding most often turns out to be.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace vt::base {

namespace detail {
// 0x80 to 0x9F; the five bytes the code page leaves unassigned keep their own number.
inline constexpr std::array<char16_t, 32> k_cp1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace detail

/// The character a Windows-1252 byte stands for.
[[nodiscard]] constexpr char32_t cp1252(std::uint8_t byte) noexcept {
  if (byte >= 0x80 && byte <= 0x9F) return detail::k_cp1252_high[byte - 0x80];
  return byte;
}

/// The bytes read as Windows-1252, as UTF-8.
[[nodiscard]] inline std::string cp1252_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const char c : bytes) utf8::encode(cp1252(static_cast<std::uint8_t>(c)), out);
  return out;
}

}  // namespace vt::base
