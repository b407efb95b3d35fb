// The text commands' Unicode layer against Debian's copy of the Unicode Character Database
// (unicode-data 15.0, the version ICU 72 implements): cluster boundaries against every line of
// GraphemeBreakTest.txt, the classes over every code point against UnicodeData.txt and
// PropList.txt, the case maps against UnicodeData.txt with SpecialCasing.txt's unconditional
// entries.

#include "engine/cmd/text/unicode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace vt::engine::cmd::text::unicode {
namespace {

// Inclusive upper bound: the sweeps run `c <= k_last`, and char32_t has room for the value one
// past it, so they end without wrapping.
constexpr char32_t k_last = 0x10FFFF;

// Strips spaces and tabs only. A blank string has no first character to keep, so it returns empty
// before `e` is used.
std::string trim(std::string s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Empty fields in the middle are kept, but std::getline yields nothing after a final separator:
// "a;;b;" gives "a", "", "b". Callers' size checks must allow for the lost last field.
std::vector<std::string> fields(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, sep);) out.push_back(trim(f));
  return out;
}

// Turns space-separated hex code points into one UTF-8 string: "0053 0053" becomes "SS", and an
// empty list gives an empty string.
std::string utf8_of(const std::string& hex_list) {
  std::string out;
  std::stringstream in(hex_list);
  for (std::string h; in >> h;) base::utf8::encode(static_cast<char32_t>(std::stoul(h, nullptr, 16)), out);
  return out;
}

/// General category of every assigned code point, ranges given as First/Last pairs spread.
struct UnicodeData {
  std::map<char32_t, std::string> category;
  std::map<char32_t, std::string> upper, lower;
  UnicodeData() {
    std::ifstream in("/usr/share/unicode/UnicodeData.txt");
    // Carries the start of a range from its First line to the Last line that follows.
    std::optional<char32_t> first;
    for (std::string line; std::getline(in, line);) {
      const std::vector<std::string> f = fields(line, ';');
      // A record whose fifteenth field is empty splits into 14, so 14 is the least that makes
      // f[13] readable.
      if (f.size() < 14) continue;
      const char32_t c = static_cast<char32_t>(std::stoul(f[0], nullptr, 16));
      if (f[1].ends_with(", First>")) {
        first = c;
        continue;
      }
      const char32_t from = f[1].ends_with(", Last>") && first ? *first : c;
      // An ordinary line has from == c and runs once; a Last line fills the whole range with its
      // own category.
      for (char32_t k = from; k <= c; ++k) category[k] = f[2];
      first.reset();
      // Only code points with a simple mapping are stored; an absent entry means the character
      // maps to itself, which the case test supplies.
      if (!f[12].empty()) upper[c] = utf8_of(f[12]);
      if (!f[13].empty()) lower[c] = utf8_of(f[13]);
    }
  }
  [[nodiscard]] std::string gc(char32_t c) const {
    const auto it = category.find(c);
    return it == category.end() ? "Cn" : it->second;
  }
};

// Parsed on the first call and then shared, so the sweeps over every code point don't read the
// file again.
const UnicodeData& data() {
  static const UnicodeData d;
  return d;
}

/// The code points PropList.txt lists under a property.
std::set<char32_t> prop_list(std::string_view property) {
  std::set<char32_t> out;
  std::ifstream in("/usr/share/unicode/PropList.txt");
  for (std::string line; std::getline(in, line);) {
    // The comment goes before the split, or it would end up in the property name. Without a '#',
    // find gives npos and substr keeps the whole line.
    const std::string body = line.substr(0, line.find('#'));
    const std::vector<std::string> f = fields(body, ';');
    if (f.size() < 2 || f[1] != property) continue;
    const auto dots = f[0].find("..");
    const char32_t a = static_cast<char32_t>(std::stoul(f[0].substr(0, dots), nullptr, 16));
    // "0009..000D" gives a = 9 and b = 0xD, both included, so five code points; a lone code point
    // is a range of one.
    const char32_t b = dots == std::string::npos ? a : static_cast<char32_t>(std::stoul(f[0].substr(dots + 2), nullptr, 16));
    for (char32_t c = a; c <= b; ++c) out.insert(c);
  }
  return out;
}

// Surrogates have no UTF-8 form, so the case-map sweep, which compares encoded strings, passes
// over them.
bool surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

TEST(TextUnicode, ClusterBoundariesMatchEveryLineOfGraphemeBreakTest) {
  std::ifstream in("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
  ASSERT_TRUE(in) << "unicode-data is missing";
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) {
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    std::string text;
    std::vector<std::size_t> expected;
    std::stringstream tokens(line);
    for (std::string t; tokens >> t;) {
      // A break mark records the bytes encoded so far: "÷ 0020 × 0308 ÷ 0020 ÷" expects 0, 3, 4,
      // as U+0308 takes two bytes. Both ends of the text are therefore in the list.
      if (t == "\xC3\xB7")  // ÷
        expected.push_back(text.size());
      else if (t != "\xC3\x97")  // ×
        base::utf8::encode(static_cast<char32_t>(std::stoul(t, nullptr, 16)), text);
    }
    SCOPED_TRACE(line);
    EXPECT_EQ(cluster_boundaries(text), expected);
    // The single steps agree with the whole list from every boundary.
    for (std::size_t k = 0; k + 1 < expected.size(); ++k) {
      EXPECT_EQ(next_cluster(text, expected[k]), expected[k + 1]);
      EXPECT_EQ(prev_cluster(text, expected[k + 1]), expected[k]);
    }
    ++lines;
  }
  // Without the count, a truncated file would pass on fewer lines. It belongs to this version of
  // the data.
  EXPECT_EQ(lines, 602u);
}

TEST(TextUnicode, ClassesAgreeWithTheCharacterDatabaseOnEveryCodePoint) {
  const std::set<char32_t> white = prop_list("White_Space");
  const std::set<char32_t> other_alpha = prop_list("Other_Alphabetic");
  const std::set<char32_t> other_upper = prop_list("Other_Uppercase");
  // A missing file gives an empty set, so the size is checked before the sweep relies on it.
  ASSERT_EQ(white.size(), 25u);
  std::size_t mismatches = 0;
  for (char32_t c = 0; c <= k_last; ++c) {
    const std::string gc = data().gc(c);
    const bool alpha = gc[0] == 'L' || gc == "Nl" || other_alpha.contains(c);
    const bool numeric = gc[0] == 'N';
    const bool upper = gc == "Lu" || other_upper.contains(c);
    const bool mark = gc[0] == 'M';
    const bool space = white.contains(c);
    // The two apostrophes come first because their category is punctuation, which would otherwise
    // make them `other`.
    const CharClass want = c == U'\'' || c == 0x2019 || alpha || numeric ? CharClass::word
                           : space                                       ? CharClass::space
                                                                         : CharClass::other;
    const bool agree = is_white_space(c) == space && is_alphabetic(c) == alpha && is_numeric(c) == numeric &&
                       is_uppercase(c) == upper && is_mark(c) == mark && class_of(c) == want;
    // && counts only disagreements, and the first ten are printed while the rest still add to the
    // total.
    if (!agree && ++mismatches <= 10) ADD_FAILURE() << std::hex << "U+" << static_cast<std::uint32_t>(c) << " " << gc;
  }
  EXPECT_EQ(mismatches, 0u);
  // General category N, not Numeric_Type: 一 is a letter, not a digit; Roman numerals are numbers.
  EXPECT_FALSE(is_numeric(U'一'));
  EXPECT_TRUE(is_numeric(0x2163));
  // A combining accent alone is a mark but neither alphabetic nor numeric, so it isn't a word
  // character.
  EXPECT_EQ(class_of(0x0301), CharClass::other);
}

TEST(TextUnicode, FullCaseMapsAgreeWithTheCharacterDatabase) {
  // SpecialCasing.txt: code; lower; title; upper; (condition;) — the unconditional lines only.
  std::map<char32_t, std::string> special_upper, special_lower;
  std::set<char32_t> conditional;
  std::ifstream in("/usr/share/unicode/SpecialCasing.txt");
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = fields(line.substr(0, line.find('#')), ';');
    if (f.size() < 4 || f[0].empty()) continue;
    const char32_t c = static_cast<char32_t>(std::stoul(f[0], nullptr, 16));
    // The semicolon before the trailing comment leaves a blank fifth field on unconditional lines,
    // so content matters, not just the field count.
    if (f.size() > 4 && !f[4].empty()) {
      conditional.insert(c);
      continue;
    }
    special_lower[c] = utf8_of(f[1]);
    special_upper[c] = utf8_of(f[3]);
  }
  ASSERT_FALSE(special_upper.empty());
  std::size_t mismatches = 0;
  for (char32_t c = 0; c <= k_last; ++c) {
    if (surrogate(c)) continue;
    // Full mappings win over simple ones: U+00DF has no simple uppercase, but its special entry
    // gives "SS". With neither, the character itself is expected.
    const auto pick = [&](const std::map<char32_t, std::string>& special, const std::map<char32_t, std::string>& simple) {
      if (const auto s = special.find(c); s != special.end()) return s->second;
      if (const auto s = simple.find(c); s != simple.end()) return s->second;
      return base::utf8::encode(c);
    };
    const std::string up = pick(special_upper, data().upper), low = pick(special_lower, data().lower);
    if ((to_upper(c) != up || to_lower(c) != low) && ++mismatches <= 10)
      ADD_FAILURE() << std::hex << "U+" << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(to_upper(U'ß'), "SS");
  // Sigma's final form depends on context, so a lone code point gets the ordinary small sigma; the
  // next check confirms that the conditional entry was read and set aside.
  EXPECT_EQ(to_lower(0x03A3), "\u03C3");
  EXPECT_TRUE(conditional.contains(0x03A3));
}

}  // namespace
}  // namespace vt::engine::cmd::text::unicode
