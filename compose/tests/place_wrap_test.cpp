#include "compose/tests/place_fixture.h"

namespace vt::compose::place {
namespace {

// [SECTION] Trials

TEST(PlaceLines, TrialLimitsFailOnlyWhereTextLeavesTheFrame) {
  struct Case {
    std::string_view name;
    /// The limit of frame 0 before composing, and the trial searching it (low, high, retries left).
    double limit;
    std::optional<std::tuple<double, double, std::uint64_t>> trial;
    std::vector<Tag> tags;
    std::vector<std::uint32_t> columns;
    /// The limit stored at the end, and the trial's state.
    double stored;
    std::optional<TrialState> state;
  };
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Twelve words make six lines; a column holds four, or two under a limit of 24.
  const std::vector<Case> cases = {
      {"a limit no trial searches is lifted in the last column", 24, {}, {Tag::placed},
       {0, 0, 1, 1, 1, 1}, inf, {}},
      {"the trial's limit fails in the last column and is raised", 24, {{0, 48, 5}}, {Tag::rewound, Tag::placed},
       {0, 0, 0, 1, 1, 1}, 36, TrialState::searching},
      {"without retries the trial gives up and lifts its limit", 24, {{0, 48, 0}}, {Tag::rewound, Tag::placed},
       {0, 0, 0, 0, 1, 1}, inf, TrialState::given_up},
      {"a limit at the bottom holds nothing back", 48, {}, {Tag::placed}, {0, 0, 0, 0, 1, 1}, 48, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture s({{words(12), greedy_props()}}, {{48, 2}});
    set_limit(s.cursor.limits, SpanKey{{0, 0}}, true, c.limit);
    if (c.trial) {
      s.trials.span = Trial<2>{SpanKey{{0, 0}}, std::get<0>(*c.trial), std::get<1>(*c.trial)};
      s.trials.span_budget = std::get<2>(*c.trial);
    }
    const std::vector<Outcome> o = s.run();
    std::vector<Tag> tags;
    for (const Outcome& x : o) tags.push_back(x.tag);
    EXPECT_EQ(tags, c.tags);
    EXPECT_EQ(s.columns_of(0), c.columns);
    // The limit set before the rewind is the one composed under after it.
    EXPECT_EQ(limit_of(s.cursor.limits, SpanKey{{0, 0}}), c.stored);
    EXPECT_EQ(s.trials.span ? std::optional(s.trials.span->state) : std::nullopt, c.state);
    EXPECT_EQ(s.trials.span_retries, c.trial ? 1u : 0u);
  }
}

TEST(PlaceLines, FramesRunningOutFailTheActiveTrialWithinItsBudget) {
  for (const std::uint64_t budget : {0u, 2u}) {
    SCOPED_TRACE(budget);
    Fixture s({{words(10), greedy_props()}}, {{24, 1}});
    s.trials.split = Trial<3>{SplitKey{{0, 0, 0}}, 0, 24};
    s.trials.split_budget = budget;
    const std::vector<Outcome> o = s.run();
    // Each retry within the budget, then giving up, restarts; a trial that gave up lets the text overset.
    ASSERT_EQ(o.size(), budget + 2);
    for (std::size_t i = 0; i + 1 < o.size(); ++i) EXPECT_EQ(o[i].tag, Tag::rewound);
    EXPECT_EQ(o.back().tag, Tag::overset);
    EXPECT_EQ(s.trials.split_retries, budget + 1);
    EXPECT_EQ(s.budgets.trial, budget + 1);
    EXPECT_EQ(s.trials.split->state, TrialState::given_up);
  }
}

// [SECTION] Wrap, grid and anchored objects

using Slot = std::tuple<std::uint32_t, double, double, double>;  // column, x0, x1, baseline

std::vector<Slot> slots_of(const Fixture& s) {
  std::vector<Slot> out;
  for (const Line& l : s.result.frames[0].lines) out.emplace_back(l.column, l.x0, l.x1, l.baseline);
  return out;
}

// The index of the first line with an inked glyph outside its slot; the line count when none.
std::size_t first_overflow(const Fixture& s) {
  const std::vector<Line>& lines = s.result.frames[0].lines;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (const PlacedGlyph& g : lines[i].glyphs)
      if (g.inked && (g.x < lines[i].x0 - 0.01 || g.x + g.advance > lines[i].x1 + 0.01)) return i;
  return lines.size();
}

TEST(PlaceLines, LinesWrapAroundObstacles) {
  using M = doc::WrapMode;
  struct Case {
    std::string_view name;
    wrap::Exclusion ex;
    std::vector<Slot> lines;
  };
  // Columns 100 wide hold four words a line; beside the obstacle, two.
  const std::vector<Case> cases = {
      {"beside a box", obstacle({0, 14, 50, 30}), {{0, 0, 100, 12}, {0, 50, 100, 24}, {0, 50, 100, 36}, {0, 0, 100, 48}}},
      {"below a jump object", obstacle({0, 14, 100, 30}, M::jump_object), {{0, 0, 100, 12}, {0, 0, 100, 38}, {0, 0, 100, 50}}},
      {"to the next column", obstacle({0, 14, 50, 30}, M::jump_to_next_column),
       {{0, 0, 100, 12}, {1, 100, 200, 12}, {1, 100, 200, 24}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture s({{words(12), greedy_props()}}, {{60, 2}}, false, 100);
    s.frames[0].exclusions = {c.ex};
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].tag, Tag::placed);
    EXPECT_EQ(slots_of(s), c.lines);
    EXPECT_EQ(first_overflow(s), c.lines.size());
    EXPECT_EQ(o[0].rebreaks, 0u);
  }
}

TEST(PlaceLines, LinesFollowTheFrameOutline) {
  // An L: 100 wide down to 30, 50 wide below. A line's band from ascent to descent must lie inside.
  geom::BezPath ell;
  ell.move_to({0, 0});
  for (const geom::Point p : {geom::Point{100, 0}, {100, 30}, {50, 30}, {50, 60}, {0, 60}}) ell.line_to(p);
  ell.close_path();
  Fixture s({{words(12), greedy_props()}}, {{60, 1}}, false, 100);
  s.frames[0].outline = std::make_shared<const outline::FrameOutline>(*outline::FrameOutline::make(ell, 0));
  const std::vector<Outcome> o = s.run();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].tag, Tag::placed);
  EXPECT_EQ(slots_of(s), (std::vector<Slot>{{0, 0, 100, 12}, {0, 0, 100, 24}, {0, 0, 50, 36}, {0, 0, 50, 48}}));
  EXPECT_EQ(first_overflow(s), 4u);
  EXPECT_EQ(o[0].rebreaks, 0u);
}

TEST(PlaceLines, SlotWidthsFeedBackIntoTheBreaks) {
  struct Case {
    double cut;
    std::uint32_t rebreaks;
    std::vector<Slot> lines;
  };
  // At size 5 the slots ahead are looked up with a line 4 tall, which misses an obstacle 7 above
  // the second baseline that the real line, 8 tall, meets.
  const std::vector<Case> cases = {
      {50, 1, {{0, 0, 100, 12}, {0, 50, 100, 24}, {0, 0, 100, 36}, {0, 0, 100, 48}}},
      {0.6, 1, {{0, 0, 100, 12}, {0, 0.6, 100, 24}, {0, 0, 100, 36}}},
      {0.4, 0, {{0, 0, 100, 12}, {0, 0.4, 100, 24}, {0, 0, 100, 36}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    Fixture s({{words(12), greedy_props()}}, {{60, 1}}, false, 100);
    s.paras[0]->base.size = 5;
    s.frames[0].exclusions = {obstacle({0, 15, c.cut, 17})};
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].rebreaks, c.rebreaks);
    EXPECT_EQ(slots_of(s), c.lines);
    EXPECT_EQ(first_overflow(s), c.lines.size());
  }
}

TEST(PlaceLines, WidthRebreaksStopAtTheirBudget) {
  // Every line meets a stripe the slots ahead miss: each would be broken again.
  constexpr std::size_t lines = 300;
  Fixture s({{words(2 * lines), greedy_props()}}, {{12.0 * lines + 12, 1}}, false, 100);
  s.paras[0]->base.size = 5;
  for (std::size_t k = 1; k <= lines; ++k) {
    const double b = 12.0 * static_cast<double>(k);
    s.frames[0].exclusions.push_back(obstacle({0, b - 7, 50, b - 6}));
  }
  const std::vector<Outcome> o = s.run();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].tag, Tag::placed);
  EXPECT_EQ(o[0].rebreaks, 256u);
  // Lines 0 to 255 were broken again; line 256 kept the break made for the whole column.
  EXPECT_EQ(first_overflow(s), 256u);
}

TEST(PlaceLines, SlotsAreLookedUpAheadForAtMostTwoThousandLines) {
  // Beside the obstacle a line holds three words, more than the lookup assumes of a line; past the
  // lines looked up, the breaker assumes the whole column and that line is broken again.
  for (const auto& [lines, rebreaks] : {std::pair<std::size_t, std::uint32_t>{1400, 0}, {2100, 1}}) {
    SCOPED_TRACE(lines);
    Fixture s({{words(3 * lines), greedy_props()}}, {{12.0 * static_cast<double>(lines) + 12, 1}}, false, 100);
    s.frames[0].exclusions = {obstacle({0, 0, 25, 1e5})};
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].tag, Tag::placed);
    EXPECT_EQ(o[0].lines, lines);
    EXPECT_EQ(o[0].rebreaks, rebreaks);
    EXPECT_EQ(first_overflow(s), lines);
  }
}

TEST(PlaceLines, BaselineGridSnapsBothSidesOfAGridLine) {
  using G = doc::GridAlign;
  struct Case {
    G align;
    double start;
    double first;
    double second;
    std::uint32_t cells = 0;
    bool whole = false;
  };
  // Without the grid, baselines 12 and 24; grid lines every 14. A line 10 high over two cells sits
  // at the bottom of the first, and the next line starts below both; measured whole, the paragraph
  // (24 high) takes two cells for its first line.
  for (const Case& c : {Case{G::all_lines, 12, 12, 26}, Case{G::all_lines, 12.01, 12.01, 26.01},
                        Case{G::all_lines, 11.99, 25.99, 39.99}, Case{G::first_line_only, 11.99, 25.99, 37.99},
                        Case{G::none, 11.99, 12, 24}, Case{G::all_lines, 12, 16, 44, 2},
                        Case{G::all_lines, 12, 16, 40, 0, true}}) {
    SCOPED_TRACE(static_cast<int>(c.align) * 100 + c.start + 1000 * c.cells + 10000 * c.whole);
    doc::ParaProps p = greedy_props();
    p.grid_align = c.align;
    p.grid_gyoudori = c.cells;
    p.paragraph_gyoudori = c.whole;
    Fixture s({{words(4), p}}, {{60, 1}});
    s.frames[0].grid_in_use = true;
    s.frames[0].grid_start = c.start;
    s.frames[0].grid_increment = 14;
    s.run();
    const auto lines = s.lines_of(0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(std::get<2>(lines[0]), c.first, 1e-9);
    EXPECT_NEAR(std::get<2>(lines[1]), c.second, 1e-9);
    EXPECT_EQ(s.cursor.grid.snapped, c.align == G::all_lines);
  }
}

TEST(PlaceLines, AnchoredObjectsArePlacedWithTheirLine) {
  struct Case {
    bool custom;
    std::vector<std::uint32_t> columns;
    double baseline;
  };
  // The fourth line, at the column's bottom, holds the mark: an object in the line counts its descent.
  for (const Case& c : {Case{false, {0, 0, 0, 1}, 12}, Case{true, {0, 0, 0, 0}, 48}}) {
    SCOPED_TRACE(c.custom);
    std::u32string text = words(8);
    text += U'\uE00E';
    Fixture s({{text, greedy_props()}}, {{48, 2}});
    ASSERT_EQ(s.paras[0]->ctx.objects.size(), 1u);
    const std::uint64_t mark = s.paras[0]->ctx.objects.begin()->first;
    s.paras[0]->ctx.objects.begin()->second.custom = c.custom;
    s.run();
    EXPECT_EQ(s.columns_of(0), c.columns);
    const FrameText& ft = s.result.frames[0];
    ASSERT_EQ(ft.objects.size(), 1u);
    const PlacedObject& obj = ft.objects[0];
    ASSERT_EQ(obj.line, 3u);
    const Line& line = ft.lines[3];
    EXPECT_DOUBLE_EQ(obj.baseline, c.baseline);
    EXPECT_EQ(obj.index, 0u);
    EXPECT_EQ(obj.height, 10);  // ascent 8 and descent 2
    const auto glyph = std::ranges::find_if(line.glyphs, [&](const PlacedGlyph& g) { return line.text_start(g) == mark; });
    ASSERT_NE(glyph, line.glyphs.end());
    EXPECT_EQ(obj.mark_x, glyph->x);
    EXPECT_GT(obj.mark_x, line.x0);
  }
}

TEST(PlaceLines, AnObjectsWrapBreaksTheLinesAfterItAgain) {
  // The mark ends the first line; its obstacle wraps only the lines after it, so the slots looked
  // up from the paragraph's start missed it.
  std::u32string text = words(4);
  text += U'\uE00E';
  text += U" " + words(8);
  Fixture s({{text, greedy_props()}}, {{60, 1}}, false, 100);
  wrap::Exclusion e = obstacle({0, 14, 50, 30});
  e.only_after = true;
  e.anchor = s.paras[0]->ctx.objects.begin()->first;
  s.frames[0].exclusions = {e};
  const std::vector<Outcome> o = s.run();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(slots_of(s), (std::vector<Slot>{{0, 0, 100, 12}, {0, 50, 100, 24}, {0, 50, 100, 36}, {0, 0, 100, 48}}));
  // Broken again at the object's line end, the next line needs no width feedback.
  EXPECT_EQ(o[0].rebreaks, 0u);
  EXPECT_EQ(first_overflow(s), 4u);
  EXPECT_EQ(s.result.frames[0].objects.size(), 1u);
}

}  // namespace
}  // namespace vt::compose::place
