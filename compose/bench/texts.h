#pragma once
// The texts the benchmarks shape: Debian's licence texts as English, and a short Arabic sentence
// repeated.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vt::compose::bench {

// Paragraphs of about `length` bytes, cut at a space, filling `total` bytes; a short source is repeated
// to make them.
inline std::vector<std::string> paragraphs(std::string source, std::size_t total, std::size_t length = 600) {
  for (const std::size_t once = source.size(); source.size() < 2 * length;) source += source.substr(0, once);
  std::vector<std::string> out;
  std::size_t made = 0, at = 0;
  while (made < total) {
    std::size_t end = std::min(source.size(), at + length);
    while (end < source.size() && source[end] != ' ') ++end;
    std::string p = source.substr(at, end - at);
    if (!p.empty()) {
      made += p.size();
      out.push_back(std::move(p));
    }
    at = end >= source.size() ? 0 : end + 1;
  }
  return out;
}

inline std::string english_source() {
  std::string all;
  for (const char* name : {"GPL-3", "Apache-2.0", "LGPL-2.1", "MPL-2.0", "Artistic"}) {
    std::ifstream in(std::string("/usr/share/common-licenses/") + name);
    std::stringstream s;
    s << in.rdbuf();
    for (char c : s.str()) all += (c == '\n' || c == '\t' || c == '\r') ? ' ' : c;
  }
  return all;
}

// "In the name of knowledge, the book is the best companion at all times (2026)."
inline std::string arabic_source() {
  return "\xD8\xA8\xD8\xA7\xD8\xB3\xD9\x85 \xD8\xA7\xD9\x84\xD8\xB9\xD9\x84\xD9\x85\xD8\x8C "
      "\xD8\xA7\xD9\x84\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8 \xD8\xAE\xD9\x8A\xD8\xB1 \xD8\xAC\xD9\x84\xD9\x8A\xD8\xB3 "
      "\xD9\x81\xD9\x8A \xD9\x83\xD9\x84 \xD8\xA7\xD9\x84\xD8\xA3\xD9\x88\xD9\x82\xD8\xA7\xD8\xAA (2026). ";
}

}  // namespace vt::compose::bench
