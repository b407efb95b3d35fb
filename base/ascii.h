#pragma once
// Case folding of ASCII letters only, for names that formats and the system compare without regard
// to case (file extensions, keys, colorant and font family names). Bytes past 0x7F are left as they
// are, so UTF-8 text passes through unchanged whatever the process locale.

#include <string>
#include <string_view>

namespace vt::base {

/// Takes a code point so that decoded text can be tested as well as bytes; a byte past 0x7F is
/// never a letter or a digit, whether char is signed or not.
[[nodiscard]] constexpr bool ascii_letter(char32_t c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool ascii_digit(char32_t c) noexcept { return c >= '0' && c <= '9'; }

[[nodiscard]] constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

[[nodiscard]] inline std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

[[nodiscard]] constexpr bool ascii_iequal(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

[[nodiscard]] constexpr bool ascii_iends_with(std::string_view text, std::string_view suffix) noexcept {
  return text.size() >= suffix.size() && ascii_iequal(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace vt::base
