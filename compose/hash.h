#pragma once
// The 64-bit hash of the composition cache's signatures: values fed in order to a fresh hasher and
// finished. Not for storage or exchange; only equal inputs must give equal hashes, and different
// inputs different ones with overwhelming likelihood.

#include <bit>
#include <cstdint>
#include <string_view>

#include "base/hash_mix.h"

namespace vt::compose {

class Hasher {
 public:
  Hasher& byte(std::uint8_t b) noexcept {
    buffer_ |= std::uint64_t(b) << (8 * fill_);
    if (++fill_ == 8) flush();
    ++length_;
    return *this;
  }
  Hasher& u64(std::uint64_t v) noexcept {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  /// A text: its bytes, then the byte 0xFF, so that consecutive texts cannot run together.
  Hasher& text(std::string_view s) noexcept {
    for (char c : s) byte(static_cast<std::uint8_t>(c));
    return byte(0xFF);
  }
  /// A number by its bit pattern.
  Hasher& f64(double v) noexcept { return u64(std::bit_cast<std::uint64_t>(v)); }

  [[nodiscard]] std::uint64_t finish() const noexcept {
    Hasher h = *this;
    if (h.fill_ > 0) h.flush();
    return avalanche(h.state_ ^ (h.length_ * 0x9E3779B97F4A7C15ull));
  }

 private:
  static constexpr std::uint64_t avalanche(std::uint64_t x) noexcept { return base::hash_finish(x); }
  void flush() noexcept {
    state_ = avalanche(state_ ^ buffer_) + 0x9E3779B97F4A7C15ull;
    buffer_ = 0;
    fill_ = 0;
  }

  std::uint64_t state_ = 0x243F6A8885A308D3ull;
  std::uint64_t buffer_ = 0;
  std::uint64_t length_ = 0;
  int fill_ = 0;
};

}  // namespace vt::compose
