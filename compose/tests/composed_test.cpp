#include "compose/composed.h"

#include <gtest/gtest.h>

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
  s.frames[2].start = 99;
  EXPECT_EQ(s.line_count(), 7u);
  ASSERT_NE(s.frame(doc::ItemId{3}), nullptr);
  EXPECT_EQ(s.frame(doc::ItemId{3}), &s.frames[0]);
  EXPECT_EQ(s.frame(doc::ItemId{4}), &s.frames[1]);
  EXPECT_EQ(s.frame(doc::ItemId{5}), nullptr);
  s.overset = 0;
  EXPECT_TRUE(s.is_overset());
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

TEST(Line, SpacingClassIsTheHjLevel) {
  Line l;
  EXPECT_EQ(l.word_spacing, 1.0);
  l.hj_level = 2;
  EXPECT_EQ(l.spacing_class(), 2);
}

}  // namespace
}  // namespace vt::compose
