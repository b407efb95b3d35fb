#include "compose/shape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

#include "compose/tests/test_fonts.h"

namespace vt::compose::shape {
namespace {

struct SpaceCase {
  char32_t ch;
  bool ideographic_space;
  bool space, word_space, justify_space;
};
constexpr SpaceCase k_space_cases[] = {
    {U' ', false, true, true, true},        {0x00A0, false, false, true, true},
    {0x2002, false, true, false, true},     {0x200A, false, true, false, true},
    {0x2001, false, false, false, false},   {0x200B, false, false, false, false},
    {0x3000, false, false, false, false},   {0x3000, true, true, true, true},
    {U'a', false, false, false, false},     {U'\t', false, false, false, false},
};

TEST(GlyphSpaces, ClassifiesSpaceCharacters) {
  for (const SpaceCase& c : k_space_cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << std::uint32_t(c.ch) << " ideographic " << c.ideographic_space);
    Glyph g;
    g.ch = c.ch;
    g.ideographic_space = c.ideographic_space;
    EXPECT_EQ(g.is_space(), c.space);
    EXPECT_EQ(g.is_word_space(), c.word_space);
    EXPECT_EQ(g.is_justify_space(), c.justify_space);
  }
}

TEST(UprightInVertical, HoldsAtEveryRangeEdge) {
  struct Range {
    char32_t first, last;
  };
  constexpr Range ranges[] = {{0x1100, 0x11FF}, {0x2E80, 0x2FFF}, {0x3000, 0x30FF}, {0x3100, 0x31FF},
                              {0x3200, 0x9FFF}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}, {0xF900, 0xFAFF},
                              {0xFE10, 0xFE4F}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFF}};
  for (const Range& r : ranges) {
    SCOPED_TRACE(::testing::Message() << std::hex << std::uint32_t(r.first));
    EXPECT_TRUE(upright_in_vertical(r.first));
    EXPECT_TRUE(upright_in_vertical(r.last));
  }
  // Just outside: the gaps between ranges and the ends.
  for (char32_t c : {0x10FFu, 0x1200u, 0x2E7Fu, 0xA95Fu, 0xA980u, 0xABFFu, 0xD800u, 0xF8FFu, 0xFB00u, 0xFE0Fu,
                     0xFE50u, 0xFF00u, 0xFF61u, 0xFFDFu, 0xFFE7u, 0x1FFFFu, 0x40000u, 0x41u}) {
    SCOPED_TRACE(::testing::Message() << std::hex << std::uint32_t(c));
    EXPECT_FALSE(upright_in_vertical(c));
  }
  // Line breaking looks nothing up below the first range.
  for (char32_t c = 0; c < 0x1100; ++c) ASSERT_FALSE(upright_in_vertical(c)) << std::hex << std::uint32_t(c);
}

Glyph glyph_12pt(fonts::FaceRef face) {
  Glyph g;
  g.face = face;
  g.size = 12;
  g.font_scale = g.font_scale_v = 12.0 / face->units_per_em();
  g.ascent = face->ascent() * g.font_scale_v;
  g.descent = face->descent() * g.font_scale_v;
  return g;
}

TEST(CjkBoxes, EmBoxSplitsTheEmByAscentAndDescent) {
  Glyph g = glyph_12pt(testing::noto_sans_cjk_jp());
  g.ascent = 9;
  g.descent = 3;
  auto [top, bottom] = cjk_em_box(g);
  EXPECT_NEAR(top, -9.0, 1e-12);
  EXPECT_NEAR(bottom, 3.0, 1e-12);
  // The vertical scale's sign does not flip the box.
  g.font_scale_v = -g.font_scale_v;
  EXPECT_NEAR(cjk_em_box(g).first, -9.0, 1e-12);
  // No ascent and descent: the whole em below the baseline.
  g.ascent = g.descent = 0;
  EXPECT_NEAR(cjk_em_box(g).first, 0.0, 1e-12);
  EXPECT_NEAR(cjk_em_box(g).second, 12.0, 1e-12);
}

TEST(CjkBoxes, IcfBoxInsetsByTheFacesMargins) {
  // Noto Sans CJK JP: em box 880 / -120, ICF 834 / -74 (BASE), margins 4.6 % of the em.
  Glyph g = glyph_12pt(testing::noto_sans_cjk_jp());
  g.ascent = 0.88 * 12;
  g.descent = 0.12 * 12;
  auto [top, bottom] = cjk_icf_box(g);
  EXPECT_NEAR(top, -10.56 + 0.046 * 12, 1e-9);
  EXPECT_NEAR(bottom, 1.44 - 0.046 * 12, 1e-9);
  // DejaVu Sans has no ICF baselines: the face derives a 5 % inset.
  Glyph d = glyph_12pt(testing::dejavu_sans());
  auto [em_top, em_bottom] = cjk_em_box(d);
  auto [icf_top, icf_bottom] = cjk_icf_box(d);
  EXPECT_NEAR(icf_top - em_top, 0.05 * 12, 1e-9);
  EXPECT_NEAR(em_bottom - icf_bottom, 0.05 * 12, 1e-9);
}

TEST(GlyphRecord, DefaultsAreZeroAndComparable) {
  Glyph a, b;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.break_class, 0);
  EXPECT_EQ(a.kind, GlyphKind::plain);
  EXPECT_EQ(a.direction, DirectionOverride::none);
  b.line_end_aki.priority = 3;
  EXPECT_NE(a, b);
}

TEST(TextRef, ComparesByTextAndKeepsNoneApartFromEmpty) {
  const std::string built = std::string("en") + "-US";
  const TextRef a = built, b = std::string_view("en-US"), none, empty = "";
  EXPECT_EQ(a, b);
  EXPECT_EQ(&*a, &*b);  // one copy of each text
  EXPECT_EQ(a, "en-US");
  EXPECT_NE(a, TextRef("en-GB"));
  EXPECT_FALSE(none);
  EXPECT_TRUE(empty);
  EXPECT_NE(none, empty);
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(empty.value_or("x"), "");
  EXPECT_EQ(none.value_or("x"), "x");
  EXPECT_EQ(std::optional<std::string>(a), std::optional<std::string>("en-US"));
  EXPECT_EQ(std::optional<std::string>(none), std::nullopt);
  EXPECT_EQ(TextRef(std::optional<std::string>()), none);
}

// Records are copied by the million while shaping: a member that must be copied field by field
// (a string, a vector) makes every copy a call.
static_assert(std::is_trivially_copyable_v<Glyph>);

}  // namespace
}  // namespace vt::compose::shape
