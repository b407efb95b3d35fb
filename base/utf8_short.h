#pragma once
// Decoding for the loops that walk every character of a text: one- and two-byte characters (ASCII,
// Latin, Greek, Cyrillic, Hebrew, Arabic), most of most texts, without a call.

#include <cstddef>
#include <string_view>

#include "base/utf8.h"

namespace vt::base::utf8 {

/// `decode` of the character at `pos`, which lies inside the text.
[[nodiscard]] inline Decoded decode_short(std::string_view text, std::size_t pos) noexcept {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return {byte, 1};
  if (byte >= 0xC2 && byte <= 0xDF && pos + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    if ((next & 0xC0) == 0x80) return {char32_t(byte & 0x1F) << 6 | (next & 0x3F), 2};
  }
  return decode(text, pos);
}

}  // namespace vt::base::utf8
