// The presentation's units and escaping, and the one table of schema bounds every written number
// passes through, each bound tested on both sides.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pptx/xml.h"

namespace vt::pptx::xml {
namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

// One input runs through all four conversions. Lengths differ from coordinates only in stopping at
// 0 for negative input; angles wrap into one turn where the others clamp.
TEST(Units, ConversionsRoundHalfAwayFromZeroAndClamp) {
  struct Case {
    double in;
    std::int64_t emu, emu_len, pct, angle;
  };
  // For example, 0.5 / 12700 pt is half an EMU and rounds to 1, its negative to -1. 3e9 degrees
  // leave 120 after whole turns, giving 7200000, while the same input as a length stops at the
  // bound. Infinity and NaN give 0, not a bound.
  const Case cases[] = {
      {1, 12700, 12700, 100000, 60000},
      {-1, -12700, 0, -100000, 21540000},
      {0.5 / 12700, 1, 1, 4, 2},
      {-0.5 / 12700, -1, 0, -4, 21599998},
      {360, 4572000, 4572000, 36000000, 0},
      {-90, -1143000, 0, -9000000, 16200000},
      {720.5, 9150350, 9150350, 72050000, 30000},
      {3e9, 27273042316900, 27273042316900, 100000000, 7200000},
      {-3e9, -27273042316900, 0, -100000000, 14400000},
      {k_inf, 0, 0, 0, 0},
      {k_nan, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(emu(c.in), c.emu);
    EXPECT_EQ(emu_len(c.in), c.emu_len);
    EXPECT_EQ(pct(c.in), c.pct);
    EXPECT_EQ(angle(c.in), c.angle);
  }
  EXPECT_EQ(pct(0.000005), 1);
  EXPECT_EQ(pct(-0.000005), -1);
  // 359.9999999 × 60000 rounds to 21600000, a full turn and one above the largest angle allowed,
  // so the wrap has to hold after rounding as well.
  EXPECT_EQ(angle(359.9999999), 0) << "rounds up to a whole turn";
}

TEST(Units, HexClampsEachChannel) {
  // Half of 255 is 127.5, which rounds up to 128, or 80 in hex. In the next case NaN becomes 00.
  EXPECT_EQ(hex({1, 0.5f, 0}), "FF8000");
  EXPECT_EQ(hex({2, -1, std::numeric_limits<float>::quiet_NaN()}), "FF0000");
  EXPECT_EQ(hex({0.0627451f, 0.2f, 1}), "1033FF");
}

TEST(Units, EscapingDropsWhatXmlCannotHold) {
  struct Case {
    std::string_view in, out;
  };
  // Control characters are dropped except tab, newline and carriage return, and so are U+FFFE and
  // U+FFFF. Each malformed byte becomes U+FFFD instead. The NUL case passes its length because a
  // plain literal would end at the NUL.
  const Case cases[] = {
      {"A & B", "A &amp; B"},
      {"<a href='x'>\"q\"</a>", "&lt;a href=&apos;x&apos;&gt;&quot;q&quot;&lt;/a&gt;"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {"nul\x01\x1f\x7f!", "nul\x7f!"},
      {std::string_view("a\0b", 3), "ab"},
      {"\xef\xbf\xbe\xef\xbf\xbf\xef\xbf\xbd", "\xef\xbf\xbd"},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {"bad \xff\xfe end", "bad \xef\xbf\xbd\xef\xbf\xbd end"},
      {"]]>", "]]&gt;"},
  };
  for (const Case& c : cases) EXPECT_EQ(esc(c.in), c.out) << c.in;
}

TEST(Units, EveryBoundHoldsOnBothSides) {
  struct Case {
    Range range;
    std::int64_t lo, hi;
  };
  // The limits are repeated here as literals, so a change to the table in the code fails until it
  // is made here too.
  const Case cases[] = {
      {Range::coordinate, -27273042316900, 27273042316900},
      {Range::positive_coordinate, 0, 27273042316900},
      {Range::line_width, 0, 20116800},
      {Range::percentage, -100000000, 100000000},
      {Range::positive_percentage, 0, 100000000},
      {Range::fixed_percentage, 0, 100000},
      {Range::fixed_angle, 0, 21599999},
      {Range::slide_size, 914400, 51206400},
      {Range::text_spacing, -400000, 400000},
      {Range::spacing_points, 0, 158400},
      {Range::spacing_percent, 0, 13200000},
      {Range::text_margin, 0, 51206400},
      {Range::text_indent, -51206400, 51206400},
      {Range::font_size, 100, 400000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.range));
    EXPECT_EQ(bounds(c.range).lo, c.lo);
    EXPECT_EQ(bounds(c.range).hi, c.hi);
    // One step outside returns the bound; one step inside comes back unchanged, which catches a
    // clamp that is too tight.
    EXPECT_EQ(clamp(c.range, c.lo - 1), c.lo);
    EXPECT_EQ(clamp(c.range, c.lo), c.lo);
    EXPECT_EQ(clamp(c.range, c.lo + 1), c.lo + 1);
    EXPECT_EQ(clamp(c.range, c.hi - 1), c.hi - 1);
    EXPECT_EQ(clamp(c.range, c.hi), c.hi);
    EXPECT_EQ(clamp(c.range, c.hi + 1), c.hi);
  }
}

}  // namespace
}  // namespace vt::pptx::xml
