#pragma once
// Case folding and character classes of ASCII only, for names that formats and the system compare
// without regard to case (file extensions, keys, colorant and font family names) and for the digits,
// letters and hexadecimal escapes of formats. Bytes past 0x7F are left as they are and belong to no
// class, so UTF-8 text passes through unchanged whatever the process locale: the <cctype> functions
// follow the locale, which the shell sets from the user's environment.

#include <string>
#include <string_view>

namespace vt::base {

/// Takes a code point so that decoded text can be tested as well as bytes; a byte past 0x7F is
/// never a letter or a digit, whether char is signed or not.
[[nodiscard]] constexpr bool ascii_letter(char32_t c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool ascii_digit(char32_t c) noexcept { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool ascii_alnum(char32_t c) noexcept { return ascii_letter(c) || ascii_digit(c); }

/// The value of a hexadecimal digit of either case, or -1 for any other character.
[[nodiscard]] constexpr int ascii_hex_value(char32_t c) noexcept {
  if (ascii_digit(c)) return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}

[[nodiscard]] constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

[[nodiscard]] constexpr char ascii_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

[[nodiscard]] inline std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}
[[nodiscard]] inline std::string ascii_uppered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

[[nodiscard]] constexpr bool ascii_iequal(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

[[nodiscard]] constexpr bool ascii_istarts_with(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && ascii_iequal(text.substr(0, prefix.size()), prefix);
}
[[nodiscard]] constexpr bool ascii_iends_with(std::string_view text, std::string_view suffix) noexcept {
  return text.size() >= suffix.size() && ascii_iequal(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace vt::base
