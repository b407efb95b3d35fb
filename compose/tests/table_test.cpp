// Table placement with a fake cell composer whose lines have set heights, so that every row and
// fragment can be worked out by hand; random tables against the flow's invariants; the stroke rule
// against a model of it; hit tests and carets on placed cells.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <map>
#include <thread>

#include "compose/composed.h"
#include "compose/cursor.h"
#include "compose/frame_record.h"
#include "compose/table.h"
#include "doc/para_attrs.h"

namespace vt::compose::table {
namespace {

doc::Table grid(std::size_t nrows, std::vector<double> widths) {
  doc::Table t;
  t.id = 7;
  t.rows.resize(nrows);
  for (double w : widths) t.columns.push_back({w});
  t.cells.resize(nrows * widths.size());
  for (auto& c : t.cells) c.insets = {0, 0, 0, 0};
  for (auto& r : t.rows) r.height = 0;
  t.options.space_before = 4;
  t.options.space_after = 2;
  return t;
}

// Cells compose to lines of given heights (baseline at the line's bottom, descent 0).
struct FakeComposer {
  std::map<const doc::Story*, std::vector<double>> lines;
  std::map<const doc::Story*, bool> overset;
  int calls = 0;
  double reserve = 0;

  void set(const doc::Table& t, std::size_t r, std::size_t c, std::vector<double> heights) {
    lines[&t.cell(r, c)->text] = std::move(heights);
  }

  TableServices services() {
    TableServices s;
    s.compose = [this](const doc::Story& story, const FrameSpec&) {
      ++calls;
      ComposedStory out = ComposedStory::empty(doc::StoryId{1});
      out.frames.emplace_back();
      double y = 0;
      std::uint64_t pos = 0;
      if (auto it = lines.find(&story); it != lines.end()) {
        for (double h : it->second) {
          Line l;
          y += h;
          l.baseline = y;
          l.ascent = h;
          l.start = pos;
          l.end = pos += 5;
          out.frames.mut(out.frames.size() - 1).lines.push_back(l);
        }
      }
      if (overset.contains(&story)) out.overset = pos;
      return std::make_shared<const ComposedStory>(std::move(out));
    };
    s.notes_area = [](std::span<const geom::Rect> cols, std::size_t i) -> std::optional<geom::Rect> {
      if (cols.empty()) return std::nullopt;
      return cols[std::min(i, cols.size() - 1)];
    };
    s.notes_reserve = [this](std::size_t, std::size_t, double) { return reserve; };
    return s;
  }
};

// Frames of equal columns, each column 200 wide and `height` tall.
struct Thread {
  std::vector<FrameSpec> frames;
  std::vector<std::vector<geom::Rect>> columns;
  FrameList composed;
  Cursor cursor;

  Thread(std::vector<std::size_t> cols_per_frame, double height) {
    for (std::size_t n : cols_per_frame) {
      frames.emplace_back();
      auto& cols = columns.emplace_back();
      for (std::size_t i = 0; i < n; ++i) cols.push_back({i * 220.0, 0, i * 220.0 + 200, height});
    }
    composed.resize(frames.size());
  }

  bool place(const doc::Table& t, FakeComposer& fake, const doc::ParaProps& props = {}) {
    return place_table({&t, 30, 2, &props}, frames, columns, cursor, composed, fake.services());
  }

  std::vector<const TableFrag*> frags() const {
    std::vector<const TableFrag*> out;
    for (const auto& f : composed)
      for (const auto& t : f.tables) out.push_back(&t);
    return out;
  }
};

// (row, repeated) of each distinct row entry, read back from the cells of column 0.
std::vector<std::pair<std::size_t, bool>> rows_of(const TableFrag& f) {
  std::vector<std::pair<std::size_t, bool>> out;
  for (const auto& c : f.cells)
    if (c.col == 0) out.emplace_back(c.row, c.repeated);
  return out;
}

const PlacedCell& cell_at(const TableFrag& f, std::size_t r, std::size_t c) {
  for (const auto& pc : f.cells)
    if (pc.row == r && pc.col == c) return pc;
  throw std::runtime_error("no such placed cell");
}

TEST(TablePlace, WidthsScaleAndAlign) {
  struct Case {
    doc::Align align;
    std::vector<double> widths;
    double left, right;
    bool rtl;
    double c0x0, c0x1, c1x0, c1x1;
  };
  const Case cases[] = {
      // Wider than the column less the indents: scaled to fill it exactly, no offset.
      {doc::Align::center, {100, 200}, 10, 10, false, 10, 70, 70, 190},
      {doc::Align::right, {100, 200}, 10, 10, false, 10, 70, 70, 190},
      // Narrower: never widened; the alignment moves it.
      {doc::Align::left, {50, 50}, 0, 0, false, 0, 50, 50, 100},
      {doc::Align::center, {50, 50}, 0, 0, false, 50, 100, 100, 150},
      {doc::Align::center_justified, {50, 50}, 20, 0, false, 60, 110, 110, 160},
      {doc::Align::right, {50, 50}, 0, 30, false, 70, 120, 120, 170},
      {doc::Align::right_justified, {50, 50}, 0, 0, false, 100, 150, 150, 200},
      {doc::Align::fully_justified, {50, 50}, 5, 0, false, 5, 55, 55, 105},
      {doc::Align::towards_spine, {50, 50}, 0, 0, false, 0, 50, 50, 100},
      // Right to left: the first column at the right.
      {doc::Align::left, {40, 60}, 0, 0, true, 60, 100, 0, 60},
  };
  for (const Case& k : cases) {
    doc::Table t = grid(1, k.widths);
    if (k.rtl) t.options.direction = doc::TextDirection::right_to_left;
    doc::ParaProps props;
    props.align = k.align;
    props.left_indent = k.left;
    props.right_indent = k.right;
    FakeComposer fake;
    Thread th({1}, 500);
    ASSERT_TRUE(th.place(t, fake, props));
    const auto frags = th.frags();
    ASSERT_EQ(frags.size(), 1u);
    const auto& a = cell_at(*frags[0], 0, 0).rect;
    const auto& b = cell_at(*frags[0], 0, 1).rect;
    EXPECT_DOUBLE_EQ(a.x0, k.c0x0) << static_cast<int>(k.align);
    EXPECT_DOUBLE_EQ(a.x1, k.c0x1) << static_cast<int>(k.align);
    EXPECT_DOUBLE_EQ(b.x0, k.c1x0) << static_cast<int>(k.align);
    EXPECT_DOUBLE_EQ(b.x1, k.c1x1) << static_cast<int>(k.align);
    EXPECT_DOUBLE_EQ(frags[0]->rect.x0, std::min(a.x0, b.x0));
    EXPECT_DOUBLE_EQ(frags[0]->rect.x1, std::max(a.x1, b.x1));
  }
}

TEST(TablePlace, RowHeightsAndSpans) {
  // Rows 0: atLeast 10 holding 30 of text under 2 + 3 insets; 1: exactly 10 holding 30;
  // 2 and 3 spanned by a cell of 50 in column 0.
  struct Case {
    doc::RowHeightMode mode2, mode3;
    double h2, h3;
  };
  using M = doc::RowHeightMode;
  const Case cases[] = {
      {M::at_least, M::at_least, 10, 40},  // the shortfall goes to the lowest row that may grow
      {M::at_least, M::exactly, 40, 10},
      {M::exactly, M::at_least, 10, 40},
      {M::exactly, M::exactly, 10, 10},  // lost
  };
  for (const Case& k : cases) {
    doc::Table t = grid(4, {50, 50});
    for (auto& r : t.rows) r.height = 10;
    t.rows[1].mode = M::exactly;
    t.rows[2].mode = k.mode2;
    t.rows[3].mode = k.mode3;
    t.cell_mut(0, 1)->insets = {2, 0, 3, 0};
    t.cell_mut(2, 0)->row_span = 2;
    FakeComposer fake;
    fake.set(t, 0, 1, {10, 20});
    fake.set(t, 1, 0, {30});
    fake.set(t, 2, 0, {25, 25});
    Thread th({1}, 1000);
    ASSERT_TRUE(th.place(t, fake));
    // Every owner cell is composed once; the covered (3, 0) is not.
    EXPECT_EQ(fake.calls, 7);
    const TableFrag& f = *th.frags().at(0);
    EXPECT_DOUBLE_EQ(cell_at(f, 0, 0).rect.height(), 35);
    EXPECT_DOUBLE_EQ(cell_at(f, 1, 0).rect.height(), 10);
    EXPECT_TRUE(cell_at(f, 1, 0).overset);
    EXPECT_FALSE(cell_at(f, 0, 1).overset);
    EXPECT_DOUBLE_EQ(cell_at(f, 2, 1).rect.height(), k.h2);
    EXPECT_DOUBLE_EQ(cell_at(f, 3, 1).rect.height(), k.h3);
    const PlacedCell& span = cell_at(f, 2, 0);
    EXPECT_DOUBLE_EQ(span.rect.height(), k.h2 + k.h3);
    EXPECT_EQ(span.overset, k.h2 + k.h3 < 50);
    EXPECT_DOUBLE_EQ(f.rect.y1, 35 + 10 + k.h2 + k.h3);
  }
}

TEST(TablePlace, OversetMarginAndTruncatedCopy) {
  struct Case {
    double second;
    bool overset;
  };
  for (const Case k : {Case{5.01, false}, Case{5.02, true}}) {
    doc::Table t = grid(1, {50});
    t.rows[0] = {10, doc::RowHeightMode::exactly, doc::RowKind::body};
    t.cell_mut(0, 0)->vj = doc::VerticalJustification::bottom;
    FakeComposer fake;
    fake.set(t, 0, 0, {5, k.second});
    Thread th({1}, 100);
    ASSERT_TRUE(th.place(t, fake));
    const PlacedCell& c = cell_at(*th.frags().at(0), 0, 0);
    EXPECT_EQ(c.overset, k.overset);
    if (!k.overset) {
      EXPECT_EQ(c.composition->frames[0].lines.size(), 2u);
      EXPECT_FALSE(c.composition->is_overset());
      continue;
    }
    // The copy keeps the line that fits and is overset from the first dropped line.
    EXPECT_EQ(c.composition->frames[0].lines.size(), 1u);
    EXPECT_EQ(c.composition->overset, std::optional<std::uint64_t>(5));
    EXPECT_EQ(c.composition->frames[0].end, 5u);
    // No spare room: a bottom-justified overset cell is not moved.
    EXPECT_DOUBLE_EQ(c.origin.y, 0);
  }
}

TEST(TablePlace, VerticalJustificationOffsets) {
  using V = doc::VerticalJustification;
  const std::pair<V, double> cases[] = {{V::top, 0}, {V::center, 15}, {V::bottom, 30}, {V::justify, 0}};
  for (const auto& [vj, dy] : cases) {
    doc::Table t = grid(1, {50});
    t.rows[0].height = 50;
    t.cell_mut(0, 0)->insets = {4, 3, 6, 2};
    t.cell_mut(0, 0)->vj = vj;
    FakeComposer fake;
    fake.set(t, 0, 0, {10});
    Thread th({1}, 100);
    ASSERT_TRUE(th.place(t, fake));
    const PlacedCell& c = cell_at(*th.frags().at(0), 0, 0);
    EXPECT_DOUBLE_EQ(c.origin.x, 3);
    EXPECT_DOUBLE_EQ(c.origin.y, 4 + dy);
    EXPECT_EQ(c.inner, (geom::Rect{3, 4, 48, 44}));
  }
}

// Header row 10, five body rows of 30, footer row 10; columns 100 tall.
doc::Table long_table() {
  doc::Table t = grid(7, {50, 50});
  for (auto& r : t.rows) r = {30, doc::RowHeightMode::exactly, doc::RowKind::body};
  t.rows[0] = {10, doc::RowHeightMode::exactly, doc::RowKind::header};
  t.rows[6] = {10, doc::RowHeightMode::exactly, doc::RowKind::footer};
  return t;
}

TEST(TablePlace, FlowRepeatsHeaderAndFooterRows) {
  struct Case {
    bool header, footer;
    std::vector<std::vector<std::pair<std::size_t, bool>>> rows;
    std::size_t end_frame;
    double end_y;
  };
  const Case cases[] = {
      {true, true,
       {{{0, false}, {1, false}, {2, false}, {6, true}},
        {{0, true}, {3, false}, {4, false}, {6, true}},
        {{0, true}, {5, false}, {6, false}}},
       1, 50},
      // Without repeats the footer room is still kept in every column: row 3 would fit the first.
      {false, false, {{{0, false}, {1, false}, {2, false}}, {{3, false}, {4, false}, {5, false}, {6, false}}}, 0, 100},
  };
  for (const Case& k : cases) {
    doc::Table t = long_table();
    t.options.repeat_header = k.header;
    t.options.repeat_footer = k.footer;
    FakeComposer fake;
    Thread th({2, 2}, 100);
    ASSERT_TRUE(th.place(t, fake));
    const auto frags = th.frags();
    ASSERT_EQ(frags.size(), k.rows.size());
    for (std::size_t i = 0; i < frags.size(); ++i) {
      EXPECT_EQ(rows_of(*frags[i]), k.rows[i]) << i;
      EXPECT_EQ(frags[i]->first, i == 0);
      EXPECT_EQ(frags[i]->last, i + 1 == frags.size());
      EXPECT_DOUBLE_EQ(frags[i]->rect.y0, 0);
      EXPECT_EQ(frags[i]->column, static_cast<std::int32_t>(i % 2));
      EXPECT_EQ(&th.composed[i / 2].tables[i % 2], frags[i]);
    }
    // Each fragment's line record stands for it in its frame's line list.
    for (const auto& ft : th.composed) {
      for (const auto& f : ft.tables) {
        const Line& l = ft.lines.at(f.line);
        EXPECT_EQ(l.start, 30u);
        EXPECT_EQ(l.end, 33u);
        EXPECT_EQ(l.para, 2u);
        EXPECT_DOUBLE_EQ(l.baseline, f.rect.y1);
        EXPECT_DOUBLE_EQ(l.ascent, f.rect.height());
        EXPECT_EQ(l.para_first, f.first);
        EXPECT_EQ(l.para_last, f.last);
        EXPECT_EQ(l.column, static_cast<std::uint32_t>(f.column));
        EXPECT_TRUE(l.glyphs.empty());
      }
    }
    // The cursor stands below the table with its space after pending.
    EXPECT_EQ(th.cursor.frame, k.end_frame);
    EXPECT_TRUE(th.cursor.has_line);
    EXPECT_DOUBLE_EQ(th.cursor.last_baseline, k.end_y);
    EXPECT_DOUBLE_EQ(th.cursor.space_before, 2);
  }
}

TEST(TablePlace, StartsBelowContentOrMovesOnWhole) {
  doc::Table t = long_table();
  FakeComposer fake;
  {
    // Room for the header and one block below the content: the table starts there.
    Thread th({2}, 100);
    th.cursor.has_line = true;
    th.cursor.last_baseline = 20;
    th.cursor.last_pos.first = 3;
    th.cursor.space_before = 1;
    ASSERT_TRUE(th.place(t, fake) == false);  // five blocks do not fit two columns
    const auto frags = th.frags();
    ASSERT_FALSE(frags.empty());
    EXPECT_DOUBLE_EQ(frags[0]->rect.y0, 28);
    EXPECT_EQ(rows_of(*frags[0]), (std::vector<std::pair<std::size_t, bool>>{{0, false}, {1, false}, {6, true}}));
  }
  {
    // No block fits below the content: nothing is left behind, header rows included.
    Thread th({2, 2}, 100);
    th.cursor.has_line = true;
    th.cursor.last_baseline = 60;
    ASSERT_TRUE(th.place(t, fake));
    EXPECT_TRUE(th.composed[0].tables.front().column == 1);
    const TableFrag& f = th.composed[0].tables.front();
    EXPECT_TRUE(f.first);
    EXPECT_EQ(rows_of(f).front(), (std::pair<std::size_t, bool>{0, false}));
    EXPECT_DOUBLE_EQ(f.rect.y0, 0);
  }
}

TEST(TablePlace, BlocksAtTheTopOfAnEmptyColumn) {
  struct Case {
    double block;
    double reserve;
    bool has_line;
    bool placed;
    std::size_t frags;
  };
  // The footer that finds no room below such a block goes to the next column.
  const Case cases[] = {
      {95, 0, false, true, 2},    // fits only without the footer room: placed anyway
      {100.005, 0, false, true, 2},  // the 0.01 margin
      {100.02, 0, false, false, 0},  // taller than the column
      {95, 5, false, false, 0},   // footnotes reserve room: it moves on, and runs out of frames
      {95, 0, true, true, 2},     // content above it: not at the top, so it moves to the next frame
  };
  for (const Case& k : cases) {
    doc::Table t = grid(2, {50});
    t.rows[0] = {k.block, doc::RowHeightMode::exactly, doc::RowKind::body};
    t.rows[1] = {10, doc::RowHeightMode::exactly, doc::RowKind::footer};
    FakeComposer fake;
    fake.reserve = k.reserve;
    Thread th({1, 1, 1}, 100);
    th.cursor.has_line = k.has_line;
    EXPECT_EQ(th.place(t, fake), k.placed) << k.block;
    const auto frags = th.frags();
    ASSERT_EQ(frags.size(), k.frags) << k.block;
    if (k.frags == 0) continue;
    const std::size_t at = k.has_line ? 1 : 0;
    EXPECT_EQ(th.composed[at].tables.size(), 1u);
    EXPECT_EQ(rows_of(th.composed[at].tables[0]), (std::vector<std::pair<std::size_t, bool>>{{0, false}}));
    EXPECT_EQ(rows_of(th.composed[at + 1].tables.at(0)), (std::vector<std::pair<std::size_t, bool>>{{1, false}}));
    EXPECT_DOUBLE_EQ(th.composed[at + 1].tables[0].rect.y1, 10);
  }
}

// Columns from 72 to 720 (648 tall); rows given as (height, kind); fragments as their rows and
// bottoms, or none when the table cannot be placed.
TEST(TablePlace, FootersNeverHangBelowTheColumn) {
  using Rows = std::vector<std::pair<std::size_t, bool>>;
  struct Case {
    const char* what;
    std::vector<std::pair<double, doc::RowKind>> rows;
    bool repeat;
    std::vector<std::pair<Rows, double>> frags;
  };
  const auto H = doc::RowKind::header, B = doc::RowKind::body, F = doc::RowKind::footer;
  const Case cases[] = {
      {"the final footer moves to the next column", {{600, B}, {100, F}}, false,
       {{{{0, false}}, 672}, {{{1, false}}, 172}}},
      {"a repeated footer is left out where it does not fit", {{600, B}, {30, B}, {100, F}}, true,
       {{{{0, false}}, 672}, {{{1, false}, {2, false}}, 202}}},
      {"the header repeats above the moved footer", {{40, H}, {560, B}, {100, F}}, true,
       {{{{0, false}, {1, false}}, 672}, {{{0, true}, {2, false}}, 212}}},
      {"and is left out when the two do not fit", {{60, H}, {500, B}, {600, F}}, true,
       {{{{0, false}, {1, false}}, 632}, {{{2, false}}, 672}}},
      {"a footer taller than the column", {{100, B}, {649, F}}, true, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    doc::Table t = grid(k.rows.size(), {50});
    for (std::size_t r = 0; r < k.rows.size(); ++r) t.rows[r] = {k.rows[r].first, doc::RowHeightMode::exactly, k.rows[r].second};
    t.options.repeat_header = t.options.repeat_footer = k.repeat;
    FakeComposer fake;
    Thread th({1, 1, 1}, 720);
    for (auto& cols : th.columns) cols[0].y0 = 72;
    EXPECT_EQ(th.place(t, fake), !k.frags.empty());
    const auto frags = th.frags();
    ASSERT_EQ(frags.size(), k.frags.size());
    for (std::size_t i = 0; i < frags.size(); ++i) {
      EXPECT_EQ(rows_of(*frags[i]), k.frags[i].first) << i;
      EXPECT_DOUBLE_EQ(frags[i]->rect.y0, 72) << i;
      EXPECT_DOUBLE_EQ(frags[i]->rect.y1, k.frags[i].second) << i;
      EXPECT_EQ(frags[i]->first, i == 0);
      EXPECT_EQ(frags[i]->last, i + 1 == frags.size());
    }
  }
}

TEST(TablePlace, SpanningRowsStayTogether) {
  doc::Table t = grid(4, {50, 50});
  for (auto& r : t.rows) r = {30, doc::RowHeightMode::exactly, doc::RowKind::body};
  t.cell_mut(1, 1)->row_span = 2;
  FakeComposer fake;
  Thread th({3}, 80);
  ASSERT_TRUE(th.place(t, fake));
  const auto frags = th.frags();
  ASSERT_EQ(frags.size(), 3u);
  EXPECT_EQ(rows_of(*frags[0]), (std::vector<std::pair<std::size_t, bool>>{{0, false}}));
  EXPECT_EQ(rows_of(*frags[1]), (std::vector<std::pair<std::size_t, bool>>{{1, false}, {2, false}}));
  EXPECT_DOUBLE_EQ(cell_at(*frags[1], 1, 1).rect.height(), 60);
}

TEST(TablePlace, NoBodyRowsAndFailures) {
  doc::Table t = grid(2, {50});
  t.rows[0] = {40, doc::RowHeightMode::exactly, doc::RowKind::header};
  t.rows[1] = {40, doc::RowHeightMode::exactly, doc::RowKind::footer};
  FakeComposer fake;
  {
    // Below content it fits: placed there.
    Thread th({1}, 100);
    th.cursor.has_line = true;
    th.cursor.last_baseline = 10;
    ASSERT_TRUE(th.place(t, fake));
    EXPECT_DOUBLE_EQ(th.frags().at(0)->rect.y0, 14);
    EXPECT_DOUBLE_EQ(th.frags().at(0)->rect.y1, 94);
  }
  {
    // It does not fit there: the whole table moves on to the next frame.
    Thread th({1, 1}, 100);
    th.cursor.has_line = true;
    th.cursor.last_baseline = 90;
    ASSERT_TRUE(th.place(t, fake));
    ASSERT_EQ(th.frags().size(), 1u);
    ASSERT_EQ(th.composed[1].tables.size(), 1u);
    EXPECT_DOUBLE_EQ(th.frags()[0]->rect.y0, 0);
    EXPECT_DOUBLE_EQ(th.frags()[0]->rect.y1, 80);
  }
  {
    // Taller than an empty column: not placed.
    Thread th({1, 1}, 79);
    EXPECT_FALSE(th.place(t, fake));
    EXPECT_TRUE(th.frags().empty());
  }

  doc::Table empty = grid(0, {50});
  Thread th2({1}, 100);
  EXPECT_FALSE(th2.place(empty, fake));
  doc::Table narrow = grid(1, {});
  EXPECT_FALSE(th2.place(narrow, fake));
  th2.cursor.frame = 1;  // past the last frame
  EXPECT_FALSE(th2.place(t, fake));
  EXPECT_TRUE(th2.frags().empty());
}

TEST(TablePlace, ShiftAndContentBottom) {
  doc::Table t = grid(2, {50, 50});
  for (auto& r : t.rows) r.height = 20;
  FakeComposer fake;
  Thread th({2}, 100);
  ASSERT_TRUE(th.place(t, fake));
  TableFrag f = th.composed[0].tables.at(0);
  const TableFrag before = f;
  f.shift(0);
  EXPECT_EQ(f, before);
  f.shift(7.5);
  EXPECT_DOUBLE_EQ(f.rect.y0, before.rect.y0 + 7.5);
  EXPECT_DOUBLE_EQ(f.rect.y1, before.rect.y1 + 7.5);
  for (std::size_t i = 0; i < f.cells.size(); ++i) {
    EXPECT_DOUBLE_EQ(f.cells[i].rect.y0, before.cells[i].rect.y0 + 7.5);
    EXPECT_DOUBLE_EQ(f.cells[i].inner.y1, before.cells[i].inner.y1 + 7.5);
    EXPECT_DOUBLE_EQ(f.cells[i].origin.y, before.cells[i].origin.y + 7.5);
    EXPECT_DOUBLE_EQ(f.cells[i].rect.x0, before.cells[i].rect.x0);
  }
  ASSERT_FALSE(f.strokes.empty());
  for (std::size_t i = 0; i < f.strokes.size(); ++i) {
    EXPECT_DOUBLE_EQ(f.strokes[i].p0.y, before.strokes[i].p0.y + 7.5);
    EXPECT_DOUBLE_EQ(f.strokes[i].p1.y, before.strokes[i].p1.y + 7.5);
  }
  EXPECT_EQ(content_bottom(th.composed[0], std::nullopt), std::optional<double>(40));
  EXPECT_EQ(content_bottom(th.composed[0], 0u), std::optional<double>(40));
  EXPECT_EQ(content_bottom(th.composed[0], 1u), std::nullopt);
}

TEST(TablePlace, FootnotesAndObjectsInCells) {
  doc::Table t = grid(1, {50, 50});
  t.cell_mut(0, 0)->insets = {0, 0, 6, 0};
  std::vector<double> asked;
  TableServices services;
  services.note_space_before = 5;
  // Cell 0: a line with its bottom at 20 and a note placed at the foot of the tall cell frame;
  // cell 1: a line of 10 whose inline object reaches 40, and a custom one reaching 90.
  services.compose = [&](const doc::Story& story, const FrameSpec& spec) {
    asked.push_back(spec.rect.y1);
    ComposedStory out = ComposedStory::empty(doc::StoryId{1});
    FrameText& f = out.frames.emplace_back();
    Line l;
    l.baseline = &story == &t.cell(0, 0)->text ? 12 : 10;
    l.descent = &story == &t.cell(0, 0)->text ? 8 : 0;
    f.lines.push_back(l);
    if (&story == &t.cell(0, 0)->text) {
      PlacedNote n;
      n.top = spec.rect.y1 - 30;
      n.bottom = spec.rect.y1;
      f.notes.push_back(n);
    } else {
      for (double bottom : {40.0, 90.0}) {
        PlacedObject o;
        o.position.y = bottom - 10;
        o.height = 10;
        o.box = {0, bottom - 10, 5, bottom};
        f.objects.push_back(o);
      }
    }
    return std::make_shared<const ComposedStory>(std::move(out));
  };
  std::size_t objects_seen = 0;
  services.custom_anchor = [&](const doc::Item&) { return objects_seen++ % 2 == 1; };
  Thread th({1}, 1000);
  ASSERT_TRUE(place_table({&t, 0, 0, nullptr}, th.frames, th.columns, th.cursor, th.composed, services));
  // The noted cell is composed again exactly as tall as its text and notes: 30 + 20 + 5.
  EXPECT_EQ(asked, (std::vector<double>{1'000'000, 55, 1'000'000}));
  const TableFrag& f = th.composed[0].tables.at(0);
  // Its content reaches the note's bottom (55) plus the bottom inset: 61; the other cell's line
  // is raised to 40 by the inline object, and the custom one does not count.
  EXPECT_DOUBLE_EQ(f.rect.height(), 61);
  // Counted, the second object makes the row 90 tall.
  services.custom_anchor = nullptr;
  Thread again({1}, 1000);
  ASSERT_TRUE(place_table({&t, 0, 0, nullptr}, again.frames, again.columns, again.cursor, again.composed, services));
  EXPECT_DOUBLE_EQ(again.composed[0].tables.at(0).rect.height(), 90);
}

TEST(TablePlace, ObjectSearchDescendsIntoCells) {
  doc::Table t = grid(1, {50, 50});
  t.rows[0].height = 20;
  t.cell_mut(0, 1)->insets = {3, 4, 0, 0};
  FakeComposer fake;
  Thread th({1}, 100);
  ASSERT_TRUE(th.place(t, fake));
  std::vector<std::pair<geom::Point, std::uint32_t>> visited;
  const auto xf = geom::Affine::scale(2);
  const auto record = [&](const ComposedStory&, const geom::Affine& m, std::uint32_t depth) {
    visited.emplace_back(m * geom::Point{1, 1}, depth);
    return visited.size() == 2;
  };
  EXPECT_TRUE(search_cells(th.composed[0], xf, 3, record));
  // The cell's point (1, 1) lies at origin + (1, 1) in the frame, then scaled with the frame.
  EXPECT_EQ(visited, (std::vector<std::pair<geom::Point, std::uint32_t>>{{{2, 2}, 4}, {{110, 8}, 4}}));
  visited.clear();
  EXPECT_FALSE(search_cells(th.composed[0], geom::Affine{}, 0, [&](const ComposedStory& c, const geom::Affine& m,
                                                                     std::uint32_t d) { return record(c, m, d) && false; }));
  EXPECT_EQ(visited.size(), 2u);
}

// Cell stories hold tables, so composition recurses through placement: a table nested as deep as
// documents allow (32) composes on a worker thread.
TEST(TablePlace, DeeplyNestedTablesOnAWorkerThread) {
  constexpr std::size_t depth = 33;
  std::vector<doc::Table> chain;
  chain.reserve(depth);
  for (std::size_t i = 0; i < depth; ++i) {
    chain.push_back(grid(1, {100}));
    chain.back().cell_mut(0, 0)->insets = {1, 1, 1, 1};
  }
  std::map<const doc::Story*, const doc::Table*> nested;
  for (std::size_t i = 0; i + 1 < depth; ++i) nested[&chain[i].cell(0, 0)->text] = &chain[i + 1];
  TableServices services;
  std::size_t deepest = 0;
  std::size_t level = 0;
  services.compose = [&](const doc::Story& story, const FrameSpec& spec) {
    ComposedStory out = ComposedStory::empty(doc::StoryId{1});
    out.frames.emplace_back();
    const auto it = nested.find(&story);
    if (it == nested.end()) {
      Line l;
      l.baseline = 10;
      out.frames.mut(0).lines.push_back(l);
    } else {
      std::vector<FrameSpec> frames{spec};
      std::vector<std::vector<geom::Rect>> columns{{spec.rect}};
      Cursor cursor;
      ++level;
      deepest = std::max(deepest, level);
      EXPECT_TRUE(place_table({it->second, 0, 0, nullptr}, frames, columns, cursor, out.frames, services));
      --level;
    }
    return std::make_shared<const ComposedStory>(std::move(out));
  };
  bool ok = false;
  std::thread worker([&] {
    Thread th({1}, 1000);
    ok = place_table({&chain[0], 0, 0, nullptr}, th.frames, th.columns, th.cursor, th.composed, services);
    // Each level adds its two insets around the innermost line.
    if (ok) {
      EXPECT_DOUBLE_EQ(th.composed[0].tables.at(0).rect.height(), 10 + 2.0 * depth);
    }
  });
  worker.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(deepest, depth - 1);
}

// [SECTION] Random tables against the flow's invariants.

RC_GTEST_PROP(TablePlace, RowsFlowOnceInOrderInWholeBlocks, ()) {
  const std::size_t nhead = *rc::gen::inRange<std::size_t>(0, 3);
  const std::size_t nbody = *rc::gen::inRange<std::size_t>(0, 9);
  const std::size_t nfoot = *rc::gen::inRange<std::size_t>(0, 3);
  const std::size_t nrows = nhead + nbody + nfoot;
  RC_PRE(nrows > 0);
  doc::Table t = grid(nrows, {40, 40, 40});
  for (std::size_t r = 0; r < nrows; ++r) {
    doc::Row& row = t.rows[r];
    row.kind = r < nhead ? doc::RowKind::header : r < nhead + nbody ? doc::RowKind::body : doc::RowKind::footer;
    row.mode = *rc::gen::arbitrary<bool>() ? doc::RowHeightMode::exactly : doc::RowHeightMode::at_least;
    row.height = *rc::gen::inRange(1, 60);
  }
  // Column 0 stays unmerged so that it names every placed row; spans elsewhere make the blocks.
  for (std::size_t r = 0; r < nrows; ++r) {
    for (std::size_t c = 1; c < 3; ++c) {
      if (t.owner(r, c) != doc::GridPos{r, c} || *rc::gen::inRange(0, 4) != 0) continue;
      t.cell_mut(r, c)->row_span = *rc::gen::inRange<std::uint32_t>(0, 4);
      t.cell_mut(r, c)->col_span = *rc::gen::inRange<std::uint32_t>(0, 3);
    }
  }
  t.options.repeat_header = *rc::gen::arbitrary<bool>();
  t.options.repeat_footer = *rc::gen::arbitrary<bool>();
  FakeComposer fake;
  for (std::size_t r = 0; r < nrows; ++r)
    if (*rc::gen::inRange(0, 3) == 0) fake.set(t, r, 0, {static_cast<double>(*rc::gen::inRange(1, 40))});
  const std::size_t nframes = *rc::gen::inRange<std::size_t>(1, 4);
  std::vector<std::size_t> per_frame;
  for (std::size_t f = 0; f < nframes; ++f) per_frame.push_back(*rc::gen::inRange<std::size_t>(1, 3));
  Thread th(per_frame, 100);
  std::map<std::pair<std::size_t, std::size_t>, double> col_height;
  for (std::size_t f = 0; f < nframes; ++f) {
    for (auto& rect : th.columns[f]) {
      rect.y1 = *rc::gen::inRange(20, 160);
      col_height[{f, &rect - th.columns[f].data()}] = rect.y1;
    }
  }
  if (*rc::gen::arbitrary<bool>()) {
    th.cursor.has_line = true;
    th.cursor.last_baseline = *rc::gen::inRange(0, 60);
  }
  const bool ok = th.place(t, fake);

  const auto [b0, b1] = t.body_rows();
  const auto owners = t.owners();
  // Rows j and j + 1 belong to one block while a cell at or above j spans across them.
  const auto joined_after = [&](std::size_t j) {
    for (std::size_t r = 0; r <= j; ++r)
      for (std::size_t c = 0; c < 3; ++c)
        if (owners[r * 3 + c] == doc::GridPos{r, c} && r + std::max<std::uint32_t>(t.cell(r, c)->row_span, 1) > j + 1)
          return true;
    return false;
  };
  std::vector<std::size_t> seen;
  for (std::size_t f = 0; f < th.composed.size(); ++f) {
    for (const TableFrag& frag : th.composed[f].tables) {
      const auto rows = rows_of(frag);
      RC_ASSERT(!rows.empty());
      std::size_t body_seen = 0;
      std::optional<std::size_t> last_body;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto [r, rep] = rows[i];
        const bool header = r < b0;
        const bool footer = r >= b1;
        if (rep) {
          // Repeats stand only at a continuation's top or a closed column's bottom.
          RC_ASSERT(header || footer);
          if (header) RC_ASSERT(!frag.first && body_seen == 0 && t.options.repeat_header);
          if (footer) {
            RC_ASSERT(!frag.last && t.options.repeat_footer);
            for (std::size_t j = i; j < rows.size(); ++j) RC_ASSERT(rows[j].first >= b1);
          }
          continue;
        }
        if (footer) RC_ASSERT(frag.last);
        if (!header && !footer) {
          // No block is split: a fragment's body starts and ends at block boundaries.
          if (body_seen == 0) RC_ASSERT(r == b0 || !joined_after(r - 1));
          ++body_seen;
          last_body = r;
        }
        seen.push_back(r);
      }
      if (last_body) RC_ASSERT(*last_body + 1 == b1 || !joined_after(*last_body));
      // Nothing of a fragment lies below its column's bottom.
      const double h = col_height.at({f, static_cast<std::size_t>(frag.column)});
      RC_ASSERT(frag.rect.y1 <= h + 0.01 + 1e-9);
      for (const auto& pc : frag.cells) RC_ASSERT(pc.rect.y1 <= h + 0.01 + 1e-9);
    }
  }
  // Every row once and in order: all of them when placed, a leading run of them otherwise.
  for (std::size_t i = 0; i < seen.size(); ++i) RC_ASSERT(seen[i] == i);
  if (ok) {
    RC_ASSERT(seen.size() == nrows);
    RC_ASSERT(th.cursor.frame < nframes);
  } else if (th.cursor.frame < nframes) {
    // Refused in a column the frames still hold: a block with the header rows above it, or the
    // footer rows (with the header rows when there is no body), are taller than that column.
    const double h = col_height.at({th.cursor.frame, th.cursor.column});
    RC_ASSERT(!th.cursor.has_line);
    // Row heights by hand: only column 0 holds text, one line each, without insets; spanning
    // cells are empty and never grow a row.
    std::vector<double> heights(nrows);
    for (std::size_t r = 0; r < nrows; ++r) {
      const auto it = fake.lines.find(&t.cell(r, 0)->text);
      const double content = it == fake.lines.end() ? 0 : it->second.front();
      heights[r] = t.rows[r].mode == doc::RowHeightMode::exactly ? t.rows[r].height
                                                                 : std::max<double>(t.rows[r].height, content);
    }
    double header_h = 0;
    if (th.frags().empty() || t.options.repeat_header)
      for (std::size_t r = 0; r < b0; ++r) header_h += heights[r];
    double footer_h = 0;
    for (std::size_t r = b1; r < nrows; ++r) footer_h += heights[r];
    bool too_tall = footer_h > h + 0.01 || (b0 == b1 && header_h + footer_h > h + 0.01);
    double block = 0;
    for (std::size_t j = b0; j < b1; ++j) {
      block += heights[j];
      if (j + 1 < b1 && joined_after(j)) continue;
      too_tall = too_tall || header_h + block > h + 0.01;
      block = 0;
    }
    RC_ASSERT(too_tall);
  }
}

// [SECTION] Strokes.

doc::CellStroke stroke_of(double weight, std::string color = "[Black]") {
  doc::CellStroke s;
  s.weight = weight;
  s.color = std::move(color);
  return s;
}

TEST(TableStrokes, BoundaryRuleAgainstModel) {
  struct Side {
    bool defined, override_;
    std::int32_t priority;
    bool visible;
  };
  std::vector<Side> sides;
  for (bool d : {false, true})
    for (bool o : {false, true})
      for (std::int32_t p : {-1, 0, 2})
        for (bool v : {false, true}) sides.push_back({d, o, p, v});
  doc::Table t = grid(2, {10});
  const doc::CellStroke alt = stroke_of(0.5, "Alt");
  const auto make = [](const Side& s, std::size_t side, const std::string& color) {
    doc::Cell c;
    c.stroke_defined[side] = s.defined;
    c.border_overrides[side] = s.override_;
    c.stroke_priorities[side] = s.priority;
    c.strokes[side] = stroke_of(s.visible ? 1 : 0, color);
    return c;
  };
  for (const Side& sa : sides) {
    for (const Side& sb : sides) {
      for (bool offered : {false, true}) {
        const doc::Cell a = make(sa, 2, "A");
        const doc::Cell b = make(sb, 0, "B");
        const auto got = boundary_stroke(t, {0, 0, &a}, {1, 0, &b}, 2, 0,
                                         offered ? std::optional(alt) : std::nullopt);
        // The rule read as an ordering: priority, then defining, then visibility; ties to B.
        const bool def_a = sa.defined || sa.override_ || sa.priority != 0;
        const bool def_b = sb.defined || sb.override_ || sb.priority != 0;
        std::string want;
        if (offered && !def_a && !sb.defined && !sb.override_ && sb.priority == 0)
          want = "Alt";
        else
          want = std::tuple(sa.priority, def_a, sa.visible) > std::tuple(sb.priority, def_b, sb.visible) ? "A" : "B";
        ASSERT_EQ(got.stroke.color, want) << sa.defined << sa.override_ << sa.priority << sa.visible << " / "
                                          << sb.defined << sb.override_ << sb.priority << sb.visible << offered;
        if (want == "Alt") {
          EXPECT_EQ(got.from, BoundaryStroke::From::alternating);
          EXPECT_EQ(got.priority, 0);
        } else {
          EXPECT_EQ(got.from, BoundaryStroke::From::cell);
          EXPECT_EQ(got.row, want == "A" ? 0u : 1u);
          EXPECT_EQ(got.side, want == "A" ? 2u : 0u);
          EXPECT_EQ(got.priority, want == "A" ? sa.priority : sb.priority);
        }
      }
    }
  }
  // A cell alone on the table's edge: its own stroke only with the override flag.
  t.options.borders[2] = stroke_of(3, "Bottom");
  for (const Side& sa : sides) {
    const doc::Cell a = make(sa, 2, "A");
    const auto got = boundary_stroke(t, {0, 0, &a}, {}, 2, 0, alt);
    EXPECT_EQ(got.stroke.color, sa.override_ ? "A" : "Bottom");
    EXPECT_EQ(got.priority, sa.override_ ? sa.priority : 0);
  }
  EXPECT_EQ(boundary_stroke(t, {}, {}, 2, 0, alt).from, BoundaryStroke::From::none);
}

// Segments as (x0, y0, x1, y1, colour).
using Seg = std::tuple<double, double, double, double, std::string>;
std::vector<Seg> segs_of(const std::vector<StrokeSeg>& v) {
  std::vector<Seg> out;
  for (const auto& s : v) out.emplace_back(s.p0.x, s.p0.y, s.p1.x, s.p1.y, s.color);
  return out;
}

std::vector<StrokeSeg> strokes_of(const doc::Table& t, std::vector<PlacedRow> rows, double bottom) {
  std::vector<double> heights;
  for (const auto& r : t.rows) heights.push_back(r.height);
  std::vector<double> edges{0};
  for (const auto& c : t.columns) edges.push_back(edges.back() + c.width);
  return fragment_strokes(t, t.owners(), rows, heights, edges, 0, bottom);
}

TEST(TableStrokes, MergingAndDrawingOrder) {
  doc::Table t = grid(2, {10, 10, 10});
  for (auto& r : t.rows) r.height = 5;
  t.options.border = stroke_of(1, "Edge");
  for (auto& c : t.cells) c.strokes.fill(stroke_of(1, "In"));
  t.cell_mut(0, 0)->col_span = 2;
  // (1, 2)'s top wins by priority over (0, 2)'s bottom, and is drawn last.
  t.cell_mut(1, 2)->stroke_priorities[0] = 1;
  t.cell_mut(1, 2)->strokes[0] = stroke_of(1, "Hi");
  // A zero-weight winner draws nothing and breaks the run on the bottom edge.
  t.cell_mut(1, 1)->border_overrides[2] = true;
  t.cell_mut(1, 1)->strokes[2] = stroke_of(0, "Zero");
  const auto got = segs_of(strokes_of(t, {{0, 0, false}, {1, 5, false}}, 10));
  const std::vector<Seg> want{
      // Top: the merged cell gives one segment, its equal neighbour another.
      {0, 0, 20, 0, "Edge"}, {20, 0, 30, 0, "Edge"},
      // Between the rows the lower cells win the ties: one segment each.
      {0, 5, 10, 5, "In"}, {10, 5, 20, 5, "In"},
      // Bottom: separate cells each, the zero-weight one left out.
      {0, 10, 10, 10, "Edge"}, {20, 10, 30, 10, "Edge"},
      // Vertical edges: the left edge runs down both rows from one source per row.
      {0, 0, 0, 5, "Edge"}, {0, 5, 0, 10, "Edge"},
      // Edge 1 lies inside the merged cell in row 0.
      {10, 5, 10, 10, "In"},
      {20, 0, 20, 5, "In"}, {20, 5, 20, 10, "In"},
      {30, 0, 30, 5, "Edge"}, {30, 5, 30, 10, "Edge"},
      {20, 5, 30, 5, "Hi"},
  };
  EXPECT_EQ(got, want);
}

TEST(TableStrokes, AlternatingStrokesAndContinuations) {
  doc::Table t = grid(4, {10});
  for (auto& r : t.rows) r.height = 5;
  t.rows[0].kind = doc::RowKind::header;
  t.options.border = stroke_of(1, "Edge");
  for (auto& c : t.cells) c.strokes.fill(stroke_of(1, "In"));
  doc::AltStrokes alt;
  alt.first = 1;
  alt.next = 1;
  alt.first_stroke = stroke_of(0.5, "Alt");
  alt.next_stroke = stroke_of(0.5, "Alt");
  t.options.row_strokes = alt;
  // A continuation holding rows 2 and 3 meets the table's top border at its own top.
  auto got = segs_of(strokes_of(t, {{0, 0, true}, {2, 5, false}, {3, 10, false}}, 15));
  got.resize(4);
  EXPECT_EQ(got, (std::vector<Seg>{{0, 0, 10, 0, "Edge"},
                                   // Header against body: no alternating stroke.
                                   {0, 5, 10, 5, "In"},
                                   {0, 10, 10, 10, "Alt"},
                                   {0, 15, 10, 15, "Edge"}}));
  // A skipped pattern takes no part.
  t.options.row_strokes->skip_first = 1;
  EXPECT_EQ(std::get<4>(segs_of(strokes_of(t, {{2, 0, false}, {3, 5, false}}, 10))[1]), "In");
  // Right to left: columns are visited right to left on the page.
  doc::Table r = grid(1, {10, 20});
  r.rows[0].height = 5;
  r.options.direction = doc::TextDirection::right_to_left;
  const auto rtl = segs_of(strokes_of(r, {{0, 0, false}}, 5));
  EXPECT_EQ(rtl[0], (Seg{0, 0, 20, 0, "[Black]"}));
  EXPECT_EQ(rtl[1], (Seg{20, 0, 30, 0, "[Black]"}));
}

TEST(TableStrokes, CornerCapping) {
  TableFrag f;
  f.rect = {0, 0, 30, 20};
  const auto seg = [](geom::Point a, geom::Point b, double w) {
    StrokeSeg s;
    s.p0 = a;
    s.p1 = b;
    s.weight = w;
    return s;
  };
  using P = std::pair<geom::Point, geom::Point>;
  const std::tuple<StrokeSeg, P> cases[] = {
      {seg({0, 0}, {20, 0}, 2), P{{-1, 0}, {20, 0}}},
      {seg({20, 0}, {30, 0}, 2), P{{20, 0}, {31, 0}}},
      {seg({30, 0}, {30, 20}, 4), P{{30, -2}, {30, 22}}},
      {seg({10, 0}, {10, 20}, 2), P{{10, 0}, {10, 20}}},  // an inner crossing
      {seg({0, 0}, {30, 0}, 0), P{{0, 0}, {30, 0}}},
      {seg({0, 0}, {0, 0}, 2), P{{0, 0}, {0, 0}}},
      {seg({0, 0}, {30, 0}, std::numeric_limits<double>::infinity()), P{{0, 0}, {30, 0}}},
  };
  for (const auto& [s, want] : cases) {
    const auto got = f.corner_capped(s);
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.second, want.second);
  }
}

TEST(TableStrokes, CellSideStrokes) {
  doc::Table t = grid(3, {10, 10, 10});
  for (auto& c : t.cells) c.strokes.fill(stroke_of(1, "In"));
  t.options.border = stroke_of(2, "Edge");
  t.cell_mut(0, 0)->col_span = 2;
  t.cell_mut(0, 0)->row_span = 2;
  const auto owners = t.owners();
  using G = doc::GridPos;
  const auto top = cell_side_strokes(t, owners, 0, 0, 0);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0], (SideStroke{std::nullopt, stroke_of(2, "Edge"), 0}));
  const auto bottom = cell_side_strokes(t, owners, 0, 0, 2);
  ASSERT_EQ(bottom.size(), 2u);
  EXPECT_EQ(bottom[1].neighbour, std::optional(G{2, 1}));
  EXPECT_EQ(bottom[1].boundary, 2u);
  const auto right = cell_side_strokes(t, owners, 0, 0, 3);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[1].neighbour, std::optional(G{1, 2}));
  EXPECT_EQ(right[1].boundary, 2u);
  EXPECT_EQ(cell_side_strokes(t, owners, 0, 0, 1)[0].neighbour, std::nullopt);
  t.options.direction = doc::TextDirection::right_to_left;
  const auto left = cell_side_strokes(t, owners, 0, 0, 1);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].neighbour, std::optional(G{0, 2}));
  EXPECT_EQ(left[0].boundary, 2u);
  EXPECT_EQ(cell_side_strokes(t, owners, 0, 0, 3)[0].boundary, 0u);
  EXPECT_TRUE(cell_side_strokes(t, owners, 5, 0, 0).empty());
}

// [SECTION] Hit tests.

struct Placed {
  doc::Table table = grid(3, {50, 50});
  ComposedStory story = ComposedStory::empty(doc::StoryId{1});
  explicit Placed(bool rtl = false) {
    for (auto& r : table.rows) r = {20, doc::RowHeightMode::exactly, doc::RowKind::body};
    table.rows[0].kind = doc::RowKind::header;
    if (rtl) table.options.direction = doc::TextDirection::right_to_left;
    FakeComposer fake;
    Thread th({2}, 45);
    EXPECT_TRUE(th.place(table, fake));
    story.frames = th.composed;
  }
};

TEST(TableHits, Borders) {
  Placed p;
  Placed r(true);
  const doc::Table* tables[] = {&p.table};
  const doc::Table* rtl_tables[] = {&r.table};
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const Placed* placed;
    std::span<const doc::Table* const> tables;
    std::size_t frame;
    geom::Point at;
    double tol;
    std::optional<BorderHit> want;
  };
  const Case cases[] = {
      {&p, tables, 0, {50.5, 10}, 1, BorderHit{7, 0, true, false}},
      {&p, tables, 0, {25, 19.6}, 1, BorderHit{7, 0, false, false}},
      // At a corner the column border, tried first, keeps an equal row candidate out.
      {&p, tables, 0, {50, 20}, 1, BorderHit{7, 0, true, false}},
      {&p, tables, 0, {99.5, 30}, 1, BorderHit{7, 1, true, false}},
      {&p, tables, 0, {25, 10}, 1, std::nullopt},
      {&p, tables, 0, {50.5, 10}, inf, std::nullopt},
      {&p, tables, 0, {50.5, 10}, std::nan(""), std::nullopt},
      {&p, tables, 1, {50.5, 10}, 1, std::nullopt},
      {&p, {}, 0, {50.5, 10}, 1, std::nullopt},
      // Right to left: a cell's column border is its left edge.
      {&r, rtl_tables, 0, {50.5, 10}, 1, BorderHit{7, 0, true, true}},
      {&r, rtl_tables, 0, {0.5, 10}, 1, BorderHit{7, 1, true, true}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(hit_border(k.placed->story, k.frame, k.tables, k.at, k.tol), k.want) << k.at.x << "," << k.at.y;
}

TEST(TableHits, CellsFindAndCaret) {
  Placed p;
  // Frame 0 holds two fragments: header + row 1, then the repeated header + row 2.
  ASSERT_EQ(p.story.frames[0].tables.size(), 2u);
  geom::Point asked;
  const TextHitFn hit = [&](const ComposedStory&, geom::Point q) -> std::optional<std::uint64_t> {
    asked = q;
    return q.x > 10 ? std::optional<std::uint64_t>(4) : std::nullopt;
  };
  EXPECT_EQ(hit_cell_with(p.story, 0, {75, 25}, hit), (CellHit{7, 1, 1, 4}));
  EXPECT_EQ(asked, (geom::Point{25, 5}));
  EXPECT_EQ(hit_cell_with(p.story, 0, {5, 25}, hit), (CellHit{7, 1, 0, 0}));
  EXPECT_EQ(hit_cell_with(p.story, 0, {100, 25}, hit), std::nullopt);  // half-open
  EXPECT_EQ(hit_cell_with(p.story, 0, {300, 25}, hit), (CellHit{7, 2, 1, 4}));
  EXPECT_EQ(hit_cell_with(p.story, 3, {75, 25}, hit), std::nullopt);

  const auto header = find_cell(p.story, 7, 0, 0);
  ASSERT_TRUE(header);
  EXPECT_FALSE(header->cell->repeated);
  EXPECT_EQ(header->frag, &p.story.frames[0].tables[0]);
  EXPECT_FALSE(find_cell(p.story, 8, 0, 0));
  // Only the repetition left: it is found.
  ComposedStory only = p.story;
  std::vector<TableFrag>& only_tables = only.frames.mut(0).tables;
  only_tables.erase(only_tables.begin());
  const auto rep = find_cell(only, 7, 0, 0);
  ASSERT_TRUE(rep);
  EXPECT_TRUE(rep->cell->repeated);

  const CaretFn none = [](const ComposedStory&, std::uint64_t) { return std::optional<CellCaret>(); };
  EXPECT_EQ(cell_caret_with(p.story, 7, 2, 1, 0, none), (CellCaret{0, 270, 30, 9, 3}));
  const CaretFn some = [](const ComposedStory&, std::uint64_t i) {
    return std::optional(CellCaret{5, static_cast<double>(i), 8, 7, 2});
  };
  EXPECT_EQ(cell_caret_with(p.story, 7, 1, 0, 3, some), (CellCaret{0, 3, 28, 7, 2}));
  EXPECT_EQ(cell_caret_with(p.story, 7, 9, 0, 3, some), std::nullopt);
}

}  // namespace
}  // namespace vt::compose::table
