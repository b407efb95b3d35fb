#include "compose/path_glyphs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "compose/path_text.h"
#include "compose/tests/test_fonts.h"
#include "fonts/db.h"
#include "geom/shapes.h"
#include "geom/warp.h"

namespace vt::compose {
namespace {

constexpr double k_scale = 12.0 / 2048.0;  // DejaVu Sans at 12 pt

PlacedGlyph letter(char32_t ch, double x, std::uint32_t style) {
  PlacedGlyph g;
  g.face = testing::dejavu_sans();
  g.glyph = g.face->glyph_for(ch);
  g.ch = ch;
  g.x = x;
  g.advance = g.face->advance(g.glyph) * k_scale;
  g.scale_x = g.scale_y = k_scale;
  g.style = style;
  g.inked = true;
  return g;
}

// "Ha b" then a tab and "c": the space has no outline, the tab does not draw though its glyph
// would have one. Styles alternate 0 and 1; "c" is slanted (style 2); one glyph names no style.
Line text_line() {
  Line l;
  l.baseline = 20;
  l.ascent = 9;
  l.descent = 3;
  double x = 4;
  for (auto [ch, style] : std::vector<std::pair<char32_t, std::uint32_t>>{
           {U'H', 1}, {U'a', 0}, {U' ', 0}, {U'b', 1}, {U'x', 0}, {U'c', 2}, {U'd', 9}}) {
    l.glyphs.push_back(letter(ch, x, style));
    x += l.glyphs.back().advance;
  }
  l.glyphs.mut()[4].inked = false;
  return l;
}

std::vector<RunStyle> styles() {
  std::vector<RunStyle> s(3);
  s[2].skew = 12;
  return s;
}

geom::BezPath circle() { return geom::shapes::ellipse({0, 0, 200, 200}).to_bezpath(); }

geom::BezPath cubic() {
  geom::BezPath p;
  p.move_to({0, 100});
  p.curve_to({60, -40}, {140, 240}, {220, 60});
  return p;
}

doc::PathType options(double start, bool flip, doc::PathAlign align = doc::PathAlign::baseline) {
  doc::PathType t;
  t.start = start;
  t.flip = flip;
  t.align = align;
  return t;
}

double angle_diff(double a, double b) { return std::remainder(a - b, 2 * std::numbers::pi); }

TEST(PathGlyphs, ReferencePointsLandOnThePathTurnedByTheTangent) {
  const std::vector<Line> lines{text_line()};
  const std::vector<RunStyle> st = styles();
  for (const bool flip : {false, true}) {
    for (const geom::BezPath& path : {circle(), cubic()}) {
      SCOPED_TRACE(flip);
      const doc::PathType opt = options(7.5, flip);
      const geom::warp::PathWarp warp(path, flip);
      const std::vector<PathGlyph> placed = path_placements(lines, st, path, opt);
      std::vector<std::size_t> which;
      for (const PathGlyph& p : placed) {
        which.push_back(p.glyph);
        const PlacedGlyph& g = lines[p.line].glyphs[p.glyph];
        EXPECT_EQ(p.style, g.style);
        const double mid = g.x + g.advance / 2;
        const auto at = warp.at(opt.start + mid);
        ASSERT_TRUE(at);
        // The reference point in the outline's font units (y down), on the baseline.
        const geom::Point reference = p.transform.apply({(mid - g.x) / g.scale_x, 0});
        EXPECT_NEAR(reference.x, at->point.x, 1e-9);
        EXPECT_NEAR(reference.y, at->point.y, 1e-9);
        const geom::Vec2 along = p.transform.apply_vec({1, 0});
        EXPECT_NEAR(angle_diff(std::atan2(along.y, along.x), at->angle), 0, 1e-9);
        EXPECT_NEAR(std::hypot(along.x, along.y), g.scale_x, 1e-12);
        // Font y down stays across the path, on its left of the direction of travel.
        const geom::Vec2 down = p.transform.apply_vec({0, 1});
        const double skew = g.style == 2 ? std::tan(12 * std::numbers::pi / 180) : 0;
        EXPECT_NEAR(down.x, k_scale * (-std::sin(at->angle) - skew * std::cos(at->angle)), 1e-12);
        EXPECT_NEAR(down.y, k_scale * (std::cos(at->angle) - skew * std::sin(at->angle)), 1e-12);
      }
      // The space (no outline) and the tab (not drawn) are left out.
      EXPECT_EQ(which, (std::vector<std::size_t>{0, 1, 3, 5, 6}));
    }
  }
  // On the circle the points lie on its rim (a Bézier circle is within 0.03 % of its radius).
  for (const PathGlyph& p : path_placements(lines, st, circle(), options(0, false))) {
    const PlacedGlyph& g = lines[0].glyphs[p.glyph];
    const geom::Point q = p.transform.apply({g.advance / 2 / g.scale_x, 0});
    EXPECT_NEAR(std::hypot(q.x - 100, q.y - 100), 100, 0.03);
  }
}

TEST(PathGlyphs, FlipAlignmentAndTheEnds) {
  const geom::BezPath flat = geom::shapes::line({0, 0}, {100, 0}).to_bezpath();
  Line l;
  l.baseline = 20;
  l.ascent = 8;
  l.descent = 2;
  l.glyphs = {letter(U'H', 10, 0)};
  l.glyphs.mut()[0].advance = 4;  // its centre at 12
  const std::vector<Line> lines{l};
  const std::vector<RunStyle> st(1);
  // Where the outline's origin (font units) goes: 2 before the centre along the path, and the
  // reference line's distance from the baseline across it.
  struct Case {
    const char* name;
    doc::PathType opt;
    geom::Point origin;
    geom::Point above;  // 5 points above the baseline on the line
  };
  for (const Case& c : {
           Case{"baseline", options(0, false), {10, 0}, {10, -5}},
           Case{"start offset", options(30, false), {40, 0}, {40, -5}},
           Case{"flipped: from the end, standing on the other side", options(0, true), {90, 0}, {90, 5}},
           Case{"center: the middle of ascent and descent on the path", options(0, false, doc::PathAlign::center),
                {10, 3}, {10, -2}},
           Case{"descender", options(0, false, doc::PathAlign::descender), {10, -2}, {10, -7}},
           Case{"past the end: clamped to it", options(95, false), {98, 0}, {98, -5}},
       }) {
    const auto placed = path_placements(lines, st, flat, c.opt);
    ASSERT_EQ(placed.size(), 1u) << c.name;
    const geom::Point origin = placed[0].transform.apply({0, 0});
    const geom::Point above = placed[0].transform.apply({0, -5 / k_scale});
    EXPECT_NEAR(origin.x, c.origin.x, 1e-9) << c.name;
    EXPECT_NEAR(origin.y, c.origin.y, 1e-9) << c.name;
    EXPECT_NEAR(above.x, c.above.x, 1e-9) << c.name;
    EXPECT_NEAR(above.y, c.above.y, 1e-9) << c.name;
  }
  EXPECT_TRUE(path_glyphs(lines, st, geom::BezPath{}, options(0, false)).empty());
}

TEST(PathGlyphs, OneOutlinePerStyleInTheOrderMet) {
  const std::vector<Line> lines{text_line(), text_line()};
  const geom::BezPath path = cubic();
  const doc::PathType opt = options(0, false);
  const auto placed = path_placements(lines, styles(), path, opt);
  const auto out = path_glyphs(lines, styles(), path, opt);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].style, 1u);
  EXPECT_EQ(out[1].style, 0u);
  EXPECT_EQ(out[2].style, 2u);
  EXPECT_EQ(out[3].style, 9u);
  // Style 1 holds H and b of both lines, each outline transformed, in order.
  geom::BezPath want;
  for (const PathGlyph& p : placed)
    if (p.style == 1) want.extend(p.outline->transformed(p.transform));
  EXPECT_EQ(out[0].outline.elements(), want.elements());
  const auto h = fonts::FontDb::global().outline(*testing::dejavu_sans(), testing::dejavu_sans()->glyph_for(U'H'));
  const auto b = fonts::FontDb::global().outline(*testing::dejavu_sans(), testing::dejavu_sans()->glyph_for(U'b'));
  EXPECT_EQ(out[0].outline.size(), 2 * (h->size() + b->size()));
}

}  // namespace
}  // namespace vt::compose
