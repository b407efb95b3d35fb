/*
 * Checks the steps that bring a line to its width: paragraph settings become spacing levels, the
 * desired levels are worked into the glyph advances, and the slack still left on a line is shared
 * out among spaces, letters and glyph scale. Because the advances already hold the desired values,
 * the sharing deals in differences from them, such as 1.3 - 1 for a word space. Tables worked out
 * by hand fix the exact results, and properties over random lines check the limits. Grading a
 * line's spacing and measuring tabs are tested separately at the end.
 */
#include "compose/justify.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/fault.h"
#include "doc/para_attrs.h"
#include "doc/story.h"

namespace vt::compose::justify {
namespace {

// A letter or space of the given advance, with a space width of 10.
Glyph g(char32_t ch, double advance = 5, double space_width = 10) {
  Glyph x;
  x.ch = ch;
  x.advance = advance;
  x.space_width = space_width;
  x.text_len = 1;
  return x;
}

TEST(SpacingFor, SettingsFromTheParagraph) {
  doc::ParaProps p;
  p.hyph_weight = 5;
  p.glyph_scale_desired = 0;
  p.glyph_scale_min = 0.5;
  p.glyph_scale_max = -1;
  p.letter_space_min = 0.2;
  p.letter_space_desired = 0.1;
  p.letter_space_max = 0.05;
  p.hyph_limit = 4;
  p.korean_char_breaks = true;
  // The desired glyph scale of 0 is raised to 0.01, and the minimum of 0.5 is brought down to it.
  // Letter spacing bends the same way: the minimum 0.2 and the maximum 0.05 both move to the
  // desired 0.1. The ragged stretch is twice the size of 11 passed in.
  const breaker::Spacing s = spacing_for(p, doc::OpticalMargin{}, 11);
  EXPECT_EQ(s.hyphen_penalty, 2300);
  EXPECT_EQ(s.glyph_scale, (breaker::Levels{0.01, 0.01, 0}));
  EXPECT_EQ(s.letter_space, (breaker::Levels{0.1, 0.1, 0.1}));
  EXPECT_EQ(s.word_space, (breaker::Levels{0.8, 1.0, 1.33}));
  EXPECT_EQ(s.ragged_stretch, 22);
  EXPECT_EQ(s.hyph_limit, 4u);
  EXPECT_TRUE(s.korean_char_breaks);
  EXPECT_FALSE(s.justified);
  EXPECT_EQ(s.hang_size, std::nullopt);
  EXPECT_FALSE(s.hang_punctuation);
}

TEST(SpacingFor, HyphenationZoneOnlyForUnjustifiedSingleLineComposition) {
  struct Case {
    doc::Align align;
    doc::Composer composer;
    double zone;
  };
  for (const Case c : {Case{doc::Align::left, doc::Composer::single_line, 36},
                       Case{doc::Align::left, doc::Composer::japanese_single_line, 36},
                       Case{doc::Align::left, doc::Composer::paragraph, 0},
                       Case{doc::Align::left_justified, doc::Composer::single_line, 0},
                       Case{doc::Align::fully_justified, doc::Composer::paragraph, 0}}) {
    doc::ParaProps p;
    p.align = c.align;
    p.composer = c.composer;
    const breaker::Spacing s = spacing_for(p, {}, 12);
    // Both conditions are needed for a zone: the third case fails on the composer, the fourth on
    // the alignment and the last on both.
    EXPECT_EQ(s.hyph_zone, c.zone);
    EXPECT_EQ(s.justified, c.align != doc::Align::left);
  }
}

TEST(SpacingFor, KinsokuTypeAndOpticalMargin) {
  struct Case {
    std::string name;
    std::uint8_t type;
  };
  // A name must match exactly, case included. An unknown or empty one gives 0 and is no failure.
  for (const Case& c : {Case{"KinsokuPushInFirst", 1}, Case{"KinsokuPushOutFirst", 2}, Case{"KinsokuPushOutOnly", 3},
                        Case{"kinsokupushinfirst", 0}, Case{"", 0}}) {
    doc::ParaProps p;
    p.kinsoku_type = c.name;
    EXPECT_EQ(spacing_for(p, {}, 12).kinsoku_type, c.type) << c.name;
  }
  doc::OpticalMargin margin;
  margin.on = true;
  margin.size = 18;
  doc::ParaProps p;
  const breaker::Spacing on = spacing_for(p, margin, 12);
  EXPECT_EQ(on.hang_size, 18);
  EXPECT_TRUE(on.hang_punctuation);
  // The paragraph can opt out of the story's margin, which takes away both the size and the
  // hanging punctuation.
  p.ignore_optical_margin = true;
  const breaker::Spacing ignored = spacing_for(p, margin, 12);
  EXPECT_EQ(ignored.hang_size, std::nullopt);
  EXPECT_FALSE(ignored.hang_punctuation);
  // The paragraph's own setting turns hanging punctuation on although ignore_optical_margin is
  // still set from above.
  p.optical_margin = true;
  EXPECT_TRUE(spacing_for(p, margin, 12).hang_punctuation);
}

TEST(DesiredSpacing, WordLetterAndScaleGoIntoTheAdvances) {
  doc::ParaProps p;
  p.word_space_desired = 1.2;
  p.letter_space_desired = 0.1;
  p.glyph_scale_desired = 0.9;
  // One glyph for each treatment: a letter, a word space, a thin space, a glyph without advance
  // and a jidori letter.
  std::vector<Glyph> gs{g(U'a', 5), g(U' ', 3), g(0x2009, 2), g(U'b', 0), g(U'c', 5)};
  gs[0].x_offset = 1;
  gs[0].font_scale = 0.01;
  gs[4].jidori = true;
  apply_desired_spacing(gs, p);
  // The scale applies to the glyph and not to the letter spacing added behind it: 4.5 + 1 = 5.5.
  // Scaling the sum would give 5.4.
  EXPECT_NEAR(gs[0].advance, 0.9 * 5 + 0.1 * 10, 1e-12);
  EXPECT_NEAR(gs[0].x_offset, 0.9, 1e-12);
  EXPECT_NEAR(gs[0].font_scale, 0.009, 1e-12);
  // A word space takes the desired level's difference from 1, times its space width: 3 + 2 = 5. It
  // gets neither the glyph scale nor letter spacing.
  EXPECT_NEAR(gs[1].advance, 3 + 0.2 * 10, 1e-12);  // a word space
  EXPECT_EQ(gs[2].advance, 2);                      // a thin space is left alone
  EXPECT_EQ(gs[3].advance, 0);                      // no advance, no letter spacing
  EXPECT_EQ(gs[4].advance, 5);                      // jidori
  // Neutral settings change nothing.
  std::vector<Glyph> plain{g(U'a', 5), g(U' ', 3)};
  apply_desired_spacing(plain, doc::ParaProps{});
  EXPECT_EQ(plain[0].advance, 5);
  EXPECT_EQ(plain[1].advance, 3);
}

TEST(DesiredSpacing, HangingAndIdeographicSpaces) {
  doc::ParaProps p;
  p.kinsoku = doc::Kinsoku::named("HardKinsoku");
  ASSERT_TRUE(p.kinsoku);
  p.kinsoku_hang = doc::KinsokuHang::regular;
  p.treat_ideographic_space_as_space = true;
  // The ideographic space has a space width of 3 and an advance of 12, so that the test can tell
  // which of the two is in use afterwards.
  std::vector<Glyph> gs{g(0x3002, 10), g(U'a', 5), g(0x3000, 12, 3)};
  apply_desired_spacing(gs, p);
  // The full stop hangs by its whole advance, while the letter doesn't hang.
  EXPECT_EQ(gs[0].hang, 10);
  EXPECT_EQ(gs[1].hang, 0);
  EXPECT_TRUE(gs[2].ideographic_space);
  // The advance becomes the space width, the measure from which a space's room to stretch and
  // shrink is taken.
  EXPECT_EQ(gs[2].space_width, 12);
  // The kinsoku set stays in place, so the hanging goes away through kinsoku_hang alone.
  p.kinsoku_hang = doc::KinsokuHang::none;
  p.treat_ideographic_space_as_space = false;
  std::vector<Glyph> off{g(0x3002, 10), g(0x3000, 12, 3)};
  apply_desired_spacing(off, p);
  EXPECT_EQ(off[0].hang, 0);
  EXPECT_EQ(off[1].space_width, 3);
}

TEST(DesiredSpacing, BreakClassesBetweenPairs) {
  struct Case {
    const char* what;
    char32_t a, b;
    std::uint8_t before;
    bool kinsoku, bunri, rensuuji, roman;
    std::uint8_t after;
  };
  // Class 0 means no break behind the glyph, and the fourth row shows that a rule doesn't turn it
  // back into a break. Where the kinsoku pair rule or the roman rule applies, class 2 becomes 1,
  // or 0 if kinsoku forbids the pair.
  const Case cases[] = {
      {"kinsoku forbids before a small kana", 0x3042, 0x3041, 2, true, false, false, false, 0},
      {"kinsoku allows between kana", 0x3042, 0x3044, 2, true, false, false, false, 1},
      {"the pair rule does not apply to Latin", U' ', U'b', 1, true, false, false, false, 1},
      {"no break where shaping allowed none", 0x3042, 0x3044, 0, true, false, false, false, 0},
      {"bunri kinshi between two ellipses", 0x2026, 0x2026, 1, false, true, false, false, 0},
      {"bunri kinshi off", 0x2026, 0x2026, 1, false, false, false, false, 1},
      {"bunri kinshi needs the same character", 0x2026, 0x2025, 1, false, true, false, false, 1},
      {"rensuuji between ASCII digits", U'1', U'2', 1, false, false, true, false, 0},
      {"rensuuji between full-width digits", 0xFF11, 0xFF12, 1, false, false, true, false, 0},
      {"rensuuji off", U'1', U'2', 1, false, false, false, false, 1},
      {"roman word break between Latin letters", U'e', 0xE9, 2, false, false, false, true, 1},
      {"roman word break between Cyrillic letters", 0x0434, 0x0430, 2, false, false, false, true, 1},
      {"roman word break leaves kana", 0x3042, U'a', 2, false, false, false, true, 2},
      {"roman word break only turns class 2", U'a', U'b', 1, false, false, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc::ParaProps p;
    if (c.kinsoku) p.kinsoku = doc::Kinsoku::named("HardKinsoku");
    p.bunri_kinshi = c.bunri;
    p.rensuuji = c.rensuuji;
    p.roman_word_break = c.roman;
    // A rule looks at a glyph and its successor and writes its result to the first of them, so two
    // glyphs are enough.
    std::vector<Glyph> gs{g(c.a), g(c.b)};
    gs[0].break_class = c.before;
    gs[1].break_class = 1;
    apply_desired_spacing(gs, p);
    EXPECT_EQ(gs[0].break_class, c.after);
    EXPECT_EQ(gs[1].break_class, 1);  // the last glyph has no successor
  }
}

// Levels are minimum, desired and maximum, in that order. The default scale has no room either
// way, so glyph scaling stays out of a test that doesn't ask for it.
breaker::Spacing settings(breaker::Levels word, breaker::Levels letter, breaker::Levels scale = {1, 1, 1}) {
  breaker::Spacing s;
  s.word_space = word;
  s.letter_space = letter;
  s.glyph_scale = scale;
  return s;
}

// The line's change in width: the space added plus what scaling adds to the advances, so an
// advance of 5 at scale 1.1 counts 0.5. Comparing it with the returned amount shows that the lists
// and the report agree.
double total(const std::vector<Glyph>& line, const std::vector<double>& extra, const std::vector<double>& scale) {
  double t = 0;
  for (std::size_t i = 0; i < line.size(); ++i) t += extra[i] + line[i].advance * (scale[i] - 1);
  return t;
}

TEST(Distribute, HandComputedLines) {
  // "a b c": spaces of width 10 stretch by 0.3 (3 each), the letters before the last by 0.1 (1 each).
  const std::vector<Glyph> line{g(U'a'), g(U' '), g(U'b'), g(U' '), g(U'c')};
  const std::vector<std::size_t> spaces{1, 3};
  struct Case {
    const char* what;
    breaker::Spacing sp;
    double slack;
    std::vector<double> extra;
    std::vector<double> scale;
    double absorbed;
  };
  const Case cases[] = {
      {"slack 10: spaces 3 + 1 after the letters' 2", settings({0.8, 1, 1.3}, {0, 0, 0.1}), 10, {1, 4, 1, 4, 0},
       {1, 1, 1, 1, 1}, 10},
      {"slack 4: spaces first, in proportion", settings({0.8, 1, 1.3}, {0, 0, 0.1}), 4, {0, 2, 0, 2, 0},
       {1, 1, 1, 1, 1}, 4},
      {"slack 7: letters take 1 of their 2", settings({0.8, 1, 1.3}, {0, 0, 0.1}), 7, {0.5, 3, 0.5, 3, 0},
       {1, 1, 1, 1, 1}, 7},
      {"slack -6 against 4 of shrink: 2 overfull", settings({0.8, 1, 1.3}, {0, 0, 0}), -6, {0, -2, 0, -2, 0},
       {1, 1, 1, 1, 1}, -4},
      {"scaling after letters: 3 glyphs of 5 at 10 %", settings({1, 1, 1}, {0, 0, 0}, {0.9, 1, 1.1}), 1.5,
       {0, 0, 0, 0, 0}, {1.1, 1, 1.1, 1, 1.1}, 1.5},
      {"shrinking by scale", settings({1, 1, 1}, {0, 0, 0}, {0.9, 1, 1.1}), -0.75, {0, 0, 0, 0, 0},
       {0.95, 1, 0.95, 1, 0.95}, -0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // distribute writes into lists that the caller has sized to the line and set to neutral:
    // nothing added, scale 1.
    std::vector<double> extra(line.size(), 0), scale(line.size(), 1);
    const double absorbed = distribute(line, spaces, c.sp, extra, scale, c.slack);
    EXPECT_NEAR(absorbed, c.absorbed, 1e-9);
    EXPECT_NEAR(total(line, extra, scale), c.absorbed, 1e-9);
    for (std::size_t i = 0; i < line.size(); ++i) {
      EXPECT_NEAR(extra[i], c.extra[i], 1e-9) << i;
      EXPECT_NEAR(scale[i], c.scale[i], 1e-9) << i;
    }
  }
}

TEST(Distribute, NoWordSpaceAndNoLetterDividesByNothing) {
  const breaker::Spacing sp = settings({0.8, 1, 1.3}, {0, 0, 0.1});
  struct Case {
    const char* what;
    std::vector<Glyph> line;
    double slack;
    std::vector<double> extra;
  };
  // In the third case the first two letters take their room of 1 each, and the remaining 4 is
  // split between them, which makes 3 each. The last visible glyph gets nothing, since space
  // behind it would not move any visible glyph; that is why a single letter leaves the slack open.
  const Case cases[] = {
      {"one letter: none is before the last visible glyph", {g(U'a')}, 5, {0}},
      {"empty advances only", {g(U'a', 0), g(U'b', 0)}, 5, {0, 0}},
      {"no word spaces: the rest goes to the letters", {g(U'a'), g(U'b'), g(U'c')}, 6, {3, 3, 0}},
      {"a NaN slack moves nothing", {g(U'a'), g(U'b')}, std::numeric_limits<double>::quiet_NaN(), {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> extra(c.line.size(), 0), scale(c.line.size(), 1);
    const double absorbed = distribute(c.line, {}, sp, extra, scale, c.slack);
    // A division by an empty total, or a NaN handed through, would show in the returned amount
    // even if the lists stayed right.
    EXPECT_TRUE(std::isfinite(absorbed));
    for (std::size_t i = 0; i < c.line.size(); ++i) EXPECT_NEAR(extra[i], c.extra[i], 1e-9) << i;
    for (double s : scale) EXPECT_EQ(s, 1);
  }
  // Jidori glyphs take letter spacing only where a break may follow them, and never scaling.
  std::vector<Glyph> line{g(U'a'), g(U'b'), g(U'c')};
  line[0].jidori = true;
  line[1].jidori = true;
  line[1].break_class = 1;
  std::vector<double> extra(3, 0), scale(3, 1);
  // Of the slack of 2, the second glyph takes 1 as letter spacing and the third 5 * 0.1 = 0.5 by
  // scaling. The first takes nothing, as no break may follow it.
  distribute(line, {}, settings({1, 1, 1}, {0, 0, 0.1}, {0.9, 1, 1.1}), extra, scale, 2);
  EXPECT_NEAR(extra[0], 0, 1e-12);
  EXPECT_NEAR(extra[1], 1.5, 1e-12);  // its room of 1, and the 0.5 nothing else could take
  EXPECT_NEAR(scale[0], 1, 1e-12);
  EXPECT_NEAR(scale[1], 1, 1e-12);
  EXPECT_NEAR(scale[2], 1 + 0.5 / 5, 1e-12);
}

TEST(Distribute, MismatchedListsAreFaults) {
  const std::vector<Glyph> line{g(U'a'), g(U' ')};
  // The lists are indexed by glyph, so one that is too short, or a space index equal to the line's
  // length, would reach outside. Both have to end in a Fault.
  std::vector<double> extra(2, 0), scale(2, 1), short_list(1, 0);
  const std::vector<std::size_t> outside{2};
  EXPECT_THROW(distribute(line, {}, {}, short_list, scale, 1), base::Fault);
  EXPECT_THROW(distribute(line, outside, {}, extra, scale, 1), base::Fault);
}

// Random lines of letters and word spaces under random settings.
struct Random {
  std::vector<Glyph> line;
  // Indexes into line, ascending. They have to name the same glyphs as is_space() does, because
  // the properties below use both.
  std::vector<std::size_t> spaces;
  breaker::Spacing sp;
};
Random random_line() {
  Random r;
  // inRange leaves out its upper bound, so a line has 1 to 29 glyphs and is not empty.
  const auto n = *rc::gen::inRange<std::size_t>(1, 30);
  for (std::size_t i = 0; i < n; ++i) {
    const bool space = *rc::gen::inRange(0, 5) == 0;
    // Advances start at 0, so glyphs without width turn up among the others. Space widths start at
    // 0.2, so a word space has a width to take its share by.
    Glyph x = g(space ? U' ' : U'a', *rc::gen::inRange(0, 120) / 10.0, *rc::gen::inRange(1, 60) / 5.0);
    x.jidori = !space && *rc::gen::inRange(0, 8) == 0;
    x.break_class = *rc::gen::inRange<std::uint8_t>(0, 3);
    if (space) r.spaces.push_back(i);
    r.line.push_back(x);
  }
  auto levels = [](double lo, double hi) {
    const double a = *rc::gen::inRange(0, 100) / 100.0 * (hi - lo) + lo;
    const double b = *rc::gen::inRange(0, 100) / 100.0 * (hi - lo) + lo;
    const double c = *rc::gen::inRange(0, 100) / 100.0 * (hi - lo) + lo;
    breaker::Levels v{a, b, c};
    // The three draws come in any order; sorting makes them a valid minimum, desired and maximum.
    std::sort(v.begin(), v.end());
    return v;
  };
  // The scale levels stay above zero, which the properties need because they divide by the desired
  // one.
  r.sp = settings(levels(0.5, 2), levels(-0.1, 0.2), levels(0.8, 1.2));
  return r;
}

RC_GTEST_PROP(Distribute, AStretchedLineWithSomewhereToPutItFillsItsWidth, ()) {
  Random r = random_line();
  // A letter that can take the rest: before the last visible glyph, visible, not jidori unless a
  // break may follow it.
  std::size_t last = r.line.size();
  for (std::size_t i = 0; i < r.line.size(); ++i)
    if (r.line[i].advance > 0 && !r.line[i].is_space()) last = i;
  bool has_letter = false;
  for (std::size_t i = 0; i < last && last < r.line.size(); ++i) {
    const Glyph& x = r.line[i];
    has_letter |= x.advance > 0 && !x.is_space() && (!x.jidori || x.break_class != 0);
  }
  // A line with neither a word space nor such a letter may have nowhere to put the slack, so it is
  // discarded and not counted as a failure.
  RC_PRE(!r.spaces.empty() || has_letter);
  const double slack = *rc::gen::inRange(1, 4000) / 10.0;
  std::vector<double> extra(r.line.size(), 0), scale(r.line.size(), 1);
  const double absorbed = distribute(r.line, r.spaces, r.sp, extra, scale, slack);
  RC_ASSERT(std::fabs(absorbed - slack) < 1e-6);
  RC_ASSERT(std::fabs(total(r.line, extra, scale) - slack) < 1e-6);
  for (std::size_t i = 0; i < r.line.size(); ++i) {
    RC_ASSERT(extra[i] >= -1e-12);
    // The advances already hold the desired scale, so the bound is the maximum divided by it: with
    // 0.8 desired and 1.2 at most, the factor may reach 1.5.
    RC_ASSERT(scale[i] <= r.sp.glyph_scale[2] / r.sp.glyph_scale[1] + 1e-9);
  }
}

RC_GTEST_PROP(Distribute, ShrinkingNeverPassesTheCapacities, ()) {
  Random r = random_line();
  const double slack = -*rc::gen::inRange(1, 4000) / 10.0;
  std::vector<double> extra(r.line.size(), 0), scale(r.line.size(), 1);
  const double absorbed = distribute(r.line, r.spaces, r.sp, extra, scale, slack);
  RC_ASSERT(absorbed <= 1e-12);
  // A line may stay too long, but it must not shrink by more than was asked.
  RC_ASSERT(absorbed >= slack - 1e-6);
  RC_ASSERT(std::fabs(total(r.line, extra, scale) - absorbed) < 1e-6);
  const auto& ws = r.sp.word_space;
  const auto& ls = r.sp.letter_space;
  bool all_at_limit = true;
  for (std::size_t i = 0; i < r.line.size(); ++i) {
    const Glyph& x = r.line[i];
    // A glyph shrinks by at most its own word or letter room, and scales down to the minimum only.
    const double room = x.space_width * (x.is_space() ? ws[1] - ws[0] : ls[1] - ls[0]);
    RC_ASSERT(extra[i] >= -room - 1e-9);
    RC_ASSERT(extra[i] <= 1e-12);
    RC_ASSERT(scale[i] >= r.sp.glyph_scale[0] / r.sp.glyph_scale[1] - 1e-9);
    if (x.is_space() && std::fabs(extra[i] + room) > 1e-6) all_at_limit = false;
  }
  // Overfull only when every word space gave all it had.
  if (absorbed > slack + 1e-6) RC_ASSERT(all_at_limit);
}

// The class follows from the factor by which a ratio is outside the limits: ratio / 1.33 above,
// 0.8 / ratio below. Up to 1.1 gives 1, up to 1.25 gives 2, and more gives 3; a ratio of 1.4 is
// about 1.05 times the maximum, so class 1. Half a millionth outside still counts as inside, which
// absorbs rounding. Zero and negative ratios, which have no such factor, give 3.
TEST(SpacingClass, BothSidesOfEachBound) {
  struct Case {
    double ratio;
    std::uint8_t cls;
  };
  // Limits 0.8 and 1.33.
  for (const Case c : {Case{1.0, 0}, Case{0.8 - 0.5e-6, 0}, Case{1.33 + 0.5e-6, 0}, Case{1.33 + 2e-6, 1},
                       Case{1.33 * 1.0999, 1}, Case{1.33 * 1.1001, 2}, Case{1.33 * 1.2499, 2}, Case{1.33 * 1.2501, 3},
                       Case{0.8 / 1.0999, 1}, Case{0.8 / 1.1001, 2}, Case{0.8 / 1.2499, 2}, Case{0.8 / 1.2501, 3},
                       Case{0, 3}, Case{-1, 3}}) {
    EXPECT_EQ(spacing_class(c.ratio, 0.8, 1.33), c.cls) << c.ratio;
  }
}

// With align_on left empty, a character stop aligns on the first '.', as a case below shows.
doc::TabStop stop(double pos, doc::TabAlign align, std::string on = "") {
  doc::TabStop t;
  t.position = pos;
  t.align = align;
  t.align_on = std::move(on);
  return t;
}

TEST(TabAdvance, StopsDefaultsAndIndents) {
  // After the tab: "12.5" then another tab, each glyph 4 wide.
  const std::vector<Glyph> after{g(U'1', 4), g(U'2', 4), g(U'.', 4), g(U'5', 4), g(U'\t', 0), g(U'9', 4)};
  using A = doc::TabAlign;
  struct Case {
    const char* what;
    std::vector<doc::TabStop> stops;
    double indent;
    double pen;
    double advance;
  };
  // Without stops, tabs go to 36 and then 72. From a pen at 10 to a stop at 50 there are 40 to go,
  // less the text ahead of the alignment point: 8 for center, 16 for right, 8 for "12" before the
  // point and 12 for "12." before the 5. In the last case 10 - 16 is negative, and the advance is
  // held at 0.
  const Case cases[] = {
      {"no stops, just before 36", {}, 0, 35.995, 0.005},
      {"no stops, at 36", {}, 0, 36, 36},
      {"no stops, just past 36", {}, 0, 36.005, 72 - 36.005},
      {"no stops, hanging indent ahead", {}, 20, 5, 15},
      {"no stops, indent within 0.01 is passed", {}, 20, 19.995, 16.005},
      {"left stop", {stop(50, A::left)}, 0, 10, 40},
      {"a stop within 0.01 is passed", {stop(50, A::left), stop(80, A::left)}, 0, 49.995, 30.005},
      {"indent before the stop wins", {stop(50, A::left)}, 20, 10, 10},
      {"indent after the stop does not", {stop(50, A::left)}, 60, 10, 40},
      {"center stop: half the 16 before the next tab", {stop(50, A::center)}, 0, 10, 32},
      {"right stop", {stop(50, A::right)}, 0, 10, 24},
      {"character stop on the first '.' when empty", {stop(50, A::character)}, 0, 10, 32},
      {"character stop on '5'", {stop(50, A::character, "5")}, 0, 10, 28},
      {"character stop on a missing '9' stops at the tab", {stop(50, A::character, "9")}, 0, 10, 24},
      {"never backwards", {stop(50, A::right)}, 0, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A stop or indent less than 0.01 ahead counts as passed, so a pen at 49.995 goes on to 80.
    // Default positions have no such margin: from 35.995 the tab still ends at 36, an advance of
    // 0.005.
    EXPECT_NEAR(tab_advance(c.stops, after, 0, c.indent, c.pen), c.advance, 1e-9);
  }
}

}  // namespace
}  // namespace vt::compose::justify
