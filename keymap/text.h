#pragma once
// Text helpers of the keymap: Unicode white space (the 25 characters with the White_Space property),
// trimming, character counts, cutting at a character boundary, and case-insensitive comparison.
// ASCII case folding here never consults the C locale; full lower-casing goes through ICU in the
// root locale. Every function accepts ill-formed UTF-8 without reading past the text.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace vt::keymap::text {

/// True for the 25 white-space characters: U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680,
/// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
[[nodiscard]] bool is_white_space(char32_t c) noexcept;

/// Byte length of the white-space character starting at `pos`, 0 when there is none.
[[nodiscard]] std::size_t white_space_at(std::string_view text, std::size_t pos) noexcept;
/// Byte length of the white-space character ending at `end`, 0 when there is none.
[[nodiscard]] std::size_t white_space_before(std::string_view text, std::size_t end) noexcept;
/// True when the text holds a white-space character anywhere.
[[nodiscard]] bool has_white_space(std::string_view text) noexcept;

[[nodiscard]] std::string_view trim_start(std::string_view text) noexcept;
[[nodiscard]] std::string_view trim_end(std::string_view text) noexcept;
[[nodiscard]] std::string_view trim(std::string_view text) noexcept;
/// True when the text is empty or only white space.
[[nodiscard]] bool is_blank(std::string_view text) noexcept;

/// The number of characters; an ill-formed sequence counts as one.
[[nodiscard]] std::size_t char_count(std::string_view text) noexcept;
/// The longest start of the text of at most `max_bytes` bytes that ends on a character boundary.
[[nodiscard]] std::string_view clip(std::string_view text, std::size_t max_bytes) noexcept;
/// The text's first `chars` characters (an ill-formed sequence counts as one).
[[nodiscard]] std::string_view first_chars(std::string_view text, std::size_t chars) noexcept;

using base::ascii_lower;
/// Equal byte for byte once ASCII capitals are lowered; other characters must match exactly.
[[nodiscard]] bool equals_ascii_ci(std::string_view a, std::string_view b) noexcept;
[[nodiscard]] bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) noexcept;
/// The text with ASCII capitals lowered.
using base::ascii_lowered;

/// Full Unicode lower-casing in the root locale ("Straße" stays, "ΣΑΣ" becomes "σας"); ill-formed
/// sequences become U+FFFD first.
[[nodiscard]] std::string lowered(std::string_view text);
/// The first character upper-cased in full in the root locale ("ß" gives "SS", "i" gives "I"),
/// the rest unchanged; ill-formed sequences become U+FFFD first.
[[nodiscard]] std::string upper_first(std::string_view text);

}  // namespace vt::keymap::text
