/*
 * Checks the spacing between Japanese characters through its stages: apply splits glyph bodies and
 * sets the space after each glyph, edges adds what holds at the start and end of a line,
 * start_elastic and end_elastic give the room there, and distribute hands an amount of stretch or
 * shrink out over the glyphs. The stages pass their results on in the fields of the glyphs
 * themselves, so several tests set those fields by hand to try one stage alone. With an em of 10
 * pt, the table's fractions of an em turn into points by a factor of ten.
 */
#include "compose/mojikumi.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <vector>

#include "doc/styles.h"

namespace vt::compose {
namespace {

using shape::Glyph;
using shape::SpacingRule;

constexpr double k_em = 10.0;

// One glyph a cluster, em 10 pt at the default face.
Glyph glyph(char32_t ch, double advance, std::uint64_t at) {
  Glyph g;
  g.ch = ch;
  g.class_ch = ch;
  // Dividing by the face's units per em makes mojikumi::em give back 10 whichever face is the
  // default.
  g.font_scale = k_em / g.face->units_per_em();
  g.font_scale_v = g.font_scale;
  g.advance = advance;
  g.text_start = at;
  // Kana and the brackets take three bytes in UTF-8. line() steps by the same three, so clusters
  // never overlap, even where a Latin letter stands in.
  g.text_len = 3;
  return g;
}

std::vector<Glyph> line(std::u32string_view text, double advance = k_em) {
  std::vector<Glyph> out;
  for (std::size_t i = 0; i < text.size(); ++i) out.push_back(glyph(text[i], advance, 3 * i));
  return out;
}

doc::Styles styles_with(std::vector<doc::MojikumiAki> rules, std::string based_on = "") {
  doc::Styles s;
  s.mojikumi_tables.push_back(doc::MojikumiTable{"Custom", std::move(based_on), std::move(rules)});
  return s;
}

TEST(Mojikumi, EmFollowsTheScaleOfTheWritingDirection) {
  Glyph g = glyph(U'あ', 10, 0);
  g.font_scale_v = 2 * g.font_scale;
  EXPECT_DOUBLE_EQ(mojikumi::em(g).first, 10.0);
  // An upright glyph advances along its height, so its em comes from the vertical scale, here
  // twice the other.
  g.upright = true;
  EXPECT_DOUBLE_EQ(mojikumi::em(g).first, 20.0);
  EXPECT_DOUBLE_EQ(mojikumi::em(g).second, g.font_scale_v);
}

TEST(Mojikumi, NamesWithoutATableLeaveTheGlyphsAlone) {
  const doc::Styles styles = styles_with({}, "NoSuchBase");
  // A table is found by its bare name: "MojikumiTable/Custom" finds nothing although "Custom"
  // exists. Whole glyphs are compared, so in_mojikumi must not be set either.
  for (std::string_view name : {"", "None", "Nothing", "Missing", "MojikumiTable/Custom"}) {
    SCOPED_TRACE(name);
    std::vector<Glyph> g = line(U"あ「い」");
    const std::vector<Glyph> before = g;
    mojikumi::apply(g, name, styles);
    EXPECT_EQ(g, before);
  }
}

TEST(Mojikumi, OpeningBracketCarriesItsHalfEmInItsBody) {
  std::vector<Glyph> g = line(U"あ「い");
  mojikumi::apply(g, "LineEndAllOneHalfEmEnum", {});
  // The bracket's leading half em leaves its body and comes back as space after the previous
  // character, where it may shrink away.
  EXPECT_DOUBLE_EQ(g[1].body_lead, 0.5);
  EXPECT_DOUBLE_EQ(g[1].advance, 5.0);
  EXPECT_DOUBLE_EQ(g[1].x_offset, -5.0);
  EXPECT_DOUBLE_EQ(g[0].aki_after, 5.0);
  EXPECT_DOUBLE_EQ(g[0].advance, 15.0);
  EXPECT_DOUBLE_EQ(g[0].own_shrink, 5.0);
  EXPECT_DOUBLE_EQ(g[0].own_stretch, 0.0);
  EXPECT_EQ(g[0].own_priority, 1);
  EXPECT_DOUBLE_EQ(g[0].end_extra, -5.0) << "at a line end the space is not kept";
  for (const Glyph& x : g) EXPECT_TRUE(x.in_mojikumi);
  // The half em only moves from one glyph to another: 15 + 5 + 10 is the 30 the line had before.
  double total = 0;
  for (const Glyph& x : g) total += x.advance;
  EXPECT_DOUBLE_EQ(total, 30.0);
}

TEST(Mojikumi, FullWidthStartsAtEightTenthsOfTheEm) {
  // The limit itself counts as full width. The part taken off is half of the em, not of the
  // advance, so 8 becomes 3 and not 4.
  for (const auto& [advance, full] : {std::pair{8.0, true}, std::pair{7.9, false}}) {
    SCOPED_TRACE(advance);
    std::vector<Glyph> g = line(U"「");
    g[0].advance = advance;
    mojikumi::apply(g, "LineEndAllOneHalfEmEnum", {});
    EXPECT_DOUBLE_EQ(g[0].body_lead, full ? 0.5 : 0.0);
    EXPECT_DOUBLE_EQ(g[0].advance, full ? advance - 5.0 : advance);
  }
}

TEST(Mojikumi, NarrowClusterKeepsItsAdvanceAndGetsItsSpaceAfter) {
  std::vector<Glyph> g = line(U"あA");
  // At 6 the letter has 0.6 of an em, below the full-width limit, so no part of its body is split
  // off.
  g[1].advance = 6;
  mojikumi::apply(g, "LineEndAllOneHalfEmEnum", {});
  EXPECT_DOUBLE_EQ(g[1].advance, 6.0);
  EXPECT_DOUBLE_EQ(g[1].body_lead + g[1].body_trail, 0.0);
  EXPECT_TRUE(g[1].in_mojikumi);
  // Between Japanese and Latin text: nothing desired, half an em of stretch at priority 3.
  EXPECT_DOUBLE_EQ(g[0].advance, 10.0);
  EXPECT_DOUBLE_EQ(g[0].own_stretch, 5.0);
  EXPECT_EQ(g[0].own_priority, 3);
}

TEST(Mojikumi, ControlsSpacesAndStoryMarksTakeNoPart) {
  const struct {
    char32_t ch;
    bool takes_part;
  } cases[] = {{U'\t', false}, {U' ', false}, {0x00A0, false}, {0x0085, false},
               {0xE003, false}, {0xE1FF, false}, {0x3000, true},   {U'x', true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.ch));
    // The character stands between two kana, so its neighbours would allow spacing and only its
    // own kind decides. The ideographic space U+3000 takes part while the plain and no-break
    // spaces do not.
    std::vector<Glyph> g = line(std::u32string{U'あ', c.ch, U'い'});
    mojikumi::apply(g, "LineEndAllOneHalfEmEnum", {});
    EXPECT_EQ(g[1].in_mojikumi, c.takes_part);
  }
  std::vector<Glyph> g = line(U"あい");
  // A fixed glyph stays out whatever its character, and its neighbour gets no space toward it.
  g[1].fixed = true;
  mojikumi::apply(g, "LineEndAllOneHalfEmEnum", {});
  EXPECT_FALSE(g[1].in_mojikumi);
  EXPECT_DOUBLE_EQ(g[0].own_stretch, 0.0) << "no space toward a cluster that takes no part";
}

TEST(Mojikumi, ParagraphStartHasItsOwnClassAndFixedStartsGetNothing) {
  // A table rule for the space before hiragana (class 11) at a paragraph start (class 23).
  doc::MojikumiAki at_para{};
  at_para.target_class = 11;
  at_para.side_class = 23;
  at_para.minimum = 0;
  at_para.desired = 0.25;
  at_para.maximum = 0.5;
  at_para.priority = 2;
  const doc::Styles styles = styles_with({at_para});
  std::vector<Glyph> g = line(U"あいう");
  mojikumi::apply(g, "Custom", styles);
  EXPECT_DOUBLE_EQ(g[0].line_start_aki.desired, 0.25);
  // The desired 0.25 of an em is 2.5 pt. The room on either side is 10 × (0.5 − 0.25) to grow and
  // 10 × (0.25 − 0) to shrink, both 2.5.
  EXPECT_DOUBLE_EQ(g[0].start_extra, 2.5);
  EXPECT_DOUBLE_EQ(g[1].line_start_aki.desired, 0.0) << "a line start inside the paragraph is class 22";
  EXPECT_DOUBLE_EQ(mojikumi::start_elastic(g[0], true, true).stretch, 2.5);
  EXPECT_DOUBLE_EQ(mojikumi::start_elastic(g[0], true, true).shrink, 2.5);
  EXPECT_EQ(mojikumi::start_elastic(g[0], false, false), (mojikumi::EdgeElastic{0, 0}));

  std::vector<Glyph> f = line(U"あいう");
  // start_fixed is set before apply, which reads it: the space at the start stays 0, and so does
  // its elasticity.
  f[0].start_fixed = true;
  mojikumi::apply(f, "Custom", styles);
  EXPECT_DOUBLE_EQ(f[0].start_extra, 0.0);
  EXPECT_EQ(mojikumi::start_elastic(f[0], true, true), (mojikumi::EdgeElastic{0, 0}));
}

TEST(Mojikumi, LineEndElasticityReplacesTheSpaceAfter) {
  Glyph g = glyph(U'あ', 10, 0);
  // At a line end this rule allows 10 × (1 − 0.5) = 5 of stretch and 5 of shrink.
  g.line_end_aki = SpacingRule{0.0, 0.5, 1.0, 2, false};
  g.own_stretch = 5;  // em × (maximum − desired)
  g.own_shrink = 5;   // em × (desired − minimum)
  // The result is a correction to what the glyph already has, not the full room. With 5 and 5
  // present nothing is missing; with 1 and 2 it is 4 and 3.
  EXPECT_EQ(mojikumi::end_elastic(g, true, true), (mojikumi::EdgeElastic{0, 0}));
  g.own_stretch = 1;
  g.own_shrink = 2;
  EXPECT_EQ(mojikumi::end_elastic(g, true, true), (mojikumi::EdgeElastic{4, 3}));
  EXPECT_EQ(mojikumi::end_elastic(g, false, false), (mojikumi::EdgeElastic{0, 0}));
  g.end_fixed = true;
  // A fixed end should have no room, so the correction takes away the 1 and 2 the glyph brought
  // along.
  EXPECT_EQ(mojikumi::end_elastic(g, true, true), (mojikumi::EdgeElastic{-1, -2}));
}

TEST(Mojikumi, EdgesAddTheLineEdgeSpacesPastForcedBreaks) {
  // U+2028 forces a break and is the last glyph, but the line's visible end is the kana before it,
  // which gets the end space and the elasticity.
  std::vector<Glyph> g = line(U"あい\u2028");
  g[0].start_extra = 2;
  g[1].end_extra = 3;
  g[1].line_end_aki = SpacingRule{0.0, 0.25, 0.5, 4, true};
  g[2].end_extra = 7;
  mojikumi::edges(g);
  EXPECT_TRUE(g[0].line_start);
  EXPECT_DOUBLE_EQ(g[0].advance, 12.0);
  // The start space widens the glyph and also shifts it, so the gap falls before the ink and not
  // after it.
  EXPECT_DOUBLE_EQ(g[0].x_offset, 2.0);
  EXPECT_DOUBLE_EQ(g[1].advance, 13.0);
  EXPECT_DOUBLE_EQ(g[1].own_stretch, 2.5);
  EXPECT_DOUBLE_EQ(g[1].own_shrink, 2.5);
  EXPECT_EQ(g[1].own_priority, 4);
  EXPECT_TRUE(g[1].own_does_not_float);
  EXPECT_DOUBLE_EQ(g[2].advance, 10.0) << "the forced break is passed over";

  std::vector<Glyph> fixed = line(U"あ");
  fixed[0].end_fixed = true;
  fixed[0].line_end_aki = SpacingRule{0.0, 0.25, 0.5, 4, false};
  mojikumi::edges(fixed);
  EXPECT_DOUBLE_EQ(fixed[0].own_stretch + fixed[0].own_shrink, 0.0);
  // An empty line has no first or last glyph and must be left without reaching for one.
  mojikumi::edges(std::span<Glyph>{});
}

// Spaces after glyphs with the given capacities (as both stretch and shrink).
std::vector<Glyph> spaced(std::initializer_list<std::tuple<double, int, bool>> spaces) {
  std::vector<Glyph> g;
  for (const auto& [cap, priority, dnf] : spaces) {
    Glyph x = glyph(U'あ', 10, 3 * g.size());
    x.own_stretch = cap;
    x.own_shrink = cap;
    x.own_priority = static_cast<std::uint8_t>(priority);
    x.own_does_not_float = dnf;
    g.push_back(x);
  }
  return g;
}

TEST(Mojikumi, DistributeUsesLowerPrioritiesFirst) {
  const struct {
    double amount;
    std::vector<double> extra;
    double rest;
  } cases[] = {
      {0.0, {0, 0, 0}, 0.0},
      {4.0, {1.6, 2.4, 0}, 0.0},       // priority 0 in proportion
      {6.0, {2, 3, 1}, 0.0},           // priority 0 used up before priority 1
      {20.0, {2, 3, 4}, 11.0},         // the rest comes back
      {-6.0, {-2, -3, -1}, 0.0},
      {-20.0, {-2, -3, -4}, -11.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    std::vector<Glyph> g = spaced({{2, 0, false}, {3, 0, false}, {4, 1, false}});
    std::vector<double> extra(g.size(), 0.0);
    EXPECT_NEAR(mojikumi::distribute(g, extra, c.amount), c.rest, 1e-12);
    for (std::size_t i = 0; i < extra.size(); ++i) EXPECT_NEAR(extra[i], c.extra[i], 1e-12) << i;
  }
}

TEST(Mojikumi, SpacesThatDoNotFloatAreTakenWhole) {
  std::vector<Glyph> g = spaced({{3, 0, true}, {1, 0, true}});
  std::vector<double> extra(2, 0.0);
  EXPECT_NEAR(mojikumi::distribute(g, extra, 2.0), 1.0, 1e-12) << "3 does not fit in 2; 1 does";
  EXPECT_EQ(extra, (std::vector<double>{0, 1}));
  extra.assign(2, 0.0);
  // Shrinking takes the first space whole, 3 where 2 were needed. The rest is then +1, with the
  // sign opposite to the amount, and the second space is left alone.
  EXPECT_NEAR(mojikumi::distribute(g, extra, -2.0), 1.0, 1e-12) << "a shrinking line takes more than it needs";
  EXPECT_EQ(extra, (std::vector<double>{-3, 0}));
}

TEST(Mojikumi, TheSpaceBeforeALineStartMovesTheGlyph) {
  std::vector<Glyph> g = line(U"あ");
  g[0].line_start = true;
  // The glyph has no space after it to stretch; the rule at the line start alone offers 10 × 0.5 =
  // 5 of the 8, so 3 come back.
  g[0].line_start_aki = SpacingRule{0.0, 0.0, 0.5, 0, false};
  std::vector<double> extra(1, 0.0);
  EXPECT_NEAR(mojikumi::distribute(g, extra, 8.0), 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(extra[0], 5.0);
  // Adding to extra alone would put the space after the glyph; the offset moves the glyph itself
  // to the right.
  EXPECT_DOUBLE_EQ(g[0].x_offset, 5.0);
  g[0].start_fixed = true;
  extra[0] = 0;
  EXPECT_NEAR(mojikumi::distribute(g, extra, 8.0), 8.0, 1e-12);
}

RC_GTEST_PROP(Mojikumi, DistributePlacesAtMostTheCapacitiesAndReturnsTheRest, ()) {
  const auto n = *rc::gen::inRange<std::size_t>(1, 12);
  std::vector<Glyph> g;
  std::vector<double> caps;
  for (std::size_t i = 0; i < n; ++i) {
    Glyph x = glyph(U'あ', 10, 3 * i);
    // inRange leaves out its upper end, so the capacities run from 0 to 39.9 in steps of a tenth
    // and the priorities below from 0 to 10.
    x.own_stretch = *rc::gen::inRange(0, 400) / 10.0;
    x.own_shrink = x.own_stretch;
    x.own_priority = static_cast<std::uint8_t>(*rc::gen::inRange(0, 11));
    x.own_does_not_float = *rc::gen::arbitrary<bool>();
    caps.push_back(x.own_stretch);
    g.push_back(x);
  }
  const double amount = *rc::gen::inRange(-1000, 1000) / 10.0;
  std::vector<double> extra(n, 0.0);
  const double rest = mojikumi::distribute(g, extra, amount);
  double placed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    RC_ASSERT(std::fabs(extra[i]) <= caps[i] + 1e-9);
    // No space may move against the amount: when the line shrinks, none may grow.
    RC_ASSERT(extra[i] * amount >= 0);
    placed += extra[i];
  }
  // What was placed and what came back must add up to the amount, including when a whole space
  // overshoots.
  RC_ASSERT(std::fabs(placed + rest - amount) < 1e-9);
  // Only growing is bounded this way. A shrinking line can overshoot with a space that does not
  // float, which turns the rest positive, as −2 did above.
  if (amount > 0) RC_ASSERT(rest >= -1e-9 && rest <= amount + 1e-9);
}

}  // namespace
}  // namespace vt::compose
