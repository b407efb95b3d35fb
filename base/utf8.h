#pragma once
// UTF-8 helpers. Text is UTF-8 in std::string and is validated where it enters; positions are byte
// offsets on character boundaries. Functions taking a position clamp it into the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt::base::utf8 {

/// True when `text` is well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
[[nodiscard]] bool is_valid(std::string_view text) noexcept;

/// Byte offset of the first ill-formed sequence, or nothing when the text is valid.
[[nodiscard]] std::optional<std::size_t> first_invalid(std::string_view text) noexcept;

struct Decoded {
  char32_t code_point;  // U+FFFD for an ill-formed sequence
  std::size_t length;   // bytes consumed, at least 1 before the end of the text
};

/// Decodes the character starting at byte `pos`; an ill-formed sequence decodes as U+FFFD over its
/// maximal ill-formed prefix. At or past the end gives {0, 0}.
[[nodiscard]] Decoded decode(std::string_view text, std::size_t pos) noexcept;

/// Appends the encoding of `cp`; a surrogate or a value past U+10FFFF appends U+FFFD.
void encode(char32_t cp, std::string& out);
[[nodiscard]] std::string encode(char32_t cp);

/// True when `pos` is 0, the size, or the start of a character.
[[nodiscard]] bool is_boundary(std::string_view text, std::size_t pos) noexcept;
/// The boundary after the character at or containing `pos` (the size at the end).
[[nodiscard]] std::size_t next_boundary(std::string_view text, std::size_t pos) noexcept;
/// The boundary before `pos` (0 at the start).
[[nodiscard]] std::size_t prev_boundary(std::string_view text, std::size_t pos) noexcept;
/// The nearest boundary at or before `pos`.
[[nodiscard]] std::size_t floor_boundary(std::string_view text, std::size_t pos) noexcept;
/// The number of characters (code points) in valid text.
[[nodiscard]] std::size_t count_chars(std::string_view text) noexcept;

/// Replaces each ill-formed sequence with U+FFFD.
[[nodiscard]] std::string sanitize(std::string_view text);

/// A code point's UTF-16 code units: itself below U+10000, else its surrogate pair. The caller
/// passes a code point (decoded text is, U+FFFD standing for what was ill-formed).
struct Utf16 {
  char16_t units[2];
  std::size_t count;
};
[[nodiscard]] constexpr Utf16 to_utf16(char32_t cp) noexcept {
  if (cp < 0x10000) return {{static_cast<char16_t>(cp), 0}, 1};
  const char32_t v = cp - 0x10000;
  return {{static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))}, 2};
}

}  // namespace vt::base::utf8
