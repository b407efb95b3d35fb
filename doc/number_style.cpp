/*
 * Writes a number as text in a chosen style. `format_number` picks the helper for the style; the
 * cases that break out of its switch, by style or by size, end in plain decimal digits. `roman`
 * can also be called directly and then has no upper limit.
 */
#include "doc/number_style.h"

#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"

namespace vt::doc {

namespace {

// Bounds the styles that repeat characters: at 3999 `letters` already gives 154 letters.
constexpr std::uint32_t k_first_decimal = 4000;

// Repeats one letter instead of adding a second place: 26 is Z, 27 is AA, 28 is BB. Needs n of at
// least 1, as n - 1 wraps for 0.
std::string letters(std::uint32_t n, bool upper) {
  const char letter = static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26);
  return std::string((n - 1) / 26 + 1, letter);
}

// The six symbols are doubled, then tripled: 7 gives two asterisks, 8 two daggers. 0 gives the
// same as 1.
std::string symbols(std::uint32_t n) {
  static constexpr const char* k_symbols[] = {"*", "\u2020", "\u2021", "\u00a7", "\u00b6", "\u2016"};
  const std::uint32_t m = n <= 1 ? 0 : n - 1;
  std::string r;
  for (std::uint32_t i = 0; i < m / 6 + 1; ++i) r += k_symbols[m % 6];
  return r;
}

// Goes digit by digit with no signs for tens or hundreds, so 10 is the sign for one followed by
// the zero sign.
std::string kanji(std::uint32_t n) {
  static constexpr const char* k_digits[] = {"\u3007", "\u4e00", "\u4e8c", "\u4e09", "\u56db",
                                             "\u4e94", "\u516d", "\u4e03", "\u516b", "\u4e5d"};
  std::string r;
  for (const char d : std::to_string(n)) r += k_digits[d - '0'];
  return r;
}

}  // namespace

std::string roman(std::uint32_t n) {
  if (n == 0) return "0";
  static constexpr std::pair<std::uint32_t, const char*> k_digits[] = {
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  std::string r;
  // Taking the largest value first works because the subtractive pairs have rows of their own:
  // 1994 gives M, CM, XC, IV.
  for (const auto& [value, text] : k_digits) {
    while (n >= value) {
      r += text;
      n -= value;
    }
  }
  return r;
}

std::string format_number(NumberStyle style, std::uint32_t n) {
  switch (style) {
    case NumberStyle::arabic: break;
    case NumberStyle::upper_roman:
    case NumberStyle::lower_roman:
      if (n >= k_first_decimal) break;
      return style == NumberStyle::lower_roman ? base::ascii_lowered(roman(n)) : roman(n);
    case NumberStyle::upper_letters:
    case NumberStyle::lower_letters:
      if (n >= k_first_decimal) break;
      if (n == 0) return {};
      return letters(n, style == NumberStyle::upper_letters);
    // The widths are minimums: 7 becomes 07, while 123 stays 123.
    case NumberStyle::arabic_leading_zero: return fmt::format("{:02}", n);
    case NumberStyle::arabic_three_digits: return fmt::format("{:03}", n);
    case NumberStyle::arabic_four_digits: return fmt::format("{:04}", n);
    case NumberStyle::symbols:
      if (n >= k_first_decimal) break;
      return symbols(n);
    case NumberStyle::kanji: return kanji(n);
  }
  return std::to_string(n);
}

}  // namespace vt::doc
