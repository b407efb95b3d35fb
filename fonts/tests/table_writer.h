#pragma once
// Hand-made font tables: big-endian values appended in order.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vt::fonts::testing {

class Writer {
 public:
  Writer& u16(std::uint16_t v) {
    b_.push_back(std::byte(v >> 8));
    b_.push_back(std::byte(v & 0xFF));
    return *this;
  }
  Writer& u32(std::uint32_t v) { return u16(std::uint16_t(v >> 16)).u16(std::uint16_t(v)); }
  Writer& text(std::string_view s) {
    for (char c : s) b_.push_back(std::byte(c));
    return *this;
  }
  /// Overwrites the 16-bit value at `at`, for offsets known only once later parts are written.
  Writer& put16(std::size_t at, std::uint16_t v) {
    b_[at] = std::byte(v >> 8);
    b_[at + 1] = std::byte(v & 0xFF);
    return *this;
  }
  std::vector<std::byte> bytes() const { return b_; }
  std::size_t size() const { return b_.size(); }

 private:
  std::vector<std::byte> b_;
};

}  // namespace vt::fonts::testing
