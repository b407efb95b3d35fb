// Spans, splits, balanced columns, keeps and the trial budgets of the story composer.

#include "compose/tests/driver_fixture.h"

namespace vt::compose {
namespace {

// [SECTION] Spans, splits and balancing

// The lowest baseline of the column; the fit tests baselines without notes.
double bottom_of_column(const FrameText& f, std::uint32_t column) {
  double b = -1;
  for (const Line& l : f.lines)
    if (l.column == column) b = std::max(b, l.baseline);
  return b;
}

TEST(Driver, SpanOfOneColumnIsOrdinary) {
  const doc::Document d = document();
  doc::ParaAttrs one;
  one.set_span_columns(doc::SpanColumns::span(1));
  const std::vector<FrameSpec> f = specs({{200, 100, 2}});
  const ComposedStory plain = run(d, story_of({{words(10)}, {words(30)}}), f);
  const ComposedStory spanned = run(d, story_of({{words(10)}, {words(30), one}}), f);
  EXPECT_EQ(plain.frames, spanned.frames);
  EXPECT_GT(where(plain, 1).back().second, 0u) << "the fixture must reach the second column";
}

// Two drawn lines of the frame at one baseline whose extents cross, as "para/para", or empty.
std::string overlap(const FrameText& f) {
  const auto inked = [](const Line& l) { return std::ranges::any_of(l.glyphs, [](const PlacedGlyph& g) { return g.inked; }); };
  for (std::size_t a = 0; a < f.lines.size(); ++a)
    for (std::size_t b = a + 1; b < f.lines.size(); ++b) {
      const Line& x = f.lines[a];
      const Line& y = f.lines[b];
      if (inked(x) && inked(y) && std::abs(x.baseline - y.baseline) < 0.01 && x.x0 < y.x1 - 0.01 && y.x0 < x.x1 - 0.01)
        return std::to_string(x.para) + "/" + std::to_string(y.para);
    }
  return {};
}

// Set across two of three columns 20 wide, a paragraph that leaves its column would lie over the
// next column's text: it goes on at the top of the next frame instead.
TEST(Driver, SpanningParagraphGoesOnInTheNextFrame) {
  const doc::Document d = document();
  doc::ParaAttrs two;
  two.set_span_columns(doc::SpanColumns::span(2));
  struct Case {
    std::string name;
    std::vector<Para> paras;
    std::vector<Frame> frames;
    bool fits;
  };
  const std::vector<Case> cases{
      {"taller than the frame", {{words(5), two}}, {{60, 30, 3}, {60, 100, 3}}, true},
      {"column break", {{words(2) + ch(0xE002) + words(2), two}}, {{60, 100, 3}, {60, 100, 3}}, true},
      {"two spans, one frame",
       {{words(5), two}, {""}, {words(9), two}, {""}, {""}, {ch(0xE003)}, {ch(0xE002)}},
       {{60, 30, 3}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComposedStory out = run(d, story_of(c.paras), specs(c.frames));
    EXPECT_EQ(out.is_overset(), !c.fits);
    for (const FrameText& f : out.frames) EXPECT_EQ(overlap(f), "");
    if (c.fits) {
      ASSERT_EQ(out.frames.size(), 2u);
      EXPECT_FALSE(out.frames[1].lines.empty());
      for (const auto& [frame, column] : where(out, 0)) EXPECT_EQ(column, 0u) << "frame " << frame;
    }
  }
}

// The least frame height, to 0.01, in which three columns 100 wide hold all the text.
double least_height(const doc::Document& d, const doc::Story& s) {
  const auto fits = [&](double h) { return !run(d, s, specs({{300, h, 3}})).is_overset(); };
  double lo = 0, hi = 400;
  VT_CHECK(fits(hi), "the text does not fit the tallest frame");
  while (hi - lo > 0.01) (fits((lo + hi) / 2) ? hi : lo) = (lo + hi) / 2;
  return hi;
}

TEST(Driver, BalancedColumnsComeWithinHalfAPointOfTheLeastHeight) {
  const doc::Document d = document();
  const doc::Story s = story_of({{words(40)}, {words(30)}});
  const double hi = least_height(d, s);
  const ComposedStory natural = run(d, s, specs({{300, 400, 3}}));
  ASSERT_LT(bottom_of_column(natural.frames[0], 2), 0) << "unbalanced, the text takes two columns";
  const ComposedStory c = run(d, s, specs({{300, 400, 3, 0, true}}));
  ASSERT_FALSE(c.is_overset());
  double tallest = 0;
  for (std::uint32_t k = 0; k < 3; ++k) {
    EXPECT_GT(bottom_of_column(c.frames[0], k), 0) << "column " << k << " holds text";
    tallest = std::max(tallest, bottom_of_column(c.frames[0], k));
  }
  EXPECT_LE(tallest, hi + 0.5);
  EXPECT_LT(tallest, bottom_of_column(natural.frames[0], 0) - 20);
}

doc::ParaAttrs spanning() {
  doc::ParaAttrs a;
  a.set_span_columns(doc::SpanColumns::span(3));
  return a;
}

// The lowest bottom (baseline and descent) of the frame's lines of paragraphs before `end`.
double lowest_bottom(const FrameText& f, std::size_t end = SIZE_MAX) {
  double b = 0;
  for (const Line& l : f.lines)
    if (l.para < end) b = std::max(b, l.baseline + l.descent);
  return b;
}

// Each step halves the bracket from the column top to the unbalanced bottom, so a region takes at
// most about log2(height / 0.5) steps, and still ends within half a point of the least height.
TEST(Driver, BalancingTrialsNarrowAsABisection) {
  const doc::Document d = document();
  struct Case {
    std::string name;
    std::vector<Para> region;
    bool balance;
  };
  const std::vector<Case> cases{
      {"balanced frame, 30 words", {{words(30)}}, true},
      {"balanced frame, two paragraphs", {{words(40)}, {words(30)}}, true},
      {"columns above a spanning paragraph", {{words(30)}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Para> paras = c.region;
    if (!c.balance) paras.push_back({"word", spanning()});
    const ComposedStory natural = run(d, story_of(c.region), specs({{300, 400, 3}}));
    const double bracket = lowest_bottom(natural.frames[0]);
    ASSERT_GT(bracket, 40);
    TrialCounts got;
    const ComposedStory out =
        compose_with_db(d, story_of(paras), specs({{300, 400, 3, 0, c.balance}}), {}, font_db(), &got);
    ASSERT_FALSE(out.is_overset());
    EXPECT_GE(got.span_retries, 1u);
    EXPECT_LE(got.span_retries, static_cast<std::uint64_t>(std::ceil(std::log2(bracket / 0.5))) + 1);
    double tallest = 0;
    for (const Line& l : out.frames[0].lines)
      if (l.para < c.region.size()) tallest = std::max(tallest, l.baseline);
    EXPECT_LE(tallest, least_height(d, story_of(c.region)) + 0.5);
  }
}

TEST(Driver, RightToLeftFillsTheRightColumnFirst) {
  const doc::Document d = document();
  doc::ParaAttrs rtl;
  rtl.set_direction(doc::TextDirection::right_to_left);
  const ComposedStory c = run(d, story_of({{words(60), rtl}}), specs({{300, 60, 3}}));
  const Line& first = c.frames[0].lines.front();
  EXPECT_EQ(first.column, 0u);
  EXPECT_GE(first.x0, 200 - 0.01);
  EXPECT_EQ(c.frames[0].columns.front().x0, 200);
}


TEST(Driver, SplitParagraphsWithEqualSettingsShareARegion) {
  const doc::Document d = document();
  const ComposedStory c =
      run(d, story_of({{words(6), split(2, 6)}, {words(6), split(2, 6)}, {words(6), split(2, 10)}}),
          specs({{300, 300}}));
  ASSERT_FALSE(c.is_overset());
  const Line* a = first_line(c, 0);
  const Line* b = first_line(c, 1);
  const Line* third = first_line(c, 2);
  ASSERT_TRUE(a && b && third);
  double region_bottom = 0;
  for (const Line& l : c.frames[0].lines)
    if (l.para < 2) region_bottom = std::max(region_bottom, l.baseline);
  // Balanced across the two sub-columns, the second paragraph stands beside the first.
  EXPECT_LT(b->baseline, region_bottom + 0.01);
  EXPECT_GT(b->x0, a->x0);
  EXPECT_GT(third->baseline, region_bottom);
}

// [SECTION] Keeps and budgets

// A paragraph that keeps with the next two lines, with room for one more line below it: the
// paragraph after it (past any deleted ones) must take its last line along to the next column.
TEST(Driver, KeepWithNextActsAcrossDeletedParagraphs) {
  const doc::Document d = document();
  const ComposedStory alone = run(d, story_of({{words(20)}}), specs({{100, 1000}}));
  const std::vector<Line>& ls = alone.frames[0].lines;
  ASSERT_GE(ls.size(), 3u);
  const double leading = ls[1].baseline - ls[0].baseline;
  const double height = ls.back().baseline + 1.5 * leading;
  doc::ParaAttrs keep;
  keep.set_keep_with_next(2);
  struct Case {
    std::string name;
    std::size_t deleted;
  };
  for (const Case& c : std::vector<Case>{{"none deleted", 0}, {"one deleted", 1}, {"two deleted", 2}}) {
    std::vector<Para> ps{{words(20), keep}};
    for (std::size_t k = 0; k < c.deleted; ++k) ps.push_back({words(3), {}, true});
    ps.push_back({words(20)});
    const std::size_t next = ps.size() - 1;
    const ComposedStory out = run(d, story_of(ps), specs({{200, height, 2}}));
    ASSERT_FALSE(out.is_overset()) << c.name;
    EXPECT_EQ(where(out, 0).size(), ls.size()) << c.name;
    EXPECT_EQ(where(out, 0).back(), (std::pair<std::size_t, std::uint32_t>{0, 1})) << c.name;
    EXPECT_EQ(where(out, 0)[ls.size() - 2].second, 0u) << c.name << ": only the last line moves";
    EXPECT_EQ(where(out, next).front(), (std::pair<std::size_t, std::uint32_t>{0, 1})) << c.name;
  }
}

TEST(Driver, TrialBudgetsAreTwentyPerParagraphAndFrameBalancing) {
  const doc::Document d = document();
  struct Case {
    std::string name;
    std::vector<Para> paras;
    bool balance = false;
    TrialCounts budgets;
  };
  const std::vector<Case> cases{
      {"one span", {{words(30)}, {"word", spanning()}}, false, {0, 20, 0, 0}},
      {"two spans", {{words(30)}, {"word", spanning()}, {words(30)}, {"word", spanning()}}, false, {0, 40, 0, 0}},
      {"one span, balanced frame", {{words(30)}, {"word", spanning()}}, true, {0, 40, 0, 0}},
      {"three splits", {{words(6), split(2, 6)}, {words(6), split(2, 6)}, {words(6), split(2, 6)}}, false,
       {0, 0, 0, 60}},
  };
  for (const Case& c : cases) {
    TrialCounts got;
    (void)compose_with_db(d, story_of(c.paras), specs({{300, 400, 3, 0, c.balance}}), {}, font_db(), &got);
    EXPECT_EQ(got.span_budget, c.budgets.span_budget) << c.name;
    EXPECT_EQ(got.split_budget, c.budgets.split_budget) << c.name;
    EXPECT_LE(got.span_retries, got.span_budget) << c.name;
    EXPECT_LE(got.split_retries, got.split_budget) << c.name;
  }
}

// A composition cut off by its budget is still whole: every line in a column and above its bottom,
// the text placed in order to its end.
void expect_whole(const ComposedStory& c, std::size_t len) {
  EXPECT_FALSE(c.is_overset());
  std::uint64_t at = 0;
  for (const FrameText& f : c.frames)
    for (const Line& l : f.lines) {
      ASSERT_LT(l.column, f.columns.size());
      EXPECT_LE(l.baseline, f.columns[l.column].y1 + 0.01);
      // A paragraph's first line starts after the end mark of the one before.
      EXPECT_GE(l.start, at);
      EXPECT_LE(l.start, at + (l.para_first ? 1 : 0));
      at = l.end;
    }
  EXPECT_EQ(at, len);
}

TEST(Driver, TrialRetriesStopAtTheBudget) {
  const doc::Document d = document();
  struct Case {
    std::string name;
    std::vector<Para> paras;
    bool balance;
    bool split;
  };
  const std::vector<Case> cases{
      {"balanced frame", {{words(30)}}, true, false},
      {"split region", {{words(20), split(3, 6)}, {"word"}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const doc::Story s = story_of(c.paras);
    const std::vector<FrameSpec> f = specs({{300, 400, 2, 0, c.balance}});
    const auto retries = [&](const TrialCounts& t) { return c.split ? t.split_retries : t.span_retries; };
    TrialCounts full;
    const ComposedStory whole = compose_with_db(d, s, f, {}, font_db(), &full);
    const std::uint64_t needed = retries(full);
    ASSERT_GE(needed, 3u) << "the search must take steps to cut off";
    ASSERT_LT(needed, k_trial_budget_each);
    // Without a budget the region is left as it falls.
    TrialCounts none;
    const ComposedStory natural = compose_with_budget(d, s, f, {}, font_db(), 0, &none);
    EXPECT_EQ(retries(none), 0u);
    expect_whole(natural, s.len());
    const double natural_bottom = lowest_bottom(natural.frames[0]);
    for (const std::uint64_t budget : {std::uint64_t{1}, needed - 1, needed, needed + 1}) {
      SCOPED_TRACE(budget);
      TrialCounts got;
      const ComposedStory out = compose_with_budget(d, s, f, {}, font_db(), budget, &got);
      EXPECT_EQ(c.split ? got.split_budget : got.span_budget, budget);
      expect_whole(out, s.len());
      if (budget >= needed) {
        EXPECT_EQ(retries(got), needed);
        EXPECT_EQ(out, whole);
      } else if (retries(got) == budget + 1) {
        // Cut off after a limit failed: one more composition, without any limit.
        EXPECT_EQ(out.frames, natural.frames);
      } else {
        // Cut off after a limit worked: that limit stays.
        EXPECT_EQ(retries(got), budget);
        EXPECT_LT(lowest_bottom(out.frames[0]), natural_bottom - 1);
      }
    }
  }
}

}  // namespace
}  // namespace vt::compose
