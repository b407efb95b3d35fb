// Text wrap: exclusions of items and graphics, contours, and the free slots of a line.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "compose/frame_record.h"
#include "compose/wrap.h"
#include "doc/item.h"

namespace vt::compose::wrap {
namespace {

using doc::WrapMode;
using doc::WrapSide;
using geom::Affine;
using geom::Point;
using geom::Rect;
using Iv = outline::Interval;

constexpr double k_inf = std::numeric_limits<double>::infinity();
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

// Corners run top left, top right, bottom right, bottom left and the path is closed. An empty
// rectangle is passed where the item becomes a group, since the path then plays no part in the
// expected bounds.
doc::Item box_item(std::uint64_t id, const Rect& r, WrapMode mode = WrapMode::bounding_box) {
  const std::vector<Point> pts{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  doc::Item it = doc::Item::make(doc::ItemId{id}, doc::LayerId{1}, doc::Shape::rectangle,
                                 geom::PathData::single(geom::SubPath::polyline(pts, true)));
  it.wrap.make_mut().mode = mode;
  return it;
}

// Builds an exclusion directly from numbers, so the slot tests depend on `wrap_slot` alone and not
// on how `exclusion` derives bounds from an item. No contour is set, which makes the rectangle
// itself the obstacle.
Exclusion ex(const Rect& b, WrapMode mode = WrapMode::bounding_box, WrapSide side = WrapSide::both_sides) {
  Exclusion e;
  e.bounds = b;
  e.mode = mode;
  e.side = side;
  return e;
}

// Stands in for the caller's test of whether a line fits a slot, given the slot's left and right
// edges. Accepting everything leaves the geometry as the sole reason for a slot to be dropped.
const auto k_all = [](double, double) { return true; };

// The flag is true for a left-hand page, whose spine lies on its right, so "towards" becomes the
// right side there and the left side on the facing page. Sides that do not mention the spine pass
// through unchanged.
TEST(Wrap, ResolvesSpineSides) {
  EXPECT_EQ(resolve_side(WrapSide::towards_spine, true), WrapSide::right_side);
  EXPECT_EQ(resolve_side(WrapSide::towards_spine, false), WrapSide::left_side);
  EXPECT_EQ(resolve_side(WrapSide::away_from_spine, true), WrapSide::left_side);
  EXPECT_EQ(resolve_side(WrapSide::away_from_spine, false), WrapSide::right_side);
  for (WrapSide s : {WrapSide::both_sides, WrapSide::left_side, WrapSide::right_side, WrapSide::largest_area})
    EXPECT_EQ(resolve_side(s, true), s);
}

TEST(Wrap, Contours) {
  const geom::BezPath sq = geom::rect_path({0, 0, 10, 20});
  const auto c = Contour::of(sq, Affine::translate({5, 0}), -3);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->offset, 0) << "a negative offset acts as 0";
  EXPECT_EQ(c->bounds(), (Rect{5, 0, 15, 20}));
  EXPECT_FALSE(Contour::of(sq, {}, k_nan));
  EXPECT_FALSE(Contour::of(sq, {}, k_inf));
  EXPECT_FALSE(Contour::of(geom::BezPath{}, {}, 0));

  Contour grown = *Contour::of(sq, {}, 2);
  EXPECT_EQ(grown.bounds(), (Rect{-2, -2, 12, 22}));
  // The ring spans x 0 to 10 and y 0 to 20 before growth. Cutting gives x 4 to 10 and y 0 to 8,
  // and the offset of 2 then widens that to (2, -2, 12, 10).
  const Contour cut = grown.clipped(geom::rect_path({4, -50, 30, 8}), {});
  EXPECT_EQ(cut.bounds(), (Rect{2, -2, 12, 10})) << "cut to the clip's box, then grown";
  EXPECT_EQ(grown.clipped(geom::BezPath{}, {}), grown) << "an unusable clip leaves it unchanged";
  // Cutting x 0..10 to 50..60 would give a lower edge of 50 and an upper edge of 10. The upper is
  // raised to 50, leaving the point (50, 50), which the offset of 2 turns into a box 4 wide.
  const Contour apart = grown.clipped(geom::rect_path({50, 50, 60, 60}), {});
  EXPECT_EQ(apart.bounds(), (Rect{48, 48, 52, 52})) << "the upper corner never falls below the lower";
  EXPECT_EQ(Contour{}.bounds(), (Rect{}));
  // The contour was already moved by 5 when it was made, so its second corner is (15, 0) and
  // doubling gives (30, 0).
  EXPECT_EQ(c->transformed(Affine::scale(2)).rings[0][1], (Point{30, 0}));

  // The flattening limit counts every element, closes included: a move and n lines are n + 1.
  auto polyline = [](std::size_t lines) {
    geom::BezPath p;
    p.move_to({0, 0});
    for (std::size_t i = 1; i <= lines; ++i) p.line_to({static_cast<double>(i), static_cast<double>(i % 2)});
    return p;
  };
  EXPECT_TRUE(flatten_rings(polyline(8191), {})) << "8,192 elements";
  EXPECT_FALSE(flatten_rings(polyline(8192), {})) << "8,193 elements";
  // The first subpath has a single point and the second holds the NaN, so both are dropped and no
  // ring is left. The result is then empty rather than a list without rings.
  geom::BezPath bad;
  bad.move_to({0, 0});
  bad.move_to({1, 1});
  bad.line_to({k_nan, 2});
  EXPECT_FALSE(flatten_rings(bad, {})) << "rings of one point or with a NaN are dropped";
  // An empty ring beside a usable one is ignored; a list holding nothing but empty rings has no
  // bounds at all.
  EXPECT_EQ(rings_bounds({{{1, 5}, {3, -2}}, {}}), (Rect{1, -2, 3, 5}));
  EXPECT_FALSE(rings_bounds({{}}));
}

TEST(Wrap, ExclusionsOfItems) {
  const Affine to_frame = Affine::translate({-100, -50});
  doc::Item it = box_item(7, {0, 0, 40, 20});
  it.xf = Affine::translate({200, 100});
  it.wrap.make_mut().offsets = {1, 2, 3, 4};  // top, left, bottom, right
  it.wrap.make_mut().side = WrapSide::towards_spine;
  // The box lands at (200, 100, 240, 120) on the spread and at (100, 50, 140, 70) in the frame.
  // Offsets apply per edge: 50 - 1 on top, 100 - 2 on the left, 70 + 3 below and 140 + 4 on the
  // right.
  Exclusion e = exclusion(it, {}, to_frame, false);
  EXPECT_EQ(e.bounds, (Rect{98, 49, 144, 73}));
  EXPECT_EQ(e.side, WrapSide::left_side);
  EXPECT_FALSE(e.contour);
  EXPECT_FALSE(e.only_after);

  it.wrap.make_mut().mode = WrapMode::contour;
  // A contour has one distance for its whole outline, so the top offset of 1 grows all four edges
  // and the other three offsets have no effect: (100, 50, 140, 70) becomes (99, 49, 141, 71).
  e = exclusion(it, {}, to_frame, true);
  ASSERT_TRUE(e.contour);
  EXPECT_EQ(e.contour->offset, 1) << "the top offset";
  EXPECT_EQ(e.bounds, (Rect{99, 49, 141, 71}));
  EXPECT_EQ(e.side, WrapSide::right_side);

  // A contour too detailed to follow, or with no finite offset, falls back to the offset rectangle.
  doc::Item fine = it;
  std::vector<Point> zigzag;
  // One point more than the element limit is enough to make flattening refuse the path.
  for (std::size_t i = 0; i <= k_max_ring_elements; ++i) zigzag.push_back({i * 0.005, (i % 2) * 20.0});
  fine.path = geom::PathData::single(geom::SubPath::polyline(zigzag, true));
  EXPECT_FALSE(exclusion(fine, {}, to_frame, false).contour);
  it.wrap.make_mut().offsets[0] = k_inf;
  e = exclusion(it, {}, to_frame, false);
  EXPECT_FALSE(e.contour);
  // The mode still says contour after the fallback, so code that needs the outline has to look at
  // `contour` and not at `mode`.
  EXPECT_EQ(e.mode, WrapMode::contour);
  it.wrap.make_mut().offsets[0] = 1;

  // A user wrap path replaces the shape; jump modes keep only its bounds.
  it.wrap.make_mut().path = geom::PathData::single(geom::SubPath::polyline(std::vector<Point>{{0, 0}, {10, 0}, {5, 30}}, true));
  e = exclusion(it, {}, to_frame, false);
  ASSERT_TRUE(e.contour);
  EXPECT_EQ(e.contour->offset, 0);
  EXPECT_EQ(e.bounds, (Rect{100, 50, 110, 80}));
  it.wrap.make_mut().mode = WrapMode::jump_object;
  e = exclusion(it, {}, to_frame, false);
  EXPECT_FALSE(e.contour);
  EXPECT_EQ(e.bounds, (Rect{100, 50, 110, 80}));

  // A group with a contour wrap wraps as its offset box, mapped through its parent.
  doc::Item group = box_item(9, {});
  group.shape = doc::Shape::group;
  // The children have no wrap of their own, yet their boxes define the group's: together (0, 0,
  // 30, 40), with offsets of 1 (-1, -1, 31, 41), and moved by the parent's (5, 5) the expected (4,
  // 4, 36, 46).
  group.content.kind = doc::Content::Group{{base::Shared<doc::Item>(box_item(10, {0, 0, 10, 10}, WrapMode::none)),
                                            base::Shared<doc::Item>(box_item(11, {20, 5, 30, 40}, WrapMode::none))}};
  group.wrap.make_mut().mode = WrapMode::contour;
  group.wrap.make_mut().offsets = {1, 1, 1, 1};
  e = exclusion(group, Affine::translate({5, 5}), {}, false);
  EXPECT_FALSE(e.contour);
  EXPECT_EQ(e.bounds, (Rect{4, 4, 36, 46}));
}

TEST(Wrap, ObstaclesOfASpread) {
  // Answers the question whether a spread x lies on a left-hand page. It matters for
  // spine-relative sides only, so a constant will do here.
  const auto never_left = [](double) { return false; };
  std::vector<Exclusion> out;
  wrap_obstacles(box_item(1, {0, 0, 10, 10}), {}, {}, doc::ItemId{1}, never_left, 0, out);
  EXPECT_TRUE(out.empty()) << "the frame composed never wraps its own text";
  doc::Item hidden = box_item(2, {0, 0, 10, 10});
  hidden.hidden = true;
  wrap_obstacles(hidden, {}, {}, doc::ItemId{1}, never_left, 0, out);
  EXPECT_TRUE(out.empty());

  // Nested groups: at depth 64 an item still counts, one level deeper it does not.
  auto nest = [](int levels) {
    doc::Item inner = box_item(100, {0, 0, 10, 10});
    for (int i = 0; i < levels; ++i) {
      doc::Item g = box_item(200 + i, {});
      g.shape = doc::Shape::group;
      g.wrap.make_mut().mode = WrapMode::none;
      g.content.kind = doc::Content::Group{{base::Shared<doc::Item>(std::move(inner))}};
      inner = std::move(g);
    }
    return inner;
  };
  wrap_obstacles(nest(64), {}, {}, doc::ItemId{1}, never_left, 0, out);
  EXPECT_EQ(out.size(), 1u);
  // Emptied so that the exclusion found at depth 64 cannot be mistaken for one from the deeper
  // nest.
  out.clear();
  wrap_obstacles(nest(65), {}, {}, doc::ItemId{1}, never_left, 0, out);
  EXPECT_TRUE(out.empty());

  // The page test is asked at the centre of the item's spread rectangle.
  std::vector<double> asked;
  doc::Item it = box_item(3, {0, 0, 40, 10});
  it.xf = Affine::translate({100, 0});
  wrap_obstacles(it, Affine::translate({10, 0}), {}, doc::ItemId{1}, [&](double x) { asked.push_back(x); return true; }, 0, out);
  // The box's centre is at 20; the item's move adds 100 and the parent's 10, giving 130.
  EXPECT_EQ(asked, std::vector<double>{130});

  // A graphic's own wrap excludes the shown part of the graphic, even without the frame's wrap.
  doc::Item frame = box_item(4, {0, 0, 100, 100}, WrapMode::none);
  doc::Graphic g;
  g.size = {50, 400};
  g.xf = Affine::translate({80, 10});
  g.wrap.mode = WrapMode::bounding_box;
  frame.content.kind = g;
  out.clear();
  wrap_obstacles(frame, {}, {}, doc::ItemId{1}, never_left, 0, out);
  ASSERT_EQ(out.size(), 1u);
  // The graphic covers x 80 to 130 and y 10 to 410. The frame shows it only up to 100 in both
  // directions, so just that part pushes text.
  EXPECT_EQ(out[0].bounds, (Rect{80, 10, 100, 100}));
}

// Without an outline the column rectangle alone limits the line.
FrameSpec spec(std::vector<Exclusion> exclusions, std::shared_ptr<const outline::FrameOutline> o = {}) {
  FrameSpec f;
  f.exclusions = std::move(exclusions);
  f.outline = std::move(o);
  return f;
}

TEST(Wrap, SlotCases) {
  const Rect col{0, 0, 100, 1000};
  const WrapMode J = WrapMode::jump_object;
  struct Case {
    const char* what;
    std::vector<Exclusion> exclusions;
    Rect column;
    LineQuery q;
    std::optional<Slots> want;
  };
  LineQuery at100;
  // The baseline is 100 and the line reaches 10 above it, so obstacles are tested against the band
  // from y 90 to 100. A line moved below an obstacle ending at 200 gets baseline 210, whereas a
  // jump puts the baseline at the object's bottom plus the clearance.
  at100.y = 100;
  at100.above = 10;
  LineQuery grid = at100;
  grid.clearance = 8;
  // The object ends at 131, and the clearance of 8 asks for 139. Steps of 12 are counted from the
  // line's own baseline, 112, 124, 136, 148, so 148 is the first that is far enough.
  grid.grid_step = 12;
  LineQuery narrow = at100;
  // The least width is 1.5 units, here 10.5, so a slot 10 wide is too narrow. The limit applies
  // only to slots an obstacle has cut: a column 10 wide keeps its line. `wider` makes the limit
  // 10, which the same slot just meets.
  narrow.min_unit = 7;
  LineQuery wider = at100;
  wider.min_unit = 10.0 / 1.5;
  LineQuery rtl = at100;
  rtl.rtl = true;
  const Case cases[] = {
      {"a jump object 0.0000005 above the baseline stays", {ex({0, 100 - 0.0000005, 50, 150}, J)}, col, at100,
       Slots{100, {{0, 100}}}},
      {"a jump object 0.00001 above the baseline jumps", {ex({0, 100 - 0.00001, 50, 150}, J)}, col, at100,
       Slots{150, {{0, 100}}}},
      {"a jump object beside the column stays", {ex({100, 50, 150, 150}, J)}, col, at100, Slots{100, {{0, 100}}}},
      {"the jump lands on the grid", {ex({0, 90, 50, 131}, J)}, col, grid, Slots{148, {{0, 100}}}},
      {"jump to next column, beside", {ex({60, 50, 100, 150}, WrapMode::jump_to_next_column)}, col, at100, std::nullopt},
      {"jump to next column, below", {ex({60, 20, 100, 40}, WrapMode::jump_to_next_column)}, col, at100, std::nullopt},
      {"a narrow obstacle-made slot is dropped", {ex({10, 50, 100, 200})}, col, narrow, Slots{210, {{0, 100}}}},
      {"a slot of exactly 1.5 units stays", {ex({10, 50, 100, 200})}, col, wider, Slots{100, {{0, 10}}}},
      {"a narrow column stays", {}, {0, 0, 10, 1000}, narrow, Slots{100, {{0, 10}}}},
      {"largest area, a tie keeps the left", {ex({40, 50, 60, 200}, WrapMode::bounding_box, WrapSide::largest_area)},
       col, at100, Slots{100, {{0, 40}}}},
      {"largest area, more room on the right", {ex({30, 50, 60, 200}, WrapMode::bounding_box, WrapSide::largest_area)},
       col, at100, Slots{100, {{60, 100}}}},
      {"right side", {ex({40, 50, 60, 200}, WrapMode::bounding_box, WrapSide::right_side)}, col, at100,
       Slots{100, {{60, 100}}}},
      {"touching leaves a slot whole", {ex({40, 50, 60, 200}), ex({20, 50, 60, 200})}, col, at100,
       Slots{100, {{0, 20}, {60, 100}}}},
      {"an obstacle starting at the baseline does not count", {ex({40, 100, 60, 200})}, col, at100,
       Slots{100, {{0, 100}}}},
      {"an obstacle ending at the band's top does not count", {ex({40, 20, 60, 90})}, col, at100,
       Slots{100, {{0, 100}}}},
      {"right to left", {ex({40, 50, 60, 200})}, col, rtl, Slots{100, {{60, 100}, {0, 40}}}},
      {"past the column's bottom", {ex({0, 50, 100, 1200})}, col, at100, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_slot(spec(c.exclusions), c.column, c.q, k_all), c.want) << c.what;

  // Only-after obstacles leave the lines up to their anchor alone.
  Exclusion after = ex({40, 50, 60, 200});
  after.only_after = true;
  after.anchor = 30;
  LineQuery q = at100;
  // A line starting at the anchor's own offset is still left alone; the obstacle first counts for
  // a line starting one past it.
  q.line_start = 30;
  EXPECT_EQ(wrap_slot(spec({after}), col, q, k_all), (Slots{100, {{0, 100}}}));
  q.line_start = 31;
  EXPECT_EQ(wrap_slot(spec({after}), col, q, k_all), (Slots{100, {{0, 40}, {60, 100}}}));

  // Leading slots the line does not fit are dropped; none accepted moves the line down.
  const auto wide = [](double s, double e) { return e - s >= 50; };
  EXPECT_EQ(wrap_slot(spec({ex({30, 50, 45, 200})}), col, at100, wide), (Slots{100, {{45, 100}}}));
  // Both remaining slots are 30 wide and are refused, so the line goes below the obstacle: 200
  // plus the 10 above the baseline.
  EXPECT_EQ(wrap_slot(spec({ex({30, 50, 70, 200})}), col, at100, wide), (Slots{210, {{0, 100}}}));
}

TEST(Wrap, ContourSlots) {
  // A diamond: blocked over the band from the baseline up, not over the descent.
  Exclusion d = ex({}, WrapMode::contour);
  d.contour = Contour{{{{50, 0}, {100, 50}, {50, 100}, {0, 50}}}, {}, 0};
  d.bounds = d.contour->bounds();
  LineQuery q;
  q.y = 20;
  q.above = 10;
  q.below = 40;
  const Rect col{-100, 0, 200, 1000};
  auto got = wrap_slot(spec({d}), col, q, k_all);
  ASSERT_TRUE(got);
  // The diamond widens downwards over the band from y 10 to 20, so it blocks most at 20, from 30
  // to 70. Had the 40 below the baseline counted, its full width of 0 to 100 would be blocked.
  EXPECT_EQ(got->slots, (std::vector<Iv>{{-100, 30}, {70, 200}}));
  d.contour->offset = 5;
  got = wrap_slot(spec({d}), col, q, k_all);
  // The offset acts in both directions. The band is read 5 further down, at y 25, where the
  // diamond spans 25 to 75, and 5 more on each side gives 20 to 80.
  EXPECT_EQ(got->slots, (std::vector<Iv>{{-100, 20}, {80, 200}}));
  // Clipped to a box over the right half.
  d.contour->offset = 0;
  d.contour->within = {{{60, -10}, {200, -10}, {200, 200}, {60, 200}}};
  got = wrap_slot(spec({d}), col, q, k_all);
  // The clip starts at x 60, so of the blocked span 30 to 70 only 60 to 70 remains.
  EXPECT_EQ(got->slots, (std::vector<Iv>{{-100, 60}, {70, 200}}));
  d.contour->within = {{{0, 500}, {10, 500}, {10, 510}}};
  got = wrap_slot(spec({d}), col, q, k_all);
  EXPECT_EQ(got->slots, (std::vector<Iv>{{-100, 200}})) << "a clip away from the band skips the obstacle";
  // With nothing accepted, contour lines step down a point at a time: at 100 the widest slot is
  // exactly 140 wide, at 101 it is 141.
  d.contour->within.clear();
  got = wrap_slot(spec({d}), col, q, [](double s, double e) { return e - s > 140; });
  ASSERT_TRUE(got);
  // At baseline 100 the band starts at 90, where the diamond spans 40 to 60 and leaves 140 on each
  // side. One point lower it spans 41 to 59 and leaves 141.
  EXPECT_EQ(got->baseline, 101);
}

TEST(Wrap, SlotsInsideAnOutline) {
  auto oval = std::make_shared<const outline::FrameOutline>(*outline::FrameOutline::make(geom::ellipse({0, 0, 200, 100}, 1e-6), 0));
  LineQuery q;
  q.y = 50;
  q.above = 10;
  q.min_unit = 10;
  const auto got = wrap_slot(spec({ex({90, 0, 110, 100})}, oval), {0, 0, 200, 100}, q, k_all);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->slots.size(), 2u);
  // The oval is narrowest at the band's top, y 40, a fifth of its half height above the centre.
  // Its half width there is 100 times the root of 1 - 0.04, so the left edge is near 2.02.
  EXPECT_NEAR(got->slots[0].left, 100 - 100 * std::sqrt(1 - 0.04), 0.1);
  EXPECT_EQ(got->slots[0].right, 90);
  // Near the top the oval leaves less than 1.5 units: the line steps down a point at a time.
  q.y = 2;
  q.above = 2;
  const auto low = wrap_slot(spec({}, oval), {0, 0, 200, 100}, q, k_all);
  ASSERT_TRUE(low);
  EXPECT_GT(low->baseline, 2);
  EXPECT_EQ(low->baseline, std::floor(low->baseline));
  // 15 is 1.5 times the `min_unit` of 10 still set on the query.
  EXPECT_GE(low->slots[0].right - low->slots[0].left, 15);
}

// Inside an outline every pass moves the line down one point; the 4000th pass is the last.
TEST(Wrap, PassLimit) {
  // The first pass tries baseline 0, so the 4000th tries 3999. Room starting at 3998.5 is reached
  // by then; room starting at 3999.5 would need baseline 4000, one pass too many.
  for (const auto& [room_from, found] : {std::pair{3998.5, true}, {3999.5, false}}) {
    const geom::BezPath shape({geom::PathEl::move_to({0, room_from}), geom::PathEl::line_to({100, room_from}),
                               geom::PathEl::line_to({100, 20000}), geom::PathEl::line_to({50, 20001}),
                               geom::PathEl::line_to({0, 20000}), geom::PathEl::close_path()});
    auto o = std::make_shared<const outline::FrameOutline>(*outline::FrameOutline::make(shape, 0));
    // The column is deeper than the shape, so its bottom cannot end the search before the pass
    // limit does.
    const auto got = wrap_slot(spec({}, o), {0, 0, 100, 30000}, LineQuery{}, k_all);
    EXPECT_EQ(got.has_value(), found) << room_from;
    if (got) {
      EXPECT_EQ(got->baseline, k_max_slot_passes - 1);
    }
  }
}

// Over random obstacles: every slot lies in the column, none is narrow, and none overlaps what an
// obstacle that applies at the returned baseline blocks.
TEST(Wrap, SlotsAvoidEveryObstacle) {
  // A fixed seed repeats the same engine sequence on each run, so a round number printed by a
  // failure can be found again.
  std::mt19937_64 rng(20261219);
  std::uniform_real_distribution<double> u(0, 1);
  const Rect col{0, 0, 300, 600};
  std::size_t checked = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<Exclusion> list;
    for (int i = 0, n = 1 + static_cast<int>(rng() % 6); i < n; ++i) {
      // Obstacles may start left of the column or run past its right edge, which also exercises
      // those that only partly cover it or miss it.
      const double x = -50 + 350 * u(rng), y = 600 * u(rng);
      Exclusion e = ex({x, y, x + 10 + 120 * u(rng), y + 5 + 100 * u(rng)});
      e.side = std::array{WrapSide::both_sides, WrapSide::left_side, WrapSide::right_side,
                          WrapSide::largest_area}[rng() % 4];
      if (rng() % 3 == 0) {
        e.mode = WrapMode::contour;
        const Rect& b = e.bounds;
        // The triangle has its apex at the top centre and its base along the bottom, so it fills
        // the bounds exactly and they need no update.
        e.contour = Contour{{{{b.x0, b.y1}, {(b.x0 + b.x1) / 2, b.y0}, {b.x1, b.y1}}}, {}, 0};
      }
      list.push_back(e);
    }
    LineQuery q;
    q.y = 600 * u(rng);
    q.above = 2 + 12 * u(rng);
    q.below = 4;
    q.min_unit = 6;
    const auto got = wrap_slot(spec(list), col, q, k_all);
    if (!got) continue;
    // Overlap is judged at the returned baseline, since the line may have moved down from the one
    // asked for.
    const double y = got->baseline, top = y - q.above;
    for (const Iv& s : got->slots) {
      EXPECT_GE(s.left, col.x0);
      EXPECT_LE(s.right, col.x1);
      // 1.5 times the `min_unit` of 6. The column is 300 wide, so the exception for narrow columns
      // cannot arise.
      EXPECT_GE(s.right - s.left, 9);
      for (const Exclusion& e : list) {
        if (!(e.bounds.y0 < y) || !(e.bounds.y1 > top)) continue;
        if (e.contour) {
          // Sample the triangle's edges over the band: no point of it may fall inside a slot.
          const auto& r = e.contour->rings[0];
          for (std::size_t k = 0; k < 3; ++k) {
            for (int t = 0; t <= 50; ++t) {
              const Point p{r[k].x + (r[(k + 1) % 3].x - r[k].x) * t / 50, r[k].y + (r[(k + 1) % 3].y - r[k].y) * t / 50};
              if (p.y >= top && p.y <= y) {
                // The margin lets an edge point lie on a slot's border, where the slot is meant to
                // end, despite rounding.
                EXPECT_FALSE(p.x > s.left + 1e-9 && p.x < s.right - 1e-9) << round;
              }
            }
          }
          continue;
        }
        double b0 = e.bounds.x0, b1 = e.bounds.x1;
        // This must come before the side is applied: an obstacle beside the column blocks nothing,
        // but extending it to a column edge first would make it appear to.
        if (!(b0 < col.x1 && b1 > col.x0)) continue;
        WrapSide side = e.side;
        if (side == WrapSide::largest_area)
          side = b0 - col.x0 < col.x1 - b1 ? WrapSide::right_side : WrapSide::left_side;
        // Text on one side only means the obstacle blocks everything from its far edge to the
        // column's opposite border.
        if (side == WrapSide::right_side) b0 = col.x0;
        if (side == WrapSide::left_side) b1 = col.x1;
        EXPECT_FALSE(s.right > b0 && s.left < b1) << round;
      }
      ++checked;
    }
  }
  // Rounds without a slot are skipped, so the checks could all pass by never running. Counting the
  // slots examined, which may be several per round, guards against that.
  EXPECT_GT(checked, 300u);
}

}  // namespace
}  // namespace vt::compose::wrap
