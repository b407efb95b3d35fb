#pragma once
// Debian's Unicode character database (unicode-data) as the reference for character classes.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace vt::compose::testdata {

/// The characters having a property value in one of Debian's Unicode data files (Scripts.txt,
/// DerivedCoreProperties.txt, extracted/DerivedGeneralCategory.txt), one flag per code point.
inline std::vector<bool> property(const std::string& file, const std::string& value) {
  std::vector<bool> has(0x110000);
  std::ifstream in("/usr/share/unicode/" + file);
  EXPECT_TRUE(in.good()) << "install unicode-data";
  std::string line;
  while (std::getline(in, line)) {
    const auto hash = line.find('#');
    const std::string body = line.substr(0, hash);
    const auto semi = body.find(';');
    if (semi == std::string::npos) continue;
    std::string v = body.substr(semi + 1);
    v.erase(0, v.find_first_not_of(' '));
    v.erase(v.find_last_not_of(' ') + 1);
    if (v != value) continue;
    const std::string range = body.substr(0, semi);
    const auto dots = range.find("..");
    const unsigned long lo = std::stoul(range, nullptr, 16);
    const unsigned long hi = dots == std::string::npos ? lo : std::stoul(range.substr(dots + 2), nullptr, 16);
    for (unsigned long c = lo; c <= hi; ++c) has[c] = true;
  }
  return has;
}

}  // namespace vt::compose::testdata
