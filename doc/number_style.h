#pragma once
// Number styles of page numbers, sections, chapters and numbered lists, and their formatting.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/enum_names.h"

namespace vt::doc {

enum class NumberStyle {
  arabic,
  upper_roman,
  lower_roman,
  upper_letters,
  lower_letters,
  arabic_leading_zero,
  arabic_three_digits,
  arabic_four_digits,
  symbols,
  kanji,
};

inline constexpr std::array<base::EnumName<NumberStyle>, 10> k_number_style_names{{
    {NumberStyle::arabic, "arabic"},
    {NumberStyle::upper_roman, "upperRoman"},
    {NumberStyle::lower_roman, "lowerRoman"},
    {NumberStyle::upper_letters, "upperLetters"},
    {NumberStyle::lower_letters, "lowerLetters"},
    {NumberStyle::arabic_leading_zero, "arabicLeadingZero"},
    {NumberStyle::arabic_three_digits, "arabicThreeDigits"},
    {NumberStyle::arabic_four_digits, "arabicFourDigits"},
    {NumberStyle::symbols, "symbols"},
    {NumberStyle::kanji, "kanji"},
}};
constexpr std::span<const base::EnumName<NumberStyle>> enum_names(NumberStyle) { return k_number_style_names; }

/// `n` in upper-case Roman numerals, thousands as repeated M; "0" for 0.
[[nodiscard]] std::string roman(std::uint32_t n);

/// `n` in the style: Roman numerals, letters and symbols cover 1 to 3999 (0 gives "0" in Roman
/// numerals and the empty text in letters) and fall back to decimal from 4000 on. Never fails.
[[nodiscard]] std::string format_number(NumberStyle style, std::uint32_t n);

}  // namespace vt::doc
