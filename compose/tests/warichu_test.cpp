/*
 * Checks how a run of warichu glyphs is scaled, broken into small stacked lines and aligned, and
 * how the rest of the line moves to fit. The tests build a line of glyphs with `line`, give it
 * settings with `style`, run it through `place` and read the result back from the glyphs' x, y,
 * advance and scale. Styles are looked up by index, and by convention here index 0 is plain text
 * and index 1 the warichu setting. A property test compares the chosen breaks with an exhaustive
 * search, and the table tests pin down worked numbers and the runs that must stay untouched.
 */
#include "compose/warichu.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "compose/composed.h"

namespace vt::compose::warichu {
namespace {

// The largest 32-bit value, used as a style index that lies past the end of any style list here.
constexpr std::uint32_t k_no_style = 4294967295u;

// The size of 12 is what the expected offsets rest on: at the default 50 % a small line is 6 high,
// so two lines stand 6 apart.
RunStyle style(std::uint32_t lines, std::uint32_t before = 1, std::uint32_t after = 1, double size_percent = 50,
               std::uint8_t alignment = 0, double spacing = 0) {
  RunStyle s;
  s.size = 12;
  s.warichu = true;
  s.warichu_lines = lines;
  s.warichu_chars_before = before;
  s.warichu_chars_after = after;
  s.warichu_size = size_percent;
  s.warichu_alignment = alignment;
  s.warichu_line_spacing = spacing;
  return s;
}

// A line laid out from x = 10: glyphs of the given advances, each its own cluster, all of `style_index`.
std::vector<PlacedGlyph> line(const std::vector<double>& advances, std::uint32_t style_index = 1) {
  std::vector<PlacedGlyph> out;
  double pen = 10;
  for (std::size_t i = 0; i < advances.size(); ++i) {
    PlacedGlyph g;
    g.x = pen;
    g.advance = advances[i];
    g.scale_x = g.scale_y = 0.012;
    g.line_offset = i;
    // A glyph without text does not count as warichu, so each needs at least one unit.
    g.text_len = 1;
    g.style = style_index;
    g.inked = true;
    pen += advances[i];
    out.push_back(g);
  }
  return out;
}

// Places the runs of glyphs that stand at their pen positions.
double place(std::vector<PlacedGlyph>& glyphs, std::span<const RunStyle> styles) {
  std::vector<double> offsets(glyphs.size(), 0.0);
  // Three arguments select the function under test, not this two-argument helper. The zero offsets
  // say that each x is exactly the pen position.
  return warichu::place(glyphs, offsets, styles);
}

// The lines a placed run was set in, top to bottom: glyph counts, read from the glyphs' offsets.
std::vector<std::size_t> lines_of(const std::vector<PlacedGlyph>& glyphs, std::size_t first, std::size_t last) {
  std::vector<std::size_t> counts;
  for (std::size_t i = first; i < last; ++i) {
    // Exact comparison works because the glyphs of one line share one y. Offsets -3, -3, -3, 3, 3,
    // 3, 3 give {3, 4}; neighbouring lines at the same y would be counted as one.
    if (i == first || glyphs[i].y != glyphs[i - 1].y) {
      counts.push_back(1);
    } else {
      ++counts.back();
    }
  }
  return counts;
}

// Every split of `widths` into `lines` lines meeting the minimums; the narrowest widest line,
// shortest lines first on ties.
std::vector<std::size_t> brute_force(const std::vector<double>& widths, std::size_t lines, std::size_t first_min,
                                     std::size_t last_min) {
  const std::size_t n = widths.size();
  std::vector<std::size_t> best;
  double best_width = std::numeric_limits<double>::infinity();
  std::vector<std::size_t> counts(lines, 1);
  // Chooses the glyph count of line k out of the `left` glyphs not yet given out. The last line
  // has no choice and takes the rest, and only then is the whole split judged.
  std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t k, std::size_t left) {
    if (k + 1 == lines) {
      counts[k] = left;
      // Minimums are capped at n. If no split meets them, `best` stays empty.
      if (left < 1 || counts.front() < std::min(first_min, n) || counts.back() < std::min(last_min, n)) return;
      double widest = 0;
      std::size_t at = 0;
      for (std::size_t c : counts) {
        double w = 0;
        for (std::size_t i = 0; i < c; ++i) w += widths[at + i];
        widest = std::max(widest, w);
        at += c;
      }
      // Comparing the counts as vectors settles ties in favour of the shorter early lines: {3, 4}
      // beats {4, 3}. The exact == on widths needs sums without rounding error.
      if (widest < best_width || (widest == best_width && counts < best)) {
        best_width = widest;
        best = counts;
      }
      return;
    }
    // Leaves at least one glyph for each later line, so seven glyphs in two lines try 1 to 6 in
    // the first.
    for (std::size_t c = 1; c + (lines - k - 1) <= left; ++c) {
      counts[k] = c;
      walk(k + 1, left - c);
    }
  };
  walk(0, n);
  return best;
}

// The upper ends of the ranges are exclusive: up to 12 glyphs keep the exhaustive search small,
// while line counts of 0 and 1 and minimums of 0 are drawn too.
RC_GTEST_PROP(Warichu, SplitsAsTheSearchOfAllSplits, ()) {
  const auto n = *rc::gen::inRange<std::size_t>(1, 13);
  std::vector<double> advances;
  // Whole-number advances at half size stay exact, so ties between splits are real ties.
  for (std::size_t i = 0; i < n; ++i) advances.push_back(double(*rc::gen::inRange(0, 6)));
  const auto lines = *rc::gen::inRange<std::uint32_t>(0, 7);
  const auto before = *rc::gen::inRange<std::uint32_t>(0, 5);
  const auto after = *rc::gen::inRange<std::uint32_t>(0, 5);
  const std::vector<RunStyle> styles{RunStyle{}, style(lines, before, after, 50)};
  std::vector<PlacedGlyph> glyphs = line(advances);
  place(glyphs, styles);

  // The line count the settings allow for n glyphs.
  const std::size_t b = std::max<std::uint32_t>(before, 1), a = std::max<std::uint32_t>(after, 1);
  // There is at most one line per glyph, and u lines need b + a glyphs plus one for each line
  // between. With n = 5, lines = 4 and b = a = 2, four lines would need 6 glyphs and three need 5,
  // so u becomes 3.
  std::size_t u = std::min<std::size_t>(lines, n);
  while (u >= 2 && n < u - 2 + b + a) --u;
  // Covers a requested count of 0 as well as a run too short for two lines.
  if (u < 2) u = 1;
  std::vector<double> scaled;
  for (double w : advances) scaled.push_back(w * 0.5);
  const std::vector<std::size_t> expected = u == 1 ? std::vector<std::size_t>{n} : brute_force(scaled, u, b, a);
  RC_ASSERT(lines_of(glyphs, 0, n) == expected);
}

// At half size, seven equal glyphs give a widest line of 20 for both 3 + 4 and 4 + 3, so the tie
// rule decides. A first glyph of 14 makes 4 + 3 as wide as 22 and leaves 3 + 4 at 20; a last glyph
// of 14 does the reverse.
TEST(Warichu, SevenCharactersInTwoLines) {
  struct Case {
    const char* name;
    std::vector<double> advances;
    std::vector<std::size_t> lines;
  } cases[] = {
      {"equal widths: the shorter first line", {10, 10, 10, 10, 10, 10, 10}, {3, 4}},
      {"a wide first glyph: 3 + 4 is narrower", {14, 10, 10, 10, 10, 10, 10}, {3, 4}},
      {"a wide last glyph: 4 + 3 is narrower", {10, 10, 10, 10, 10, 10, 14}, {4, 3}},
      {"zero widths tie everywhere", {0, 0, 0, 0, 0, 0, 0}, {1, 6}},
  };
  const std::vector<RunStyle> styles{RunStyle{}, style(2)};
  for (const Case& c : cases) {
    std::vector<PlacedGlyph> g = line(c.advances);
    place(g, styles);
    EXPECT_EQ(lines_of(g, 0, g.size()), c.lines) << c.name;
  }
}

// The pitch is the scaled size plus the line spacing, and the lines are centred on y = 0. Size 500
// is held at a scale of 4, so the pitch is 48 and the lines stand at -24 and 24; spacing 2 at half
// size gives 6 + 2 = 8, hence -4 and 4.
TEST(Warichu, ScaleLinesAndPitch) {
  struct Case {
    const char* name;
    RunStyle style;
    std::size_t glyphs;
    double scale;
    std::vector<double> offsets;  // y of each line, top first
  } cases[] = {
      {"size 0 is 5 %", style(2, 1, 1, 0), 4, 0.05, {-0.3, 0.3}},
      {"size 500 is 4 times", style(2, 1, 1, 500), 4, 4, {-24, 24}},
      {"two lines stand half a scaled size above and below", style(2), 4, 0.5, {-3, 3}},
      {"three glyphs, 2 before and 2 after the break: one line", style(3, 2, 2), 3, 0.5, {0}},
      {"line count 0 is one line", style(0), 4, 0.5, {0}},
      {"three lines centred", style(3), 6, 0.5, {-6, 0, 6}},
      {"line spacing 2 adds to the pitch", style(2, 1, 1, 50, 0, 2), 4, 0.5, {-4, 4}},
      {"line spacing far below: pitch 0", style(2, 1, 1, 50, 0, -1000), 4, 0.5, {0}},
      {"line spacing not finite: the plain pitch", style(2, 1, 1, 50, 0, std::nan("")), 4, 0.5, {-3, 3}},
  };
  for (const Case& c : cases) {
    const std::vector<RunStyle> styles{RunStyle{}, c.style};
    std::vector<PlacedGlyph> g = line(std::vector<double>(c.glyphs, 10));
    place(g, styles);
    std::vector<double> ys;
    for (const PlacedGlyph& x : g) {
      // Collects one y per line. With a pitch of 0 all lines fall on the same y, which is why that
      // case expects a single offset.
      if (ys.empty() || std::fabs(ys.back() - x.y) > 1e-12) ys.push_back(x.y);
      EXPECT_DOUBLE_EQ(x.advance, 10 * c.scale) << c.name;
      EXPECT_DOUBLE_EQ(x.scale_x, 0.012 * c.scale) << c.name;
      EXPECT_DOUBLE_EQ(x.scale_y, 0.012 * c.scale) << c.name;
    }
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(ys.size(), c.offsets.size()) << c.name;
    for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], c.offsets[i], 1e-12) << c.name;
  }
}

TEST(Warichu, AlignmentWithinTheBlock) {
  // Five glyphs in two lines: 2 glyphs of 4 over 3 glyphs of 4 (half of 8): block 12, first line 8.
  struct Case {
    const char* name;
    std::uint8_t alignment;
    // The first line has 12 - 8 = 4 to spare. Centring moves it by 2 to 12, right alignment by 4
    // to 14, and justifying puts all 4 in its one gap, so the second glyph goes from 14 to 18.
    std::vector<double> first_line_x;
  } cases[] = {
      {"auto centres", 0, {12, 16}},
      {"left", 1, {10, 14}},
      {"center", 2, {12, 16}},
      {"right", 3, {14, 18}},
      {"justify spreads the spare width between the glyphs", 4, {10, 18}},
  };
  for (const Case& c : cases) {
    const std::vector<RunStyle> styles{RunStyle{}, style(2, 1, 1, 50, c.alignment)};
    std::vector<PlacedGlyph> g = line({8, 8, 8, 8, 8});
    place(g, styles);
    // The breaks 2 + 3 and 3 + 2 are equally wide, so the shorter first line wins; the x checks
    // below rely on glyph 2 starting the second line.
    ASSERT_EQ(lines_of(g, 0, 5), (std::vector<std::size_t>{2, 3})) << c.name;
    EXPECT_DOUBLE_EQ(g[0].x, c.first_line_x[0]) << c.name;
    EXPECT_DOUBLE_EQ(g[1].x, c.first_line_x[1]) << c.name;
    // The full line fills the block in every alignment.
    EXPECT_DOUBLE_EQ(g[2].x, 10) << c.name;
    EXPECT_DOUBLE_EQ(g[4].x, 18) << c.name;
  }
}

TEST(Warichu, MovesWhatFollowsAndReportsTheChange) {
  // Plain text, a run of four glyphs of 10 (two lines of 2 × 5: block 10, was 40), plain text,
  // then a second run of another setting: 3 lines of 2 × 5.
  std::vector<RunStyle> styles{RunStyle{}, style(2), style(3)};
  std::vector<PlacedGlyph> g = line({5, 10, 10, 10, 10, 5, 10, 10, 10, 10, 10, 10, 5});
  // `line` gave every glyph style 1, so the plain glyphs and the second run are marked here. That
  // leaves glyphs 1 to 4 as the first run and 6 to 11 as the second.
  for (std::size_t i : {0u, 5u, 12u}) g[i].style = 0;
  for (std::size_t i = 6; i < 12; ++i) g[i].style = 2;
  // A mark standing over the third glyph of the first run (not part of it: it has no text).
  PlacedGlyph mark = g[3];
  // The copy keeps the line_offset and style of glyph 3; only its text length and x differ.
  mark.text_len = 0;
  mark.x = g[3].x + 4;
  g.push_back(mark);
  const double change = place(g, styles);
  // Each run adds its new width less its old one, -30 and -50, so the line becomes 80 shorter.
  EXPECT_DOUBLE_EQ(change, (10 - 40) + (10 - 60));
  EXPECT_DOUBLE_EQ(g[0].x, 10);
  // The first run starts at 15 and is now 10 wide, so the plain glyph after it moves from 55 to
  // 25. The last glyph is moved by both runs, from 120 to 40.
  EXPECT_DOUBLE_EQ(g[5].x, 15 + 10);
  EXPECT_DOUBLE_EQ(g[6].x, 30);
  EXPECT_EQ(lines_of(g, 6, 12), (std::vector<std::size_t>{2, 2, 2}));
  EXPECT_DOUBLE_EQ(g[12].x, 30 + 10);
  // The third glyph starts the second line at 15; the mark stood 4 into it, now 2.
  EXPECT_DOUBLE_EQ(g[3].x, 15);
  EXPECT_DOUBLE_EQ(g.back().x, 17);
}

// One unsuitable glyph keeps the whole run as it was: the reported change is 0 and no glyph is
// altered, not even those before the unsuitable one.
TEST(Warichu, RunsLeftAlone) {
  struct Case {
    const char* name;
    void (*change)(std::vector<PlacedGlyph>&);
  } cases[] = {
      {"a right-to-left glyph", [](std::vector<PlacedGlyph>& g) { g[1].rtl = true; }},
      {"a tate-chu-yoko glyph", [](std::vector<PlacedGlyph>& g) { g[2].set_tcy(Tcy{}); }},
      {"an advance that is not finite", [](std::vector<PlacedGlyph>& g) { g[0].advance = std::nan(""); }},
      {"an offset that overflows when scaled",
       [](std::vector<PlacedGlyph>& g) { g[3].y = std::numeric_limits<double>::max(); }},
  };
  for (const Case& c : cases) {
    std::vector<PlacedGlyph> g = line({10, 10, 10, 10});
    c.change(g);
    const std::vector<PlacedGlyph> before = g;
    // Size 500 matters for the overflow case: four times the largest double is infinite, while
    // half of it would still be finite.
    EXPECT_EQ(place(g, std::vector<RunStyle>{RunStyle{}, style(2, 1, 1, 500)}), 0) << c.name;
    for (std::size_t i = 0; i < g.size(); ++i) {
      // NaN is unequal to itself, so an advance that was NaN before and after needs its own test.
      EXPECT_TRUE(g[i].advance == before[i].advance || (std::isnan(g[i].advance) && std::isnan(before[i].advance)))
          << c.name;
      EXPECT_EQ(g[i].y, before[i].y) << c.name;
      EXPECT_EQ(g[i].x, before[i].x) << c.name;
      EXPECT_EQ(g[i].scale_x, before[i].scale_x) << c.name;
    }
  }
}

TEST(Warichu, WhichGlyphsBelong) {
  std::vector<RunStyle> styles{RunStyle{}, style(2)};
  PlacedGlyph g = line({10})[0];
  EXPECT_TRUE(is_warichu(g, styles));
  g.text_len = 0;
  EXPECT_FALSE(is_warichu(g, styles)) << "no story text";
  g.text_len = 1;
  // Index 0 is the plain style, 2 is just past the end of the two styles, and the last is far past
  // it.
  for (std::uint32_t index : {0u, 2u, k_no_style}) {
    g.style = index;
    EXPECT_FALSE(is_warichu(g, styles)) << index;
  }
  // Glyphs of styles out of range are never read as warichu, so a line of them is left alone.
  std::vector<PlacedGlyph> l = line({10, 10, 10, 10}, k_no_style);
  EXPECT_EQ(place(l, styles), 0);
  EXPECT_EQ(lines_of(l, 0, 4), std::vector<std::size_t>{4});
}

// An empty result means that no split is possible. Three glyphs cannot fill three lines with 2 in
// the first, as that takes 2 + 1 + 1 = 4.
TEST(Warichu, SplitRefusals) {
  EXPECT_TRUE(split(std::vector<double>{1, 2, 3}, 3, 2, 1).empty()) << "minimums past the count";
  EXPECT_TRUE(split(std::vector<double>{1, INFINITY, 3}, 2, 1, 1).empty());
  EXPECT_TRUE(split(std::vector<double>{}, 2, 1, 1).empty());
  // With a single line there is no break, so the minimums of 5 are ignored. In the next check
  // minimums of 0 act as 1, as every line holds a glyph.
  EXPECT_EQ(split(std::vector<double>{1, 2, 3}, 1, 5, 5), std::vector<std::size_t>{3});
  EXPECT_EQ(split(std::vector<double>{1, 2, 3}, 3, 0, 0), (std::vector<std::size_t>{1, 1, 1}));
}

}  // namespace
}  // namespace vt::compose::warichu
