#pragma once
// Builds ICC element bytes for tests: big-endian numbers appended to a byte list.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vt::cms::testing {

struct IccBuilder {
  std::vector<std::byte> bytes;

  IccBuilder& u8(unsigned v) {
    bytes.push_back(static_cast<std::byte>(v & 0xFF));
    return *this;
  }
  IccBuilder& u16(unsigned v) { return u8(v >> 8).u8(v); }
  IccBuilder& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  IccBuilder& s15f16(double v) { return u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0)))); }
  IccBuilder& sig(std::string_view s) {
    for (std::size_t i = 0; i < 4; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : ' ');
    return *this;
  }
  IccBuilder& zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, std::byte{0});
    return *this;
  }
  IccBuilder& align4() { return zeros((4 - bytes.size() % 4) % 4); }
  IccBuilder& append(std::span<const std::byte> b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  /// Overwrites a big-endian 32-bit value at `off`.
  IccBuilder& put32(std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[off + i] = static_cast<std::byte>((v >> (24 - 8 * i)) & 0xFF);
    return *this;
  }
  std::size_t size() const { return bytes.size(); }
  std::span<const std::byte> span() const { return bytes; }
};

/// A "curv" element with the given 16-bit entries.
inline IccBuilder curv(std::vector<unsigned> entries) {
  IccBuilder b;
  b.sig("curv").u32(0).u32(static_cast<std::uint32_t>(entries.size()));
  for (auto e : entries) b.u16(e);
  return b;
}

/// A "para" element of `type` with the given parameters.
inline IccBuilder para(unsigned type, std::vector<double> params) {
  IccBuilder b;
  b.sig("para").u32(0).u16(type).u16(0);
  for (double p : params) b.s15f16(p);
  return b;
}

}  // namespace vt::cms::testing
