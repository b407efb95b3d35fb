/*
 * Pins down the text used to mark emphasised characters. The function mark yields the built-in
 * character of a kind, or nothing for custom, while kenten_mark also takes the user's text and
 * falls back to a built-in character when that text does not apply or nothing of it survives
 * cleaning. The last test feeds kenten_mark from a default CharProps.
 */
#include "doc/emphasis_marks.h"

#include <gtest/gtest.h>

#include "doc/char_attrs.h"

namespace vt::doc {
namespace {

TEST(EmphasisMarksTest, EveryFixedKindHasItsOwnCharacter) {
  const std::pair<KentenKind, std::string_view> marks[] = {
      {KentenKind::sesame_dot, "\uFE45"},        {KentenKind::white_sesame_dot, "\uFE46"},
      {KentenKind::fisheye, "\u25C9"},           {KentenKind::black_circle, "\u25CF"},
      {KentenKind::small_black_circle, "\u2022"}, {KentenKind::bullseye, "\u25CE"},
      {KentenKind::black_triangle, "\u25B2"},    {KentenKind::white_triangle, "\u25B3"},
      {KentenKind::white_circle, "\u25CB"},      {KentenKind::small_white_circle, "\u25E6"},
  };
  // The extra one is custom, which has no character of its own: ten rows for eleven names. A kind
  // added to the names without a row here stops the build.
  static_assert(std::size(marks) + 1 == k_kenten_kind_names.size());
  for (const auto& [kind, text] : marks) {
    SCOPED_TRACE(base::name_of(kind));
    EXPECT_EQ(mark(kind), text);
    // The listed characters lie between U+0800 and U+FFFF, so each takes three bytes in UTF-8.
    EXPECT_EQ(mark(kind)->size(), 3u);
    EXPECT_EQ(kenten_mark(kind, ""), text);
  }
  EXPECT_EQ(mark(KentenKind::custom), std::nullopt);
}

TEST(EmphasisMarksTest, CustomTextCountsForCustomAndForTheDefaultKindOnly) {
  const std::string star = "\u2605";
  const auto stars = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += star;
    return s;
  };
  struct Case {
    KentenKind kind;
    std::string custom;
    std::string mark;
  };
  // Control characters are dropped before the text is cut to eight characters, not bytes: a tab
  // and eight stars keep all eight stars, 24 bytes. U+0085 and U+009F count as controls, U+00A0
  // does not, and an invalid byte becomes U+FFFD.
  const Case cases[] = {
      {KentenKind::black_circle, "", "\u25CF"},
      {KentenKind::black_circle, star, "\u25CF"},
      {KentenKind::white_sesame_dot, "x", "\uFE46"},
      {KentenKind::sesame_dot, "", "\uFE45"},
      {KentenKind::sesame_dot, star, star},
      {KentenKind::sesame_dot, "\n", "\uFE45"},
      {KentenKind::custom, "", "\uFE45"},
      {KentenKind::custom, stars(10), stars(8)},
      {KentenKind::custom, stars(8), stars(8)},
      {KentenKind::custom, "\n\t", "\uFE45"},
      {KentenKind::custom, "\n" + star, star},
      {KentenKind::custom, "\t" + stars(8), stars(8)},
      {KentenKind::custom, "a\x7F" "b\u0085c\u009F\u00A0", "abc\u00A0"},
      {KentenKind::custom, std::string("\0\x1F", 2) + "*", "*"},
      {KentenKind::custom, "abcdefgh\x01ij", "abcdefgh"},
      {KentenKind::custom, "\xFF", "\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(base::name_of(c.kind)) + " " + testing::PrintToString(c.custom));
    EXPECT_EQ(kenten_mark(c.kind, c.custom), c.mark);
  }
}

TEST(EmphasisMarksTest, DefaultRecordMarksWithTheSesameDot) {
  const CharProps p;
  EXPECT_FALSE(p.kenten);
  EXPECT_EQ(p.kenten_kind, KentenKind::sesame_dot);
  EXPECT_EQ(p.kenten_position, KentenPosition::above_right);
  EXPECT_EQ(p.kenten_alignment, KentenAlignment::center);
  EXPECT_EQ(p.kenten_x_scale, 1.0);
  EXPECT_EQ(p.kenten_y_scale, 1.0);
  EXPECT_EQ(p.kenten_distance, 0.0);
  EXPECT_EQ(p.kenten_overprint_fill, AdornmentOverprint::automatic);
  EXPECT_EQ(p.kenten_overprint_stroke, AdornmentOverprint::automatic);
  EXPECT_EQ(kenten_mark(p.kenten_kind, p.kenten_character), "\uFE45");
}

}  // namespace
}  // namespace vt::doc
