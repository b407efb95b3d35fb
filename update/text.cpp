/*
 * Trims white space from UTF-8 text one decoded character at a time, on a view that keeps sharing
 * the caller's storage, and reads bounded decimal numbers.
 */
#include "update/text_internal.h"

#include "base/utf8.h"

namespace vt::update::detail {
namespace {

bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::size_t space_at_start(std::string_view s) noexcept {
  const auto d = base::utf8::decode(s, 0);
  return d.length > 0 && is_white_space(d.code_point) ? d.length : 0;
}

std::size_t space_at_end(std::string_view s) noexcept {
  const std::size_t start = base::utf8::prev_boundary(s, s.size());
  const auto d = base::utf8::decode(s, start);
  // The character has to reach exactly to the end of `s`; one that stops short of the last byte
  // isn't trailing space.
  return start + d.length == s.size() && d.length > 0 && is_white_space(d.code_point) ? d.length : 0;
}

std::string_view trim_space(std::string_view s) noexcept {
  while (const std::size_t n = space_at_start(s)) s.remove_prefix(n);
  while (const std::size_t n = space_at_end(s)) s.remove_suffix(n);
  return s;
}

std::optional<std::uint64_t> decimal(std::string_view s, std::uint64_t max) noexcept {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests the next value against `max` before computing it, so nothing overflows. With `max` 255
    // and `value` 25, digit 5 passes (250 / 10 is 25) and digit 6 fails (249 / 10 is 24).
    if (digit > max || value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace vt::update::detail
