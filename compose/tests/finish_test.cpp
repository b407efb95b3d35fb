/*
 * Checks the last pass over a composed story, which works on lines already placed in frames: it
 * sets text ranges and depths, moves lines down for vertical justification, draws column rules,
 * flags broken keeps and positions anchored objects. The steps are tried one by one on hand-built
 * lines, then together through finish. There the order matters: depth is measured before
 * justification moves the lines, and object positions are taken after it. Beyond the fixed tables,
 * random columns are held to the limits of justification, and keep flags updated for a range of
 * recomposed frames are compared with a check of the whole list.
 */
#include "compose/finish.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "compose/tests/lines.h"
#include "doc/anchored.h"
#include "doc/para_attrs.h"
#include "doc/story.h"

namespace vt::compose::finish {
namespace {

// Columns 100 wide, 10 apart.
Line line(std::uint64_t para, std::uint32_t column, double baseline, std::uint64_t start = 0, std::uint64_t end = 0) {
  // Column 0 runs from x 0 to 100 and column 1 from 110 to 210, the right edge of the text area
  // spec_of makes, so two columns fill a frame.
  Line l = testing::line(para, column, baseline, column * 110.0, column * 110.0 + 100);
  l.start = start;
  l.end = end;
  return l;
}

FrameSpec spec_of(doc::VerticalJustification vj, double bottom = 100) {
  FrameSpec s;
  s.rect = {0, 0, 210, bottom};
  s.options.vertical_justification = vj;
  return s;
}

std::vector<double> baselines(const FrameText& f) {
  std::vector<double> out;
  for (const Line& l : f.lines) out.push_back(l.baseline);
  return out;
}

TEST(FinishTextRanges, EmptyFramesTakeThePositionBeforeThemOrTheOversetStart) {
  struct Case {
    std::string_view name;
    std::vector<bool> has_lines;
    std::optional<std::uint64_t> overset;
    std::vector<std::uint64_t> starts;
  };
  // Frames with lines hold [10 i, 10 i + 10).
  const Case cases[] = {
      {"empty frames after the text", {true, true, false, false}, std::nullopt, {0, 10, 20, 20}},
      {"overset: empty frames after the text at the overset start", {true, false, false}, 35, {0, 35, 35}},
      {"an empty frame between frames with text stays at the end before it", {true, false, true, false}, 35,
       {0, 10, 20, 35}},
      {"an overset start before the text placed is not taken", {true, false}, 4, {0, 10}},
      {"no frame with lines", {false, false}, std::nullopt, {0, 0}},
      {"no frame with lines, overset", {false, false}, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComposedStory s;
    s.overset = c.overset;
    std::vector<FrameSpec> specs(c.has_lines.size(), spec_of(doc::VerticalJustification::top));
    for (std::size_t i = 0; i < c.has_lines.size(); ++i) {
      FrameText f;
      // A top other than 0 shows that depth is a height and not a y position: the last baseline,
      // 40, has its bottom at 42, so the depth is 37.
      specs[i].rect.y0 = 5;
      if (c.has_lines[i]) {
        // Two lines share the range, so the start has to come from the first and the end from the
        // last: frame 2 holds 20 to 24 and 24 to 30.
        f.lines.push_back(line(i, 0, 20, 10 * i, 10 * i + 4));
        f.lines.push_back(line(i, 0, 40, 10 * i + 4, 10 * i + 10));
      }
      s.frames.push_back(f);
    }
    text_ranges(s, specs);
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
      EXPECT_EQ(s.frames[i].start, c.starts[i]) << i;
      if (c.has_lines[i]) {
        EXPECT_EQ(s.frames[i].end, c.starts[i] + 10);
        EXPECT_DOUBLE_EQ(s.frames[i].depth, 42 - 5);  // lowest bottom less the text-area top
      } else {
        // An empty frame has an empty range, whether it starts at the previous end or at the
        // overset start.
        EXPECT_EQ(s.frames[i].end, c.starts[i]);
        EXPECT_EQ(s.frames[i].depth, 0);
      }
    }
  }
}

TEST(FinishVerticalJustification, MovesEachColumnByItsFreeSpace) {
  using VJ = doc::VerticalJustification;
  struct Case {
    std::string_view name;
    VJ vj;
    std::vector<Line> lines;
    // When set, all lines move by one amount whatever their column: in the center case the lowest
    // bottom is 60, so both lines move by half of the free 40.
    bool as_one;
    // Lines at 10 and 38 have their lowest bottom at 40, which leaves 60 free: center adds 30 to
    // both and bottom adds 60. Justify spreads the 60 over the steps between distinct baselines,
    // so of three the first stays, the second moves 30 and the third 60.
    std::vector<double> after;
  };
  // Text-area bottom 100; a line's bottom is its baseline + 2.
  const Case cases[] = {
      {"top moves nothing", VJ::top, {line(0, 0, 10), line(0, 0, 30)}, false, {10, 30}},
      {"center: half the free space", VJ::center, {line(0, 0, 10), line(0, 0, 38)}, false, {40, 68}},
      {"bottom: all of it", VJ::bottom, {line(0, 0, 10), line(0, 0, 38)}, false, {70, 98}},
      {"columns apart", VJ::bottom, {line(0, 0, 10), line(0, 1, 18)}, false, {98, 98}},
      {"justify, three baselines: the second by half, the third by all", VJ::justify,
       {line(0, 0, 10), line(0, 0, 20), line(0, 0, 38)}, false, {10, 50, 98}},
      {"justify, two lines on one baseline count one step", VJ::justify,
       {line(0, 0, 10), line(1, 0, 10), line(1, 0, 38)}, false, {10, 10, 98}},
      {"justify, one baseline moves nothing", VJ::justify, {line(0, 0, 10)}, false, {10}},
      {"justify, baselines 1e-10 apart are one", VJ::justify, {line(0, 0, 10), line(0, 0, 10 + 1e-10)}, false,
       {10, 10 + 1e-10}},
      {"as one block: center over the whole frame", VJ::center, {line(0, 0, 10), line(1, 1, 58)}, true, {30, 78}},
      {"as one block, justify moves nothing", VJ::justify, {line(0, 0, 10), line(1, 1, 58)}, true, {10, 58}},
      {"no free space", VJ::bottom, {line(0, 0, 10), line(0, 0, 99)}, false, {10, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameText f;
    f.lines = c.lines;
    vertical_justify(f, spec_of(c.vj), c.as_one, false, 0);
    const std::vector<double> got = baselines(f);
    ASSERT_EQ(got.size(), c.after.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.after[i], 1e-9) << i;
  }
}

// Random columns of lines in placement order: justification only moves lines down, keeps each
// column's order of baselines, and ends no column below its available bottom.
RC_GTEST_PROP(FinishVerticalJustification, MovesDownWithinTheColumn, ()) {
  using VJ = doc::VerticalJustification;
  const VJ vj = *rc::gen::element(VJ::top, VJ::center, VJ::bottom, VJ::justify);
  const bool as_one = *rc::gen::arbitrary<bool>();
  // The upper end of inRange is left out, so there are one to three columns, each with 0 to 7
  // lines; empty columns are among the inputs.
  const std::uint32_t columns = *rc::gen::inRange<std::uint32_t>(1, 4);
  FrameText f;
  for (std::uint32_t c = 0; c < columns; ++c) {
    double y = *rc::gen::inRange(0, 30);
    const int n = *rc::gen::inRange(0, 8);
    for (int i = 0; i < n; ++i) {
      // Steps of 0 and 1e-10 put lines on one baseline or nearly so; a column with no larger step
      // has nothing for justify to stretch.
      y += *rc::gen::element(0.0, 1e-10, 6.0, 12.5);
      f.lines.push_back(line(static_cast<std::uint64_t>(i), c, y));
    }
  }
  // The bottom may lie above the lowest line, since baselines reach up to 29 + 7 * 12.5 = 116.5.
  // Columns that already run over are thus tried as well.
  const double bottom = *rc::gen::inRange(20, 200);
  const double note_top = *rc::gen::inRange(0, 220);
  const bool with_note = *rc::gen::arbitrary<bool>();
  if (with_note) {
    PlacedNote n;
    n.top = note_top;
    n.column = 0;
    f.notes.push_back(n);
  }
  const FrameText before = f;
  vertical_justify(f, spec_of(vj, bottom), as_one, false, 3);
  for (std::uint32_t c = 0; c < columns; ++c) {
    double available = bottom;
    // The note is in column 0, but in one block it limits the lines of all columns, since they
    // move together. The space of 3 comes off its top: a note at 50 leaves 47.
    if (with_note && (as_one || c == 0)) available = std::fmin(available, note_top - 3);
    double lowest_before = -INFINITY;
    double lowest_after = -INFINITY;
    double previous = -INFINITY;
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
      if (!as_one && f.lines[i].column != c) continue;
      const double moved = f.lines[i].baseline - before.lines[i].baseline;
      RC_ASSERT(moved >= 0);
      if (vj == VJ::top || (as_one && vj == VJ::justify)) RC_ASSERT(moved == 0);
      // Order is checked within one column even for a block, as each column starts again near the
      // top.
      if (f.lines[i].column == c) {
        RC_ASSERT(f.lines[i].baseline >= previous);
        previous = f.lines[i].baseline;
      }
      lowest_before = std::fmax(lowest_before, before.lines[i].baseline + 2);
      lowest_after = std::fmax(lowest_after, f.lines[i].baseline + 2);
    }
    // A column that fits must still fit, give or take rounding; one already past its limit has no
    // free space and must stay exactly where it was. A column without lines keeps -INFINITY and
    // passes the first check.
    if (lowest_before <= available) RC_ASSERT(lowest_after <= available + 1e-9);
    else RC_ASSERT(lowest_after == lowest_before);
  }
}

TEST(FinishVerticalJustification, FootnotesTablesAndDropCapsCount) {
  // A note at 80 with space before 6: the column ends at 74, not 100.
  FrameText f;
  f.lines = {line(0, 0, 10), line(0, 0, 30)};
  // The drop cap has its own box and baseline, which must move by the same 34 as its line: box top
  // 2 to 36, baseline 10 to 44.
  f.lines[0].drop_cap = DropCap{{0, 2, 20, 12}, 3, 10};
  PlacedNote n;
  n.top = 80;
  n.column = 0;
  f.notes.push_back(n);
  // Higher up, but in column 1. Counted for column 0 it would put the limit at 50 - 6 = 44, and
  // the lines would move by only 4.
  PlacedNote elsewhere = n;
  elsewhere.top = 50;
  elsewhere.column = 1;
  f.notes.push_back(elsewhere);
  TableFrag t;
  // The table reaches y 40, below the second line's own bottom of 32. Measuring lines alone would
  // give a shift of 42 and push the table to 82, into the note at 80.
  t.line = 1;
  t.column = 0;
  t.rect = {0, 32, 100, 40};
  f.tables.push_back(t);
  vertical_justify(f, spec_of(doc::VerticalJustification::bottom), false, false, 6);
  // Lowest bottom is the table's 40: free 74 − 40 = 34.
  EXPECT_DOUBLE_EQ(f.lines[0].baseline, 44);
  EXPECT_DOUBLE_EQ(f.lines[1].baseline, 64);
  EXPECT_DOUBLE_EQ(f.lines[0].drop_cap->baseline, 44);
  EXPECT_DOUBLE_EQ(f.lines[0].drop_cap->box.y0, 36);
  EXPECT_DOUBLE_EQ(f.tables[0].rect.y0, 66);
  // Spanning notes limit every column.
  FrameText g;
  g.lines = {line(0, 1, 10)};
  g.notes.push_back(n);
  // The note is stored with column 0 and the line is in column 1, so the spanning flag is what
  // makes it count: limit 74, line bottom 12, shift 62.
  vertical_justify(g, spec_of(doc::VerticalJustification::bottom), false, true, 6);
  EXPECT_DOUBLE_EQ(g.lines[0].baseline, 72);
}

TEST(FinishColumnRules, TintIsLimitedToZeroToOne) {
  // NaN compares false with every number, so ordinary limiting does not settle it; the expected
  // result is the full tint of 1.
  const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.3f, 0.3f}, {NAN, 1.0f}, {INFINITY, 1.0f}};
  for (const auto& [tint, drawn] : cases) {
    SCOPED_TRACE(tint);
    FrameSpec s = spec_of(doc::VerticalJustification::top);
    s.options.column_rule = true;
    s.options.column_rule_tint = tint;
    s.options.column_rule_color = "Red";
    FrameText f;
    f.lines = {line(0, 0, 10), line(1, 1, 10)};
    const std::vector<geom::Rect> cols = {{0, 0, 100, 100}, {110, 0, 210, 100}};
    column_rules(f, s, cols);
    ASSERT_EQ(f.decos.size(), 1u);
    EXPECT_FLOAT_EQ(f.decos[0].tint, drawn);
    EXPECT_EQ(f.decos[0].color, "Red");
  }
  // spec_of leaves the column rule option at its default, and the same lines and columns then give
  // no rule.
  FrameSpec off = spec_of(doc::VerticalJustification::top);
  FrameText f;
  f.lines = {line(0, 0, 10), line(1, 1, 10)};
  const std::vector<geom::Rect> cols = {{0, 0, 100, 100}, {110, 0, 210, 100}};
  column_rules(f, off, cols);
  EXPECT_TRUE(f.decos.empty());
}

// Keeps are judged on runs, the lines a paragraph has in one column of one frame. With keeps of 2,
// a split into 2 and 1 lines breaks the rule at the end and 1 and 2 at the start. The flag then
// goes on the paragraph's lines in both runs, not just the short one.
TEST(FinishKeeps, ViolationsFlagEveryLineOfTheParagraph) {
  struct Case {
    std::string_view name;
    ParaKeeps keeps;
    // (paragraph, column) per line, all in frame 0; paragraph 0 is the one tested.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> lines;
    bool flagged;
  };
  ParaKeeps together{.keep_together = true, .keep_all = true};
  ParaKeeps first_last{.keep_together = true, .keep_first = 2, .keep_last = 2};
  // The next paragraph needs two lines in the column where this one ends, unless it is not split
  // at all: a next paragraph of one whole line passes.
  ParaKeeps with_next{.keep_with_next = 2};
  // Taken as 1, these ask for no more than each side of a split has anyway.
  ParaKeeps zero_counts{.keep_together = true, .keep_first = 0, .keep_last = 0};
  const Case cases[] = {
      {"keep all lines, split", together, {{0, 0}, {0, 1}}, true},
      {"keep all lines, not split", together, {{0, 0}, {0, 0}}, false},
      {"2 and 2 lines, keeps of 2", first_last, {{0, 0}, {0, 0}, {0, 1}, {0, 1}}, false},
      {"2 and 1 lines, keeps of 2", first_last, {{0, 0}, {0, 0}, {0, 1}}, true},
      {"1 and 2 lines, keeps of 2", first_last, {{0, 0}, {0, 1}, {0, 1}}, true},
      {"keeps of 0 count as 1", zero_counts, {{0, 0}, {0, 1}}, false},
      {"keep with next: next starts in another column", with_next, {{0, 0}, {1, 1}, {1, 1}}, true},
      {"keep with next: next split with one line here", with_next, {{0, 0}, {1, 0}, {1, 1}}, true},
      {"keep with next: next split with two lines here", with_next, {{0, 0}, {1, 0}, {1, 0}, {1, 1}}, false},
      {"keep with next: next not split", with_next, {{0, 0}, {1, 0}}, false},
      {"keep with next: no next paragraph", with_next, {{0, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameList frames(1);
    for (const auto& [p, col] : c.lines) frames.mut(0).lines.push_back(line(p, col, 10));
    const std::vector<ParaKeeps> paras = {c.keeps, ParaKeeps{}};
    keep_violations(frames, paras);
    // Paragraph 1 has no keeps, so its lines stay unflagged even where they are the reason
    // paragraph 0 is flagged.
    for (const Line& l : frames[0].lines) EXPECT_EQ(l.keep_violation, l.para == 0 && c.flagged) << l.para;
  }
  // Runs are counted per frame too: the same column index in the next frame is another run.
  FrameList frames(2);
  frames.mut(0).lines = {line(0, 0, 10)};
  frames.mut(1).lines = {line(0, 0, 10)};
  const std::vector<ParaKeeps> paras = {together};
  keep_violations(frames, paras);
  EXPECT_TRUE(frames[0].lines[0].keep_violation);
  EXPECT_TRUE(frames[1].lines[0].keep_violation);
}

// Frames [first, end) composed again, the rest taken over with the flags they had: the flags come
// out as a check of every frame gives, also on lines outside the range whose paragraph's keeps read
// it, and lines of paragraphs that read nothing there are not read or written.
TEST(FinishKeeps, ARangeComposedAgainFlagsAsTheWholeCheck) {
  using Lines = std::vector<std::vector<std::pair<std::uint64_t, std::uint32_t>>>;
  struct Case {
    std::string_view name;
    std::vector<ParaKeeps> paras;
    // Per frame, (paragraph, column) per line, before and after frames [first, end) changed.
    Lines before, after;
    std::size_t first, end;
  };
  const ParaKeeps plain{};
  const ParaKeeps together{.keep_together = true, .keep_all = true};
  const ParaKeeps first_two{.keep_together = true, .keep_first = 2};
  const Case cases[] = {
      {"a paragraph split across the range", {plain, together, plain},
       {{{0, 0}}, {{1, 0}, {1, 0}}, {{2, 0}}, {{2, 0}}},
       {{{0, 0}}, {{1, 0}}, {{1, 0}, {2, 0}}, {{2, 0}}}, 1, 3},
      // Paragraph 0 keeps with the next two lines and began before the range: its next now has two
      // lines in its first column, so its lines in frame 0 lose the flag.
      {"keep with next read by a paragraph begun before the range", {ParaKeeps{.keep_with_next = 2}, plain, plain},
       {{{0, 0}, {0, 0}}, {{0, 0}, {1, 0}}, {{1, 0}, {1, 0}, {2, 0}}},
       {{{0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 0}}, {{1, 0}, {2, 0}}}, 1, 3},
      // Paragraph 1 now keeps its first two lines together; its last line stands past an empty frame.
      {"an empty frame between runs", {plain, first_two, plain},
       {{{0, 0}}, {{1, 0}}, {}, {{1, 0}, {2, 0}}},
       {{{0, 0}}, {{1, 0}, {1, 0}}, {}, {{1, 0}, {2, 0}}}, 1, 2},
      {"nothing composed in the range", {together, together}, {{{0, 0}}, {{0, 0}}}, {{{0, 0}}, {}}, 1, 2},
  };
  const auto frames_of = [](const Lines& lists) {
    FrameList frames(lists.size());
    for (std::size_t f = 0; f < lists.size(); ++f)
      for (const auto& [p, col] : lists[f]) frames.mut(f).lines.push_back(line(p, col, 10));
    return frames;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameList old = frames_of(c.before);
    keep_violations(old, c.paras);
    // Taken over: the frames outside the range are the old ones, flags and all.
    FrameList now = frames_of(c.after);
    // These frames bring flags worked out before the change. The ranged check has to rewrite the
    // ones that no longer hold, which the comparison with the whole check shows.
    for (std::size_t f = 0; f < now.size(); ++f)
      if (f < c.first || f >= c.end) now.share(f, old, f);
    FrameList whole = frames_of(c.after);
    keep_violations(whole, c.paras);
    keep_violations(now, c.paras, c.first, c.end);
    bool changed_outside = false;
    for (std::size_t f = 0; f < now.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      ASSERT_EQ(now[f].lines.size(), whole[f].lines.size());
      for (std::size_t k = 0; k < now[f].lines.size(); ++k) {
        EXPECT_EQ(now[f].lines[k].keep_violation, whole[f].lines[k].keep_violation) << "line " << k;
        if ((f < c.first || f >= c.end) && k < old[f].lines.size())
          changed_outside = changed_outside || old[f].lines[k].keep_violation != whole[f].lines[k].keep_violation;
      }
    }
    // The cases where a flag outside the range changes do test that it is written.
    if (c.name != "a paragraph split across the range" && c.name != "nothing composed in the range") {
      EXPECT_TRUE(changed_outside);
    }
  }
  // Paragraph 3, two frames past the range, reads nothing in it: its lines are not read or written
  // (the whole check flags them).
  const std::vector<ParaKeeps> paras = {plain, plain, plain, together};
  const Lines far = {{{0, 0}}, {{1, 0}}, {{2, 0}}, {{3, 0}, {3, 1}}};
  FrameList whole = frames_of(far);
  keep_violations(whole, paras);
  EXPECT_TRUE(whole[3].lines[0].keep_violation);
  // Built anew, so its flags start clear. Paragraph 3 breaks its keep by standing in two columns
  // of frame 3, so a ranged check that reached that far would set the flag.
  FrameList ranged = frames_of(far);
  keep_violations(ranged, paras, 1, 2);
  EXPECT_FALSE(ranged[3].lines[0].keep_violation);
}

TEST(FinishObjects, PositionsByKind) {
  using P = doc::AnchorPosition;
  FrameSpec s = spec_of(doc::VerticalJustification::top, 300);
  // Text area, page and margins have different edges, so a wrong reference gives a different
  // number. The text area's centre is (120, 180).
  s.rect = {20, 30, 220, 330};
  s.page = 0;
  s.page_rects_known = true;
  s.page_bounds = {-40, -50, 560, 750};
  s.page_margins = {0, 0, 500, 700};
  const std::vector<geom::Rect> cols = {{20, 30, 110, 330}, {130, 30, 220, 330}};
  Line l = line(0, 1, 100);
  // Set to the second column above, since the helper puts column 1 at 110 to 210. An object 20
  // wide centred here starts at 130 + (90 - 20) / 2 = 165.
  l.x0 = 130;
  l.x1 = 220;
  PlacedObject placed;
  placed.mark_x = 150;
  struct Case {
    std::string_view name;
    P position;
    bool right_page;
    geom::Point at;
  };
  // Point obj of the object is laid on point ref of the reference area, counted in rows of three
  // from the top left: 0 is top left, 2 top right, 4 the centre, 8 bottom right. So 4 on 4 gives x
  // 120 - 10 + 5 = 115 and y 180 - 5 + 7 = 182.
  const auto custom = [](doc::AnchorRelative x, doc::AnchorRelative y, std::uint8_t obj, std::uint8_t ref, double dx,
                         double dy, bool keep = false, bool spine = false) {
    P p;
    p.kind = P::Custom{x, y, dx, dy, obj, ref, keep, spine};
    return p;
  };
  using R = doc::AnchorRelative;
  // The object is 20 wide and 10 high.
  const Case cases[] = {
      {"inline: at the mark, bottom y_offset above the baseline", P{P::Inline{3}}, false, {150, 100 - 3 - 10}},
      {"above the line, centred", P{P::AboveLine{doc::AnchorAlign::center, 1, 4}}, false, {165, 100 - 8 - 4 - 10}},
      {"above the line, right", P{P::AboveLine{doc::AnchorAlign::right, 1, 4}}, false, {200, 78}},
      {"custom 4 on 4 in the text frame, moved by its offsets", custom(R::text_frame, R::text_frame, 4, 4, 5, 7),
       false, {120 - 10 + 5, 180 - 5 + 7}},
      {"custom bottom right on the page's bottom right", custom(R::page_edge, R::page_margin, 8, 8, 0, 0), false,
       {540, 690}},
      {"custom at the anchor", custom(R::anchor, R::anchor, 0, 0, 1, 2), false, {151, 102}},
      {"custom in the anchor line's column", custom(R::column_edge, R::column_edge, 0, 2, 0, 0), false, {220, 30}},
      {"spine relative on a right page mirrors", custom(R::text_frame, R::text_frame, 0, 0, 5, 0, false, true), true,
       {220 - 5 - 20, 30}},
      {"spine relative on a left page does not", custom(R::text_frame, R::text_frame, 0, 0, 5, 0, false, true),
       false, {25, 30}},
      {"kept within the column", custom(R::text_frame, R::page_edge, 0, 8, 0, 0, true), false, {220, 320}},
      {"reference points past 8 take the last row", custom(R::text_frame, R::text_frame, 0, 200, 0, 0), false,
       {220, 330}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::AnchoredObject o;
    o.position = c.position;
    // Matters to the spine-relative cases: on a right page the offset of 5 runs inward from the
    // right edge, 220 - 5 - 20 = 195, and on a left page from the left, 20 + 5 = 25.
    s.right_page = c.right_page;
    // In the case kept within the column, only y is held back: the page bottom 750 becomes 330 -
    // 10 = 320, while x stays at 220 although the object then ends at 240, past the column.
    const geom::Point at = object_position(o, 20, 10, placed, l, s, cols);
    EXPECT_DOUBLE_EQ(at.x, c.at.x);
    EXPECT_DOUBLE_EQ(at.y, c.at.y);
  }
  // Off the pages, the text area stands in for the page.
  s.page.reset();
  doc::AnchoredObject o;
  // The page rectangles are still filled in and marked as known. With no page set they are not
  // used, or the result would be (-40, 0).
  o.position = custom(R::page_edge, R::page_margin, 0, 0, 0, 0);
  const geom::Point at = object_position(o, 20, 10, placed, l, s, cols);
  EXPECT_DOUBLE_EQ(at.x, 20);
  EXPECT_DOUBLE_EQ(at.y, 30);
}

TEST(Finish, FillsTheResultAndPositionsObjectsAfterJustification) {
  doc::Story story = doc::Story::with_text(doc::StoryId{7}, "abc", doc::ParaFormat{});
  story.rev = 12;
  story.objects.push_back(doc::AnchoredObject{});
  ComposedStory result;
  result.frames.resize(1);
  result.frames.mut(0).lines = {line(0, 0, 10, 0, 3)};
  PlacedObject o;
  // Index picks the object in story.objects, and line picks the line of this frame whose baseline
  // the object takes, so both must be in range.
  o.index = 0;
  o.line = 0;
  o.mark_x = 4;
  result.frames.mut(0).objects.push_back(o);
  // Bottom justification gives the line a real move: its bottom is at 12, so 88 is free and the
  // baseline goes from 10 to 98.
  const std::vector<FrameSpec> specs = {spec_of(doc::VerticalJustification::bottom)};
  const std::vector<std::vector<geom::Rect>> cols = {{{0, 0, 210, 100}}};
  const std::vector<std::optional<parabox::ParaBox>> boxes(1);
  // One entry for the story's single paragraph, since keeps are looked up by a line's paragraph
  // number.
  const std::vector<ParaKeeps> keeps(1);
  std::vector<RunStyle> styles(2);
  styles[1].fill = "Blue";
  finish(result, Inputs{.story = story, .specs = specs, .columns = cols, .boxes = boxes, .paras = keeps}, styles);
  EXPECT_EQ(result.story, doc::StoryId{7});
  EXPECT_EQ(result.revision, 12u);
  EXPECT_EQ(result.text_len, 3u);
  EXPECT_EQ(result.styles, styles);
  EXPECT_EQ(result.frames[0].end, 3u);
  // Used height before justification; the object follows the moved line.
  EXPECT_DOUBLE_EQ(result.frames[0].depth, 12);
  EXPECT_DOUBLE_EQ(result.frames[0].lines[0].baseline, 98);
  EXPECT_DOUBLE_EQ(result.frames[0].objects[0].position.y, 98);
  EXPECT_DOUBLE_EQ(result.frames[0].objects[0].baseline, 98);
}

}  // namespace
}  // namespace vt::compose::finish
