#include "compose/tests/place_fixture.h"

#include <set>

#include "compose/break_memo.h"

namespace vt::compose::place {
namespace {

// [SECTION] Where lines go

TEST(PlaceLines, FitsWithinAHundredthOfAPointOfTheBottom) {
  struct Case {
    double over;
    std::vector<std::uint32_t> columns;
  };
  // Baselines 12, 24, 36 and 48; the fourth stands `over` below the bottom.
  for (const Case& c : {Case{0.0, {0, 0, 0, 0, 1}}, Case{0.005, {0, 0, 0, 0, 1}}, Case{0.0099, {0, 0, 0, 0, 1}},
                        Case{0.011, {0, 0, 0, 1, 1}}, Case{0.02, {0, 0, 0, 1, 1}}}) {
    SCOPED_TRACE(c.over);
    Fixture s({{words(10), greedy_props()}}, {{48 - c.over, 2}});
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].tag, Tag::placed);
    EXPECT_EQ(s.columns_of(0), c.columns);
    const auto lines = s.lines_of(0);
    const std::size_t in_first = c.columns[3] == 0 ? 4 : 3;
    EXPECT_DOUBLE_EQ(std::get<2>(lines[in_first - 1]), 12.0 * static_cast<double>(in_first));
    EXPECT_DOUBLE_EQ(std::get<2>(lines[in_first]), 12);
    EXPECT_EQ(o[0].lines, 5u);
    EXPECT_EQ(o[0].lines_before_last, c.columns[3] == 0 ? 4u : 3u);
  }
}

TEST(PlaceLines, TheDescentCountsInPathFramesAndBesideObjects) {
  struct Case {
    std::string_view name;
    bool path;
    bool object;
    std::vector<std::uint32_t> columns;
  };
  // The fourth baseline stands at the bottom; only a counted descent moves its line on.
  for (const Case& c : {Case{"plain", false, false, {0, 0, 0, 0}}, Case{"on a path", true, false, {0, 0, 0, 1}},
                        Case{"an object in the line", false, true, {0, 0, 0, 1}}}) {
    SCOPED_TRACE(c.name);
    std::u32string text = words(8);
    if (c.object) text += U'\uE00E';
    Fixture s({{text, greedy_props()}}, {{48, 2}});
    if (c.path) s.frames[0].options.path = doc::PathType{};
    s.run();
    EXPECT_EQ(s.columns_of(0), c.columns);
  }
}

TEST(PlaceLines, FirstBaselineRules) {
  struct Case {
    doc::FirstBaseline rule;
    double minimum;
    std::optional<double> y;
    double baseline;
  };
  using FB = doc::FirstBaseline;
  for (const Case& c : {Case{FB::fixed, 12, {}, 12}, Case{FB::fixed, 0, {}, 0}, Case{FB::leading, 0, {}, 12},
                        Case{FB::ascent, 0, {}, 9}, Case{FB::cap_height, 0, {}, 7}, Case{FB::x_height, 0, {}, 5},
                        Case{FB::ascent, 20, {}, 20}, Case{FB::fixed, 12, 30, 42}, Case{FB::fixed, 12, -5, 12},
                        Case{FB::fixed, 12, 500, 60}}) {
    SCOPED_TRACE(static_cast<int>(c.rule) * 1000 + c.minimum);
    Fixture s({{words(4), greedy_props()}}, {{60, 1}});
    s.frames[0].options.first_baseline = c.rule;
    s.frames[0].options.first_baseline_min = c.minimum;
    s.cursor.y = c.y;
    const std::vector<Outcome> o = s.run();
    ASSERT_FALSE(o.empty());
    if (c.baseline + 12 > 60.01) {
      // A position at the bottom leaves no room: the line goes on past the last frame.
      EXPECT_EQ(o.back().tag, Tag::overset);
      continue;
    }
    EXPECT_EQ(o.back().tag, Tag::placed);
    EXPECT_DOUBLE_EQ(o.back().baseline, c.baseline);
    EXPECT_DOUBLE_EQ(std::get<2>(s.lines_of(0)[1]), c.baseline + 12);
  }
}

TEST(PlaceLines, BreakCharactersMoveTheRestOfTheParagraph) {
  struct Case {
    char32_t ch;
    std::size_t frame;
    std::uint32_t column;
  };
  // Frame 0 on page 0 (number 1) with two columns, frame 1 on page 0, frame 2 on page 1 (number 2),
  // frame 3 on page 2 (number 3).
  for (const Case& c : {Case{U'\uE002', 0, 1}, Case{U'\uE003', 1, 0}, Case{U'\uE004', 2, 0}, Case{U'\uE011', 3, 0},
                        Case{U'\uE012', 2, 0}}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.ch));
    std::u32string text = U"aaaa aaaa aaaa";
    text += c.ch;
    text += U"aaaa aaaa";
    Fixture s({{text, greedy_props()}}, {{48, 2, 0}, {48, 1, 0}, {48, 1, 1}, {48, 1, 2}});
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].tag, Tag::placed);
    const auto lines = s.lines_of(0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::get<0>(lines[1]), 0u);
    EXPECT_EQ(std::get<0>(lines[2]), c.frame);
    EXPECT_EQ(std::get<1>(lines[2]), c.column);
    EXPECT_DOUBLE_EQ(std::get<2>(lines[2]), 12);
    EXPECT_EQ(o[0].lines_before_last, 2u);
    // The line after the break starts with the text after the break character.
    const Line& after = s.result.frames[c.frame].lines.back();
    EXPECT_EQ(after.start, 17u);
    EXPECT_EQ(after.end, s.story.len());
    EXPECT_TRUE(after.para_last);
    EXPECT_FALSE(after.para_first);
  }
}

TEST(PlaceLines, RightToLeftColumnsAndSpans) {
  {
    Fixture s({{words(6), greedy_props()}}, {{24, 2}}, /*rtl=*/true);
    s.run();
    const std::vector<Line>& lines = s.result.frames[0].lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].x0, 50);  // the right column is filled first
    EXPECT_EQ(lines[2].x0, 0);
  }
  {
    doc::ParaProps p = greedy_props();
    p.span_columns = doc::SpanColumns::span(0);
    Fixture s({{words(6), p, /*span=*/true}}, {{48, 2}});
    s.run();
    const std::vector<Line>& lines = s.result.frames[0].lines;
    ASSERT_EQ(lines.size(), 2u);  // four words to a line across both columns
    EXPECT_EQ(lines[0].x0, 0);
    EXPECT_EQ(lines[0].x1, 100);
  }
}

TEST(PlaceLines, SplitRegionsStartLevelAndKeepTheirLimit) {
  using Row = std::tuple<std::uint32_t, double, double>;  // column, x0, baseline
  struct Case {
    std::optional<double> limit;
    std::vector<Row> lines;
  };
  // A limit no trial searches holds the first sub-column and is lifted in the last, which then fills.
  for (const Case& c : {Case{{}, {{0, 0, 12}, {0, 0, 24}, {0, 0, 36}, {0, 0, 48}, {0, 55, 12}, {0, 55, 24}}},
                        Case{30, {{0, 0, 12}, {0, 0, 24}, {0, 55, 12}, {0, 55, 24}, {0, 55, 36}, {0, 55, 48}}}}) {
    SCOPED_TRACE(c.limit.value_or(-1));
    // Two sub-columns 45 wide with a gutter of 10 in each 100-wide column.
    Fixture s({{words(12), greedy_props()}}, {{48, 2}}, false, 100);
    SplitState split;
    split.count = 2;
    split.inside_gutter = 10;
    split.para_start = s.cursor.line_state();
    s.cursor.split = split;
    if (c.limit) set_limit(s.cursor.split_limits, SplitKey{{0, 0, 0}}, true, *c.limit);
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.back().tag, Tag::placed);
    std::vector<Row> got;
    for (const Line& l : s.result.frames[0].lines) {
      got.emplace_back(l.column, l.x0, l.baseline);
      EXPECT_EQ(l.x1 - l.x0, 45);
    }
    EXPECT_EQ(got, c.lines);
  }
}

TEST(PlaceLines, LinesStayAboveTheirFootnotes) {
  std::u32string text = U"aaaa aaaa aaaa";
  text += notes::k_footnote_mark;
  text += U" aaaa aaaa aaaa aaaa aaaa";
  Fixture s({{text, greedy_props()}}, {{48, 2}});
  const std::vector<Outcome> o = s.run();
  ASSERT_EQ(o.back().tag, Tag::placed);
  ASSERT_EQ(s.notes.placed().size(), 1u);
  EXPECT_EQ(s.notes.placed()[0].frame, 0u);
  EXPECT_EQ(s.notes.placed()[0].column, 0u);
  const geom::Rect area = *s.notes.area(s.columns[0], 0);
  const double reserved = s.notes.reserve(s.document, notes::AreaRef{s.frames[0], 0, 0, area}, {}, s.options);
  EXPECT_GE(reserved, 12);
  std::size_t in_first = 0;
  for (const Line& l : s.result.frames[0].lines) {
    if (l.column != 0) continue;
    ++in_first;
    // With notes in the column the descent counts.
    EXPECT_LE(l.baseline + l.descent, 48 - reserved + k_fit_tolerance);
  }
  EXPECT_GE(in_first, 2u);  // the reference is on the second line
  EXPECT_LT(in_first, 4u);

  // Without the reference the same text fills the column.
  Fixture plain({{words(8), greedy_props()}}, {{48, 2}});
  plain.run();
  EXPECT_EQ(plain.columns_of(0), (std::vector<std::uint32_t>{0, 0, 0, 0}));
}

// First-fit breaks of one pass carry on into the next column of the same measure, so a long
// paragraph is not broken again from each column: the lines equal those broken afresh in every
// column (a break memo that never hits), with consecutive hyphens limited or not.
TEST(PlaceLines, FirstFitBreaksCarryOnIntoTheNextColumn) {
  std::u32string text;
  // Longer than the window a new pass breaks on its own before meeting the kept lines.
  // Words of 2 to 9 letters, in an order of no period.
  for (std::size_t i = 0, r = 7; i < 600; ++i, r = (r * 1103515245 + 12345) % 2147483648) {
    if (i) text += U' ';
    text += std::u32string(2 + (r >> 16) % 8, U'a');
  }
  for (const std::uint32_t limit : {0u, 1u, 2u}) {
    SCOPED_TRACE(limit);
    doc::ParaProps props = greedy_props();
    props.hyph_limit = limit;
    props.hyph_zone = 0;
    props.hyph_across_column = true;
    const std::vector<Frame> frames{{48, 2}, {60, 2}, {36, 1}, {72, 1}, {48, 1}, {9000, 1}};
    auto placed = [&](bool afresh, std::uint32_t& breakings, std::size_t& hyphenated) {
      auto s = std::make_unique<Fixture>(std::vector<ParaSpec>{{text, props}}, frames);
      // A hyphen may follow any letter but a word's last.
      for (std::size_t i = 0; i + 1 < s->paras[0]->glyphs.size(); ++i)
        s->paras[0]->hyph[i] = !s->paras[0]->glyphs[i].is_space() && !s->paras[0]->glyphs[i + 1].is_space();
      if (afresh) s->options.breaks = std::make_shared<BreakMemo>();
      const std::vector<Outcome> o = s->run();
      EXPECT_EQ(o.back().tag, Tag::placed);
      breakings = o.back().breakings;
      hyphenated = 0;
      for (const FrameText& f : s->result.frames)
        for (const Line& l : f.lines) hyphenated += l.hyphenated;
      return s;
    };
    std::uint32_t carried_breakings = 0, fresh_breakings = 0;
    std::size_t hyphenated = 0, fresh_hyphenated = 0;
    const auto carried = placed(false, carried_breakings, hyphenated);
    const auto fresh = placed(true, fresh_breakings, fresh_hyphenated);
    ASSERT_EQ(carried->result.frames.size(), fresh->result.frames.size());
    for (std::size_t f = 0; f < carried->result.frames.size(); ++f)
      EXPECT_EQ(carried->result.frames[f].lines, fresh->result.frames[f].lines) << "frame " << f;
    EXPECT_GT(hyphenated, 5u);
    // Broken afresh in each column the paragraph reaches; carried on where the measure holds (the
    // last frame is as wide as the others), under a limit by meeting the kept lines again.
    std::set<std::pair<std::size_t, std::uint32_t>> columns;
    for (std::size_t f = 0; f < fresh->result.frames.size(); ++f)
      for (const Line& l : fresh->result.frames[f].lines) columns.emplace(f, l.column);
    EXPECT_GE(columns.size(), 5u);
    EXPECT_EQ(fresh_breakings, columns.size());
    if (limit == 0) EXPECT_EQ(carried_breakings, 1u);
    else EXPECT_LT(carried_breakings, fresh_breakings);
  }
}

TEST(PlaceLines, FramesRunningOut) {
  {
    Fixture s({{words(10), greedy_props()}}, {{24, 1}});
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].tag, Tag::overset);
    EXPECT_EQ(o[0].position, 20u);  // the fifth word, after two lines of two
    EXPECT_EQ(s.result.overset, 20u);
  }
  {
    Fixture s({{words(2), greedy_props()}}, {{24, 1}});
    s.cursor.frame = 1;
    Context c = s.context(0);
    prep::Carry carry;
    const Paragraph p{*s.paras[0], false, true};
    EXPECT_EQ(place_paragraph_lines(c, p, carry).tag, Tag::overset);
    s.paras[0]->glyphs.clear();
    s.paras[0]->hyph.clear();
    s.paras[0]->start = s.paras[0]->end = s.story.len();
    EXPECT_EQ(place_paragraph_lines(c, p, carry).tag, Tag::no_frames);
  }
}

TEST(PlaceLines, BrokenStateIsAFault) {
  Fixture s({{words(2), greedy_props()}}, {{24, 1}});
  s.result.frames.clear();
  Context c = s.context(0);
  prep::Carry carry;
  EXPECT_THROW((void)place_paragraph_lines(c, Paragraph{*s.paras[0]}, carry), base::Fault);
  s.result.frames.resize(1);
  s.paras[0]->hyph.pop_back();
  EXPECT_THROW((void)place_paragraph_lines(c, Paragraph{*s.paras[0]}, carry), base::Fault);
  EXPECT_THROW(rewind(c, 5, carry), base::Fault);
}

// [SECTION] Keeps

TEST(PlaceLines, KeepsMoveOrSplitParagraphs) {
  struct Case {
    std::string_view name;
    std::size_t filler_words;
    doc::ParaProps filler;
    std::size_t words;
    doc::ParaProps props;
    std::vector<std::uint32_t> filler_columns;
    std::vector<std::uint32_t> columns;
  };
  const auto together = [](std::uint32_t first, std::uint32_t last, bool all) {
    doc::ParaProps p = greedy_props();
    p.keep_lines_together = true;
    p.keep_first = first;
    p.keep_last = last;
    p.keep_all_lines = all;
    return p;
  };
  doc::ParaProps with_next = greedy_props();
  with_next.keep_with_next = 2;
  const doc::ParaProps plain = greedy_props();
  // Four lines to a column.
  const std::vector<Case> cases = {
      {"a single first line moves with the rest", 6, plain, 8, together(2, 2, false), {0, 0, 0}, {1, 1, 1, 1}},
      {"a single last line takes another with it", 2, plain, 8, together(2, 2, false), {0}, {0, 0, 1, 1}},
      {"enough on both sides stays", 2, plain, 12, together(2, 2, false), {0}, {0, 0, 0, 1, 1, 1}},
      {"keep all lines moves the whole paragraph", 4, plain, 6, together(2, 2, true), {0, 0}, {1, 1, 1}},
      {"keep with next moves the last line along", 6, with_next, 6, plain, {0, 0, 1}, {1, 1, 1}},
      {"without keeps the column is filled", 6, plain, 6, plain, {0, 0, 0}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture s({{words(c.filler_words), c.filler}, {words(c.words), c.props}}, {{48, 2}, {48, 1}});
    const std::vector<Outcome> o = s.run();
    ASSERT_FALSE(o.empty());
    EXPECT_EQ(o.back().tag, Tag::placed);
    EXPECT_EQ(s.columns_of(0), c.filler_columns);
    EXPECT_EQ(s.columns_of(1), c.columns);
  }
}

TEST(PlaceLines, AParagraphAtAColumnTopIsNeverPushed) {
  doc::ParaProps p = greedy_props();
  p.keep_lines_together = true;
  p.keep_all_lines = true;
  Fixture s({{words(12), p}}, {{48, 2}});
  const std::vector<Outcome> o = s.run();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].tag, Tag::placed);
  EXPECT_EQ(s.columns_of(0), (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 1}));
  EXPECT_FALSE(s.saved.push[0]);
}

TEST(PlaceLines, HyphenAcrossColumnsIsForbiddenAndRewound) {
  doc::ParaProps p = greedy_props();
  p.hyph_across_column = false;
  // "aaaaaaaaaa" (50 pt) with a hyphenation point after its fifth letter; a line is 40 wide.
  std::u32string text = U"aaaa aaaaaaaaaa";
  Fixture s({{text, p}}, {{24, 2}}, false, 40);
  for (std::size_t i = 9; i < s.paras[0]->hyph.size(); ++i) s.paras[0]->hyph[i] = i == 9;
  Context c = s.context(0);
  prep::Carry carry;
  save(c, 0, carry);
  const Outcome first = place_paragraph_lines(c, Paragraph{*s.paras[0]}, carry);
  ASSERT_EQ(first.tag, Tag::rewound);
  EXPECT_EQ(first.para, 0u);
  EXPECT_EQ(s.saved.no_hyphens[0], (std::vector<std::uint64_t>{10}));
  EXPECT_EQ(s.budgets.hyphen, 1u);
  EXPECT_TRUE(s.result.frames[0].lines.empty());
  EXPECT_FALSE(s.cursor.has_line);

  // Allowed, the hyphen stays at the column's end.
  Fixture allowed({{text, greedy_props()}}, {{24, 2}}, false, 40);
  for (std::size_t i = 9; i < allowed.paras[0]->hyph.size(); ++i) allowed.paras[0]->hyph[i] = i == 9;
  const std::vector<Outcome> o = allowed.run();
  ASSERT_EQ(o.back().tag, Tag::placed);
  ASSERT_EQ(allowed.result.frames[0].lines.size(), 3u);
  EXPECT_TRUE(allowed.result.frames[0].lines[1].hyphenated);
  EXPECT_EQ(allowed.result.frames[0].lines[1].column, 0u);
}

TEST(Budgets, Saturate) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(saturating_add(max - 1, 1), max);
  EXPECT_EQ(saturating_add(max - 1, 2), max);
  EXPECT_EQ(saturating_add(3, 4), 7u);
  EXPECT_EQ(saturating_mul(max / 2, 2), max - 1);
  EXPECT_EQ(saturating_mul(max / 2 + 1, 2), max);
  EXPECT_EQ(saturating_mul(0, max), 0u);
}

TEST(Budgets, UnspentBelowTheLeastKeepAndHyphenBudgets) {
  // 10 paragraphs allow 4 * 10 + 64 keep rewinds, 500 bytes 500 + 64 hyphen rewinds, before any
  // trial or keep raises them.
  EXPECT_TRUE(budgets_unspent(Budgets{.keep = 103, .trial = 0, .hyphen = 563}, 10, 500));
  EXPECT_FALSE(budgets_unspent(Budgets{.keep = 104, .trial = 0, .hyphen = 0}, 10, 500));
  EXPECT_FALSE(budgets_unspent(Budgets{.keep = 0, .trial = 0, .hyphen = 564}, 10, 500));
  // Trials raise the budget a composition had, not the one every composition had.
  EXPECT_FALSE(budgets_unspent(Budgets{.keep = 104, .trial = 5, .hyphen = 0}, 10, 500));
}

// [SECTION] Properties over random stories

RC_GTEST_PROP(PlaceLines, BaselinesGrowDownColumnsAndRewindsRestoreEverything, ()) {
  const std::size_t n = *rc::gen::inRange<std::size_t>(1, 6);
  std::vector<ParaSpec> ps;
  for (std::size_t i = 0; i < n; ++i) {
    doc::ParaProps p = greedy_props();
    p.keep_with_next = *rc::gen::inRange<std::uint32_t>(0, 3);
    p.keep_lines_together = *rc::gen::arbitrary<bool>();
    p.keep_all_lines = *rc::gen::arbitrary<bool>();
    p.keep_first = *rc::gen::inRange<std::uint32_t>(0, 4);
    p.keep_last = *rc::gen::inRange<std::uint32_t>(0, 4);
    std::u32string text = words(*rc::gen::inRange<std::size_t>(1, 14));
    if (*rc::gen::inRange(0, 5) == 0) text += U'\uE002', text += words(2);
    ps.push_back({text, p});
  }
  std::vector<Frame> fs;
  const std::size_t frames = *rc::gen::inRange<std::size_t>(1, 4);
  for (std::size_t i = 0; i < frames; ++i)
    fs.push_back({static_cast<double>(*rc::gen::inRange(10, 80)), *rc::gen::inRange<std::uint32_t>(1, 4), i});

  // Obstacles in the first frame, some wrapping text beside them, some pushing it below.
  std::vector<wrap::Exclusion> obstacles;
  const std::size_t count = *rc::gen::inRange<std::size_t>(0, 3);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = *rc::gen::inRange(0, 40);
    const double y = *rc::gen::inRange(0, 70);
    const auto mode = *rc::gen::element(doc::WrapMode::bounding_box, doc::WrapMode::jump_object);
    obstacles.push_back(obstacle({x, y, x + *rc::gen::inRange(5, 30), y + *rc::gen::inRange(2, 20)}, mode));
  }
  Fixture a(ps, fs);
  a.frames[0].exclusions = obstacles;
  const std::vector<Outcome> oa = a.run();
  Fixture b(ps, fs);
  b.frames[0].exclusions = obstacles;
  const std::vector<Outcome> ob = b.run();
  RC_ASSERT(oa == ob);
  RC_ASSERT(a.result == b.result);

  std::uint64_t end = 0;
  for (std::size_t f = 0; f < a.result.frames.size(); ++f) {
    const std::vector<Line>& lines = a.result.frames[f].lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      RC_ASSERT(lines[i].baseline <= a.columns[f][lines[i].column].y1 + k_fit_tolerance);
      // Slots lie inside their column, clear of the obstacles beside or above the line.
      const Line& l = lines[i];
      const geom::Rect& col = a.columns[f][l.column];
      RC_ASSERT(l.x0 >= col.x0 - 1e-9 && l.x1 <= col.x1 + 1e-9);
      for (const wrap::Exclusion& e : f == 0 ? obstacles : std::vector<wrap::Exclusion>{}) {
        const bool across = e.bounds.x1 > l.x0 + 1e-6 && e.bounds.x0 < l.x1 - 1e-6;
        const bool in_band = e.bounds.y0 < l.baseline - 1e-6 && e.bounds.y1 > l.baseline - l.ascent + 1e-6;
        RC_ASSERT(!(across && in_band));
      }
      RC_ASSERT(lines[i].start >= end);
      RC_ASSERT(lines[i].start <= lines[i].end);
      end = lines[i].end;
      if (i > 0 && lines[i - 1].column == lines[i].column) RC_ASSERT(lines[i].baseline > lines[i - 1].baseline);
    }
  }
  // A rewind to any paragraph that began puts back the frames and the cursor as they were then.
  const std::size_t to = *rc::gen::inRange<std::size_t>(0, n);
  if (a.saved.snapshots[to]) {
    prep::Carry carry;
    Context c = a.context(to);
    rewind(c, to, carry);
    RC_ASSERT(a.result.frames == a.at_start[to].first);
    RC_ASSERT(a.cursor == a.at_start[to].second);
    RC_ASSERT(!a.result.overset);
  }
}

}  // namespace
}  // namespace vt::compose::place
