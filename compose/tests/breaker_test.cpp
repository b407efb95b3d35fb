#include "compose/breaker.h"

#include <gtest/gtest.h>

#include <string>

#include "compose/tests/paragraph.h"

namespace vt::compose::breaker {
namespace {

using compose::testing::fixed_width;
using compose::testing::no_tabs;
using compose::testing::para;

enum class Strategy { knuth_plass, greedy, balanced };
constexpr Strategy k_strategies[] = {Strategy::knuth_plass, Strategy::greedy, Strategy::balanced};

std::vector<Break> run(Strategy s, const compose::testing::Para& p, const Spacing& sp, const WidthFn& w) {
  switch (s) {
    case Strategy::knuth_plass: return knuth_plass(p.glyphs, p.hyph, sp, w);
    case Strategy::greedy: return greedy(p.glyphs, p.hyph, sp, w, no_tabs);
    case Strategy::balanced: return balanced(p.glyphs, p.hyph, sp, w);
  }
  return {};
}

TEST(Breaker, EmptyParagraphIsOneHardLine) {
  for (Strategy s : k_strategies) {
    SCOPED_TRACE(int(s));
    EXPECT_EQ(run(s, para(U""), Spacing{}, fixed_width(100)), (std::vector<Break>{{0, 0, 0, false, true}}));
  }
}

TEST(Breaker, TrailingLineSeparatorLeavesAnEmptyLastLine) {
  struct Case {
    std::u32string text;
    std::vector<Break> lines;
  };
  const Case cases[] = {
      {U"ab\u2028", {{0, 3, 3, false, true}, {3, 3, 3, false, true}}},
      {U"ab  \u2028", {{0, 5, 5, false, true}, {5, 5, 5, false, true}}},
      {U"ab", {{0, 2, 2, false, true}}},
      {U"ab   ", {{0, 2, 5, false, true}}},
      {U"ab \u2028cd", {{0, 4, 4, false, true}, {4, 6, 6, false, true}}},
  };
  for (bool justified : {false, true}) {
    Spacing sp;
    sp.justified = justified;
    for (const Case& c : cases) {
      for (Strategy s : k_strategies) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases) << " strategy " << int(s) << " justified " << justified);
        auto lines = run(s, para(c.text), sp, fixed_width(100));
        // A separator inside trailing spaces: the spaces before it are trailing, so `end` stands
        // after the separator only (it is no space).
        EXPECT_EQ(lines, c.lines);
      }
    }
  }
}

TEST(Items, WordSpacesMakeGluePenaltyGlueUnjustifiedAndOneGlueJustified) {
  auto p = para(U"ab cd");
  Spacing sp;
  sp.ragged_stretch = 20;
  ItemList ragged = items(p.glyphs, p.hyph, {}, sp);
  // a, b, glue(0, +20), penalty 0, glue(2.5, -20), c, d, end glue, end penalty.
  ASSERT_EQ(ragged.items.size(), 9u);
  EXPECT_EQ(ragged.items[2].kind, ItemKind::glue);
  EXPECT_EQ(ragged.items[2].width, 0);
  EXPECT_EQ(ragged.items[2].stretch[0], 20);
  EXPECT_EQ(ragged.items[3].kind, ItemKind::penalty);
  EXPECT_EQ(ragged.items[3].penalty, 0);
  EXPECT_EQ(ragged.items[4].width, 2.5);
  EXPECT_EQ(ragged.items[4].stretch[0], -20);
  for (std::size_t i = 2; i <= 4; ++i) EXPECT_EQ(ragged.positions[i], 2u);
  EXPECT_EQ(ragged.items[7].stretch[0], 10000);
  EXPECT_EQ(ragged.items[8].penalty, -10000);
  EXPECT_EQ(ragged.positions[8], 5u);

  sp.justified = true;
  sp.word_space = {0.8, 1.0, 1.33};
  ItemList just = items(p.glyphs, p.hyph, {}, sp);
  ASSERT_EQ(just.items.size(), 7u);
  const Item& space = just.items[2];
  EXPECT_EQ(space.kind, ItemKind::glue);
  EXPECT_EQ(space.width, 2.5);
  EXPECT_NEAR(space.stretch[0], 2.5 * 0.33, 1e-12);
  EXPECT_NEAR(space.shrink[0], 2.5 * 0.2, 1e-12);
  EXPECT_NEAR(space.emergency_stretch, 2.5 * 0.33, 1e-12);
  // A narrow stretch range still leaves the emergency stretch at 0.33 of the unit.
  sp.word_space = {1.0, 1.0, 1.1};
  EXPECT_NEAR(items(p.glyphs, p.hyph, {}, sp).items[2].emergency_stretch, 2.5 * 0.33, 1e-12);
}

TEST(Items, TrailingSpacesMakeNoItem) {
  auto p = para(U"ab  \u2028c  ");
  Spacing sp;
  sp.justified = true;
  ItemList list = items(p.glyphs, p.hyph, {}, sp);
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (list.items[i].kind == ItemKind::glue && list.items[i].width > 0) ADD_FAILURE() << "space glue at item " << i;
  }
  // a b | glue penalty (separator) | c | end glue, end penalty
  EXPECT_EQ(list.items.size(), 7u);
}

TEST(Items, HyphenBreaksAreFlaggedAndOnlyDiscretionaryOnesAddAHyphen) {
  // a0 b1 -2 c3 d4 SHY5 e6 f7, hyphenable after c.
  auto p = para(U"ab-cd\u00ADef", "...|....");
  Spacing sp;
  sp.hyphen_penalty = 50 + 450 * 0.5;
  ItemList list = items(p.glyphs, p.hyph, {}, sp);
  std::vector<const Item*> penalties;
  for (const Item& it : list.items) {
    if (it.kind == ItemKind::penalty && it.penalty > -10000 && it.penalty < 10000) penalties.push_back(&it);
  }
  ASSERT_EQ(penalties.size(), 3u);
  EXPECT_EQ(penalties[0]->penalty, 50);
  EXPECT_TRUE(penalties[0]->flagged);
  EXPECT_FALSE(penalties[0]->discretionary);
  EXPECT_EQ(penalties[0]->width, 0);
  for (const Item* d : {penalties[1], penalties[2]}) {
    EXPECT_EQ(d->penalty, 275);
    EXPECT_TRUE(d->flagged && d->discretionary);
    EXPECT_GT(d->width, 0);
  }
  // Forced into three lines, the breaks after "-" and the soft hyphen: only the second adds one.
  auto lines = knuth_plass(p.glyphs, p.hyph, sp, fixed_width(15.01));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].end, 3u);
  EXPECT_FALSE(lines[0].hyphen);
  EXPECT_EQ(lines[1].end, 6u);
  EXPECT_TRUE(lines[1].hyphen);
  EXPECT_FALSE(lines[2].hyphen);
}

TEST(Breaker, ExactWithinOneHundredthOfAPoint) {
  // "aaaa bbbb" is 42.5 wide; with no shrink a line up to 0.01 short of it still counts as exact.
  auto p = para(U"aaaa bbbb");
  Spacing sp;
  sp.justified = true;
  sp.word_space = {1.0, 1.0, 1.33};
  EXPECT_EQ(knuth_plass(p.glyphs, p.hyph, sp, fixed_width(42.495)).size(), 1u);
  EXPECT_EQ(knuth_plass(p.glyphs, p.hyph, sp, fixed_width(42.485)).size(), 2u);
}

TEST(Breaker, HyphenLimitHoldsInBothBreakers) {
  // Without a limit, one long word hyphenable after every letter ends line after line in a hyphen.
  auto word = para(std::u32string(24, U'a'), std::string(24, '|'));
  for (Strategy s : {Strategy::knuth_plass, Strategy::greedy}) {
    auto lines = run(s, word, Spacing{}, fixed_width(23.3));
    EXPECT_GE(std::count_if(lines.begin(), lines.end(), [](const Break& l) { return l.hyphen; }), 3);
  }
  // Words of six letters in a measure that a word and a third fill: hyphenating every line would
  // fit best, and the limit caps the runs.
  std::u32string text;
  std::string marks;
  for (int w = 0; w < 12; ++w) {
    text += std::u32string(6, char32_t(U'a' + w)) + U" ";
    marks += "|||||. ";
  }
  auto p = para(text, marks);
  for (std::uint32_t limit : {1u, 2u}) {
    Spacing sp;
    sp.justified = true;
    sp.hyphen_penalty = 0;
    sp.hyph_limit = limit;
    for (Strategy s : {Strategy::knuth_plass, Strategy::greedy}) {
      SCOPED_TRACE(::testing::Message() << "limit " << limit << " strategy " << int(s));
      auto lines = run(s, p, sp, fixed_width(43));
      std::uint32_t run_length = 0, longest = 0;
      for (const Break& l : lines) {
        run_length = l.hyphen ? run_length + 1 : 0;
        longest = std::max(longest, run_length);
      }
      EXPECT_LE(longest, limit);
      EXPECT_GE(longest, 1u);
    }
  }
}

TEST(Breaker, OverlongCjkRunBreaksBetweenCharactersUnderKinsoku) {
  // Ideographs tagged Korean pass no CJK pair rule: the run is unbreakable but for emergency breaks.
  std::u32string text = U"漢字「漢字、漢ー字漢字漢字漢字";
  auto p = para(text);
  for (auto& g : p.glyphs) g.lang = "ko";
  Spacing sp;
  sp.justified = true;
  ItemList plain = items(p.glyphs, p.hyph, {}, sp);
  EXPECT_EQ(std::count_if(plain.items.begin(), plain.items.end(), [](const Item& i) { return i.emergency; }), 0);
  for (Strategy s : {Strategy::knuth_plass, Strategy::greedy}) {
    SCOPED_TRACE(int(s));
    auto lines = run(s, p, sp, fixed_width(30));
    ASSERT_GE(lines.size(), 5u);
    for (const Break& l : lines) {
      ASSERT_LT(l.start, text.size());
      EXPECT_NE(text[l.start], U'、');
      EXPECT_NE(text[l.start], U'ー');
      EXPECT_NE(text[l.end - 1], U'「');
      EXPECT_LE(l.end - l.start, 3u);
    }
  }
}

TEST(Breaker, KinsokuTypeWeighsShrinkingAgainstStretching) {
  // The first line takes three words, shrinking (r about -0.8), or two, stretching (r about +0.8);
  // push-out-first makes shrinking four times dearer, push-in-first stretching.
  auto p = para(U"aaaa bbbb cccc dddd");
  Spacing sp;
  sp.justified = true;
  sp.word_space = {0.1, 1.0, 10.0};
  auto first_end = [&](std::uint8_t kinsoku, double width) {
    sp.kinsoku_type = kinsoku;
    return knuth_plass(p.glyphs, p.hyph, sp, fixed_width(width)).front().end;
  };
  // Width 61.5: tight r = -0.778 beats loose r = 0.844 unless shrinking costs more.
  EXPECT_EQ(first_end(0, 61.5), 14u);
  EXPECT_EQ(first_end(1, 61.5), 14u);
  EXPECT_EQ(first_end(2, 61.5), 9u);
  // Width 61: loose r = 0.822 beats tight r = -0.889 unless stretching costs more.
  EXPECT_EQ(first_end(0, 61.0), 9u);
  EXPECT_EQ(first_end(1, 61.0), 14u);
  EXPECT_EQ(first_end(2, 61.0), 9u);
}

TEST(Greedy, HyphenationZoneSendsTheWordDownInsteadOfHyphenating) {
  // "aaaa bbbbbb": the last fitting hyphen falls after "bb", 20 pt after the last space.
  auto p = para(U"aaaa bbbbbb", "......|||||");
  for (double zone : {15.0, 25.0}) {
    SCOPED_TRACE(zone);
    Spacing sp;
    sp.hyph_zone = zone;
    auto lines = greedy(p.glyphs, p.hyph, sp, fixed_width(40), no_tabs);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].end, zone < 20 ? 7u : 4u);
    EXPECT_EQ(lines[0].hyphen, zone < 20);
  }
}

TEST(Greedy, PushOutFirstBreaksBeforeShrinking) {
  // "aaaa bbbb cc" is 55 pt and fits 53 pt by shrinking its spaces; push-out-first kinsoku ends the
  // line at the last break that fit without shrinking.
  auto p = para(U"aaaa bbbb cc dd");
  Spacing sp;
  sp.justified = true;
  sp.word_space = {0.5, 1.0, 1.33};
  EXPECT_EQ(greedy(p.glyphs, p.hyph, sp, fixed_width(53), no_tabs).front().end, 12u);
  sp.kinsoku_type = 2;
  EXPECT_EQ(greedy(p.glyphs, p.hyph, sp, fixed_width(53), no_tabs).front().end, 9u);
}

TEST(Greedy, TabsTakeTheWidthTheTabFunctionGives) {
  auto p = para(U"a\tb");
  std::vector<std::size_t> asked;
  auto tab_of = [&](double width) {
    return [&asked, width](double x, std::size_t line, std::size_t glyph) {
      EXPECT_DOUBLE_EQ(x, 5);
      EXPECT_EQ(line, 0u);
      asked.push_back(glyph);
      return width;
    };
  };
  EXPECT_EQ(greedy(p.glyphs, p.hyph, Spacing{}, fixed_width(35), tab_of(10)).size(), 1u);
  auto lines = greedy(p.glyphs, p.hyph, Spacing{}, fixed_width(35), tab_of(30));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].end, 2u);
  EXPECT_EQ(asked, (std::vector<std::size_t>{1, 1}));
}

TEST(CjkPair, KoreanTextBreaksOnlyWhenAsked) {
  struct Case {
    char32_t a, b;
    const char* lang;
    bool korean;
    bool pair;
  };
  const Case cases[] = {
      {U'한', U'글', nullptr, false, false}, {U'한', U'글', nullptr, true, true},
      {U'漢', U'字', "ko", false, false},    {U'漢', U'字', "ko-KR", false, false},
      {U'漢', U'字', "ja", false, true},     {U'漢', U'字', nullptr, false, true},
      {U'漢', U'字', "ko", true, true},      {U'漢', U'字', "kor", false, true},
      {U'a', U'b', nullptr, false, false},  {U'a', U'「', nullptr, false, true},
      {U'a', U'\u3000', nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (&c - cases));
    shape::Glyph a, b;
    a.ch = c.a;
    b.ch = c.b;
    if (c.lang) a.lang = b.lang = c.lang;
    EXPECT_EQ(cjk_pair(a, b, c.korean), c.pair);
  }
}

TEST(Hang, AmountsScaleWithTheOpticalMarginSize) {
  shape::Glyph g;
  g.ch = U'.';
  g.advance = 4;
  g.size = 10;
  Spacing sp;
  EXPECT_EQ(hang_right(g, sp), 0);  // hanging punctuation off
  sp.hang_punctuation = true;
  EXPECT_EQ(hang_left(g, sp), 0);
  EXPECT_DOUBLE_EQ(hang_right(g, sp), 4);
  sp.hang_size = 5;
  EXPECT_DOUBLE_EQ(hang_right(g, sp), 2);
  sp.hang_size = std::numeric_limits<double>::infinity();
  EXPECT_DOUBLE_EQ(hang_right(g, sp), 4);
  g.ch = U'(';
  sp.hang_size.reset();
  EXPECT_DOUBLE_EQ(hang_left(g, sp), 0.4);
  EXPECT_EQ(hang_right(g, sp), 0);
  EXPECT_EQ(hang(U'“'), std::make_pair(1.0, 1.0));
  EXPECT_EQ(hang(U'—'), std::make_pair(0.5, 0.5));
  EXPECT_EQ(hang(U'x'), std::make_pair(0.0, 0.0));
}

TEST(Balanced, KeepsTheLineCountAndEvensRaggedLines) {
  auto p = para(U"aaaa bbbb cccc dddd eeee ffff gggg");
  Spacing sp;
  auto plain = knuth_plass(p.glyphs, p.hyph, sp, fixed_width(120));
  auto even = balanced(p.glyphs, p.hyph, sp, fixed_width(120));
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(even.size(), 2u);
  // The plain fit fills the first line; balancing moves words down.
  EXPECT_LT(even[0].end, plain[0].end);
  // A forced break inside: nothing changes.
  auto q = para(U"aaaa bbbb cccc dddd\u2028eeee ffff gggg");
  EXPECT_EQ(balanced(q.glyphs, q.hyph, sp, fixed_width(120)), knuth_plass(q.glyphs, q.hyph, sp, fixed_width(120)));
}

TEST(Balanced, NeverNarrowsBelowThirtyPercent) {
  // Two words where any narrowing keeps two lines: the bisection runs to its floor of 0.3.
  auto p = para(U"aa bb");
  Spacing sp;
  std::vector<double> asked;
  auto lines = balanced(p.glyphs, p.hyph, sp, [&](std::size_t) { return 10.0; });
  ASSERT_EQ(lines.size(), 2u);
  for (const Break& l : lines) EXPECT_EQ(l.end - l.start, 2u);
}

TEST(Balanced, NarrowsToThirtyPercentAndNoFurther) {
  // Twenty one-letter words (5 pt, spaces 2.5 pt) under a 100 pt first line and 1,000 pt lines after
  // it: two lines at any factor down to about 0.13, the first holding as many words as fit its
  // narrowed width. Narrowed to 30 pt it holds four (27.5 pt); at 25 pt it would hold three, at
  // 35 pt five.
  std::u32string text = U"a";
  for (int i = 1; i < 20; ++i) text += U" a";
  auto p = para(text);
  Spacing sp;
  const auto width = [](std::size_t k) { return k == 0 ? 100.0 : 1000.0; };
  const auto plain = knuth_plass(p.glyphs, p.hyph, sp, width);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].end, 25u) << "thirteen words fill the plain first line";
  const auto lines = balanced(p.glyphs, p.hyph, sp, width);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].end, 7u);
}

TEST(FirstWordWidth, CountsShrinkAndTheHyphen) {
  auto p = para(U"abc def", "|......");
  Spacing sp;
  sp.justified = true;
  sp.letter_space = {-0.1, 0, 0};
  // Three letters of 5 less 0.25 letter shrink each, stopping at the hyphenation point after 'a'.
  const double hyphen = HyphenWidths{}.of(p.glyphs[0]);
  EXPECT_NEAR(first_word_width(p.glyphs, p.hyph, sp), 5 - 0.25 + hyphen, 1e-9);
  p.hyph[0] = false;
  EXPECT_NEAR(first_word_width(p.glyphs, p.hyph, sp), 3 * (5 - 0.25), 1e-9);
}

TEST(Breaker, RescuedOverfullParagraphsStayInOrderAndEndHard) {
  // In a measure of 1 pt nothing fits; the last pass keeps going from nodes that had to give up.
  // Its lines must still follow the glyphs, and the last must end the paragraph.
  for (std::u32string text : {U"aW /", U"\u00AD ", U"a", U"ab cd-ef"}) {
    auto p = para(text);
    for (bool justified : {false, true}) {
      Spacing sp;
      sp.justified = justified;
      SCOPED_TRACE(::testing::Message() << text.size() << " glyphs, justified " << justified);
      auto lines = knuth_plass(p.glyphs, p.hyph, sp, fixed_width(1));
      ASSERT_FALSE(lines.empty());
      for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].start, lines[i].end);
        if (i > 0) {
          EXPECT_EQ(lines[i].start, lines[i - 1].next);
        }
      }
      EXPECT_TRUE(lines.back().hard);
      EXPECT_EQ(lines.back().next, text.size());
    }
  }
}

TEST(Breaker, ShortFlagListIsAFault) {
  auto p = para(U"abc");
  p.hyph.pop_back();
  EXPECT_THROW((void)knuth_plass(p.glyphs, p.hyph, Spacing{}, fixed_width(10)), base::Fault);
  EXPECT_THROW((void)greedy(p.glyphs, p.hyph, Spacing{}, fixed_width(10), no_tabs), base::Fault);
  EXPECT_THROW((void)items(p.glyphs, p.hyph, {}, Spacing{}), base::Fault);
}

}  // namespace
}  // namespace vt::compose::breaker
