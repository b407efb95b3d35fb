// The stroke rule against a model of it; hit tests and carets on placed cells.

#include "compose/tests/table_fixture.h"

namespace vt::compose::table {
namespace {

// [SECTION] Strokes.

doc::CellStroke stroke_of(double weight, std::string color = "[Black]") {
  doc::CellStroke s;
  // A weight of 0 makes the stroke invisible, yet its colour still names it as the source.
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
  // The flags, priorities and visibilities give 2 * 2 * 3 * 2 = 24 sides; pairing them with and
  // without an alternating stroke checks 24 * 24 * 2 = 1152 boundaries.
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
        // A lies above the boundary and meets it with side 2, its bottom; B lies below and meets
        // it with side 0, its top. The call takes their addresses, so both are named locals.
        const doc::Cell a = make(sa, 2, "A");
        const doc::Cell b = make(sb, 0, "B");
        const auto got = boundary_stroke(t, {0, 0, &a}, {1, 0, &b}, 2, 0,
                                         offered ? std::optional(alt) : std::nullopt);
        // The rule read as an ordering: priority, then defining, then visibility; ties to B.
        const bool def_a = sa.defined || sa.override_ || sa.priority != 0;
        // A nonzero priority counts as defining even with both flags clear. That does not help a
        // negative one: priority is compared first, so -1 loses to 0 whatever the flags say.
        const bool def_b = sb.defined || sb.override_ || sb.priority != 0;
        // Tuples compare from left to right: at equal priority a defined, invisible A (0, true,
        // false) beats an undefined, visible B (0, false, true). Equal tuples fail the strict >
        // and give B.
        std::string want;
        // One flag or nonzero priority on either cell shuts the alternating stroke out. Visibility
        // plays no part, so it also replaces two visible strokes that nobody defined.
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
  // Being defined or having a priority is not enough here: without override_ the table's border
  // wins and reports priority 0. The alternating stroke is offered each time and not taken.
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
  // Weight is left out, so these comparisons cover position, colour and order only.
  std::vector<Seg> out;
  for (const auto& s : v) out.emplace_back(s.p0.x, s.p0.y, s.p1.x, s.p1.y, s.color);
  return out;
}

std::vector<StrokeSeg> strokes_of(const doc::Table& t, std::vector<PlacedRow> rows, double bottom) {
  // Heights are indexed by table row, not by place in the fragment, so rows that a fragment skips
  // have an entry too.
  std::vector<double> heights;
  for (const auto& r : t.rows) heights.push_back(r.height);
  // A running sum with one entry more than there are columns: widths 10, 10, 10 give 0, 10, 20,
  // 30.
  std::vector<double> edges{0};
  for (const auto& c : t.columns) edges.push_back(edges.back() + c.width);
  return fragment_strokes(t, t.owners(), rows, heights, edges, 0, bottom);
}

TEST(TableStrokes, MergingAndDrawingOrder) {
  doc::Table t = grid(2, {10, 10, 10});
  for (auto& r : t.rows) r.height = 5;
  t.options.border = stroke_of(1, "Edge");
  t.cells.for_each_mut([](doc::Cell& c) { c.strokes.fill(stroke_of(1, "In")); });
  t.cell_mut(0, 0)->col_span = 2;
  // (1, 2)'s top wins by priority over (0, 2)'s bottom, and is drawn last.
  t.cell_mut(1, 2)->stroke_priorities[0] = 1;
  t.cell_mut(1, 2)->strokes[0] = stroke_of(1, "Hi");
  // A zero-weight winner draws nothing and breaks the run on the bottom edge.
  t.cell_mut(1, 1)->border_overrides[2] = true;
  t.cell_mut(1, 1)->strokes[2] = stroke_of(0, "Zero");
  const auto got = segs_of(strokes_of(t, {{0, 0, false}, {1, 5, false}}, 10));
  // The order is part of the check: horizontal boundaries from the top down, then vertical edges
  // from left to right, and the stroke of priority 1 after all those of priority 0.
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
  // This sets strokes but no flag or priority, so the cells do not count as defining and an
  // alternating stroke can win between body rows.
  t.cells.for_each_mut([](doc::Cell& c) { c.strokes.fill(stroke_of(1, "In")); });
  doc::AltStrokes alt;
  alt.first = 1;
  alt.next = 1;
  alt.first_stroke = stroke_of(0.5, "Alt");
  alt.next_stroke = stroke_of(0.5, "Alt");
  t.options.row_strokes = alt;
  // A continuation holding rows 2 and 3 meets the table's top border at its own top.
  auto got = segs_of(strokes_of(t, {{0, 0, true}, {2, 5, false}, {3, 10, false}}, 15));
  // Horizontal segments come first, one per boundary in a single column, so three placed rows give
  // four. The cut drops the vertical ones.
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
  // Column 1, 20 wide, takes 0 to 20 on the page and column 0 takes 20 to 30, so the wider segment
  // comes first.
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
  // An end on a corner of the fragment's rect moves outward by half the weight: weight 4 turns
  // 0..20 into -2..22. Other ends stay, even on the rect's border like (20, 0). The last three
  // cases come back unchanged: no weight, no length and so no direction, and an infinite weight.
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
  t.cells.for_each_mut([](doc::Cell& c) { c.strokes.fill(stroke_of(1, "In")); });
  t.options.border = stroke_of(2, "Edge");
  t.cell_mut(0, 0)->col_span = 2;
  t.cell_mut(0, 0)->row_span = 2;
  const auto owners = t.owners();
  using G = doc::GridPos;
  // The merged cell covers two rows and two columns, so each side yields one entry per grid
  // position along it. An entry without a neighbour lies on the table's edge and takes the table's
  // border.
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
  // Column 2 now lies to the left of the merged cell. Boundaries keep their logical numbers: 2 is
  // still the line between columns 1 and 2, and 0 is now on the right.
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
    // This assigns the whole row, kind included, so the header kind must be set after the loop.
    for (auto& r : table.rows) r = {20, doc::RowHeightMode::exactly, doc::RowKind::body};
    table.rows[0].kind = doc::RowKind::header;
    if (rtl) table.options.direction = doc::TextDirection::right_to_left;
    FakeComposer fake;
    // The header and row 1 take 40 of the 45 available. Row 2 would need 60, so it goes to the
    // second column, at x = 220, under a repeated header.
    Thread th({2}, 45);
    // A fatal ASSERT returns from its function, which a constructor cannot do, so this has to be
    // an EXPECT.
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
  // Column borders lie at x = 50 and 100 and the header's bottom at y = 20, so 50.5 is within a
  // tolerance of 1 while (25, 10) is 10 or more from any line. An infinite or NaN tolerance gives
  // no hit, nor does an absent frame or a table missing from the list.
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
  // Finds text only to the right of x = 10, so one callback serves both a hit and a miss, and
  // keeps the point it was asked about.
  const TextHitFn hit = [&](const ComposedStory&, geom::Point q) -> std::optional<std::uint64_t> {
    asked = q;
    return q.x > 10 ? std::optional<std::uint64_t>(4) : std::nullopt;
  };
  EXPECT_EQ(hit_cell_with(p.story, 0, {75, 25}, hit), (CellHit{7, 1, 1, 4}));
  // The text is asked in the cell's own coordinates: (75, 25) less the cell's corner (50, 20).
  // This must be read before another hit overwrites it.
  EXPECT_EQ(asked, (geom::Point{25, 5}));
  // A miss in the text still hits the cell, at text position 0.
  EXPECT_EQ(hit_cell_with(p.story, 0, {5, 25}, hit), (CellHit{7, 1, 0, 0}));
  EXPECT_EQ(hit_cell_with(p.story, 0, {100, 25}, hit), std::nullopt);  // half-open
  EXPECT_EQ(hit_cell_with(p.story, 0, {300, 25}, hit), (CellHit{7, 2, 1, 4}));
  EXPECT_EQ(hit_cell_with(p.story, 3, {75, 25}, hit), std::nullopt);

  const auto header = find_cell(p.story, 7, 0, 0);
  ASSERT_TRUE(header);
  // The header is placed in both fragments, and the original is preferred to its repetition.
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
  // When the text gives no caret the cell supplies one, at its left edge: 220 + 50 = 270.
  EXPECT_EQ(cell_caret_with(p.story, 7, 2, 1, 0, none), (CellCaret{0, 270, 30, 9, 3}));
  const CaretFn some = [](const ComposedStory&, std::uint64_t i) {
    return std::optional(CellCaret{5, static_cast<double>(i), 8, 7, 2});
  };
  // The text's caret is shifted by the cell's corner (0, 20), so 8 becomes 28, and the callback's
  // frame 5 is replaced by the cell's frame 0.
  EXPECT_EQ(cell_caret_with(p.story, 7, 1, 0, 3, some), (CellCaret{0, 3, 28, 7, 2}));
  EXPECT_EQ(cell_caret_with(p.story, 7, 9, 0, 3, some), std::nullopt);
}

}  // namespace
}  // namespace vt::compose::table
