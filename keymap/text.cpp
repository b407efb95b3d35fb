#include "keymap/text.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/fault.h"
#include "base/utf8.h"

namespace vt::keymap::text {
namespace {

// The white-space characters of more than one byte: U+0085 and U+00A0 (C2 85, C2 A0), U+1680
// (E1 9A 80), U+2000 to U+200A, U+2028, U+2029, U+202F (E2 80 xx), U+205F (E2 81 9F) and U+3000
// (E3 80 80). Each begins with a lead byte, so a match is a whole character whatever precedes it.
// The length of the one in `s` (two or three bytes of it), else 0.
std::size_t wide_space_length(std::string_view s) noexcept {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() == 2) return b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0) ? 2 : 0;
  if (s.size() != 3) return 0;
  switch (b(0)) {
    case 0xE1: return b(1) == 0x9A && b(2) == 0x80 ? 3 : 0;
    case 0xE2:
      if (b(1) == 0x80) return (b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF ? 3 : 0;
      return b(1) == 0x81 && b(2) == 0x9F ? 3 : 0;
    case 0xE3: return b(1) == 0x80 && b(2) == 0x80 ? 3 : 0;
    default: return 0;
  }
}

constexpr bool is_ascii_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::size_t white_space_at(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return is_ascii_space(text[pos]) ? 1 : 0;
  if (lead != 0xC2 && (lead < 0xE1 || lead > 0xE3)) return 0;
  return wide_space_length(text.substr(pos, lead == 0xC2 ? 2 : 3));
}

std::size_t white_space_before(std::string_view text, std::size_t end) noexcept {
  if (end > text.size()) end = text.size();
  if (end == 0) return 0;
  const unsigned char last = static_cast<unsigned char>(text[end - 1]);
  if (last < 0x80) return is_ascii_space(text[end - 1]) ? 1 : 0;
  if (end >= 2 && wide_space_length(text.substr(end - 2, 2)) == 2) return 2;
  if (end >= 3 && wide_space_length(text.substr(end - 3, 3)) == 3) return 3;
  return 0;
}

bool has_white_space(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (white_space_at(text, i) != 0) return true;
  return false;
}

std::string_view trim_start(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (const std::size_t n = white_space_at(text, pos)) pos += n;
  return text.substr(pos);
}

std::string_view trim_end(std::string_view text) noexcept {
  std::size_t end = text.size();
  while (const std::size_t n = white_space_before(text, end)) end -= n;
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) noexcept { return trim_end(trim_start(text)); }

bool is_blank(std::string_view text) noexcept { return trim_start(text).empty(); }

std::size_t char_count(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) pos += base::utf8::decode(text, pos).length;
  return count;
}

std::string_view clip(std::string_view text, std::size_t max_bytes) noexcept {
  if (text.size() <= max_bytes) return text;
  // The cut must not leave the start of a character without its continuation bytes; walking the
  // characters (not the bytes) keeps ill-formed sequences whole as the decoder sees them.
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + base::utf8::decode(text, end).length;
    if (next > max_bytes) break;
    end = next;
  }
  return text.substr(0, end);
}

bool equals_ascii_ci(std::string_view a, std::string_view b) noexcept { return base::ascii_iequal(a, b); }

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && equals_ascii_ci(text.substr(0, prefix.size()), prefix);
}

std::string_view first_chars(std::string_view text, std::size_t chars) noexcept {
  // Well-formed text has no more characters than bytes; only ill-formed text needs the walk.
  if (text.size() <= chars && base::utf8::is_valid(text)) return text;
  std::size_t pos = 0;
  for (std::size_t n = 0; n < chars && pos < text.size(); ++n) pos = base::utf8::next_boundary(text, pos);
  return text.substr(0, pos);
}

namespace {

using CaseFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string case_mapped(std::string_view text, CaseFn fn) {
  const std::string clean = base::utf8::sanitize(text);
  VT_CHECK(clean.size() <= std::size_t(INT32_MAX) / 3, "text within ICU's 32-bit lengths");
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale: no language's special rules (Turkish dotted i, Lithuanian accents).
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
  VT_CHECK(U_SUCCESS(status) && map, "ICU case map for the root locale");
  std::string out(clean.size(), '\0');
  for (;;) {
    status = U_ZERO_ERROR;
    const int32_t n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), clean.data(),
                         static_cast<int32_t>(clean.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(n));
      continue;
    }
    VT_CHECK(U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING, "ICU case mapping of valid UTF-8");
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
}

}  // namespace

std::string lowered(std::string_view text) {
  // ASCII lowers alike in every mapping; the import normalises thousands of such labels.
  if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return ascii_lowered(text);
  return case_mapped(text, &ucasemap_utf8ToLower);
}

std::string upper_first(std::string_view text) {
  const std::string clean = base::utf8::sanitize(text);
  if (clean.empty()) return clean;
  std::size_t first = 1;
  while (first < clean.size() && (static_cast<unsigned char>(clean[first]) & 0xC0u) == 0x80u) ++first;
  return case_mapped(std::string_view(clean).substr(0, first), &ucasemap_utf8ToUpper) + clean.substr(first);
}

}  // namespace vt::keymap::text
