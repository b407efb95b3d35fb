// The kinsoku lists and mojikumi classes transcribe character classes of the Unicode Character
// Database; these tests check the transcription against Debian's copy of it (unicode-data).

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "doc/kinsoku.h"
#include "doc/mojikumi.h"

namespace vt::doc {
namespace {

struct CharData {
  std::string name;
  std::string category;
};

struct Block {
  char32_t first;
  char32_t last;
  std::string name;
};

// Both files are read once, on the first get(), and every test shares the result. A file that
// can't be opened leaves its table empty without throwing; loaded() is what tells the tests.
class UnicodeData {
 public:
  static const UnicodeData& get() {
    static const UnicodeData d;
    return d;
  }

  const CharData* find(char32_t c) const {
    const auto it = chars_.find(c);
    return it == chars_.end() ? nullptr : &it->second;
  }
  // A character without an entry gets "Cn", the category of unassigned code points. That includes
  // assigned characters whose lines the constructor skips, such as the unified ideographs, so "Cn"
  // here does not prove a code point is unassigned.
  std::string category(char32_t c) const {
    const auto* d = find(c);
    return d ? d->category : "Cn";
  }
  std::string name(char32_t c) const {
    const auto* d = find(c);
    return d ? d->name : "";
  }
  // Both ends of a block belong to it; a code point outside every block gets an empty name.
  std::string block(char32_t c) const {
    for (const auto& b : blocks_)
      if (c >= b.first && c <= b.last) return b.name;
    return "";
  }
  const std::vector<Block>& blocks() const { return blocks_; }
  // Lower bounds, not exact counts, so a later edition of the database with more characters and
  // blocks still passes.
  bool loaded() const { return chars_.size() > 30000 && blocks_.size() > 300; }

 private:
  UnicodeData() {
    std::ifstream data("/usr/share/unicode/UnicodeData.txt");
    for (std::string line; std::getline(data, line);) {
      std::vector<std::string> f;
      std::stringstream fields(line);
      for (std::string field; std::getline(fields, field, ';');) f.push_back(field);
      // Control characters are named "<control>" and drop out here too, so find() gives null for
      // them and the class checks pass over them.
      if (f.size() < 3 || f[1].starts_with('<')) continue;  // ranges of ideographs and the like
      // The line "3042;HIRAGANA LETTER A;Lo;..." is stored under 0x3042 as the name "HIRAGANA
      // LETTER A" and the category "Lo".
      chars_[static_cast<char32_t>(std::stoul(f[0], nullptr, 16))] = {f[1], f[2]};
    }
    std::ifstream blocks("/usr/share/unicode/Blocks.txt");
    for (std::string line; std::getline(blocks, line);) {
      if (line.empty() || line[0] == '#') continue;
      const auto dots = line.find("..");
      const auto semi = line.find("; ");
      if (dots == std::string::npos || semi == std::string::npos) continue;
      // In "3040..309F; Hiragana" the dots are at 4 and the semicolon at 10: substr(0, 4) gives
      // the first code point, substr(6, 4) the last, and substr(12) the name.
      blocks_.push_back({static_cast<char32_t>(std::stoul(line.substr(0, dots), nullptr, 16)),
                         static_cast<char32_t>(std::stoul(line.substr(dots + 2, semi - dots - 2), nullptr, 16)),
                         line.substr(semi + 2)});
    }
  }
  std::map<char32_t, CharData> chars_;
  std::vector<Block> blocks_;
};

std::vector<char32_t> chars_of(std::string_view text) {
  std::vector<char32_t> r;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = base::utf8::decode(text, pos);
    r.push_back(d.code_point);
    // Steps by the bytes the character took, so the loop ends only if decode reports a length of
    // at least one.
    pos += d.length;
  }
  return r;
}

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// The range is the Hiragana and Katakana blocks. It keeps out the half-width small kana and those
// of the phonetic extensions, whose names also contain "LETTER SMALL".
bool is_small_kana(char32_t c) {
  const auto& ucd = UnicodeData::get();
  return c >= 0x3040 && c <= 0x30FF && contains(ucd.name(c), "LETTER SMALL");
}

class CjkUnicodeDataTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so missing data gives one message
  // and not one for every character.
  void SetUp() override { ASSERT_TRUE(ucd.loaded()) << "unicode-data is not installed"; }
  const UnicodeData& ucd = UnicodeData::get();
};

TEST_F(CjkUnicodeDataTest, KinsokuListsHoldTheClassesTheyName) {
  for (const char32_t c : chars_of(k_soft_kinsoku_no_start))
    EXPECT_TRUE(std::set<std::string>({"Po", "Pe", "Pf"}).contains(ucd.category(c))) << ucd.name(c);
  // Opening brackets and initial quotes: the characters that must not be left at the end of a
  // line.
  for (const char32_t c : chars_of(k_kinsoku_no_end))
    EXPECT_TRUE(std::set<std::string>({"Ps", "Pi"}).contains(ucd.category(c))) << ucd.name(c);
  for (const char32_t c : chars_of(k_kinsoku_hanging))
    EXPECT_TRUE(contains(ucd.name(c), "COMMA") || contains(ucd.name(c), "FULL STOP")) << ucd.name(c);

  // The hard set adds the small kana and the marks that lengthen or repeat (modifier letters).
  std::set<char32_t> small_kana_added;
  for (const char32_t c : chars_of(k_hard_kinsoku_more_no_start)) {
    if (is_small_kana(c))
      small_kana_added.insert(c);
    else
      EXPECT_EQ(ucd.category(c), "Lm") << ucd.name(c);
  }
  std::set<char32_t> small_kana;
  for (char32_t c = 0x3040; c <= 0x30FF; ++c)
    if (is_small_kana(c)) small_kana.insert(c);
  // Every small kana of the two blocks, but the small hiragana ka and ke.
  small_kana.erase(0x3095);
  small_kana.erase(0x3096);
  // Comparing whole sets catches both a small kana missing from the list and one that should not
  // be there.
  EXPECT_EQ(small_kana_added, small_kana);
}

TEST_F(CjkUnicodeDataTest, KinsokuAgreesWithMojikumiClasses) {
  const auto hard = *Kinsoku::named("HardKinsoku");
  const auto soft = *Kinsoku::named("SoftKinsoku");
  for (char32_t c = 0; c < 0x10000; ++c) {
    // Below, the ideograph U+4E00 stands in as the neighbour: as the first argument of allows()
    // when c would start a line, as the second when c would end one.
    const auto cls = mojikumi::class_of(c);
    // The half-width corner brackets, comma and full stop are in no kinsoku list.
    const bool half_width = c >= 0xFF61 && c <= 0xFF64;
    // Class 3 is small kana and modifier letters, which come with the hard set's additional list,
    // so only the hard set is asked.
    if (cls == 3) {
      EXPECT_FALSE(hard.allows(U'\u4E00', c)) << ucd.name(c);
    }
    if ((cls == 1 || cls == 26 || cls == 27) && !half_width) {
      EXPECT_FALSE(soft.allows(c, U'\u4E00')) << ucd.name(c);
    }
    const bool closing = cls == 2 || cls == 29 || cls == 21 || cls == 6 || (cls >= 30 && cls <= 32) || cls == 4;
    if (closing && !half_width) {
      EXPECT_FALSE(soft.allows(U'\u4E00', c)) << ucd.name(c);
    }
  }
}

TEST_F(CjkUnicodeDataTest, MojikumiClassesMatchCharacterProperties) {
  using Check = std::function<bool(char32_t)>;
  // The set is captured by value because the returned function outlives this call: it is kept in
  // the map below. The views captured by the next helper may be copied as they are, since they
  // point at string literals.
  const auto cat_in = [&](std::set<std::string> cats) { return Check([&, cats](char32_t c) { return cats.contains(ucd.category(c)); }); };
  const auto named = [&](std::vector<std::string_view> parts) {
    return Check([&, parts](char32_t c) {
      for (const auto p : parts)
        if (contains(ucd.name(c), p)) return true;
      return false;
    });
  };
  // Each check is a property that members must have, not a definition: other characters may have
  // it too. Classes 12 and 18 have no entry and are checked by block and by name in the loop.
  const std::map<mojikumi::Class, Check> checks{
      {1, cat_in({"Ps", "Pi"})},
      {2, cat_in({"Pe", "Pf"})},
      {3, [&](char32_t c) { return is_small_kana(c) || ucd.category(c) == "Lm"; }},
      {4, named({"FULLWIDTH EXCLAMATION MARK", "FULLWIDTH QUESTION MARK"})},
      {5, named({"MIDDLE DOT"})},
      {6, named({"FULL STOP"})},
      {7, named({"DASH", "BAR", "LEADER", "ELLIPSIS"})},
      {8, cat_in({"Sc"})},
      {9, named({"DEGREE", "PER MILLE", "PERCENT"})},
      {10, named({"IDEOGRAPHIC SPACE"})},
      {11, [&](char32_t c) { return ucd.block(c) == "Hiragana"; }},
      {21, named({"COMMA"})},
      {24, named({"FULLWIDTH DIGIT"})},
      {25, [&](char32_t c) { return c < 0x80 && ucd.category(c) == "Nd"; }},
      {26, [&](char32_t c) { return ucd.category(c) == "Ps" && contains(ucd.name(c), "CORNER BRACKET"); }},
      {27, named({"FULLWIDTH LEFT PARENTHESIS"})},
      {28, [&](char32_t c) { return ucd.category(c) == "Pe" && contains(ucd.name(c), "CORNER BRACKET"); }},
      {29, named({"FULLWIDTH RIGHT PARENTHESIS"})},
      {30, named({"FULLWIDTH COMMA"})},
      {31, named({"FULLWIDTH FULL STOP"})},
      {32, named({"FULLWIDTH COLON", "FULLWIDTH SEMICOLON"})},
      {33, [&](char32_t c) { return ucd.block(c) == "Katakana" || ucd.block(c) == "Katakana Phonetic Extensions"; }},
  };
  std::map<mojikumi::Class, int> seen;
  for (char32_t c = 0; c < 0x10000; ++c) {
    const auto cls = mojikumi::class_of(c);
    ++seen[cls];
    const auto check = checks.find(cls);
    // Every assigned character of a class has the class's property.
    if (check != checks.end() && ucd.find(c) != nullptr) {
      EXPECT_TRUE(check->second(c)) << cls << ": " << ucd.name(c);
    }
    // And the blocks that make up a class are wholly in it.
    const std::string block = ucd.block(c);
    // Unlike the check above, this one does not ask whether the character is assigned, so the gaps
    // in the block must have one of these classes too.
    if (block == "Hiragana") {
      EXPECT_TRUE(cls == 11 || cls == 3) << ucd.name(c);
    }
    // Class 5 is allowed for the katakana middle dot, U+30FB, which lies in this block.
    if (block == "Katakana") {
      EXPECT_TRUE(cls == 33 || cls == 3 || cls == 5) << ucd.name(c);
    }
    if (block == "Hangul Syllables" || block.starts_with("CJK Unified Ideographs") ||
        block == "CJK Compatibility Ideographs" || block == "Kangxi Radicals") {
      // Prints the code point, as ideographs and Hangul syllables have no name in the table.
      EXPECT_EQ(cls, 12) << std::hex << static_cast<std::uint32_t>(c);
    }
    if (contains(ucd.name(c), "HALFWIDTH KATAKANA")) {
      EXPECT_EQ(cls, 18) << ucd.name(c);
    }
    if (c >= 0xFF01 && c <= 0xFF60) {
      EXPECT_NE(cls, 18) << ucd.name(c);  // every full-width form has a class
    }
  }
  // A class that no character fell into would have passed its check for want of anything to test;
  // here its count is zero and it fails.
  for (const auto& [cls, check] : checks) EXPECT_GT(seen[cls], 0) << cls;

  // The supplementary ideographs: from the first to the last CJK block past the BMP.
  char32_t first = 0x10FFFF;
  char32_t last = 0;
  for (const auto& b : ucd.blocks()) {
    if (b.first < 0x20000 || !b.name.starts_with("CJK")) continue;
    first = std::min(first, b.first);
    last = std::max(last, b.last);
  }
  EXPECT_EQ(first, 0x20000u);
  EXPECT_EQ(last, 0x323AFu);
  // Tests both sides of each boundary: 0x1FFFF and 0x323B0 must fall back to class 18, while
  // 0x20000 and 0x323AF are ideographs.
  EXPECT_EQ(mojikumi::class_of(first - 1), 18);
  EXPECT_EQ(mojikumi::class_of(first), 12);
  EXPECT_EQ(mojikumi::class_of(last), 12);
  EXPECT_EQ(mojikumi::class_of(last + 1), 18);
}

}  // namespace
}  // namespace vt::doc
