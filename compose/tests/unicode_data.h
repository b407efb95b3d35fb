#pragma once
// Debian's Unicode character database (unicode-data) as the reference for character classes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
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

/// The fields of a line of a data file.
inline std::vector<std::string> fields(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string f;
  while (std::getline(ss, f, sep)) out.push_back(f);
  return out;
}

/// One paragraph of BidiCharacterTest.txt: its code points, its resolved paragraph level, each
/// character's level ("x" where the algorithm removes it), and the visual order (indexes of the
/// characters kept, left to right).
struct BidiCase {
  std::string row;
  std::vector<char32_t> cps;
  int level = 0;
  std::vector<std::string> levels;
  std::vector<std::size_t> order;
};

/// The file's paragraphs that hold no paragraph separator.
inline std::vector<BidiCase> bidi_character_tests() {
  std::ifstream file("/usr/share/unicode/BidiCharacterTest.txt");
  EXPECT_TRUE(file.good()) << "install unicode-data";
  std::vector<BidiCase> out;
  std::string row;
  auto words = [](const std::string& field) {
    std::vector<std::string> w;
    for (std::string& x : fields(field, ' '))
      if (!x.empty()) w.push_back(std::move(x));
    return w;
  };
  while (std::getline(file, row)) {
    if (row.empty() || row[0] == '#') continue;
    const std::vector<std::string> f = fields(row, ';');
    EXPECT_GE(f.size(), 5u) << row;
    if (f.size() < 5) continue;
    BidiCase c;
    for (const std::string& h : words(f[0])) c.cps.push_back(char32_t(std::stoul(h, nullptr, 16)));
    if (std::any_of(c.cps.begin(), c.cps.end(), [](char32_t cp) {
          return cp == 0x0A || cp == 0x0D || (cp >= 0x1C && cp <= 0x1E) || cp == 0x85 || cp == 0x2029;
        }))
      continue;
    c.level = std::stoi(f[2]);
    c.levels = words(f[3]);
    for (const std::string& v : words(f[4])) c.order.push_back(std::stoul(v));
    EXPECT_EQ(c.levels.size(), c.cps.size()) << row;
    c.row = row;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace vt::compose::testdata
