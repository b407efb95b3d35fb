/*
 * Checks a transform that squeezes glyphs across a chosen angle, the advance correction that goes
 * with it, and the placing of text lines on an evenly spaced grid. Character attributes become
 * validated settings or nothing; from the settings come a 2×2 matrix, then a page transform about
 * the glyph's centre and wider or narrower advances. The grid half first turns a height into a
 * line count, then hands that count to the placement. Expected values are worked out by hand, and
 * real fonts supply the em boxes and advances.
 */
#include "compose/shatai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compose/composed.h"
#include "compose/grid.h"
#include "compose/shape.h"
#include "compose/tests/test_fonts.h"
#include "doc/char_attrs.h"

namespace vt::compose {
namespace {

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

// Magnification is a percentage here, while the parsed setting holds a fraction: 50 becomes 0.5.
// The defaults leave the turning back off and the advance correction on.
doc::CharProps shatai_props(double magnification, double angle, bool rotation = false, bool tsume = true) {
  doc::CharProps p;
  p.shatai_magnification = magnification;
  p.shatai_angle = angle;
  p.shatai_adjust_rotation = rotation;
  p.shatai_adjust_tsume = tsume;
  return p;
}

TEST(ShataiOf, NeedsAPositiveMagnificationAndFoldsTheAngle) {
  // Zero, negative and non-finite magnifications all mean no effect, so the result is empty
  // instead of an identity squeeze.
  for (double m : {0.0, -5.0, k_nan, k_inf}) {
    SCOPED_TRACE(m);
    EXPECT_FALSE(shatai::Shatai::of(shatai_props(m, 45)));
  }
  struct Case {
    double magnification, angle, want_magnification, want_angle;
  };
  // The fraction is capped at 0.9, so 150 and 90 agree while 89 gives 0.89. Angles fold modulo
  // 180, because a squeeze axis has no direction: 225 becomes 45 and -30 becomes 150. A non-finite
  // angle falls back to 45 and does not cancel the effect.
  const Case cases[] = {
      {150, 45, 0.9, 45},   {90, 45, 0.9, 45},   {89, 45, 0.89, 45},   {50, 225, 0.5, 45},
      {50, -30, 0.5, 150},  {50, 180, 0.5, 0},   {50, -180, 0.5, 0},   {50, 540, 0.5, 0},
      {50, k_nan, 0.5, 45}, {50, k_inf, 0.5, 45}, {50, -k_inf, 0.5, 45}, {1e-9, 179.5, 1e-11, 179.5},
      // A remainder a hair below 0 must not round up to 180.
      {50, -1e-20, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.magnification << " " << c.angle);
    // Both flags are the opposite of the helper's defaults and of each other, so a dropped or
    // swapped flag shows up below.
    const auto s = shatai::Shatai::of(shatai_props(c.magnification, c.angle, true, false));
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->magnification, c.want_magnification);
    EXPECT_DOUBLE_EQ(s->angle, c.want_angle);
    EXPECT_GE(s->angle, 0.0);
    // The range is half open: 180 is the same axis as 0 and has to be reported as 0.
    EXPECT_LT(s->angle, 180.0);
    EXPECT_TRUE(s->adjust_rotation);
    EXPECT_FALSE(s->adjust_tsume);
  }
}

TEST(ShataiLinear, MatchesTheHandComputation) {
  struct Case {
    double k, angle;
    bool rotation, upright;
    shatai::Matrix want;
  };
  // (a, b, c, d); r = √0.625 for k = 0.5 at 45°.
  const double r = std::sqrt(0.625);
  // Without turning back, a = 1 − k·sin², d = 1 − k·cos² and b = c = k·sin·cos. At k = 0.3 and 30°
  // that is a = 1 − 0.3·0.25 = 0.925 and d = 1 − 0.3·0.75 = 0.775. With turning back, r is the
  // length of the first column, √(0.75² + 0.25²); c becomes (0.75·0.25 + 0.25·0.75) / r and d the
  // determinant 0.5 / r. The upright flag matters only in the turned rows, where it decides which
  // axis is kept.
  const Case cases[] = {
      {0.5, 45, false, false, {0.75, 0.25, 0.25, 0.75}},
      {0.5, 45, false, true, {0.75, 0.25, 0.25, 0.75}},
      {0.3, 30, false, false, {0.925, 0.3 * 0.5 * std::sqrt(3.0) / 2, 0.3 * 0.5 * std::sqrt(3.0) / 2, 0.775}},
      {0.4, 0, false, false, {1, 0, 0, 0.6}},
      {0.4, 90, false, false, {0.6, 0, 0, 1}},
      {0.5, 45, true, false, {r, 0, 0.375 / r, 0.5 / r}},
      {0.5, 45, true, true, {0.5 / r, 0.375 / r, 0, r}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.k << " " << c.angle << " " << c.rotation << c.upright);
    const shatai::Matrix m =
        shatai::Shatai::linear({.magnification = c.k, .angle = c.angle, .adjust_rotation = c.rotation}, c.upright);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], c.want[i], 1e-12) << i;
  }
}

TEST(ShataiLinear, TurnedBackKeepsTheGlyphsAxisAndItsArea) {
  for (double k : {0.1, 0.5, 0.9}) {
    for (double angle : {0.0, 15.0, 45.0, 100.0, 150.0, 179.0}) {
      SCOPED_TRACE(::testing::Message() << k << " " << angle);
      const shatai::Shatai s{.magnification = k, .angle = angle, .adjust_rotation = true};
      const shatai::Matrix h = shatai::Shatai::linear(s, false);
      const shatai::Matrix u = shatai::Shatai::linear(s, true);
      EXPECT_NEAR(h[1], 0, 1e-12) << "the horizontal axis stays horizontal";
      EXPECT_NEAR(u[2], 0, 1e-12) << "an upright glyph's vertical axis stays vertical";
      // A half turn too many would also leave the off-axis term at 0 and the determinant
      // unchanged; only the sign of the kept axis tells it apart.
      EXPECT_GT(h[0], 0);
      EXPECT_GT(u[3], 0);
      // Turning back is a rotation: the squeeze's area 1 − k remains.
      EXPECT_NEAR(h[0] * h[3] - h[1] * h[2], 1 - k, 1e-12);
      EXPECT_NEAR(u[0] * u[3] - u[1] * u[2], 1 - k, 1e-12);
    }
  }
}

TEST(ShataiXf, SqueezesAboutTheEmBoxCentreInYDown) {
  const fonts::FaceRef face = testing::noto_sans_cjk_jp();
  PlacedGlyph g;
  g.face = face;
  g.glyph = face->glyph_for(U'漢');
  // Font units to a 20-unit em, the same on both axes.
  g.scale_x = g.scale_y = 20 / face->units_per_em();
  g.x = 30;
  g.y = -2;
  RunStyle style;
  // A style without the setting yields no transform at all, which callers can tell from an
  // identity.
  EXPECT_FALSE(style.shatai_xf(g, 100));
  style.shatai = shatai::Shatai{.magnification = 0.5, .angle = 45};
  const auto xf = style.shatai_xf(g, 100);
  ASSERT_TRUE(xf);
  const fonts::VBox em = face->em_box();
  // The centre is half the advance to the right of the glyph's x and half way up the em box. Font
  // heights grow upwards and page y grows downwards, so the em box's middle is subtracted from the
  // baseline 100 shifted by the glyph's own -2.
  const geom::Point centre{30 + face->advance(g.glyph) * g.scale_x / 2,
                           100 - 2 - (em.top + em.bottom) / 2 * g.scale_y};
  const geom::Point c = xf->apply(centre);
  EXPECT_NEAR(c.x, centre.x, 1e-9);
  EXPECT_NEAR(c.y, centre.y, 1e-9);
  EXPECT_NEAR(xf->a, 0.75, 1e-12);
  // The off-diagonal terms have the opposite sign to the y-up matrix's 0.25, since flipping y
  // negates b and c and leaves a and d alone.
  EXPECT_NEAR(xf->b, -0.25, 1e-12);
  EXPECT_NEAR(xf->c, -0.25, 1e-12);
  EXPECT_NEAR(xf->d, 0.75, 1e-12);
  // Along the angle (up and to the right, y down) nothing moves; across it the distance halves.
  const geom::Point q = xf->apply({centre.x + 4, centre.y - 4});
  EXPECT_NEAR(q.x - centre.x, 4, 1e-9);
  EXPECT_NEAR(q.y - centre.y, -4, 1e-9);
  // Traced: 0.75·4 − 0.25·4 = 2 on either axis.
  const geom::Point p = xf->apply({centre.x + 4, centre.y + 4});
  EXPECT_NEAR(p.x - centre.x, 2, 1e-9);
  EXPECT_NEAR(p.y - centre.y, 2, 1e-9);
}

// A glyph as shaping would give it at `size`: the advance is already scaled, so it is in the same
// unit as `size`.
shape::Glyph run_glyph(fonts::FaceRef face, char32_t ch, double size, bool upright = false) {
  shape::Glyph g;
  g.face = face;
  g.ch = ch;
  g.glyph = face->glyph_for(ch);
  g.font_scale = g.font_scale_v = size / face->units_per_em();
  g.advance = face->advance(g.glyph) * g.font_scale;
  g.size = size;
  g.upright = upright;
  return g;
}

TEST(FitAdvances, WidensToTheSqueezedBoxAndLeavesSpacesAndControls) {
  const fonts::FaceRef cjk = testing::noto_sans_cjk_jp();
  const fonts::FaceRef latin = testing::dejavu_sans();
  std::vector<shape::Glyph> glyphs{run_glyph(cjk, U'漢', 20), run_glyph(cjk, U'漢', 20, true),
                                   run_glyph(latin, U'A', 20)};
  // These keep the outline and advance of 'A' and differ only in `ch`, so leaving them alone has
  // to depend on the character and not on the glyph.
  for (char32_t c : {U' ', U'\u3000', U'\u00A0', U'\t', U'\u0085', U'\u007F', U'\u2009'}) {
    shape::Glyph g = run_glyph(latin, U'A', 20);
    g.ch = c;
    glyphs.push_back(g);
  }
  shape::Glyph empty = run_glyph(latin, U'A', 20);
  empty.advance = 0;
  glyphs.push_back(empty);
  const std::vector<shape::Glyph> before = glyphs;

  auto unchanged_from = [&](std::size_t first) {
    for (std::size_t i = first; i < glyphs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(glyphs[i].advance, before[i].advance);
      EXPECT_EQ(glyphs[i].x_offset, before[i].x_offset);
    }
  };
  // Two separate reasons to do nothing: here the correction is switched off, and in the next call
  // the magnification is 0 with the correction on.
  shatai::fit_advances(glyphs, shatai_props(50, 45, true, false));
  unchanged_from(0);
  shatai::fit_advances(glyphs, shatai_props(0, 45, true, true));
  unchanged_from(0);

  // Turned back, k = 0.5 at 45°: a square em box of 20 widens by 20 (|a'| + |c'| − 1), horizontal
  // or upright alike.
  ASSERT_DOUBLE_EQ(cjk->em_box().top - cjk->em_box().bottom, cjk->units_per_em());
  const double r = std::sqrt(0.625);
  // About 20 · (0.7906 + 0.4743 − 1) = 5.3. The upright matrix gives the same sum from |b| + |d|,
  // its extent along the other axis.
  const double want = 20 * (r + 0.375 / r - 1);
  shatai::fit_advances(glyphs, shatai_props(50, 45, true, true));
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(glyphs[i].advance, 20 + want, 1e-9);
    // Half of the extra width goes before the glyph, which keeps it centred in its new advance.
    EXPECT_NEAR(glyphs[i].x_offset, want / 2, 1e-9);
  }
  // Not turned back: a = d = 0.75, b = c = 0.25, so a glyph of width w and em height h changes by
  // (h − w) / 4.
  glyphs = before;
  shatai::fit_advances(glyphs, shatai_props(50, 45, false, true));
  const fonts::VBox em = latin->em_box();
  const double w = before[2].advance, h = (em.top - em.bottom) * before[2].font_scale_v;
  // With h close to w the expected change would vanish and the checks below would pass even if
  // nothing had been done.
  ASSERT_GT(std::fabs(h - w), 1);
  EXPECT_NEAR(glyphs[2].advance, w + (h - w) / 4, 1e-9);
  EXPECT_NEAR(glyphs[2].x_offset, (h - w) / 8, 1e-9);
  // A square box has h = w, so its advance stays 20 without turning back.
  EXPECT_NEAR(glyphs[0].advance, 20, 1e-9);
  unchanged_from(3);
}

// Size and advance are set separately so that a large glyph can have no usable advance.
shape::Glyph line_glyph(double size, double advance) {
  shape::Glyph g = run_glyph(testing::noto_sans_cjk_jp(), U'漢', size);
  g.advance = advance;
  g.ascent = 0.88 * size;
  g.descent = 0.12 * size;
  return g;
}

TEST(GridReferenceOffset, TakesTheLargestAdvancingGlyph) {
  EXPECT_EQ(grid::reference_offset({}, 1), 0);
  // Neither a zero nor a NaN advance counts as advancing, so the line has no reference glyph and
  // the offset is 0, as for an empty line.
  const std::vector<shape::Glyph> zero{line_glyph(30, 0), line_glyph(10, k_nan)};
  EXPECT_EQ(grid::reference_offset(zero, 2), 0);

  std::vector<shape::Glyph> line{line_glyph(12, 12), line_glyph(30, 0), line_glyph(20, 20), line_glyph(20, 20)};
  // The last of the equal largest sizes; the 30-point glyph has no advance.
  line[3].ascent = 0.5 * 20;
  // An even split around the baseline sets this glyph apart from the equally large one before it,
  // whose box would run from -17.6 to 2.4.
  line[3].descent = 0.5 * 20;
  auto [top, bottom] = shape::cjk_em_box(line[3]);
  auto [icf_top, icf_bottom] = shape::cjk_icf_box(line[3]);
  EXPECT_DOUBLE_EQ(top, -10);
  EXPECT_DOUBLE_EQ(bottom, 10);
  EXPECT_EQ(grid::reference_offset(line, 0), 0);
  EXPECT_DOUBLE_EQ(grid::reference_offset(line, 1), -10);
  EXPECT_DOUBLE_EQ(grid::reference_offset(line, 2), 0);
  EXPECT_DOUBLE_EQ(grid::reference_offset(line, 3), 10);
  EXPECT_DOUBLE_EQ(grid::reference_offset(line, 4), icf_top);
  EXPECT_DOUBLE_EQ(grid::reference_offset(line, 5), icf_bottom);
  // References above 5 act as 5.
  EXPECT_DOUBLE_EQ(grid::reference_offset(line, 9), icf_bottom);
  EXPECT_GT(icf_top, top);
  EXPECT_LT(icf_bottom, bottom);
}

TEST(GridPlace, LinesAndPositionsOnAndOffGridLines) {
  struct Case {
    const char* what;
    grid::Reference ref;
    std::optional<double> after;
    double wanted, gap, height;
    std::uint32_t minimum;
    bool keep_gap;
    double origin, pitch;
    std::uint32_t want_lines;
    double want_top, want_reference;
  };
  // Grid lines stand at 5, 15, 25 and so on, and a line takes the first one not above its start,
  // with a small slack. The count is the smallest whose pitches exceed the height, so 20 needs 3;
  // it is then raised to the minimum and capped at 100. Spare room is (lines − 1) · pitch −
  // height, at least 0: for 3 lines and height 12 it is 8. References 0, 3 and 5 add all of it
  // (33), 2 adds half (29), 1 and 4 none.
  const Case cases[] = {
      {"on a grid line", 0, {}, 25, 0, 8, 1, false, 5, 10, 1, 25, 25},
      {"within the slack", 0, {}, 25 + 5e-6, 0, 8, 1, false, 5, 10, 1, 25, 25},
      {"past the slack", 0, {}, 25 + 2e-5, 0, 8, 1, false, 5, 10, 1, 35, 35},
      {"between lines", 0, {}, 26, 0, 8, 1, false, 5, 10, 1, 35, 35},
      {"above the origin", 0, {}, -12, 0, 8, 1, false, 5, 10, 1, -5, -5},
      {"taller than a pitch", 0, {}, 25, 0, 15, 1, false, 5, 10, 2, 25, 25},
      {"two pitches exactly", 0, {}, 25, 0, 20, 1, false, 5, 10, 3, 25, 25},
      {"two pitches within the slack", 0, {}, 25, 0, 20 - 5e-6, 1, false, 5, 10, 3, 25, 25 + 20 - (20 - 5e-6)},
      {"two pitches past the slack", 0, {}, 25, 0, 20 - 2e-5, 1, false, 5, 10, 2, 25, 25},
      {"at most 100 lines", 0, {}, 25, 0, 5000, 1, false, 5, 10, 100, 25, 25},
      {"minimum lines", 0, {}, 25, 0, 12, 3, false, 5, 10, 3, 25, 33},
      {"minimum capped", 0, {}, 25, 0, 12, 200, false, 5, 10, 100, 25, 25 + 990 - 12},
      {"no height", 0, {}, 25, 0, 0, 1, false, 5, 10, 1, 25, 25},
      {"height not finite", 0, {}, 25, 0, k_nan, 1, false, 5, 10, 1, 25, 25},
      {"em top", 1, {}, 25, 0, 12, 3, false, 5, 10, 3, 25, 25},
      {"em centre", 2, {}, 25, 0, 12, 3, false, 5, 10, 3, 25, 29},
      {"em bottom", 3, {}, 25, 0, 12, 3, false, 5, 10, 3, 25, 33},
      {"ICF top", 4, {}, 25, 0, 12, 3, false, 5, 10, 3, 25, 25},
      {"ICF bottom", 5, {}, 25, 0, 12, 3, false, 5, 10, 3, 25, 33},
      {"after the previous line", 0, 40.0, 25, 0, 8, 1, false, 5, 10, 1, 45, 45},
      {"after on a grid line", 0, 45.0, 25, 0, 8, 1, false, 5, 10, 1, 45, 45},
      {"wanted below the previous line", 0, 10.0, 50, 0, 8, 1, false, 5, 10, 1, 55, 55},
      {"keeping the gap", 0, 10.0, 50, 3, 8, 1, true, 5, 10, 1, 15, 15},
      {"keeping a gap past a line", 0, 40.0, 25, 6, 8, 1, true, 5, 10, 1, 55, 55},
      {"a negative gap counts as none", 0, 40.0, 25, -7, 8, 1, true, 5, 10, 1, 45, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t lines = grid::lines_for(c.minimum, c.height, c.pitch);
    EXPECT_EQ(lines, c.want_lines);
    // With `keep_gap` the start is `after` plus the gap, whatever `wanted` says: 10 + 3 = 13 goes
    // to 15. Otherwise it is the larger of `after` and `wanted`.
    const grid::Request r{.after = c.after, .wanted = c.wanted, .gap = c.gap, .height = c.height, .lines = lines,
                          .keep_gap = c.keep_gap};
    const grid::Placement p = grid::place(c.ref, r, c.origin, c.pitch);
    EXPECT_DOUBLE_EQ(p.top, c.want_top);
    EXPECT_DOUBLE_EQ(p.reference, c.want_reference);
    EXPECT_EQ(p.lines, c.want_lines);
    EXPECT_DOUBLE_EQ(p.bottom, c.want_top + c.pitch * c.want_lines);
  }
}

TEST(GridPlace, UnusablePitchLeavesTheLineWhereItWas) {
  for (double pitch : {0.0, -10.0, k_nan, k_inf}) {
    SCOPED_TRACE(pitch);
    EXPECT_EQ(grid::lines_for(1, 35, pitch), 1u);
    // Even `after`, which would push the line to 40, and the requested 4 lines are ignored: the
    // line stays at 27 with no extent.
    const grid::Placement p = grid::place(2, {.after = 40.0, .wanted = 27, .height = 35, .lines = 4}, 5, pitch);
    EXPECT_EQ(p, (grid::Placement{.reference = 27, .bottom = 27, .top = 27, .lines = 1}));
  }
  // An origin that is not finite disables the grid just as a bad pitch does.
  const grid::Placement p = grid::place(0, {.after = std::nullopt, .wanted = 27, .lines = 2}, k_nan, 10);
  EXPECT_EQ(p.top, 27);
  EXPECT_EQ(p.lines, 1u);
  EXPECT_EQ(grid::lines_for(0, 5, 10), 1u);
  // An infinite height adds no lines; the minimum alone decides, and a minimum of 0 still gives
  // one line.
  EXPECT_EQ(grid::lines_for(4, k_inf, 10), 4u);
}

}  // namespace
}  // namespace vt::compose
