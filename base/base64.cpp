#include "base/base64.h"

#include <array>

#include <fmt/format.h>

namespace vt::base::base64 {

namespace {
constexpr std::string_view k_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> make_reverse() {
  std::array<int, 256> r{};
  for (auto& v : r) v = -1;
  for (std::size_t i = 0; i < k_alphabet.size(); ++i) r[static_cast<unsigned char>(k_alphabet[i])] = int(i);
  return r;
}
constexpr auto k_reverse = make_reverse();
}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int s = 18; s >= 0; s -= 6) out.push_back(k_alphabet[(v >> s) & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    out.push_back(k_alphabet[(v >> 18) & 63]);
    out.push_back(k_alphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? k_alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string encode(std::string_view bytes) {
  return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::vector<std::uint8_t>, std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0)
    return std::unexpected(fmt::format("invalid Base64 length {} (not a multiple of 4)", text.size()));
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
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
      if (pad > 0) return std::unexpected(fmt::format("misplaced Base64 padding at offset {}", i + j - 1));
      const int d = k_reverse[c];
      if (d < 0) return std::unexpected(fmt::format("invalid Base64 character at offset {}", i + j));
      v = (v << 6) | std::uint32_t(d);
    }
    if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0))
      return std::unexpected(fmt::format("invalid Base64 trailing bits at offset {}", i + 3 - pad));
    out.push_back(std::uint8_t(v >> 16));
    if (pad < 2) out.push_back(std::uint8_t(v >> 8));
    if (pad < 1) out.push_back(std::uint8_t(v));
  }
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
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char ch : text) {
    const int d = k_lenient[static_cast<unsigned char>(ch)];
    if (d < 0) continue;
    bits = (bits << 6) | std::uint32_t(d);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(std::uint8_t(bits >> count));
      bits &= (1u << count) - 1;
    }
  }
  return out;
}

}  // namespace vt::base
