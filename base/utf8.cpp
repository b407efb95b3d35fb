/*
 * Implements strict UTF-8 validation, decoding, encoding and stepping by character. Nearly
 * everything rests on sequence_at, which judges one sequence: first_invalid stops at its first
 * refusal, while decode turns a refusal into U+FFFD and the number of bytes to skip. The boundary
 * functions build on decode, and next_boundary and prev_boundary both go through floor_boundary,
 * so they agree on where characters start even in ill-formed text. Nothing here keeps state
 * between calls.
 */
#include "base/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vt::base::utf8 {

namespace {

constexpr bool is_cont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence at `pos`, or 0 when ill-formed; `max_prefix` receives the length
// of the maximal ill-formed prefix (at least 1).
std::size_t sequence_at(std::string_view s, std::size_t pos, char32_t& cp, std::size_t& max_prefix) {
  // The caller must pass a `pos` inside the text, as the first byte is read without a check.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const std::size_t left = s.size() - pos;
  const unsigned char c = b(0);
  max_prefix = 1;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t n;
  // Only the second byte has a range that depends on the lead. E0 needs A0 or more and F0 needs 90
  // or more, else a shorter form would do; ED stops at 9F before the surrogates, and F4 at 8F,
  // which ends at U+10FFFF. C0 and C1 could only begin overlong forms, so no branch takes them.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= left) return 0;
    const unsigned char d = b(i);
    const unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (d < l || d > h) return 0;
    cp = (cp << 6) | (d & 0x3F);
    // Grows only after a byte is accepted: E2 82 followed by "x" leaves 2, so a decoder resumes at
    // the "x" and does not swallow it.
    max_prefix = i + 1;
  }
  return n;
}

}  // namespace

std::optional<std::size_t> first_invalid(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ASCII fast path, eight bytes at a time: long ASCII texts (Base64 payloads in parameters) are
    // checked whole before most commands run.
    while (pos + 8 <= text.size()) {
      // Copied with memcpy because the text may start at any address. The mask tests the top bit
      // of all eight bytes at once, so byte order does not matter.
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, sizeof word);
      if ((word & 0x8080808080808080ULL) != 0) break;
      pos += 8;
    }
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
    if (pos >= text.size()) break;
    char32_t cp;
    std::size_t prefix;
    const std::size_t n = sequence_at(text, pos, cp, prefix);
    if (n == 0) return pos;
    pos += n;
  }
  return std::nullopt;
}

bool is_valid(std::string_view text) noexcept { return !first_invalid(text).has_value(); }

Decoded decode(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) return {0, 0};
  char32_t cp;
  std::size_t prefix;
  const std::size_t n = sequence_at(text, pos, cp, prefix);
  // The prefix is at least 1, which lets loops that advance by the length always move on.
  if (n == 0) return {0xFFFD, prefix};
  return {cp, n};
}

void encode(char32_t cp, std::string& out) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode(char32_t cp) {
  std::string s;
  encode(cp, s);
  return s;
}

bool is_boundary(std::string_view text, std::size_t pos) noexcept {
  if (pos == 0 || pos == text.size()) return true;
  if (pos > text.size()) return false;
  return !is_cont(static_cast<unsigned char>(text[pos]));
}

std::size_t floor_boundary(std::string_view text, std::size_t pos) noexcept {
  // Past this point text[pos] can be read, and the text is not empty.
  if (pos >= text.size()) return text.size();
  // A character is at most four bytes; stray continuation bytes count as characters of their own.
  const std::size_t stop = pos >= 3 ? pos - 3 : 0;
  for (std::size_t p = pos; p > stop; --p)
    if (!is_cont(static_cast<unsigned char>(text[p]))) {
      // A lead whose sequence ends before `pos` leaves `pos` a stray continuation byte.
      return p == pos || p + decode(text, p).length > pos ? p : pos;
    }
  // The loop leaves out `stop` itself, which can only be the lead of a four-byte character here,
  // or offset 0. With F0 9F 98 80 at 0 and `pos` 3, the length 4 reaches past 3 and the answer is
  // 0.
  if (!is_cont(static_cast<unsigned char>(text[stop]))) {
    const Decoded d = decode(text, stop);
    return stop + d.length > pos ? stop : pos;
  }
  return pos;
}

std::size_t next_boundary(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) return text.size();
  const std::size_t start = floor_boundary(text, pos);
  // Starting from the floor makes a position inside a character lead to that character's end, not
  // into the next one.
  return std::min(text.size(), start + std::max<std::size_t>(1, decode(text, start).length));
}

std::size_t prev_boundary(std::string_view text, std::size_t pos) noexcept {
  if (pos == 0) return 0;
  pos = std::min(pos, text.size());
  // The byte before `pos` belongs to the previous character, so its floor is where that character
  // starts.
  return floor_boundary(text, pos - 1);
}

std::size_t count_chars(std::string_view text) noexcept {
  std::size_t n = 0;
  // Counts the bytes that are not continuations, which in valid text is one for each character.
  for (unsigned char c : text) n += !is_cont(c);
  return n;
}

std::string sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Decoded d = decode(text, pos);
    // decode gives 0xFFFD both for a fault and for a genuine U+FFFD in the text. The length alone
    // cannot tell them apart, since a cut F0 9F 98 also spans three bytes, so the bytes are
    // compared.
    if (d.code_point == 0xFFFD && !(d.length == 3 && text.substr(pos, 3) == "\xEF\xBF\xBD"))
      encode(0xFFFD, out);
    else
      out.append(text.substr(pos, d.length));
    pos += d.length;
  }
  return out;
}

}  // namespace vt::base::utf8
