#pragma once
// The Unicode character data the text commands read, from ICU in the root locale: the classes
// typing, word and sentence units and case changes decide by, full case mapping of one character,
// and extended grapheme clusters. "Numeric" is general category N (Nd, Nl, No) everywhere, never
// the Numeric_Type property, which would count 一 as a digit.
//
// Cluster boundaries come from one character break iterator per thread, cloned from one made for
// the process; each query opens a UText over the caller's UTF-8 bytes, so nothing is copied or
// converted to UTF-16. Ill-formed bytes are one cluster each.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vt::engine::cmd::text::unicode {

/// The White_Space property.
[[nodiscard]] bool is_white_space(char32_t c) noexcept;
/// The Alphabetic property.
[[nodiscard]] bool is_alphabetic(char32_t c) noexcept;
/// General category Nd, Nl or No.
[[nodiscard]] bool is_numeric(char32_t c) noexcept;
/// The Uppercase property.
[[nodiscard]] bool is_uppercase(char32_t c) noexcept;
/// General category Mn, Mc or Me.
[[nodiscard]] bool is_mark(char32_t c) noexcept;

/// What word and space runs are made of: a word character is Alphabetic, numeric, U+0027 or
/// U+2019; a space character is White_Space; anything else (punctuation, symbols, the story's
/// private-use marks) is other.
enum class CharClass { word, space, other };
[[nodiscard]] CharClass class_of(char32_t c) noexcept;

/// The full upper-case and lower-case mappings of one character in the root locale (ß → "SS");
/// a character alone, so a capital sigma maps to σ. The character itself when it has none.
[[nodiscard]] std::string to_upper(char32_t c);
[[nodiscard]] std::string to_lower(char32_t c);
/// The full upper-case mapping of a whole UTF-8 text in the root locale, which maps each character
/// as `to_upper` does, whatever stands around it. Ill-formed bytes become U+FFFD.
[[nodiscard]] std::string to_upper_text(std::string_view text);

/// The extended grapheme cluster boundaries of the text as byte offsets, 0 and the length
/// included (just 0 for an empty text).
[[nodiscard]] std::vector<std::size_t> cluster_boundaries(std::string_view text);
/// The first cluster boundary after `offset`, the length at or past the end.
[[nodiscard]] std::size_t next_cluster(std::string_view text, std::size_t offset);
/// The last cluster boundary before `offset`, 0 at or before the start.
[[nodiscard]] std::size_t prev_cluster(std::string_view text, std::size_t offset);

}  // namespace vt::engine::cmd::text::unicode
