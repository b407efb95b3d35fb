// The frame cursor's moves against a plain scan of the frame list, on random threads; the column
// rectangles and the clipping of a column as tables.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>

#include "compose/cursor.h"
#include "doc/document.h"

namespace vt::compose {
namespace {

// Property tests build a random thread and cursor, run a move on a copy, and compare the result
// with the untouched cursor through the check_* helpers and scan_for_page. Those helpers restate
// the rules without calling the cursor, so a changed rule has to be changed in both places. Table
// tests then fix exact numbers for column rectangles, page breaks and clipping. Throughout, a
// frame index equal to the number of frames means the position past the end of the thread.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

FrameSpec frame_on(std::optional<std::uint64_t> page, std::uint32_t columns = 1) {
  FrameSpec f;
  f.page = page;
  f.options.columns = columns;
  f.rect = {0, 0, 300, 400};
  return f;
}

// `columns[i]` holds the rectangles of `frames[i]`, so both lists have the same length. Frames
// added or altered after `columns` is filled would leave it stale.
struct Thread {
  doc::Document document;
  std::vector<FrameSpec> frames;
  std::vector<std::vector<geom::Rect>> columns;
};

Thread gen_thread() {
  Thread t;
  // The upper bound of inRange is exclusive: 0 to 7 frames, so the empty thread is covered too.
  const int n = *rc::gen::inRange(0, 8);
  for (int i = 0; i < n; ++i) {
    std::optional<std::uint64_t> page;
    // About one frame in four is on no page. Page indices 0 to 5 come in no order and may repeat,
    // which gives the searches same-page neighbours to skip.
    if (*rc::gen::inRange(0, 4) != 0) page = *rc::gen::inRange<std::uint64_t>(0, 6);
    t.frames.push_back(frame_on(page, *rc::gen::inRange<std::uint32_t>(1, 4)));
  }
  // Sections shift page numbers so that page parity and page index parity differ.
  const int sections = *rc::gen::inRange(0, 3);
  for (int i = 0; i < sections; ++i) {
    doc::Section s;
    s.start = *rc::gen::inRange<std::uint64_t>(0, 6);
    if (*rc::gen::arbitrary<bool>()) s.start_number = *rc::gen::inRange<std::uint32_t>(1, 10);
    t.document.sections.push_back(s);
  }
  // Computed last, once the frames are complete; false asks for left-to-right order.
  t.columns = frame_columns(t.frames, false);
  return t;
}

// Fields that a move should reset mostly start away from their reset values, so a forgotten reset
// shows up. Fixed numbers such as 6, 50 and 9 serve this as well as random ones.
Cursor gen_cursor(const Thread& t) {
  Cursor c;
  // The + 1 lets the cursor also start past the last frame. There are no columns to index there,
  // so the column is then 0.
  c.frame = *rc::gen::inRange<std::size_t>(0, t.frames.size() + 1);
  c.column = c.frame < t.frames.size() ? *rc::gen::inRange<std::size_t>(0, t.columns[c.frame].size()) : 0;
  c.has_line = *rc::gen::arbitrary<bool>();
  c.last_baseline = *rc::gen::inRange(0, 400);
  c.last_descent = 3;
  c.last_leading = *rc::gen::inRange(1, 30);
  c.last_cjk = *rc::gen::arbitrary<bool>();
  c.last_aki_below = *rc::gen::arbitrary<bool>();
  c.last_cjk_offset = -2;
  c.last_pos = {*rc::gen::inRange(0, 20), 4.0};
  c.space_before = 6;
  c.y = 50;
  c.frame_lines = 9;
  c.break_split = *rc::gen::arbitrary<bool>();
  c.break_key = 3;
  c.break_column = 1;
  c.limit_key = 11;
  c.frame_key = *rc::gen::inRange<ParaKey>(0, 5);
  c.grid = {true, 0, 0};
  set_limit(c.limits, SpanKey{{0, 1}}, true, 99);
  if (*rc::gen::arbitrary<bool>()) {
    // The span carries line metrics of its own, different from the cursor's, so check_next_column
    // can tell which of the two a new column took over.
    SpanState s;
    s.span_bottom = 120;
    s.line = {false, 110, 4, 14, true, true, 1.5, {8, 2}, 5, 30.0};
    c.span = s;
  }
  if (*rc::gen::arbitrary<bool>()) {
    SplitState s;
    s.count = 3;
    s.inside_gutter = 6;
    s.first_para = 7;
    s.line = {true, 1, 2, 3, true, true, 4, {5, 6}, 2, std::nullopt};
    s.top = 77;
    s.sub_column = 2;
    s.lines = 5;
    // Key 99 lies outside the 0 to 4 drawn for `frame_key`, so a move that leaves the split's key
    // alone cannot pass by chance.
    s.key = 99;
    c.split = s;
  }
  return c;
}

// The frame a page search lands on, by a plain scan.
std::size_t scan_for_page(const Thread& t, std::size_t from, Parity parity) {
  const std::size_t n = t.frames.size();
  // From past the end or from a frame on no page there is no current page, so no frame is skipped
  // for being on the same one.
  const auto here = from < n ? t.frames[from].page : std::nullopt;
  for (std::size_t f = from + 1; f < n; ++f) {
    const auto page = t.frames[f].page;
    // Tested before parity: a frame on no page has no number to check and ends the search for any
    // parity.
    if (!page) return f;
    if (here && *page == *here) continue;
    // The comparison relies on the enum values: odd must be 1 and even 0, matching the remainder
    // of the page number.
    if (parity != Parity::any && t.document.page_number(*page) % 2 != static_cast<unsigned>(parity)) continue;
    return f;
  }
  return n;
}

// The frame restart: per-frame state reset, the line metrics kept for the next baseline.
void check_restarted(const Cursor& before, const Cursor& after) {
  RC_ASSERT(after.column == 0u);
  RC_ASSERT(!after.has_line);
  RC_ASSERT(!after.last_cjk);
  RC_ASSERT(!after.last_aki_below);
  RC_ASSERT(!after.break_split);
  RC_ASSERT(!after.span.has_value());
  // Limits are looked up under `limit_key`, so a new frame starts with the key that `frame_key`
  // held before the move.
  RC_ASSERT(after.limit_key == before.frame_key);
  RC_ASSERT(after.frame_lines == 0u);
  RC_ASSERT(after.space_before == 0.0);
  RC_ASSERT(!after.y.has_value());
  RC_ASSERT(after.last_baseline == before.last_baseline);
  RC_ASSERT(after.last_leading == before.last_leading);
  RC_ASSERT(after.last_pos == before.last_pos);
  RC_ASSERT(after.frame_key == before.frame_key);
  RC_ASSERT(after.limits == before.limits);
  RC_ASSERT(after.split.has_value() == before.split.has_value());
  // An open split survives the restart with its count and first paragraph, but its position starts
  // over.
  if (after.split) {
    const SplitState& s = *after.split;
    RC_ASSERT(!s.line.has_line && !s.line.last_cjk);
    // The expected metrics come from the cursor, not from the split's own older line state.
    RC_ASSERT(s.line.last_baseline == before.last_baseline && s.line.last_leading == before.last_leading);
    RC_ASSERT(s.line.last_pos == before.last_pos);
    RC_ASSERT(s.key == before.frame_key);
    RC_ASSERT(s.top == 0.0 && s.sub_column == 0u && s.lines == 0u && s.line.space_before == 0.0);
    RC_ASSERT(s.count == before.split->count && s.first_para == before.split->first_para);
  }
}

void check_next_column(const Thread& t, const Cursor& before, const Cursor& after) {
  const std::size_t n = t.frames.size();
  // Past the end the move still counts up the column and leaves the frame alone; testing that
  // first also keeps the index in range. In a frame of three columns, column 1 stays in the frame
  // (2 < 3) and column 2 leaves it (3 < 3 fails).
  const bool stays = before.frame >= n || before.column + 1 < t.columns[before.frame].size();
  if (!stays) {
    RC_ASSERT(after.frame == before.frame + 1);
    check_restarted(before, after);
    return;
  }
  RC_ASSERT(after.frame == before.frame);
  RC_ASSERT(after.column == before.column + 1);
  RC_ASSERT(after.span == before.span);
  RC_ASSERT(after.frame_lines == before.frame_lines);
  // Below a span, a new column starts from the line state stored with the span, not from the last
  // line of the column just left.
  if (before.span) {
    const LineState& from = before.span->line;
    // Required to be true, not equal to the stored flag: the span itself counts as text above the
    // column's first line.
    RC_ASSERT(after.has_line);
    RC_ASSERT(after.last_baseline == from.last_baseline);
    RC_ASSERT(after.last_leading == from.last_leading);
    RC_ASSERT(after.last_cjk == from.last_cjk);
    RC_ASSERT(after.last_pos == from.last_pos);
    RC_ASSERT(after.space_before == from.space_before);
    RC_ASSERT(after.last_descent == from.last_descent);
    RC_ASSERT(after.last_aki_below == from.last_aki_below);
    RC_ASSERT(after.last_cjk_offset == from.last_cjk_offset);
    // The stored `y` is the one part of the span's line state that is not carried over.
    RC_ASSERT(!after.y.has_value());
  } else {
    RC_ASSERT(!after.has_line && !after.last_cjk && after.space_before == 0.0);
    RC_ASSERT(after.last_baseline == before.last_baseline);
  }
  if (after.split) {
    RC_ASSERT(after.split->line.has_line == after.has_line);
    RC_ASSERT(after.split->line.last_cjk == after.last_cjk);
    RC_ASSERT(after.split->line.space_before == after.space_before);
    RC_ASSERT(after.split->line.last_baseline == after.last_baseline);
    RC_ASSERT(after.split->key == after.frame_key);
    RC_ASSERT(after.split->count == before.split->count);
    // A baseline of 110 with a first `last_pos` value of 8 puts the split's top at 118.
    RC_ASSERT(after.split->top == after.last_baseline + after.last_pos.first);
    RC_ASSERT(after.split->sub_column == 0u && after.split->lines == 0u);
  }
}

const std::vector<BreakKind> k_kinds = {BreakKind::none, BreakKind::column,   BreakKind::frame,
                                        BreakKind::page, BreakKind::odd_page, BreakKind::even_page};

RC_GTEST_PROP(Cursor, EveryBreakLandsWhereAScanOfTheThreadSays, ()) {
  const Thread t = gen_thread();
  const Cursor before = gen_cursor(t);
  const BreakKind kind = *rc::gen::elementOf(k_kinds);
  const std::size_t n = t.frames.size();
  Cursor c = before;
  c.start(kind, t.columns, t.frames, t.document);
  RC_ASSERT(c.frame <= n);
  switch (kind) {
    case BreakKind::none: RC_ASSERT(c == before); break;
    case BreakKind::column: check_next_column(t, before, c); break;
    case BreakKind::frame:
      // The clamp covers a cursor already past the end: it stays there, yet its state is still
      // restarted.
      RC_ASSERT(c.frame == std::min(before.frame + 1, n));
      check_restarted(before, c);
      break;
    default: {
      const Parity p = kind == BreakKind::page ? Parity::any : kind == BreakKind::odd_page ? Parity::odd : Parity::even;
      RC_ASSERT(c.frame == scan_for_page(t, before.frame, p));
      check_restarted(before, c);
    }
  }
}

// At a column top, column, frame and page breaks leave the whole cursor unchanged. Odd and even
// breaks move it just when the current page has the wrong parity.
RC_GTEST_PROP(Cursor, BreaksAtAColumnTopMoveOnlyForPageParity, ()) {
  const Thread t = gen_thread();
  Cursor before = gen_cursor(t);
  before.has_line = false;
  const BreakKind kind = *rc::gen::elementOf(k_kinds);
  Cursor c = before;
  c.apply_break(kind, t.columns, t.frames, t.document);
  const std::size_t n = t.frames.size();
  const bool parity_kind = kind == BreakKind::odd_page || kind == BreakKind::even_page;
  const unsigned want = kind == BreakKind::odd_page ? 1 : 0;
  // A frame on no page, or a position past the end, never counts as wrong, so the cursor stays.
  // The order of the tests guards both the index and the dereference.
  const bool wrong = before.frame < n && t.frames[before.frame].page &&
                     t.document.page_number(*t.frames[before.frame].page) % 2 != want;
  if (!parity_kind || !wrong) {
    RC_ASSERT(c == before);
  } else {
    RC_ASSERT(c.frame == scan_for_page(t, before.frame, static_cast<Parity>(want)));
    check_restarted(before, c);
  }
  // With text in the column the break is `start`'s.
  before.has_line = true;
  Cursor with_text = before;
  Cursor started = before;
  with_text.apply_break(kind, t.columns, t.frames, t.document);
  started.start(kind, t.columns, t.frames, t.document);
  RC_ASSERT(with_text == started);
}

// Frames of 2, 3 and 1 columns take 6 steps. The column check inside the loop would catch a step
// that runs off a frame's last column without changing frame.
RC_GTEST_PROP(Cursor, ColumnStepsWalkEveryColumnOnceThenStopPastTheEnd, ()) {
  const Thread t = gen_thread();
  Cursor c;
  std::size_t total = 0;
  for (const auto& cols : t.columns) total += cols.size();
  std::size_t steps = 0;
  while (c.frame < t.frames.size()) {
    RC_ASSERT(c.column < t.columns[c.frame].size());
    c.next_column(t.columns);
    ++steps;
  }
  RC_ASSERT(steps == total);
  // Further moves of three kinds must leave the frame index at the end instead of counting on.
  c.next_column(t.columns);
  c.start(BreakKind::frame, t.columns, t.frames, t.document);
  c.next_page(t.frames, t.document, Parity::odd);
  RC_ASSERT(c.frame == t.frames.size());
}

TEST(FrameSpec, Columns) {
  struct Case {
    const char* name;
    std::uint32_t count;
    doc::ColumnsKind kind;
    double width, gutter, column_width;
    std::size_t want_count;
    // The left and right edges of the last column, where an error in width or gutter adds up the
    // most.
    double want_x0_last, want_x1_last;
  };
  using K = doc::ColumnsKind;
  // Fixed width: the last of three columns starts at 2 * (40 + 12) = 104 and ends at 144, beyond
  // the width of 100. Even division: (100 - 10) / 2 = 45, so the second column starts at 55. With
  // gutters of 2 * 30 in a width of 20, the column width stops at 0 and the last column is empty
  // at 60.
  const Case cases[] = {
      {"zero reads as one", 0, K::fixed_number, 300, 12, 0, 1, 0, 300},
      {"500 reads as 216", 500, K::fixed_number, 300, 0, 0, 216, 300 - 300.0 / 216, 300},
      {"fixed width runs past the frame", 3, K::fixed_width, 100, 12, 40, 3, 104, 144},
      {"fixed width of 0 divides evenly", 2, K::fixed_width, 100, 10, 0, 2, 55, 100},
      {"flexible width divides evenly", 2, K::flexible_width, 100, 10, 40, 2, 55, 100},
      {"gutters wider than the frame", 3, K::fixed_number, 20, 30, 0, 3, 60, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSpec f;
    f.rect = {0, 10, c.width, 90};
    f.options.columns = c.count;
    f.options.columns_kind = c.kind;
    f.options.gutter = c.gutter;
    f.options.column_width = c.column_width;
    const auto cols = f.columns();
    ASSERT_EQ(cols.size(), c.want_count);
    // The horizontal edges come from divisions such as 300 / 216 and need a tolerance; the
    // vertical ones are the frame's own and must match exactly.
    EXPECT_NEAR(cols.back().x0, c.want_x0_last, 1e-9);
    EXPECT_NEAR(cols.back().x1, c.want_x1_last, 1e-9);
    for (const auto& r : cols) {
      EXPECT_GE(r.width(), 0.0);
      EXPECT_EQ(r.y0, 10.0);
      EXPECT_EQ(r.y1, 90.0);
    }
  }
  FrameSpec f;
  f.rect = {0, 0, 100, 50};
  f.options.columns = 3;
  f.options.columns_kind = doc::ColumnsKind::fixed_width;
  f.options.gutter = 12;
  f.options.column_width = 40;
  const auto cols = f.columns();
  EXPECT_EQ(cols[0].x0, 0.0);
  EXPECT_EQ(cols[1].x0, 52.0);
  EXPECT_EQ(cols[2].x0, 104.0);
}

// Frame 1 is vertical and frame 2 has a single column, so the story's direction must not change
// either; just frame 0 has its columns reversed.
TEST(FrameSpec, RightToLeftStoriesFillHorizontalFramesFromTheRight) {
  std::vector<FrameSpec> frames = {frame_on(0, 2), frame_on(0, 2), frame_on(0, 1)};
  frames[1].vertical = true;
  const auto rtl = frame_columns(frames, true);
  const auto ltr = frame_columns(frames, false);
  EXPECT_GT(rtl[0][0].x0, rtl[0][1].x0);
  EXPECT_LT(ltr[0][0].x0, ltr[0][1].x0);
  EXPECT_EQ(rtl[1], ltr[1]);
  EXPECT_EQ(rtl[2], ltr[2]);
}

TEST(Cursor, PageBreaks) {
  doc::Document d;  // page numbers are index + 1
  struct Case {
    const char* name;
    std::vector<std::optional<std::uint64_t>> pages;
    std::size_t from;
    bool has_line;
    BreakKind kind;
    // The expected frame index; a value equal to the number of pages listed means past the end.
    std::size_t want;
  };
  // In pages {1, 1, 2}, index 1 is page number 2, so an odd break has to move: frame 1 is on the
  // same page, and frame 2 with number 3 is taken. In {0, 2, 3} the numbers are 1, 3 and 4, so an
  // even break passes over frame 1.
  const Case cases[] = {
      {"past two frames on the same page", {0, 0, 0, 1}, 0, true, BreakKind::page, 3},
      {"no other page: overset", {0, 0, 0}, 0, true, BreakKind::page, 3},
      {"a frame on no page stops the search", {0, 0, std::nullopt, 1}, 0, true, BreakKind::page, 2},
      {"from a frame on no page, the next frame", {std::nullopt, 4}, 0, true, BreakKind::page, 1},
      {"odd page at a column top on an odd page stays", {0, 1, 2}, 0, false, BreakKind::odd_page, 0},
      {"odd page at a column top on an even page moves", {1, 1, 2}, 0, false, BreakKind::odd_page, 2},
      {"odd page with text skips to the next odd page", {0, 1, 2}, 0, true, BreakKind::odd_page, 2},
      {"even page skips pages of the other parity", {0, 2, 3}, 0, true, BreakKind::even_page, 2},
      {"page break at a column top does nothing", {0, 1}, 0, false, BreakKind::page, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FrameSpec> frames;
    for (const auto& p : c.pages) frames.push_back(frame_on(p));
    const auto columns = frame_columns(frames, false);
    Cursor cur;
    cur.frame = c.from;
    cur.has_line = c.has_line;
    cur.apply_break(c.kind, columns, frames, d);
    EXPECT_EQ(cur.frame, c.want);
  }
}

TEST(Cursor, ClipKeepsTheBottomAtOrBelowTheTop) {
  struct Case {
    const char* name;
    std::optional<double> span_bottom;
    std::optional<double> limit;
    double want_top, want_bottom;
  };
  // The span's bottom moves the top down, but no further than the column's bottom: 500 becomes
  // 400. A limit moves the bottom up, but no higher than that top: 80 below a span ending at 120
  // gives an empty column at 120.
  const Case cases[] = {
      {"nothing in force", std::nullopt, std::nullopt, 0, 400},
      {"below a span", 120.0, std::nullopt, 120, 400},
      {"a span below the column's bottom", 500.0, std::nullopt, 400, 400},
      {"a limit", std::nullopt, 300.0, 0, 300},
      {"a limit above the span's bottom", 120.0, 80.0, 120, 120},
      {"a NaN limit is ignored", 120.0, k_nan, 120, 400},
      {"an infinite limit lifts nothing", std::nullopt, k_inf, 0, 400},
      {"a limit of minus infinity", std::nullopt, -k_inf, 0, 0},
      {"a NaN span bottom", k_nan, std::nullopt, 0, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cursor cur;
    cur.frame = 2;
    cur.limit_key = 5;
    if (c.span_bottom) {
      cur.span.emplace();
      cur.span->span_bottom = *c.span_bottom;
    }
    if (c.limit) set_limit(cur.limits, SpanKey{{2, 5}}, true, *c.limit);
    // Same key 5 but frame 1: a lookup by key alone could bring the bottom up to 10.
    set_limit(cur.limits, SpanKey{{1, 5}}, true, 10);  // another frame's limit
    const geom::Rect r = cur.clip({10, 0, 60, 400});
    EXPECT_EQ(r.x0, 10.0);
    EXPECT_EQ(r.x1, 60.0);
    EXPECT_EQ(r.y0, c.want_top);
    EXPECT_EQ(r.y1, c.want_bottom);
  }
  // The input already has its bottom, 20, above its top, 50; the result must not be inverted even
  // with no span or limit set.
  Cursor upside_down;
  const geom::Rect r = upside_down.clip({0, 50, 10, 20});
  EXPECT_GE(r.y1, r.y0);
}

TEST(Cursor, ClipFallsBackToTheBreakKeyFromTheBreakColumnOn) {
  Cursor cur;
  cur.frame = 0;
  cur.limit_key = 1;
  cur.break_key = 4;
  cur.break_column = 2;
  // Stored under the break key 4, while nothing is stored under the limit key 1, so the fallback
  // is what decides the first four results.
  set_limit(cur.limits, SpanKey{{0, 4}}, true, 200);
  struct Case {
    bool split;
    std::size_t column;
    double want;
  };
  // The fallback needs both the split flag and a column at or after 2. Column 1, or a cleared
  // flag, leaves the bottom at 400.
  for (const Case c : {Case{true, 2, 200}, Case{true, 3, 200}, Case{true, 1, 400}, Case{false, 2, 400}}) {
    SCOPED_TRACE(testing::Message() << c.split << " column " << c.column);
    cur.break_split = c.split;
    cur.column = c.column;
    EXPECT_EQ(cur.clip({0, 0, 10, 400}).y1, c.want);
  }
  // The current key's own limit comes first.
  set_limit(cur.limits, SpanKey{{0, 1}}, true, 300);
  cur.break_split = true;
  EXPECT_EQ(cur.clip({0, 0, 10, 400}).y1, 300.0);
}

TEST(Cursor, LineStateRoundTrips) {
  Cursor c;
  const LineState s{true, 12, 3, 14, true, true, -1.5, {2, 3}, 6, 40.0};
  c.set_line_state(s);
  EXPECT_EQ(c.line_state(), s);
  // Named fields are checked as well, since two matching mistakes in storing and reading would
  // still round-trip.
  EXPECT_EQ(c.last_cjk_offset, -1.5);
  EXPECT_EQ(c.y, 40.0);
}

}  // namespace
}  // namespace vt::compose
