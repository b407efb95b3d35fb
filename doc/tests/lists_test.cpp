/*
 * Checks how list labels come about: caret codes expand to text, list levels map to nine slots,
 * and ListCounter gives list paragraphs their numbers. The label tests join these, advancing a
 * counter and then reading its labels through a paragraph's number expression. Counter checks run
 * in sequence on one object, so reordering them changes the expected numbers.
 */
#include <string>

#include <gtest/gtest.h>

#include "doc/lists.h"
#include "doc/para_attrs.h"

namespace vt::doc {
namespace {

TEST(ListText, ExpandsCaretCodes) {
  const std::string levels[] = {"3", "b"};
  struct Case {
    std::string_view text;
    std::string_view expanded;
  };
  const Case cases[] = {
      {"^1.^2.^#^t", "3.b.N\t"},
      {"a^Tb", "ab"},
      {"end^", "end^"},
      {"^0^a^ x", "x"},
      {"^^^s^S^_^=^n", "^\u00a0\u202f\u2014\u2013\u2028"},
      {"^{q^}^|^\"^'", "\u201cq\u201d\u200a\"'"},
      {"a\nb\rc", "abc"},
      {"^\u00e9z", "z"},
      {"^3", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expand_list_levels(c.text, "N", levels, 2), c.expanded);
  }
  // Without level texts `^1` expands to nothing, so just its dot remains before the number.
  EXPECT_EQ(expand_list_text("^1.^#", "7"), ".7");
}

TEST(ListLevel, MapsIntoNineLevels) {
  EXPECT_EQ(list_level_index(0), 0u);
  EXPECT_EQ(list_level_index(1), 0u);
  EXPECT_EQ(list_level_index(5), 4u);
  EXPECT_EQ(list_level_index(9), 8u);
  EXPECT_EQ(list_level_index(12), 8u);
}

ParaProps at_level(std::uint32_t level, bool restart = true, std::uint32_t after = 0) {
  ParaProps p;
  p.list_type = ListType::numbers;
  p.list_level = level;
  p.restart_numbers = restart;
  p.restart_after_level = after;
  return p;
}

TEST(ListCounter, NumbersAndRestartsLevels) {
  // The runs differ in the last number: after the level 1 paragraph numbered 4, level 2 either
  // restarts at 1 or goes on from 2 to 3.
  const struct {
    bool restart;
    std::vector<std::uint32_t> numbers;
  } runs[] = {{true, {1, 2, 3, 1, 2, 4, 1}}, {false, {1, 2, 3, 1, 2, 4, 3}}};
  for (const auto& run : runs) {
    ListCounter c;
    std::vector<std::uint32_t> got;
    for (const std::uint32_t level : {1, 1, 1, 2, 2, 1, 2})
      got.push_back(c.advance(at_level(level, level == 1 || run.restart)));
    EXPECT_EQ(got, run.numbers);
  }

  ListCounter c;
  EXPECT_EQ(c.advance(at_level(3, true, 2)), 1u);
  EXPECT_EQ(c.advance(at_level(1)), 1u);
  EXPECT_EQ(c.advance(at_level(3, true, 2)), 2u);  // only level 1 came between
  EXPECT_EQ(c.advance(at_level(2, true, 2)), 1u);
  EXPECT_EQ(c.advance(at_level(2, true, 2)), 2u);  // level 2 never restarts after itself
  EXPECT_EQ(c.advance(at_level(3, true, 2)), 1u);

  // `start_at` applies to each paragraph that carries it, so 5 comes twice; the next one without
  // it continues at 6, and a start of 0 gives 1.
  ParaProps five = at_level(1);
  five.start_at = 5u;
  ListCounter s;
  EXPECT_EQ(s.advance(five), 5u);
  EXPECT_EQ(s.advance(five), 5u);
  EXPECT_EQ(s.advance(at_level(1)), 6u);
  five.start_at = 0u;
  EXPECT_EQ(s.advance(five), 1u);

  ListCounter full;
  // The counter stays at the u32 maximum instead of wrapping to 0.
  full.numbers[0] = 4294967295u;
  EXPECT_EQ(full.advance(at_level(1)), 4294967295u);
}

TEST(ListLabels, BuildBulletAndNumberTexts) {
  ParaProps p = at_level(2);
  p.number_style = NumberStyle::lower_letters;
  p.number_expression = "^1.^2.^#^t";
  ListCounter c;
  ParaProps first = at_level(1);
  for (int i = 0; i < 3; ++i) c.advance(first);
  c.advance(p);
  EXPECT_EQ(c.advance(p), 2u);
  EXPECT_EQ(p.number_label_in(c.labels), "3.b.b\t");
  // With no counter labels passed in, `^1` and `^2` are empty, but the dots after them stay.
  EXPECT_EQ(p.number_label(2), "..b\t");

  ParaProps b;
  b.bullet_char = "\u2022\n";
  b.list_separator = "^t";
  EXPECT_EQ(b.bullet_label(), "\u2022\t");
  b.list_separator = "^#x";
  // A bullet has no number, so `^#` adds nothing.
  EXPECT_EQ(b.bullet_label(), "\u2022x");
}

}  // namespace
}  // namespace vt::doc
