// The line layout rules: glyph tests, the governing size, tab stops, the balanced bottom, the
// obstacles of a line, and drop-cap ends against Unicode's grapheme break tests.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "base/utf8.h"
#include "compose/line_rules.h"
#include "compose/column_measures.h"

namespace vt::compose {
namespace {

// NaN serves here as input only. It compares unequal even to itself, so EXPECT_EQ could not pass
// with it as the wanted value.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

shape::Glyph glyph(char32_t ch, bool fixed = false, std::uint8_t break_class = 0, bool mojikumi = false) {
  shape::Glyph g;
  g.ch = ch;
  g.fixed = fixed;
  g.break_class = break_class;
  g.in_mojikumi = mojikumi;
  return g;
}

TEST(LineRules, JustifiableSpaces) {
  struct Case {
    char32_t ch;
    bool fixed, ideographic, want;
  };
  // Besides the plain space, the no-break space, U+2002 and the hair space U+200A can stretch, but
  // the zero-width space U+200B cannot. U+3000 counts only when the glyph is flagged
  // ideographic_space, and fixed rules out even a plain space.
  const Case cases[] = {
      {U' ', false, false, true},    {0x00A0, false, false, true},  {0x2002, false, false, true},
      {0x200A, false, false, true},  {0x200B, false, false, false}, {0x3000, false, true, true},
      {0x3000, false, false, false}, {U' ', true, false, false},    {U'a', false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << unsigned(c.ch) << " fixed " << c.fixed);
    shape::Glyph g = glyph(c.ch, c.fixed);
    g.ideographic_space = c.ideographic;
    EXPECT_EQ(justifiable(g), c.want);
  }
}

TEST(LineRules, LetterSpacingSkipsJapaneseSpacingAndFixedGlyphsWithoutABreak) {
  // Two separate reasons take a glyph out. 'b' is out because it is fixed and has break class 0 at
  // once: 'c' is fixed with class 1 and 'e' has class 0 without being fixed, and both stay. The
  // fifth glyph is out for in_mojikumi alone, although a break is allowed after it.
  const shape::Glyph line[] = {
      glyph(U'a'),                      // 0: plain
      glyph(U'b', true, 0),             // fixed, no break after: out
      glyph(U'c', true, 1),             // 2: fixed but a break is allowed after it
      glyph(U'd', true, 2),             // 3: CJK pair rule break
      glyph(U'漢', false, 1, true),     // in Japanese spacing: out
      glyph(U'e', false, 0),            // 5
  };
  EXPECT_EQ(letter_spacing_glyphs(line), (std::vector<std::size_t>{0, 2, 3, 5}));
  EXPECT_TRUE(letter_spacing_glyphs({}).empty());
}

TEST(LineRules, GoverningGlyphIsTheLargestSizeLastOnTies) {
  struct Case {
    std::vector<double> sizes;
    std::optional<std::size_t> want;
  };
  // Sizes compare by total order, not by <. With {0.0, -0.0} a plain comparison would call the two
  // equal and let the last one win, giving 1; the total order ranks +0 higher and gives 0. An
  // empty line has no governing glyph.
  const Case cases[] = {
      {{}, std::nullopt},
      {{10}, 0},
      {{10, 12, 9}, 1},
      {{12, 10, 12}, 2},
      {{-0.0, 0.0}, 1},
      {{0.0, -0.0}, 0},  // total order: −0 below +0
      {{12, k_inf, 14}, 1},
      {{12, k_nan, 14}, 1},  // a NaN ranks above infinity, whatever its place
      {{k_nan, 14}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sizes));
    std::vector<shape::Glyph> line;
    // The comma operator runs push_back first, so back() is the glyph just added.
    for (double s : c.sizes) line.push_back(glyph(U'x')), line.back().size = s;
    EXPECT_EQ(governing_glyph(line), c.want);
  }
}

TEST(LineRules, TabStopsSplitAtThePen) {
  const auto stops_at = [](std::vector<double> ps) {
    std::vector<doc::TabStop> s;
    for (double p : ps) s.push_back({.position = p});
    return s;
  };
  struct Case {
    const char* name;
    std::vector<double> positions;
    double x;
    // The first part lists the stops right of the pen by their index in the input, the second is
    // the index of the nearest stop at or left of it. For {72, 20, 40} with the pen at 50, stop 0
    // lies to the right, and 40 beats 20 on the left, so the result is {{0}, 2}.
    TabSplit want;
  };
  const Case cases[] = {
      {"between stops", {36, 72, 108}, 50, {{1, 2}, 0}},
      {"exactly at a stop counts it as left", {36, 72}, 36, {{1}, 0}},
      {"before every stop", {36, 72}, 0, {{0, 1}, std::nullopt}},
      {"past every stop", {36, 72}, 200, {{}, 1}},
      {"ties: the last one", {72, 36, 72}, 100, {{}, 2}},
      {"unsorted", {72, 20, 40}, 50, {{0}, 2}},
      {"a NaN pen sees no stop", {36, 72}, k_nan, {{}, std::nullopt}},
      {"an infinite pen", {36, 72}, k_inf, {{}, 1}},
      {"a NaN stop is on neither side", {k_nan, 36}, 50, {{}, 1}},
      {"no stops", {}, 10, {{}, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split_tab_stops(stops_at(c.positions), c.x), c.want);
  }
}

TEST(LineRules, BalanceEndTakesTheLowestFiniteBottomFromTheFirstColumn) {
  const auto line = [](double baseline, double descent, std::uint32_t column) {
    Line l;
    l.baseline = baseline;
    l.descent = descent;
    l.column = column;
    return l;
  };
  // The bottoms are 104, 53, 82, infinity, NaN and NaN, and the last three must not count. y grows
  // downwards, so the lowest bottom is the largest number.
  const std::vector<Line> lines = {line(100, 4, 0), line(50, 3, 1), line(80, 2, 2), line(k_inf, 2, 2),
                                   line(k_nan, 1, 1), line(90, k_nan, 2)};
  EXPECT_EQ(balance_end(lines, 0, 0), 104.0);
  // The second argument is the first column that counts, not the only one: columns 1 and 2 give 53
  // and 82, so 82 wins.
  EXPECT_EQ(balance_end(lines, 1, 0), 82.0);
  // The third argument is a floor: 90 beats 82 here, and with no line from column 3 on, the floor
  // 7 comes back as it is. A NaN floor is ignored.
  EXPECT_EQ(balance_end(lines, 1, 90), 90.0);
  EXPECT_EQ(balance_end(lines, 3, 7), 7.0);
  EXPECT_EQ(balance_end(lines, 1, k_nan), 82.0);
}

TEST(LineRules, OnlyObstaclesThatWrapTheLineLimitIt) {
  std::vector<wrap::Exclusion> ex(3);
  // An exclusion with only_after limits a line only when the line starts past its anchor. A line
  // starting at 10, the anchor itself, is not limited, and one starting at 11 is. ex[2] has an
  // anchor of 50 but no only_after, so its anchor plays no part.
  ex[1].only_after = true;
  ex[1].anchor = 10;
  ex[2].only_after = false;
  ex[2].anchor = 50;
  // The result holds pointers into ex, so the expectations compare addresses, and ex must not be
  // resized while a result is in use.
  const auto at = [&](std::uint64_t start) { return line_exclusions(ex, start); };
  EXPECT_EQ(at(10), (std::vector<const wrap::Exclusion*>{&ex[0], &ex[2]}));
  EXPECT_EQ(at(11), (std::vector<const wrap::Exclusion*>{&ex[0], &ex[1], &ex[2]}));
  EXPECT_EQ(at(0).size(), 2u);
}

std::string utf8_of(std::initializer_list<char32_t> cps) {
  std::string s;
  for (char32_t c : cps) base::utf8::encode(c, s);
  return s;
}

TEST(DropCapEnd, NeverSplitsACluster) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t chars;
    // This is a byte offset into the UTF-8 text, while chars counts code points. 'A' with U+0301
    // is 1 + 2 = 3 bytes, and the emoji sequence is 4 + 3 + 4 = 11.
    std::size_t want;
  };
  // The ill-formed text is joined from two literals because 'a' and 'b' are hex digits: written as
  // one literal, the second escape would swallow them.
  const Case cases[] = {
      {"a combining mark goes with its letter", utf8_of({U'A', 0x0301, U'b'}), 1, 3},
      {"plain letters", "Once", 2, 2},
      {"zero characters", utf8_of({U'A', 0x0301}), 0, 0},
      {"more characters than the text", "Ab", 9, 2},
      {"an emoji sequence stays whole", utf8_of({0x1F469, 0x200D, 0x1F467, U'x'}), 1, 11},
      {"a story mark is a cluster of its own", utf8_of({0xE00E, 0x0301, U'x'}), 1, 3},
      {"a mark after the cap is not taken in", utf8_of({U'A', 0xE00A, U'b'}), 1, 1},
      {"ill-formed bytes count one each", std::string("\xff\xfe") + "ab", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drop_cap_end(c.text, c.chars), c.want);
  }
}

// Each test line of Unicode's data: a drop cap of any length ends on the next boundary the line marks.
TEST(DropCapEnd, MatchesUnicodeGraphemeBreakTests) {
  std::ifstream in("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
  // Without the data file the test fails here instead of passing with nothing checked.
  ASSERT_TRUE(in) << "unicode-data is not installed";
  std::string row;
  std::size_t cases = 0;
  while (std::getline(in, row)) {
    // Without a '#', find gives npos and substr keeps the whole row. A row that is only a comment
    // becomes empty and is skipped.
    row = row.substr(0, row.find('#'));
    if (row.empty()) continue;
    std::istringstream tokens(row);
    std::string text;
    std::vector<std::size_t> char_ends;
    std::vector<std::size_t> bounds;
    for (std::string tok; tokens >> tok;) {
      // ÷ marks a boundary at the bytes gathered so far. × marks a place without a boundary and
      // adds nothing; the remaining tokens are code points in hex.
      if (tok == "\xC3\xB7") {  // ÷
        bounds.push_back(text.size());
      } else if (tok != "\xC3\x97") {  // ×
        base::utf8::encode(static_cast<char32_t>(std::stoul(tok, nullptr, 16)), text);
        char_ends.push_back(text.size());
      }
    }
    for (std::size_t n = 1; n <= char_ends.size(); ++n) {
      // The cap ends on the first boundary at or after the end of its n-th character. bounds is in
      // ascending order, as lower_bound needs, because text only grows. For "÷ 0041 × 0301 ÷" the
      // bounds are 0 and 3 and the character ends 1 and 3, so one character already gives 3.
      const std::size_t want = *std::lower_bound(bounds.begin(), bounds.end(), char_ends[n - 1]);
      ASSERT_EQ(drop_cap_end(text, n), want) << row << " with " << n << " characters";
      ++cases;
    }
  }
  // This catches a data file that opens but yields few or no rows, where the loop above would pass
  // without checking much.
  EXPECT_GT(cases, 1000u);
}

TEST(Measures, TextExtentLeavesOutNonFiniteLines) {
  const auto line = [](double baseline, double ascent, double descent) {
    Line l;
    l.baseline = baseline;
    l.ascent = ascent;
    l.descent = descent;
    return l;
  };
  struct Case {
    const char* name;
    std::vector<Line> lines;
    double top, bottom;
    bool empty;
  };
  // A line with one non-finite value drops out whole, not just that value: with the infinite
  // descent, top is 34 − 9 = 25 and not the 12 of the first line. With nothing left, top stays at
  // +infinity and bottom at −infinity, which is what empty() reports.
  const Case cases[] = {
      {"two lines", {line(20, 8, 3), line(34, 9, 2)}, 12, 36, false},
      {"a NaN line is left out", {line(20, 8, 3), line(k_nan, 9, 2)}, 12, 23, false},
      {"an infinite descent is left out", {line(20, 8, k_inf), line(34, 9, 2)}, 25, 36, false},
      {"all non-finite", {line(k_nan, 8, 3), line(10, k_inf, 2)}, k_inf, -k_inf, true},
      {"no lines", {}, k_inf, -k_inf, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextExtent e = text_extent(c.lines);
    EXPECT_EQ(e.top, c.top);
    EXPECT_EQ(e.bottom, c.bottom);
    EXPECT_EQ(e.empty(), c.empty);
  }
}

TEST(Measures, GutterCrossingIsStrict) {
  Line l;
  l.x0 = 100;
  l.x1 = 200;
  struct Case {
    double x;
    bool want;
  };
  // Both ends of the line are outside. NaN fails any comparison, and infinity is not below x1, so
  // neither crosses.
  for (const Case c : {Case{150, true}, Case{100, false}, Case{200, false}, Case{99.999, false},
                       Case{100.001, true}, Case{k_nan, false}, Case{k_inf, false}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(crosses_gutter(l, c.x), c.want);
  }
}

TEST(Measures, UsableRectanglesAreWhollyFinite) {
  const geom::Rect good{0, 0, 10, 10};
  const geom::Rect nan_x{k_nan, 0, 10, 10};
  const geom::Rect inf_y{0, 0, 10, k_inf};
  const geom::Rect neg_inf{-k_inf, 0, 10, 10};
  EXPECT_TRUE(usable(good));
  EXPECT_FALSE(usable(nan_x));
  EXPECT_FALSE(usable(inf_y));
  EXPECT_FALSE(usable(neg_inf));
  const geom::Rect later{5, 5, 6, 6};
  // List order decides, not size or position: the two non-finite rectangles are skipped, and later
  // comes back because it stands before good.
  const std::vector<geom::Rect> rects = {nan_x, inf_y, later, good};
  EXPECT_EQ(first_usable(rects), later);
  EXPECT_EQ(first_usable(std::vector<geom::Rect>{nan_x, neg_inf}), std::nullopt);
}

TEST(Measures, LeaderAndLabelWidthsSumAdvances) {
  // The first number repeats on purpose. Equal entries count each time, so the sum is 2.5 + 2.5 +
  // 1 = 6.
  const std::pair<std::uint32_t, double> dots[] = {{3, 2.5}, {3, 2.5}, {7, 1.0}};
  EXPECT_EQ(leader_width(dots), 6.0);
  EXPECT_EQ(leader_width({}), 0.0);
  std::vector<PlacedGlyph> label(2);
  label[0].advance = 6;
  label[1].advance = 4.5;
  EXPECT_EQ(label_width(label), 10.5);
  EXPECT_EQ(label_width({}), 0.0);
}

}  // namespace
}  // namespace vt::compose
