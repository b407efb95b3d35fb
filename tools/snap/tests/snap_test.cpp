/*
 * Pins down the snapping functions with positions worked out by hand. Most tests build a board,
 * place guides or items on it, take a tool context with chosen switches from it, and pass that
 * with a query to the snapping calls; the others feed plain numbers or single items to the helper
 * functions. The context lays out the board as it stands at that moment, so everything has to be
 * placed before it is taken. Shifts come back in spread coordinates while overlays are in canvas
 * coordinates, so expected overlay points go through the spread's canvas transform first.
 */
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "geom/units.h"
#include "tools/snap/snap.h"
#include "tools/snap/tests/snap_kit.h"

namespace vt::tools::snap {
namespace {

using doc::Orientation;
using kit::Board;
using kit::nothing_on;
using kit::query;

// NaN compares false with everything, so a range test alone may let it through; the cases below
// feed it in as a zone, a coordinate, a shift, an angle and a transform entry.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

// Picks the overlays of one kind out of the mixed list and keeps their order, so tests may index
// the result to check which mark was drawn first.
template <class T>
std::vector<T> overlays_of(const std::vector<engine::Overlay>& all) {
  std::vector<T> out;
  for (const engine::Overlay& o : all)
    if (const T* t = std::get_if<T>(&o)) out.push_back(*t);
  return out;
}

// Sets two switches, because guides must be both visible and snapped to: with only `guides`
// cleared, ruler guides stop attracting while the baseline grid still does, as the baseline test
// shows.
engine::SnapView guides_on(double zone = 4.0) {
  engine::SnapView v = nothing_on(zone);
  v.snap_to_guides = v.guides = true;
  return v;
}

// Switches on everything smart at once but leaves guides and the document grid off. Tests that
// need a single source of snapping switch alignment or spacing off again.
engine::SnapView smart_on(double zone = 4.0) {
  engine::SnapView v = nothing_on(zone);
  v.smart_guides = v.align_edges = v.align_centers = v.smart_dimensions = v.smart_spacing = true;
  return v;
}

// [SECTION] Worked numbers

TEST(Snap, AGuideAtOneHundredSnapsWithinFourScreenPixels) {
  // The zone is measured on screen, so its reach on the spread is zone / zoom: 4 points at zoom 1
  // and 2 points at zoom 2. Both limits are inclusive, which 104 at zoom 1 and 102 at zoom 2
  // check.
  Board b;
  b.guide(Orientation::vertical, 100.0);
  struct Case {
    double zoom, x;
    double expect_x;
  };
  // 3 points is 3 pixels at zoom 1 (in reach) and 6 at zoom 2 (not); 5 points is past 4 pixels.
  const Case cases[] = {{1.0, 103.0, 100.0}, {1.0, 96.0, 100.0}, {1.0, 104.0, 100.0},
                        {1.0, 105.0, 105.0}, {2.0, 103.0, 103.0}, {2.0, 102.0, 100.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " x " << c.x);
    // The y of 50 is 40 points from the nearest margin, so only x has anything in reach and y must
    // come back untouched.
    const SnappedPoint p = snap_point(b.context(guides_on(), c.zoom), doc::SpreadRef::doc_spread(0), {c.x, 50.0});
    EXPECT_EQ(p.point.x, c.expect_x);
    EXPECT_EQ(p.point.y, 50.0);
    // A snap to a ruler guide adds no overlay of its own, unlike a hit on an item's box.
    EXPECT_TRUE(p.overlays.empty()) << "guide lines are drawn already";
  }
}

TEST(Snap, TheGridPassRunsFirstAndABaselineWinsOnlyWhenStrictlyNearer) {
  Board b;
  b.guide(Orientation::vertical, 100.0);
  b.guide(Orientation::horizontal, 100.0);
  // 72 points in 8 subdivisions puts a line every 9 points, so 101 lies between 99 and 108, and
  // 300.5 between 297 and 306.
  b.d.settings.grid = {.horizontal = 72.0, .vertical = 72.0, .subdivisions = 8};
  b.d.settings.baseline_grid.start = 32.0;
  b.d.settings.baseline_grid.increment = 12.0;  // lines 32, 44, ... 92, 104
  // The guides stay on beside the grid, so the first case has two candidates for x: the grid line
  // at 99 and the guide at 100.
  engine::SnapView grid_and_guides = guides_on();
  grid_and_guides.snap_to_document_grid = true;
  struct Case {
    const char* what;
    engine::SnapView view;
    geom::Point p;
    geom::Point expect;
  };
  // In the tie case 102 lies 2 from the guide at 100 and 2 from the baseline at 104, and the guide
  // is kept. At 102.5 the distances are 2.5 and 1.5, so the baseline takes over.
  const Case cases[] = {
      // Grid lines every 9 points: 99 is 2 away, the guide at 100 only 1, yet the grid answers.
      {"grid before a nearer guide", grid_and_guides, {101.0, 300.5}, {99.0, 297.0}},
      {"guide and baseline tie: the guide", guides_on(), {300.5, 102.0}, {300.5, 100.0}},
      {"baseline strictly nearer", guides_on(), {300.5, 102.5}, {300.5, 104.0}},
      {"baseline alone, guides hidden", [] { engine::SnapView v = guides_on(); v.guides = false; return v; }(),
       {300.5, 102.0}, {300.5, 104.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SnappedPoint p = snap_point(b.context(c.view), doc::SpreadRef::doc_spread(0), c.p);
    EXPECT_EQ(p.point.x, c.expect.x);
    EXPECT_EQ(p.point.y, c.expect.y);
  }
}

// The shift means different things by mask. One flagged edge moves by d itself, so low with 2
// takes 10 to 12. Low and high together grow the box about its centre, so 2 takes 10 to 8 and 20
// to 22. The centre flag alone moves nothing.
TEST(Snap, NudgeEdgesMovesTheFlaggedEdges) {
  struct Case {
    std::uint32_t mask;
    double d;
    double x0, x1;
  };
  const Case cases[] = {{k_low | k_high, 2.0, 8.0, 22.0},   {k_low | k_center | k_high, 2.0, 8.0, 22.0},
                        {k_low, 2.0, 12.0, 20.0},          {k_high, -3.0, 10.0, 17.0},
                        {k_center, 2.0, 10.0, 20.0},       {0, 2.0, 10.0, 20.0},
                        {k_low | k_high, k_nan, 10.0, 20.0}};
  // The y axis gets the low edge and a shift of 1 in every case, so y0 goes from 30 to 31 even
  // when the x shift is NaN: a bad shift on one axis must not spoil the other.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " d " << c.d);
    const geom::Rect r = nudge_edges({10.0, 30.0, 20.0, 40.0}, c.mask, k_low, c.d, 1.0);
    EXPECT_EQ(r.x0, c.x0);
    EXPECT_EQ(r.x1, c.x1);
    EXPECT_EQ(r.y0, 31.0);
    EXPECT_EQ(r.y1, 40.0);
  }
}

TEST(Snap, AnglesFoldIntoTheHalfOpenTurnAndCommandsKeepWholeTurns) {
  struct Fold {
    double in, out;
  };
  // The range excludes -180 and includes 180, so -180 becomes 180. A value a rounding error above
  // -180 also goes to 180, which keeps a half turn from flipping sign.
  for (const Fold& f : {Fold{540.0, 180.0}, Fold{190.0, -170.0}, Fold{-180.0, 180.0}, Fold{180.0, 180.0},
                        Fold{-190.0, 170.0}, Fold{0.0, 0.0}, Fold{720.5, 0.5}, Fold{-179.9999999999, 180.0}}) {
    SCOPED_TRACE(f.in);
    EXPECT_NEAR(*folded_rotation(f.in), f.out, 1e-9);
  }
  // A non-finite angle has no place in the turn, so the result is empty and callers must check it
  // before use.
  EXPECT_FALSE(folded_rotation(k_nan));
  EXPECT_FALSE(folded_rotation(k_inf));
  struct Delta {
    double start, snapped, raw, out;
  };
  // The result is the snapped angle minus the start, plus the whole turns that bring it closest to
  // the raw drag. From 0 to 90 with a raw 440 gives 90 + 360 = 450; from 10 to 0 with a raw -365
  // gives -10 - 360 = -370.
  for (const Delta& c : {Delta{0.0, 90.0, 440.0, 450.0}, Delta{0.0, 90.0, 92.0, 90.0}, Delta{10.0, 0.0, -365.0, -370.0},
                         Delta{0.0, -90.0, 260.0, 270.0}, Delta{30.0, 45.0, 15.0, 15.0}}) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.snapped << " " << c.raw);
    EXPECT_DOUBLE_EQ(*rotation_command_delta(c.start, c.snapped, c.raw), c.out);
  }
  EXPECT_FALSE(rotation_command_delta(0.0, k_nan, 1.0));
}

// [SECTION] When nothing snaps

TEST(Snap, NoZoneNoSwitchOrANonFiniteBoxGivesAnEmptyResult) {
  Board b;
  // The guide lies 1 point from the box at 101, so each case has a target in reach and the empty
  // result is due to the zone, the box or the switches.
  b.guide(Orientation::vertical, 100.0);
  engine::SnapView all;  // every switch on
  struct Case {
    const char* what;
    double zone;
    geom::Rect rect;
    bool any;
  };
  const Case cases[] = {{"zone 0", 0.0, {101, 50, 101, 50}, true},
                        {"zone NaN", k_nan, {101, 50, 101, 50}, true},
                        {"zone infinite", k_inf, {101, 50, 101, 50}, true},
                        {"NaN box", 4.0, {k_nan, 50, 101, 50}, true},
                        {"nothing switched on", 4.0, {101, 50, 101, 50}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::SnapView v = c.any ? all : nothing_on();
    v.snap_zone = c.zone;
    const Snap s = snap(b.context(v), query(c.rect, k_all_edges, k_all_edges, Mode::point));
    EXPECT_EQ(s.dx, 0.0);
    EXPECT_EQ(s.dy, 0.0);
    EXPECT_TRUE(s.overlays.empty());
    // The angle and size changes are optional, so an empty result has to leave them unset rather
    // than set to zero.
    EXPECT_FALSE(s.angle || s.size_change_x || s.size_change_y);
  }
  // The same query snaps once the zone is sound.
  EXPECT_NE(snap(b.context(all), query({101, 50, 101, 50}, k_all_edges, k_all_edges, Mode::point)).dx, 0.0);
}

// [SECTION] Guides, margins, columns, bleed

TEST(Snap, GuidesReachTheirPageOrTheSpreadMarginsAndBleedBothAxesColumnsOnlyX) {
  // The probes pair a coordinate near a target with one such as 300.5 or 500.5 that has nothing
  // within 4, so each expectation depends on one axis only.
  Board b;
  b.add_page();  // pages at x 0–612 and 612–1224
  // The guide is stored on page 0 and attracts only points over that page's x range. The one after
  // it is also stored on page 0, but its spread flag carries it over page 1.
  b.guide(Orientation::horizontal, 300.0, 0);        // reaches page 0 only
  b.guide(Orientation::horizontal, 400.0, 0, true);  // reaches the spread
  // The margin box is 592 wide; less the gutter of 12 that leaves 580, or 290 for each column, so
  // the first ends at 622 + 290 = 912 and the second starts at 924.
  b.d.spread_mut(0).pages[1].columns = {.count = 2, .gutter = 12.0, .positions = {}};
  b.d.settings.bleed = {9.0, 9.0, 9.0, 9.0};
  const auto y_of = [&](double x, double y) {
    return snap_point(b.context(guides_on()), doc::SpreadRef::doc_spread(0), {x, y}).point;
  };
  EXPECT_EQ(y_of(300.5, 302.0).y, 300.0) << "a page guide snaps over its page";
  EXPECT_EQ(y_of(900.5, 302.0).y, 302.0) << "but not over the page beside it";
  EXPECT_EQ(y_of(900.5, 402.0).y, 400.0) << "a spread guide reaches across";
  // Margins: 10 in from every page edge, on both axes.
  EXPECT_EQ(y_of(300.5, 12.0).y, 10.0);
  EXPECT_EQ(y_of(624.5, 500.5).x, 622.0);
  // Columns of page 1: margin box 622–1214, two columns with a 12 gutter: 622–912, 924–1214.
  EXPECT_EQ(y_of(914.0, 500.5).x, 912.0);
  EXPECT_EQ(y_of(922.0, 500.5).x, 924.0);
  // Bleed: 9 beyond the spread.
  EXPECT_EQ(y_of(-7.0, 500.5).x, -9.0);
  // 795 is 3 from the page edge at 792 and 6 from the bleed at 801, so a snap here could only come
  // from the page edge.
  EXPECT_EQ(y_of(300.5, 795.0).y, 795.0) << "the page edge is no guide; the bleed at 801 is out of reach";
  EXPECT_EQ(y_of(300.5, 798.0).y, 801.0);
}

TEST(Snap, DraggedGuidesAreNoTargets) {
  Board b;
  b.guide(Orientation::vertical, 100.0);
  b.guide(Orientation::vertical, 102.0);
  // A zero-size box has its low, centre and high edges at the same x, so all three flags give the
  // same shift.
  SnapQuery q = query(geom::Rect::from_point({101.5, 300.5}), k_all_edges, 0, Mode::ruler_guide);
  EXPECT_EQ(snap(b.context(guides_on()), q).dx, 0.5);
  // Names the second guide on page 0, the one at 102. With it left out, the guide at 100 is the
  // nearest one, 1.5 to the left.
  q.dragged_guides.push_back({doc::SpreadRef::doc_spread(0), 0, 1});
  EXPECT_EQ(snap(b.context(guides_on()), q).dx, -1.5);
}

// [SECTION] Alignment and targets

TEST(Snap, TiesGoToTheTargetOfferedFirst) {
  // Equal distances have to resolve the same way every time, or the target would depend on chance.
  // Order of offering decides: pages in spread order, items in the order they were put on the
  // board.
  Board b;
  b.add_page();  // page 0's right edge and page 1's left edge both at 612
  b.put_rect({700.0, 500.0, 720.0, 520.0});
  b.put_rect({680.0, 500.0, 696.0, 520.0});
  const engine::ToolContext ctx = b.context(smart_on());
  // 613: both pages offer 612 at distance 1; the earlier page is kept.
  const AxisHit pages = first_on_axis(ctx, query({613.0, 300.0, 613.0, 300.0}, k_low, 0, Mode::point), Axis::x, 4.0);
  ASSERT_EQ(pages.kind, HitKind::box);
  EXPECT_EQ(pages.delta, -1.0);
  EXPECT_EQ(pages.target_box, (geom::Rect{0.0, 0.0, 612.0, 792.0}));
  // 698: 700 of the first item and 696 of the second are both 2 away; the first offered wins.
  const AxisHit items = first_on_axis(ctx, query({698.0, 300.0, 698.0, 300.0}, k_low | k_high, 0, Mode::point), Axis::x, 4.0);
  ASSERT_EQ(items.kind, HitKind::box);
  EXPECT_EQ(items.delta, 2.0);
  EXPECT_EQ(items.target, 700.0);
  EXPECT_EQ(items.target_box, (geom::Rect{700.0, 500.0, 720.0, 520.0}));
}

// The listed ids change meaning with the exclusion flag: when it is off they are the items left
// out, and when it is on they are the items let back in although selected.
TEST(Snap, SelectedItemsAreExcludedOnlyWhenAskedAndListedOnesComeBack) {
  Board b;
  const doc::ItemId moving = b.put_rect({200.0, 200.0, 250.0, 250.0});
  const doc::ItemId other = b.put_rect({300.0, 400.0, 350.0, 450.0});
  // Only the low edge is flagged, at 202, so the item with its left edge at 200 is the one
  // candidate: the shift is -2 when it counts as a target and 0 when it does not.
  const SnapQuery base = query({202.0, 600.0, 252.0, 650.0}, k_low, 0, Mode::move);
  struct Case {
    const char* what;
    bool exclude;
    std::vector<doc::ItemId> listed;
    std::vector<doc::ItemId> selected;
    double dx;
  };
  const Case cases[] = {
      {"exclusion off, nothing listed: the item is a target", false, {}, {moving}, -2.0},
      {"exclusion off, listed: never attracts itself", false, {moving}, {}, 0.0},
      {"exclusion on, selected: no target", true, {}, {moving}, 0.0},
      {"exclusion on, selected and listed: a target again", true, {moving}, {moving}, -2.0},
      {"exclusion on, another item selected", true, {}, {other}, -2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SnapQuery q = base;
    q.exclude_selection = c.exclude;
    q.listed = c.listed;
    engine::SnapView v = smart_on();
    // Equal spacing is switched off so that the shift can come only from alignment with the item's
    // edge.
    v.smart_spacing = false;
    EXPECT_EQ(snap(b.context(v, 1.0, doc::Selection::of_items(c.selected)), q).dx, c.dx);
  }
}

// Snapping keeps the targets of the last few spread values it saw, holding each spread. Once no
// document holds one, its targets go at the next call, and with them the items they kept alive: a
// drag snaps over a new preview each event, and kept, its old previews outgrew the caches.
TEST(Snap, ASpreadNoDocumentHoldsIsLetGoAtTheNextCall) {
  const SnapQuery q = query({302.0, 600.0, 352.0, 650.0}, k_low, 0, Mode::move);
  doc::Block<doc::Fill> fill;
  const doc::Fill* value = nullptr;
  {
    // The board and its context live in this inner scope so that both are gone before the second
    // call. From then on only the snapping caches could still hold the spread.
    Board first;
    doc::Item r = first.rect({300.0, 400.0, 350.0, 450.0});
    r.fill = doc::Fill::of_swatch("Red");
    // Takes a second handle on the same block. As long as the item is alive anywhere, the block is
    // shared and a change through this handle has to copy it.
    fill = r.fill;
    value = &*fill;
    first.put(std::move(r));
    (void)snap(first.context(smart_on()), q);
  }
  // The release happens inside a later snapping call, not when the board dies, so a second,
  // unrelated document is needed to trigger it.
  Board second;
  second.put_rect({300.0, 400.0, 350.0, 450.0});
  (void)snap(second.context(smart_on()), q);
  // Held by this test alone, the fill is changed in place rather than copied.
  EXPECT_EQ(&fill.make_mut(), value);
}

TEST(Snap, BoxHitsDrawAGuideAcrossBothBoxesSixPointsBeyond) {
  Board b;
  b.put_rect({100.0, 100.0, 150.0, 120.0});
  // One flagged edge on one axis gives a single hit, so exactly one guide is expected.
  const Snap s = snap(b.context(smart_on()), query({152.0, 300.0, 182.0, 330.0}, k_low, 0, Mode::move));
  ASSERT_EQ(s.dx, -2.0);
  const auto guides = overlays_of<engine::overlay::Guide>(s.overlays);
  ASSERT_EQ(guides.size(), 1u);
  // The spread's canvas transform: a lone page of 612 has its spine at canvas x 0.
  const geom::Affine xf = CanvasLayout::make(b.d, false).xf(doc::SpreadRef::doc_spread(0));
  // The line runs along the matched edge at x 150. It starts 6 above the higher box, at 100 - 6 =
  // 94, and ends 6 below the lower one, at 330 + 6 = 336.
  EXPECT_EQ(guides[0].from, xf.apply({150.0, 94.0}));
  EXPECT_EQ(guides[0].to, xf.apply({150.0, 336.0}));
}

// Groups nested n deep around one leaf: the leaf's box counts up to 32 levels.
doc::Item nested(Board& b, int levels, const geom::Rect& leaf) {
  doc::Item item = b.rect(leaf);
  // Every wrap is a new group with its own id and the identity transform, so the leaf's box stays
  // the same at every depth and only the nesting limit can hide it.
  for (int k = 0; k < levels; ++k) item = b.group({std::move(item)});
  return item;
}

TEST(Snap, GroupsContributeUpToThirtyTwoLevelsAndNeverLoop) {
  // 32 and 33 sit on both sides of the limit. Beyond it the result is empty rather than a partial
  // box.
  for (const int levels : {1, 32, 33, 40}) {
    SCOPED_TRACE(levels);
    Board b;
    const doc::Item g = nested(b, levels, {10.0, 20.0, 30.0, 40.0});
    const std::optional<geom::Rect> box = item_target_rect(g, nullptr);
    if (levels <= 32) EXPECT_EQ(box, (geom::Rect{10.0, 20.0, 30.0, 40.0}));
    else EXPECT_FALSE(box);
  }
  // A member carrying its group's own id, as a damaged file may: entered once, no loop.
  Board b;
  doc::Item outer = b.group({b.rect({0.0, 0.0, 5.0, 5.0})});
  doc::Item looped = b.group({b.rect({50.0, 50.0, 60.0, 60.0})});
  // Sharing the outer id makes the inner group look like one already entered. Its box at 50 to 60
  // is left out, while the sibling rectangle still counts, so the result is 0 to 5.
  looped.id = outer.id;
  outer.children_mut()->emplace_back(std::move(looped));
  EXPECT_EQ(item_target_rect(outer, nullptr), (geom::Rect{0.0, 0.0, 5.0, 5.0}));
  b.put(std::move(outer));
  const engine::ToolContext ctx = b.context(smart_on());
  // These modes look for boxes, lengths and angles, and each search has to get past the repeated
  // id and return. The low edge at 7 is 2 from the box's right edge at 5, hence -2.
  for (const Mode mode : {Mode::move, Mode::resize, Mode::rotate}) {
    SnapQuery q = query({7.0, 300.0, 7.0, 300.0}, k_low, 0, mode);
    q.width = 10.0;
    q.angle = 0.0;
    q.radius = 50.0;
    const Snap s = snap(ctx, q);
    // The item is not rotated and neither is the query, so an exact match must still be reported
    // as an angle of 0, not as an unset one.
    if (mode == Mode::rotate) EXPECT_EQ(s.angle, 0.0);
    else EXPECT_EQ(s.dx, -2.0) << "aligned with the box 0-5";
  }
}

TEST(Snap, NonFiniteItemsOfferNothing) {
  Board b;
  doc::Item bad = b.rect({100.0, 100.0, 150.0, 120.0});
  bad.xf.e = k_nan;
  b.put(std::move(bad));
  doc::Item far = b.rect({100.0, 100.0, 150.0, 120.0});
  // Only the vertical translation is infinite, so the x edges at 100 and 150 are still finite. No
  // x shift is expected all the same: one bad coordinate rules out the whole item.
  far.xf.f = k_inf;
  b.put(std::move(far));
  b.put(b.group({b.rect({0.0, 0.0, 1.0, 1.0})}, geom::Affine{k_nan, 0, 0, 1, 0, 0}));
  for (const Mode mode : {Mode::move, Mode::resize, Mode::point}) {
    SnapQuery q = query({101.0, 300.0, 151.0, 320.0}, k_all_edges, k_all_edges, mode);
    // A length of 49 is 1 short of the rectangles' 50, and the box edges are 1 off theirs, so any
    // of these items that still counted would show up as a shift or a size change.
    q.width = 49.0;
    const Snap s = snap(b.context(smart_on()), q);
    EXPECT_EQ(s.dx, 0.0);
    EXPECT_FALSE(s.size_change_x);
  }
}

// [SECTION] Equal spacing

TEST(Snap, EqualGapsMoveTheBoxAndMarkEveryEqualGap) {
  Board b;
  // A, B, C 20 wide with gaps of 10; D 20 wide dragged 9.5 right of C.
  b.put_rect({100.0, 300.0, 120.0, 320.0});
  b.put_rect({130.0, 300.0, 150.0, 320.0});
  b.put_rect({160.0, 300.0, 180.0, 320.0});
  engine::SnapView v = smart_on(1.0);
  // With edge and centre alignment off, the shift of 0.5 has to come from the gaps: 189.5 - 180 is
  // 9.5, and the gaps already in the row are 10.
  v.align_edges = v.align_centers = false;
  const Snap s = snap(b.context(v), query({189.5, 305.0, 209.5, 325.0}, k_all_edges, 0, Mode::move));
  EXPECT_EQ(s.dx, 0.5);
  const auto marks = overlays_of<engine::overlay::Measure>(s.overlays);
  ASSERT_EQ(marks.size(), 3u);
  const geom::Affine xf = CanvasLayout::make(b.d, false).xf(doc::SpreadRef::doc_spread(0));
  // C–D first (band 305–320), then A–B and B–C (band 300–320).
  EXPECT_EQ(marks[0].from, xf.apply({180.0, 312.5}));
  EXPECT_EQ(marks[0].to, xf.apply({190.0, 312.5}));
  EXPECT_EQ(marks[1].from, xf.apply({120.0, 310.0}));
  EXPECT_EQ(marks[2].from, xf.apply({150.0, 310.0}));
  for (const auto& m : marks) EXPECT_EQ(m.text, geom::format_measure(10.0, geom::Unit::points));
}

TEST(Snap, SpacingCentresBetweenNeighboursAndPrefersAStoredGapAtEqualDistance) {
  engine::SnapView v = smart_on(4.0);
  v.align_edges = v.align_centers = false;
  {
    // Neighbours 8 left and 12 right of a 30-wide box; their own gap of 50 is out of reach.
    Board b;
    b.put_rect({100.0, 300.0, 120.0, 320.0});
    b.put_rect({170.0, 300.0, 190.0, 320.0});
    const Snap s = snap(b.context(v), query({128.0, 300.0, 158.0, 320.0}, k_all_edges, 0, Mode::move));
    // Centring moves by half the difference of the two gaps: (12 - 8) / 2 = 2, after which both
    // are 10, and each side gets its own mark.
    EXPECT_EQ(s.dx, 2.0);
    const auto marks = overlays_of<engine::overlay::Measure>(s.overlays);
    ASSERT_EQ(marks.size(), 2u);
    for (const auto& m : marks) EXPECT_EQ(m.text, geom::format_measure(10.0, geom::Unit::points));
  }
  {
    // A stored gap of 11 beside: 11 − 9 = 2 for the left gap, centring (13 − 9) / 2 = 2 as well.
    Board b;
    // The gaps already on the board are 11, 49 and 52, and only the 11 is within 4 of the dragged
    // box's own gaps of 9 and 13.
    b.put_rect({0.0, 300.0, 20.0, 320.0});
    b.put_rect({31.0, 300.0, 51.0, 320.0});
    b.put_rect({100.0, 300.0, 120.0, 320.0});
    b.put_rect({172.0, 300.0, 192.0, 320.0});
    const Snap s = snap(b.context(v), query({129.0, 300.0, 159.0, 320.0}, k_all_edges, 0, Mode::move));
    EXPECT_EQ(s.dx, 2.0);
    const auto marks = overlays_of<engine::overlay::Measure>(s.overlays);
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks[0].text, geom::format_measure(11.0, geom::Unit::points)) << "the stored gap wins the tie";
  }
}

TEST(Snap, ANeighbourOverlappingOrTouchingTheLowEdgeCancelsTheLeftGap) {
  engine::SnapView v = smart_on(1.0);
  v.align_edges = v.align_centers = false;
  // A stored gap of 10 (A–B) and a box 9.5 right of B: snaps unless something sits on its low edge.
  struct Case {
    const char* what;
    std::optional<geom::Rect> extra;
    double dx;
  };
  // A box that only touches the low edge, ending at exactly 159.5, cancels the gap just like one
  // lying across it. The last one ends at 150, level with B, so the gap to the left is still 9.5.
  const Case cases[] = {{"free", {}, 0.5},
                        {"straddled", geom::Rect{155.0, 400.0, 165.0, 410.0}, 0.0},
                        {"touched", geom::Rect{150.0, 400.0, 159.5, 410.0}, 0.0},
                        {"well clear", geom::Rect{140.0, 400.0, 150.0, 410.0}, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    // The row is tall enough to overlap the dragged box at y 395 to 415, so they count as
    // neighbours; the extra boxes at 400 to 410 lie in the same band.
    b.put_rect({100.0, 300.0, 120.0, 420.0});
    b.put_rect({130.0, 300.0, 150.0, 420.0});
    if (c.extra) b.put_rect(*c.extra);
    EXPECT_EQ(snap(b.context(v), query({159.5, 395.0, 179.5, 415.0}, k_all_edges, 0, Mode::move)).dx, c.dx);
  }
}

TEST(Snap, GapMarksCompareWithinOneMillionth) {
  std::vector<GapMark> marks;
  push_gap_mark(marks, Axis::x, "a", 0.0, 10.0, 0.0, 4.0);
  push_gap_mark(marks, Axis::x, "b", 10.0 + 5e-7, 5e-7, 0.0, 4.0);  // the same mark reversed
  EXPECT_EQ(marks.size(), 1u);
  // One end differing by 5e-6 is beyond the tolerance, so this counts as a separate mark.
  push_gap_mark(marks, Axis::x, "c", 0.0, 10.0 + 5e-6, 0.0, 4.0);
  EXPECT_EQ(marks.size(), 2u);
  push_gap_mark(marks, Axis::y, "d", 10.0, 10.0, 0.0, 4.0);  // from not below to
  push_gap_mark(marks, Axis::y, "e", 0.0, k_nan, 0.0, 4.0);
  // An empty or NaN span adds nothing. The check also has to stop the test here, since a later
  // line reads the third mark by index.
  ASSERT_EQ(marks.size(), 2u);
  push_gap_mark(marks, Axis::y, "f", 0.0, 10.0, 0.0, 4.0);
  ASSERT_EQ(marks.size(), 3u);
  // On the y axis the span runs along y and the band along x, so the mark sits at the middle of
  // the band 0 to 4, x 2.
  EXPECT_EQ(marks[2].from, (geom::Point{2.0, 0.0}));
  EXPECT_EQ(marks[2].to, (geom::Point{2.0, 10.0}));
  // Equal gaps are marked when within 1e-6 of the matched one, not beyond.
  const std::vector<Interval> row = {{0.0, 10.0, 0.0, 5.0}, {30.0, 40.0, 0.0, 5.0}};
  std::vector<GapMark> near, far;
  push_moving_gaps(near, {10.0 + 20.0 + 5e-7, 0.0, 25.0, 5.0}, {row[0]}, Axis::x, "g", 20.0);
  push_moving_gaps(far, {10.0 + 20.0 + 5e-6, 0.0, 25.0, 5.0}, {row[0]}, Axis::x, "g", 20.0);
  EXPECT_EQ(near.size(), 1u);
  EXPECT_TRUE(far.empty());
}

// [SECTION] Equal dimensions and angles

TEST(Snap, AResizedEdgeMatchesAnotherObjectsLength) {
  Board b;
  b.put_rect({300.0, 500.0, 400.0, 560.0});  // 100 × 60
  engine::SnapView v = smart_on(6.0);
  struct Case {
    const char* what;
    std::uint32_t mask;
    double delta;
    geom::Point seg_from, seg_to;
  };
  // The box 95 wide at 100–195, y 200–230.
  const Case cases[] = {
      {"right edge", k_high, 5.0, {100.0, 230.0}, {200.0, 230.0}},
      {"left edge", k_low, -5.0, {95.0, 230.0}, {195.0, 230.0}},
      {"both edges about the centre", k_low | k_high, 2.5, {97.5, 230.0}, {197.5, 230.0}},
      {"every flag", k_all_edges, 5.0, {100.0, 230.0}, {200.0, 230.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SnapQuery q = query({100.0, 200.0, 195.0, 230.0}, c.mask, 0, Mode::resize);
    // The query helper leaves the width unset, so the length to match has to be given beside the
    // box.
    q.width = 95.0;
    q.anchor = {197.0, 215.0};
    const AxisHit hit = first_on_axis(b.context(v), q, Axis::x, 6.0);
    ASSERT_EQ(hit.kind, HitKind::line);
    // The shift and the size change are separate figures. Going from 95 to 100 is always a change
    // of 5, but when both edges move each one takes half, 2.5. With every flag set the box grows
    // from its high edge, as with that flag alone.
    EXPECT_EQ(hit.delta, c.delta);
    EXPECT_EQ(hit.size_change, 5.0);
    EXPECT_EQ(hit.label, geom::format_measure(100.0, geom::Unit::points));
    ASSERT_TRUE(hit.dimension_segment);
    EXPECT_EQ(hit.dimension_segment->first, c.seg_from);
    EXPECT_EQ(hit.dimension_segment->second, c.seg_to);
  }
  SnapQuery q = query({100.0, 200.0, 195.0, 230.0}, k_high, 0, Mode::draw);
  q.width = 95.0;
  q.anchor = {197.0, 215.0};
  const Snap s = snap(b.context(v), q);
  EXPECT_EQ(s.dx, 5.0);
  EXPECT_EQ(s.size_change_x, 5.0);
  const auto labels = overlays_of<engine::overlay::Label>(s.overlays);
  ASSERT_EQ(labels.size(), 1u);
  const geom::Affine xf = CanvasLayout::make(b.d, false).xf(doc::SpreadRef::doc_spread(0));
  // The label is placed at the query's anchor, not on the edge that moved, and is converted to
  // canvas coordinates like every overlay.
  EXPECT_EQ(labels[0].at, xf.apply({197.0, 215.0}));
  // A height matches a width, strokes and group scales count, and the zone is exact.
  engine::SnapView tight = v;
  tight.snap_zone = 4.999;
  EXPECT_FALSE(snap(b.context(tight), q).size_change_x) << "5 points is beyond a 4.999-pixel zone";
  SnapQuery h = query({100.0, 200.0, 110.0, 255.0}, 0, k_high, Mode::resize);
  h.height = 55.0;
  EXPECT_EQ(snap(b.context(v), h).size_change_y, 5.0);
}

TEST(Snap, StrokesAndGroupScalesCountInLengths) {
  Board b;
  doc::Item stroked = b.rect({0.0, 0.0, 90.0, 10.0});
  stroked.stroke.make_mut().swatch = "[Black]";
  stroked.stroke.make_mut().weight = 4.0;
  // An outside stroke adds its full weight on both sides, so the height becomes 10 + 8 = 18 in the
  // same way.
  stroked.stroke.make_mut().align = doc::StrokeAlign::outside;  // 90 + 2 × 4 = 98
  std::vector<double> lengths;
  Visited visited;
  push_own_lengths(lengths, Exclusion{}, stroked, {}, 0, false, visited);
  EXPECT_EQ(lengths, (std::vector<double>{98.0, 18.0}));
  // The group's scale applies to its member's sides: 10 × 3 = 30 across and 20 × 0.5 = 10 down.
  const doc::Item scaled = b.group({b.rect({0.0, 0.0, 10.0, 20.0})}, geom::Affine::scale_non_uniform(3.0, 0.5));
  // The lengths are appended to the list, so it has to be emptied before the second item is
  // measured.
  lengths.clear();
  Visited again;
  push_own_lengths(lengths, Exclusion{}, scaled, {}, 0, false, again);
  EXPECT_EQ(lengths, (std::vector<double>{30.0, 10.0}));
}

TEST(Snap, RotationMatchesAnotherItemsAngleWithinTheZoneAtThePointerRadius) {
  Board b;
  doc::Item turned = b.rect({300.0, 300.0, 350.0, 350.0});
  turned.xf = geom::Affine::rotate(30.0 * M_PI / 180.0);
  b.put(std::move(turned));
  engine::SnapView v = smart_on(4.0);
  SnapQuery q = query({100.0, 100.0, 100.0, 100.0}, 0, 0, Mode::rotate);
  q.angle = 31.0;
  q.anchor = {110.0, 100.0};
  struct Case {
    const char* what;
    double radius;
    bool smart_dimensions;
    bool matches;
  };
  // atan(4 / 100) is 2.29°; atan(4 / 300) 0.76°: 1° off is caught only nearer the centre.
  const Case cases[] = {{"near", 100.0, true, true}, {"far", 300.0, true, false},
                        {"on the centre", 0.5, true, false}, {"smart dimensions off", 100.0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    q.radius = c.radius;
    engine::SnapView w = v;
    w.smart_dimensions = c.smart_dimensions;
    const Snap s = snap(b.context(w), q);
    EXPECT_EQ(s.dx, 0.0);
    if (!c.matches) {
      EXPECT_FALSE(s.angle);
      continue;
    }
    ASSERT_TRUE(s.angle);
    EXPECT_NEAR(*s.angle, 30.0, 1e-9);
    const auto labels = overlays_of<engine::overlay::Label>(s.overlays);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "30°");
  }
  // Labels keep at most one decimal, and a zero decimal is dropped together with its point, so
  // -45.0000001 reads as a plain -45.
  EXPECT_EQ(angle_label(12.25), "12.2°");
  EXPECT_EQ(angle_label(-45.0000001), "-45°");
}

// [SECTION] Baselines and dimension segments

TEST(Snap, TheNearestBaselineStaysOnItsPage) {
  struct Case {
    double value, first, increment, top, bottom;
    std::optional<double> line;  // none: no line on the page
  };
  // The page range includes its top but not its bottom: 36 + 63 × 12 = 792 is the line nearest to
  // 791, yet 780 is the answer. Lines start at the first one and never run upwards from it. With a
  // page from 100 to 106 the neighbours 96 and 108 both fall outside, so there is none.
  const Case cases[] = {
      // Above the first line of a grid starting at 36: the first line, not the page top at k = -3.
      {50.0, 36.0, 12.0, 0.0, 792.0, 48.0},   {5.0, 36.0, 12.0, 0.0, 792.0, 36.0},
      {900.0, 36.0, 12.0, 0.0, 792.0, 780.0}, {791.0, 36.0, 12.0, 0.0, 792.0, 780.0},
      {20.0, -4.0, 12.0, 0.0, 792.0, 20.0},   {50.0, 900.0, 12.0, 0.0, 792.0, std::nullopt},
      {50.0, 36.0, 0.0, 0.0, 792.0, {}},      {50.0, 36.0, 12.0, 792.0, 792.0, {}},
      {k_nan, 36.0, 12.0, 0.0, 792.0, {}},    {50.0, 36.0, 12.0, 100.0, 106.0, std::nullopt},
      {104.0, 36.0, 12.0, 100.0, 120.0, 108.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.first << " " << c.increment);
    EXPECT_EQ(nearest_baseline(c.value, c.first, c.increment, c.top, c.bottom), c.line);
  }
  // Fine grids count their lines; counts where k + 1 == k end without an answer instead of looping.
  EXPECT_NEAR(nearest_baseline(50.0, 36.0, 1e-9, 0.0, 792.0).value_or(0.0), 50.0, 1e-6);
  EXPECT_FALSE(nearest_baseline(50.0, 36.0, 1e-300, 0.0, 792.0));
}

TEST(Snap, DimensionGuidesFollowTheFinalBox) {
  const geom::Affine xf = geom::Affine::translate({1000.0, 0.0});
  std::vector<engine::Overlay> overlays;
  // The snapped segment of a 95-wide box whose right edge was matched to 100.
  const Segment old = *dimension_segment({0.0, 0.0, 95.0, 10.0}, Axis::x, k_high, 5.0);
  overlays.emplace_back(engine::overlay::Guide{xf.apply(old.first), xf.apply(old.second)});
  // The old guide is found by working out the segment of the snapped box again and is then
  // replaced in place by that of the final box, so the count stays 1. The final box ends at y 20,
  // so the guide moves down from 10.
  lay_dimension_guides(overlays, xf, {0.0, 0.0, 95.0, 10.0}, {0.0, 0.0, 100.0, 20.0}, k_high, 0, 5.0, std::nullopt);
  ASSERT_EQ(overlays.size(), 1u);
  EXPECT_EQ(std::get<engine::overlay::Guide>(overlays[0]).from, (geom::Point{1000.0, 20.0}));
  EXPECT_EQ(std::get<engine::overlay::Guide>(overlays[0]).to, (geom::Point{1100.0, 20.0}));
  // The low y edge has no guide in the list yet, so one is appended. A height is drawn along the
  // box's right side, x 100, which the transform puts at 1100.
  lay_dimension_guides(overlays, xf, {0.0, 0.0, 95.0, 10.0}, {0.0, 0.0, 100.0, 20.0}, 0, k_low, std::nullopt, 2.0);
  ASSERT_EQ(overlays.size(), 2u) << "no guide to move: one is added";
  EXPECT_EQ(std::get<engine::overlay::Guide>(overlays[1]).from, (geom::Point{1100.0, 0.0}));
  // A line's dimension moves onto the line.
  std::vector<engine::Overlay> line;
  line.emplace_back(engine::overlay::Guide{xf.apply({50.0, 60.0}), xf.apply({53.0, 60.0})});
  lay_line_dimension(line, xf, {0.0, 0.0}, {50.0, 60.0}, {30.0, 40.0}, 3.0);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(std::get<engine::overlay::Guide>(line[0]).to, (geom::Point{1030.0, 40.0}));
  // A non-finite end point must not add a second guide to the list.
  lay_line_dimension(line, xf, {0.0, 0.0}, {50.0, 60.0}, {k_nan, 40.0}, 3.0);
  EXPECT_EQ(line.size(), 1u);
}

}  // namespace
}  // namespace vt::tools::snap
