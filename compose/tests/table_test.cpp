// Table placement: widths, row heights, the flow down the columns with repeated header and footer
// rows, footnotes and objects in cells.

#include "compose/tests/table_fixture.h"

#include <thread>

namespace vt::compose::table {
namespace {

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

// A table of header rows alone still has to fit below the line before it: it moves on to the
// next column that has room, and with none left it is not placed.
TEST(TablePlace, HeaderRowsAloneMoveOnWhenTheyDoNotFit) {
  doc::Table t = grid(1, {50});
  t.rows[0] = {8, doc::RowHeightMode::exactly, doc::RowKind::header};
  FakeComposer fake;
  struct Case {
    double baseline;
    std::size_t frames;
    bool placed;
    std::size_t frame;
  };
  for (const Case k : {Case{2, 2, true, 0}, Case{9, 2, true, 1}, Case{9, 1, false, 0}}) {
    Thread th(std::vector<std::size_t>(k.frames, 1), 20);
    th.cursor.has_line = true;
    th.cursor.last_baseline = k.baseline;
    EXPECT_EQ(th.place(t, fake), k.placed) << k.baseline << " " << k.frames;
    for (std::size_t f = 0; f < th.composed.size(); ++f)
      for (const TableFrag& frag : th.composed[f].tables) {
        EXPECT_EQ(f, k.frame) << k.baseline;
        EXPECT_LE(frag.rect.y1, 20.01) << k.baseline;
      }
    if (k.placed) {
      EXPECT_EQ(th.composed[k.frame].tables.size(), 1u) << k.baseline;
    }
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

TEST(TablePlace, AGraphicCellFitsTheContentBoxItIsLaidOutWith) {
  // Placed by a stored row of 3 pt, the 180 pt square was fitted into a box 1 pt tall; the row
  // grows to its 40 pt of text, and the graphic fits or fills the box it then has.
  struct Case {
    doc::Fitting fit;
    geom::Affine xf;
  };
  const Case cases[] = {
      {doc::Fitting::fit_proportionally, {40.0 / 180, 0, 0, 40.0 / 180, 25, 0}},
      {doc::Fitting::fill_proportionally, {0.5, 0, 0, 0.5, 0, -25}},
      // Without a fitting, the graphic stays where it was put.
      {doc::Fitting::none, {1.0 / 180, 0, 0, 1.0 / 180, 44.5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fit));
    doc::Table t = grid(1, {100});
    t.rows[0].height = 3;
    t.cell_mut(0, 0)->insets = {5, 5, 5, 5};
    doc::Graphic g;
    g.size = {180, 180};
    g.xf = geom::Affine{1.0 / 180, 0, 0, 1.0 / 180, 44.5, 0};
    g.auto_fit = c.fit;
    t.cell_mut(0, 0)->graphic = g;
    FakeComposer fake;
    fake.set(t, 0, 0, {40});
    Thread th({1}, 100);
    ASSERT_TRUE(th.place(t, fake));
    const PlacedCell& placed = cell_at(*th.frags().at(0), 0, 0);
    EXPECT_EQ(placed.inner, (geom::Rect{5, 5, 95, 45}));
    ASSERT_TRUE(placed.graphic);
    const geom::Affine& xf = placed.graphic->xf;
    for (const auto& [got, want] : std::vector<std::pair<double, double>>{
             {xf.a, c.xf.a}, {xf.b, c.xf.b}, {xf.c, c.xf.c}, {xf.d, c.xf.d}, {xf.e, c.xf.e}, {xf.f, c.xf.f}})
      EXPECT_NEAR(got, want, 1e-12);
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

TEST(TablePlace, ATableThatRunsOutOfFramesLaysOutOnlyTheRowBlocksItReached) {
  // A header row, 100 body rows and a footer row, 10 high each, two cells a row; rows 9 to 11
  // are one block through a cell spanning them. A column 100 tall holds the header, eight body
  // rows and the footer: the block that does not fit is laid out to learn that, nothing after it.
  doc::Table t = grid(102, {50, 50});
  for (auto& r : t.rows) r.height = 10;
  t.rows[0].kind = doc::RowKind::header;
  t.rows[101].kind = doc::RowKind::footer;
  t.cell_mut(9, 0)->row_span = 3;
  struct Case {
    std::vector<std::size_t> columns;
    double height;
    bool placed;
    int calls;
    std::size_t first_rows;  // with a cell in column 0: the spanned rows have none
  };
  const Case cases[] = {
      // Header, footer, rows 1 to 8 and the four owners of the spanning block.
      {{1}, 100, false, 2 + 2 + 16 + 4, 10},
      // The second column takes the block and rows 12 to 16; row 17 is laid out and left.
      {{2}, 100, false, 2 + 2 + 16 + 4 + 12, 10},
      // Room for everything: every owner once, the two covered positions not.
      {{1}, 2000, true, 2 * 102 - 2, 100},
  };
  for (const Case& k : cases) {
    FakeComposer fake;
    Thread th(k.columns, k.height);
    EXPECT_EQ(th.place(t, fake), k.placed) << k.calls;
    EXPECT_EQ(fake.calls, k.calls);
    ASSERT_FALSE(th.frags().empty());
    EXPECT_EQ(rows_of(*th.frags()[0]).size(), k.first_rows) << k.calls;
    EXPECT_DOUBLE_EQ(cell_at(*th.frags()[0], 8, 1).rect.y0, 80);
  }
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

}  // namespace
}  // namespace vt::compose::table
