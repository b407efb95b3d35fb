#include "compose/composed.h"

#include <gtest/gtest.h>

#include <cmath>

#include "compose/tests/test_fonts.h"

namespace vt::compose {
namespace {

FrameText frame_with_lines(std::uint64_t id, std::size_t lines) {
  FrameText f;
  f.frame = doc::ItemId{id};
  f.lines.resize(lines);
  return f;
}

TEST(ComposedStory, EmptyCompositionHasOnlyTheId) {
  ComposedStory s = ComposedStory::empty(doc::StoryId{7});
  EXPECT_EQ(s.story, doc::StoryId{7});
  EXPECT_FALSE(s.is_overset());
  EXPECT_EQ(s.line_count(), 0u);
  EXPECT_EQ(s.frame(doc::ItemId{1}), nullptr);
  EXPECT_TRUE(s.frames.empty() && s.styles.empty());
  EXPECT_EQ(s.revision, 0u);
  EXPECT_EQ(s.text_len, 0u);
}

TEST(ComposedStory, CountsLinesAndFindsTheFirstFrameWithAnId) {
  ComposedStory s;
  s.frames = {frame_with_lines(3, 2), frame_with_lines(4, 0), frame_with_lines(3, 5)};
  s.frames.mut(2).start = 99;
  EXPECT_EQ(s.line_count(), 7u);
  ASSERT_NE(s.frame(doc::ItemId{3}), nullptr);
  EXPECT_EQ(s.frame(doc::ItemId{3}), &s.frames[0]);
  EXPECT_EQ(s.frame(doc::ItemId{4}), &s.frames[1]);
  EXPECT_EQ(s.frame(doc::ItemId{5}), nullptr);
  s.overset = 0;
  EXPECT_TRUE(s.is_overset());
}

// A copy shares every frame and glyph block; a change through `mut` copies only what it changes
// and never reaches the original. Equality is by value either way.
TEST(ComposedStory, CopiesShareFramesAndGlyphsUntilChanged) {
  ComposedStory a;
  a.frames = {frame_with_lines(1, 1), frame_with_lines(2, 1)};
  for (std::size_t f = 0; f < 2; ++f) {
    Line& l = a.frames.mut(f).lines[0];
    l.start = 10;
    l.glyphs = {PlacedGlyph{}, PlacedGlyph{}};
    l.glyphs.mut()[1].line_offset = 3;
  }
  EXPECT_EQ(a.frames[0].lines[0].text_start(a.frames[0].lines[0].glyphs[1]), 13u);
  ComposedStory b = a;
  EXPECT_EQ(&b.frames[0], &a.frames[0]);
  b.frames.mut(0).lines[0].glyphs.mut()[1].x = 9;
  EXPECT_EQ(a.frames[0].lines[0].glyphs[1].x, 0);
  EXPECT_NE(&b.frames[0], &a.frames[0]);
  EXPECT_EQ(&b.frames[1], &a.frames[1]);
  EXPECT_NE(a, b);
  b.frames.mut(0).lines[0].glyphs.mut()[1].x = 0;
  EXPECT_FALSE(b.frames[0].lines[0].glyphs.same_block(a.frames[0].lines[0].glyphs));
  EXPECT_EQ(a, b);
}

TEST(PlacedGlyph, SpansRulesWhenInkedOrAWideTab) {
  struct Case {
    std::uint32_t ch;
    bool inked;
    double advance;
    bool spans;
  };
  constexpr Case cases[] = {
      {U'a', true, 5, true},     {U'a', true, 0, true},     {0x0009, false, 20, true}, {0x0009, false, 0, false},
      {0xE006, false, 3, true},  {0xE006, false, -1, false}, {0x000A, false, 4, false}, {0x00AD, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.ch << " advance " << c.advance);
    PlacedGlyph g;
    g.ch = c.ch;
    g.inked = c.inked;
    g.advance = c.advance;
    EXPECT_EQ(g.spans_rules(), c.spans);
  }
}

TEST(PlacedGlyph, RareTextAndGroupPlacementCompareByValue) {
  PlacedGlyph a, b;
  a.set_label("fi");
  b.set_label(std::string("f") + "i");
  EXPECT_EQ(a, b);
  EXPECT_EQ(*a.label(), "fi");
  // Each part set alone keeps the other.
  a.set_tcy(Tcy{.x = 1, .span = 8, .size = 10});
  EXPECT_EQ(*a.label(), "fi");
  EXPECT_NE(a, b);
  b.set_tcy(Tcy{.x = 1, .span = 8, .size = 10});
  EXPECT_EQ(a, b);
  b.set_tcy(Tcy{.x = 1, .span = 8, .size = 11});
  EXPECT_NE(a, b);
  a.set_label({});
  EXPECT_FALSE(a.label());
  EXPECT_EQ(a.tcy(), (Tcy{.x = 1, .span = 8, .size = 10}));
  a.set_tcy(std::nullopt);
  EXPECT_EQ(a, PlacedGlyph{});
  b.clear_extra();
  EXPECT_EQ(b, PlacedGlyph{});
}

TEST(Line, TextPositionsCountFromTheLineStartEitherWay) {
  Line l;
  l.start = std::uint64_t{1} << 40;
  PlacedGlyph g;
  g.line_offset = l.offset_of(l.start + 7);
  EXPECT_EQ(l.text_start(g), l.start + 7);
  // A cluster that begins before the line (a mark ahead of its base) is read back as such.
  g.line_offset = l.offset_of(l.start - 3);
  EXPECT_EQ(l.text_start(g), l.start - 3);
}

TEST(Rule, RectIsCentredOnTheOffset) {
  Rule r{.color = "[Black]", .offset = 2, .weight = 1, .tint = 1};
  geom::Rect box = r.rect(10, 20, 100);
  EXPECT_DOUBLE_EQ(box.x0, 10);
  EXPECT_DOUBLE_EQ(box.y0, 101.5);
  EXPECT_DOUBLE_EQ(box.x1, 20);
  EXPECT_DOUBLE_EQ(box.y1, 102.5);
}

TEST(Equality, ComparesEveryFieldAndOptionalPresence) {
  RunStyle a, b;
  EXPECT_EQ(a, b);
  b.kenten = kenten::KentenMark{};
  EXPECT_NE(a, b);
  a.kenten = kenten::KentenMark{};
  EXPECT_EQ(a, b);
  a.kenten->size = 6;
  EXPECT_NE(a, b);
  a = b;
  a.underline.tint = 0.5f;
  EXPECT_NE(a, b);

  Deco d1{.color = "C", .path = std::nullopt, .rect = {0, 0, 1, 1}, .tint = 1, .nonprinting = false};
  Deco d2 = d1;
  EXPECT_EQ(d1, d2);
  d2.path = geom::BezPath{};
  EXPECT_NE(d1, d2);
  d2 = d1;
  d2.nonprinting = true;
  EXPECT_NE(d1, d2);

  // A NaN field never compares equal, as == on doubles says.
  Rule n{.color = "", .offset = std::nan(""), .weight = 1, .tint = 1};
  EXPECT_NE(n, n);
}

TEST(Rule, WarichuRulesFollowTheGlyphsOwnBaseline) {
  Line line;
  line.baseline = 100;
  PlacedGlyph g;
  g.y = -4;
  RunStyle plain;
  EXPECT_EQ(rule_baseline(plain, line, g), 100);
  RunStyle warichu;
  warichu.warichu = true;
  EXPECT_EQ(rule_baseline(warichu, line, g), 96);
}

TEST(Line, SpacingClassIsTheHjLevel) {
  Line l;
  EXPECT_EQ(l.word_spacing, 1.0);
  l.hj_level = 2;
  EXPECT_EQ(l.spacing_class(), 2);
}

TEST(HjLevel, GradesHowFarTheRatioLiesOutside) {
  struct Case {
    double r;
    std::uint8_t level;
  };
  const double lo = 0.8, hi = 1.33;
  const Case cases[] = {
      {1.0, 0},           {hi + 0.9e-6, 0},   {lo - 0.9e-6, 0},     {hi + 2e-6, 1},      {hi * 1.0999, 1},
      {hi * 1.1, 2},      {hi * 1.2499, 2},   {hi * 1.25, 3},       {lo / 1.0999, 1},    {lo / 1.1, 2},
      {lo / 1.2499, 2},   {lo / 1.25, 3},     {0.0, 3},             {-1.0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    EXPECT_EQ(hj_level(c.r, lo, hi), c.level);
  }
  // A line without word spaces has ratio 1: level 0 with ordinary limits.
  EXPECT_EQ(hj_level(Line{}.word_spacing, lo, hi), 0);
  // A maximum of 0 divides by 1e-6, not by 0.
  EXPECT_EQ(hj_level(1.0, 0.0, 0.0), 3);
}

TEST(VerticalXf, TurnsUprightGlyphsAboutTheirEmCentre) {
  // Noto Sans CJK JP "あ": advance 1000, vertical origin 880, em box 880 / -120 at 12 pt.
  fonts::FaceRef face = testing::noto_sans_cjk_jp();
  PlacedGlyph g;
  g.face = face;
  g.glyph = face->glyph_for(U'\u3042');
  ASSERT_NE(g.glyph, 0u);
  ASSERT_DOUBLE_EQ(face->advance(g.glyph), 1000);
  ASSERT_DOUBLE_EQ(face->v_origin(g.glyph), 880);
  g.scale_x = g.scale_y = 0.012;
  g.x = 30;
  g.y = 2;
  g.upright = true;
  auto m = g.vertical_xf(100);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->a, 6.123233995736766e-17);
  EXPECT_EQ(m->b, -1);
  EXPECT_EQ(m->c, 1);
  // The pivot, the em box's centre (x + half the advance, baseline + y - 0.38 em), stays put.
  geom::Point pivot{36, 102 - 4.56};
  geom::Point q = (*m).apply(pivot);
  EXPECT_NEAR(q.x, pivot.x, 1e-9);
  EXPECT_NEAR(q.y, pivot.y, 1e-9);
  // A quarter turn: a step along x becomes a step up.
  geom::Point r = (*m).apply({pivot.x + 1, pivot.y});
  EXPECT_NEAR(r.x, pivot.x, 1e-9);
  EXPECT_NEAR(r.y, pivot.y - 1, 1e-9);

  // A rotated (not upright) glyph without a tate-chu-yoko group turns with the frame.
  g.upright = false;
  EXPECT_FALSE(g.vertical_xf(100));
}

TEST(VerticalXf, TateChuYokoPivotsOnTheGroup) {
  PlacedGlyph g;
  g.face = testing::noto_sans_cjk_jp();
  g.set_tcy(Tcy{.x = 1, .span = 8, .size = 10});
  g.x = 20;
  auto m = g.vertical_xf(50);
  ASSERT_TRUE(m);
  // Pivot (t_x + x, baseline - em_c * size) = (21, 50 - 3.8); the group's width w = 9 shifts x' by
  // c * w and y' by -w.
  const double c = 6.123233995736766e-17;
  geom::Point q = (*m).apply({21, 46.2});
  EXPECT_NEAR(q.x, 21 + c * 9, 1e-9);
  EXPECT_NEAR(q.y, 46.2 - 9, 1e-9);
}

Line line_at(std::uint32_t column, double baseline, double descent, std::uint64_t start, std::uint64_t end) {
  Line l;
  l.column = column;
  l.baseline = baseline;
  l.descent = descent;
  l.start = start;
  l.end = end;
  return l;
}

TEST(FinishFrames, DepthIsMeasuredInTheLastLinesColumn) {
  ComposedStory s;
  s.text_len = 40;
  s.frames.resize(3);
  // Column 0 runs deeper than column 1, where the frame's text ends.
  s.frames.mut(0).lines = {line_at(0, 20, 4, 0, 10), line_at(0, 200, 5, 10, 20), line_at(1, 30, 3, 20, 25),
                       line_at(1, 15, 20, 25, 30)};
  s.frames.mut(1).lines = {line_at(0, 12, 3, 30, 40)};
  const double tops[] = {10, 2};
  s.finish_frames(tops);
  EXPECT_EQ(s.frames[0].start, 0u);
  EXPECT_EQ(s.frames[0].end, 30u);
  EXPECT_DOUBLE_EQ(s.frames[0].depth, 35 - 10);
  EXPECT_DOUBLE_EQ(s.frames[1].depth, 15 - 2);
  // A frame without lines stands at the text's end, or at the overset position.
  EXPECT_EQ(s.frames[2].start, 40u);
  EXPECT_EQ(s.frames[2].end, 40u);
  EXPECT_EQ(s.frames[2].depth, 0);
  s.overset = 33;
  s.frames.mut(2).depth = 7;
  s.finish_frames(tops);
  EXPECT_EQ(s.frames[2].start, 33u);
  EXPECT_EQ(s.frames[2].end, 33u);
  EXPECT_EQ(s.frames[2].depth, 0);
}

}  // namespace
}  // namespace vt::compose
