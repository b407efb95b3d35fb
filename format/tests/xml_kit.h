#pragma once
// What the XML tests of the tokenizer and of the trees built on it share.

#include <cstddef>
#include <string>
#include <string_view>

namespace vt::format::xml::test {

/// `open` nested `<e>` elements around `inner`, all closed.
inline std::string nested(std::size_t open, std::string_view inner = "") {
  std::string s;
  for (std::size_t i = 0; i < open; ++i) s += "<e>";
  s += inner;
  for (std::size_t i = 0; i < open; ++i) s += "</e>";
  return s;
}

/// Lower-case hexadecimal, two digits a byte: how the tests and the Python oracles exchange bytes.
inline std::string hex_of(std::string_view bytes) {
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += k_digits[c >> 4];
    out += k_digits[c & 15];
  }
  return out;
}

}  // namespace vt::format::xml::test
