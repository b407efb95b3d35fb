/*
 * Converts bytes to Base64 and back, with one alphabet string as the source of the lookup tables
 * for both directions. Both decoders run a fast loop over groups of four characters and turn to a
 * slower loop at a group that holds anything outside their table. The strict decoder's slower loop
 * then ends in an error text or finishes the input, while the lenient one's skips the character
 * and goes back to the fast loop at the next group boundary.
 */
#include "base/base64.h"

#include <array>

#include <fmt/format.h>

#include "base/fault.h"

namespace vt::base::base64 {

namespace {
constexpr std::string_view k_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Has an entry for each byte value, so a lookup by unsigned char needs no range check. The -1
// entries let a group be tested with a single OR, as a negative operand makes the result negative.
constexpr std::array<int, 256> make_reverse() {
  std::array<int, 256> r{};
  for (auto& v : r) v = -1;
  for (std::size_t i = 0; i < k_alphabet.size(); ++i) r[static_cast<unsigned char>(k_alphabet[i])] = int(i);
  return r;
}
constexpr auto k_reverse = make_reverse();
}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  // Sized once and written through a pointer: one pass, no per-character growth checks.
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  char* o = out.data();
  const std::uint8_t* in = bytes.data();
  // The bytes that fill groups of three: 5 bytes give 8 characters of output, `whole` 3 and `rest`
  // 2.
  const std::size_t whole = bytes.size() / 3 * 3;
  for (std::size_t i = 0; i < whole; i += 3, o += 4) {
    const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
    o[0] = k_alphabet[v >> 18];
    o[1] = k_alphabet[(v >> 12) & 63];
    o[2] = k_alphabet[(v >> 6) & 63];
    o[3] = k_alphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - whole;
  if (rest > 0) {
    // The missing low bytes count as zero. The single byte 0x4D makes v 0x4D0000, whose top
    // sextets 19 and 16 give "TQ==".
    std::uint32_t v = std::uint32_t(in[whole]) << 16;
    if (rest == 2) v |= std::uint32_t(in[whole + 1]) << 8;
    o[0] = k_alphabet[(v >> 18) & 63];
    o[1] = k_alphabet[(v >> 12) & 63];
    o[2] = rest == 2 ? k_alphabet[(v >> 6) & 63] : '=';
    o[3] = '=';
  }
  return out;
}

std::string encode(std::string_view bytes) {
  return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::vector<std::uint8_t>, std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0)
    return std::unexpected(fmt::format("invalid Base64 length {} (not a multiple of 4)", text.size()));
  // Sized as if there were no padding; the resize at the end cuts the one or two bytes that
  // padding takes away.
  std::vector<std::uint8_t> out(text.size() / 4 * 3);
  std::uint8_t* o = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  // Every group but the last holds four characters of the alphabet; a group that does not is
  // left to the checking loop below, which names the fault.
  std::size_t i = 0;
  // The last group stays out because it may hold padding. The test for short text keeps the
  // subtraction from wrapping when the text is empty.
  for (const std::size_t body = text.size() < 4 ? 0 : text.size() - 4; i < body; i += 4, o += 3) {
    const int a = k_reverse[in[i]], b = k_reverse[in[i + 1]], c = k_reverse[in[i + 2]], d = k_reverse[in[i + 3]];
    // Leaves `i` and `o` at the start of this group, so the checking loop reads it again from its
    // first character.
    if ((a | b | c | d) < 0) break;
    const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | std::uint32_t(d);
    o[0] = std::uint8_t(v >> 16);
    o[1] = std::uint8_t(v >> 8);
    o[2] = std::uint8_t(v);
  }
  for (; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    std::uint32_t v = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const unsigned char c = static_cast<unsigned char>(text[i + j]);
      if (c == '=') {
        if (!last || j < 2) return std::unexpected(fmt::format("misplaced Base64 padding at offset {}", i + j));
        ++pad;
        v <<= 6;
        continue;
      }
      // Data after padding, as in "TQ=A": the offset reported is that of the '=' before it.
      if (pad > 0) return std::unexpected(fmt::format("misplaced Base64 padding at offset {}", i + j - 1));
      const int d = k_reverse[c];
      if (d < 0) return std::unexpected(fmt::format("invalid Base64 character at offset {}", i + j));
      v = (v << 6) | std::uint32_t(d);
    }
    // Bits that padding discards must be zero, so that each byte sequence has just one accepted
    // text: "TQ==" passes, but "TR==" leaves 0x1000 in the low 16 bits and is refused at the 'R'.
    if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0))
      return std::unexpected(fmt::format("invalid Base64 trailing bits at offset {}", i + 3 - pad));
    *o++ = std::uint8_t(v >> 16);
    if (pad < 2) *o++ = std::uint8_t(v >> 8);
    if (pad < 1) *o++ = std::uint8_t(v);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace vt::base::base64

namespace vt::base {

namespace {
constexpr std::array<int, 256> make_lenient() {
  auto r = base64::k_reverse;
  r[static_cast<unsigned char>('-')] = 62;
  r[static_cast<unsigned char>('_')] = 63;
  return r;
}
constexpr auto k_lenient = make_lenient();
}  // namespace

std::vector<std::uint8_t> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out(base64_decoded_bound(text.size()));
  out.resize(base64_decode_into(text, out));
  return out;
}

std::size_t base64_decode_into(std::string_view text, std::span<std::uint8_t> out) {
  // At most three bytes per four characters, plus what a partial group yields.
  VT_CHECK(out.size() >= base64_decoded_bound(text.size()), "Base64 output buffer too small");
  std::uint8_t* o = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t i = 0;
  while (i < n) {
    // On a group boundary, runs of four characters of the alphabet make three bytes each.
    if (count == 0) {
      for (; i + 4 <= n; i += 4, o += 3) {
        const int a = k_lenient[in[i]], b = k_lenient[in[i + 1]], c = k_lenient[in[i + 2]], d = k_lenient[in[i + 3]];
        if ((a | b | c | d) < 0) break;
        const std::uint32_t v =
            (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | std::uint32_t(d);
        o[0] = std::uint8_t(v >> 16);
        o[1] = std::uint8_t(v >> 8);
        o[2] = std::uint8_t(v);
      }
      // The fast loop may have used up the text, and the read below would then pass its end.
      if (i >= n) break;
    }
    const int d = k_lenient[in[i++]];
    if (d < 0) continue;
    bits = (bits << 6) | std::uint32_t(d);
    count += 6;
    // Over four accepted characters `count` goes 6, 4, 2, 0, with a byte written at each of the
    // last three. Text that ends early, such as "TQ", writes 0x4D and drops the four zero bits
    // left.
    if (count >= 8) {
      count -= 8;
      *o++ = std::uint8_t(bits >> count);
      bits &= (1u << count) - 1;
    }
  }
  return static_cast<std::size_t>(o - out.data());
}

}  // namespace vt::base
