// Drop geometry: zones by fraction and by band, zone rectangles and shapes, drops on tab groups
// (strip marker, "unchanged", splits and centres), dock drops by priority and the list bounds.

#include "ui/docking/targets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vt::ui::docking::targets {
namespace {

// Checks the pure geometry behind a drop, with hand-made rectangles and no toolkit. A pointer is
// first turned into a zone of a body, by fraction or by band; resolve_drop_on then combines the
// zone, the tab strip and what the target allows into a proposal with a placement, a marker and a
// preview. Dock drops take a separate way through resolve_dock, where the kind of target decides.
// Edges count as inside throughout, and a pointer that is outside or not finite gives an empty
// result.
constexpr Rect k_square{{0, 0}, {300, 300}};
constexpr float k_third = 1.0f / 3.0f;

TEST(Zones, ByFractionCountTheBoundaryAsTheSide) {
  struct Case {
    const char* name;
    Rect rect;
    // Whether the body has a centre zone. Without one the nearest allowed side is taken, however
    // far away it is.
    bool centre;
    Sides allowed;
    // The header is a height taken off the top; the fraction is measured on the body that remains
    // below it.
    float header, fraction;
    Vec2 p;
    std::optional<Zone> zone;
  };
  // The test points lie near the left edge, so getting the right side shows that the allowed sides
  // decide and not the distance alone.
  const Sides only_right{false, true, false, false};
  // At the corner (0, 0) left and top are equally near and left wins. Under a 30-point header, y
  // 120 is 90 into the 270-point body and still counts as top, while 121 is the centre. Impossible
  // input, such as a fraction of 0, a negative header or one as high as the rectangle, gives no
  // zone at all.
  const Case cases[] = {
      {"exactly a third from the left", k_square, true, k_all_sides, 0, k_third, {100, 150}, Zone::left},
      {"just beyond it", k_square, true, k_all_sides, 0, k_third, {101, 150}, Zone::center},
      {"exactly a third from the right", k_square, true, k_all_sides, 0, k_third, {200, 150}, Zone::right},
      {"a third from the top", k_square, true, k_all_sides, 0, k_third, {150, 100}, Zone::top},
      {"the bottom edge itself", k_square, true, k_all_sides, 0, k_third, {150, 300}, Zone::bottom},
      {"a tie goes to the earlier side", k_square, true, k_all_sides, 0, k_third, {0, 0}, Zone::left},
      {"no centre: only the allowed sides", k_square, false, only_right, 0, k_third, {10, 150}, Zone::right},
      {"no centre and no side", k_square, false, Sides{}, 0, k_third, {10, 150}, std::nullopt},
      {"the centre ignores the allowed sides", k_square, true, Sides{}, 0, k_third, {10, 150}, Zone::left},
      // The body is 270 high below a 30-point header: a third of it is 90.
      {"over the header", k_square, true, k_all_sides, 30, k_third, {150, 20}, std::nullopt},
      {"a third into the body", k_square, true, k_all_sides, 30, k_third, {150, 120}, Zone::top},
      {"just past a third of the body", k_square, true, k_all_sides, 30, k_third, {150, 121}, Zone::center},
      {"outside", k_square, true, k_all_sides, 0, k_third, {301, 150}, std::nullopt},
      {"fraction 0", k_square, true, k_all_sides, 0, 0, {10, 150}, std::nullopt},
      {"negative header", k_square, true, k_all_sides, -1, k_third, {10, 150}, std::nullopt},
      {"pointer not finite", k_square, true, k_all_sides, 0, k_third, {NAN, 150}, std::nullopt},
      {"header the whole height", k_square, true, k_all_sides, 300, k_third, {150, 300}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(body_zone_on(c.rect, c.centre, c.allowed, c.header, c.fraction, c.p), c.zone) << c.name;
}

TEST(Zones, ByBandShrinkTheBandOnSmallBodies) {
  struct Case {
    const char* name;
    Rect rect;
    float header, band;
    Vec2 p;
    std::optional<Zone> zone;
  };
  constexpr Rect narrow{{0, 0}, {100, 200}};
  constexpr Rect wide{{0, 0}, {400, 400}};
  // The band is at most a quarter of the body's smaller side: 100 wide allows 25 of the 40, while
  // 400 leaves the 40 as it is. At y 365 the pointer is 35 above the bottom of 400, inside the
  // band. A band of 0 still has a centre, unlike a fraction of 0 above, which gives no zone.
  const Case cases[] = {
      {"band 40 shrunk to 25: 25 in", narrow, 0, 40, {25, 100}, Zone::left},
      {"band 40 shrunk to 25: 26 in", narrow, 0, 40, {26, 100}, Zone::center},
      {"room for the band: 40 in", wide, 0, 40, {40, 200}, Zone::left},
      {"room for the band: 41 in", wide, 0, 40, {41, 200}, Zone::center},
      {"the bottom band below a header", wide, 20, 40, {200, 365}, Zone::bottom},
      {"band 0 is all centre", wide, 0, 0, {1, 200}, Zone::center},
      {"over the header", wide, 20, 40, {200, 10}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(drop_zone(c.rect, c.header, c.band, c.p), c.zone) << c.name;
}

TEST(Zones, RectanglesLinesAndShapes) {
  const Rect r{{10, 20}, {110, 220}};
  EXPECT_EQ(zone_rect(r, Zone::center), r);
  // A side's rectangle is half of the whole one: 50 of the 100 points across, or 100 of the 200
  // down.
  EXPECT_EQ(zone_rect(r, Zone::left), (Rect{{10, 20}, {60, 220}}));
  EXPECT_EQ(zone_rect(r, Zone::bottom), (Rect{{10, 120}, {110, 220}}));
  // A rectangle without width has no zones, not even the centre.
  EXPECT_EQ(zone_rect(Rect{{0, 0}, {0, 10}}, Zone::center), std::nullopt);

  EXPECT_EQ(edge_line(r, Zone::center, 4), std::nullopt);
  // The line lies inside the rectangle, along its edge: 4 points back from 110 is 106.
  EXPECT_EQ(edge_line(r, Zone::right, 4), (Rect{{106, 20}, {110, 220}}));
  EXPECT_EQ(edge_line(r, Zone::top, 0.25f), (Rect{{10, 20}, {110, 21}})) << "a band of at least 1";
  EXPECT_EQ(edge_line(Rect{{0, 0}, {3, 50}}, Zone::left, 10), (Rect{{0, 0}, {3, 50}})) << "at most the width";

  using P = std::array<Vec2, 4>;
  // A 40-point header leaves a body 160 high; inset 10.
  EXPECT_EQ(zone_shape(r, Zone::center, 40, 0), (P{{{10, 60}, {110, 60}, {110, 220}, {10, 220}}})) << "the body";
  EXPECT_EQ(zone_shape(r, Zone::left, 40, 0), std::nullopt) << "a side needs an inset";
  // A side is a trapezoid between the body's outer edge and the inset rectangle. For the left it
  // runs from (10, 60) in to (20, 70), down to (20, 210) and back out to (10, 220), so
  // neighbouring sides meet along the corners' diagonals.
  EXPECT_EQ(zone_shape(r, Zone::left, 40, 10), (P{{{10, 60}, {20, 70}, {20, 210}, {10, 220}}}));
  EXPECT_EQ(zone_shape(r, Zone::right, 40, 10), (P{{{100, 70}, {110, 60}, {110, 220}, {100, 210}}}));
  EXPECT_EQ(zone_shape(r, Zone::top, 40, 10), (P{{{10, 60}, {110, 60}, {100, 70}, {20, 70}}}));
  EXPECT_EQ(zone_shape(r, Zone::bottom, 40, 10), (P{{{20, 210}, {100, 210}, {110, 220}, {10, 220}}}));
  // The inset is at most a quarter of the body's smaller side (100 wide: 25).
  EXPECT_EQ(zone_shape(r, Zone::center, 40, 60), (P{{{35, 85}, {85, 85}, {85, 195}, {35, 195}}}));
  EXPECT_EQ(zone_shape(r, Zone::center, 200, 0), std::nullopt) << "no body";
  EXPECT_EQ(zone_shape(r, Zone::center, -1, 0), std::nullopt);

  // Two rectangles around the same x: a wide one of 28 points, from 36 to 64, and in its middle
  // the line of 4, from 48 to 52. A negative width counts as 0 and does not swap the edges.
  EXPECT_EQ(column_edge(50, 0, 100, 28, 4), (std::pair{Rect{{36, 0}, {64, 100}}, Rect{{48, 0}, {52, 100}}}));
  EXPECT_EQ(column_edge(50, 0, 100, -5, 4).first, (Rect{{50, 0}, {50, 100}}));
  EXPECT_EQ(horizontal_line(10, 0, 100, 4), (Rect{{0, 8}, {100, 12}}));
}

/// A group 300 square with a 26-point strip of three 60-point tabs, a active.
DropTarget group(bool reversed = false) {
  DropTarget t;
  t.anchor = "a";
  t.rect = k_square;
  t.strip = Rect{{0, 0}, {300, 26}};
  const char* ids[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    // Reversed, a lies at 240 to 300, b at 180 to 240 and c at 120 to 180, so the list order stays
    // a, b, c while the positions run right to left.
    const float x0 = reversed ? 300 - 60 * float(i + 1) : 60 * float(i);
    t.tabs.emplace_back(ids[i], Rect{{x0, 0}, {x0 + 60, 26}});
  }
  t.splittable = t.joinable = true;
  t.reversed = reversed;
  return t;
}

const ZoneMode k_relative{ZoneMode::Relative{k_third, 4}};

TEST(DropOn, TheStripPlacesBeforeATabAndKnowsWhenNothingChanges) {
  struct Case {
    const char* name;
    std::string dragged;
    Vec2 p;
    bool reversed;
    // The tab that the dragged one would stand in front of; empty means the end of the strip.
    std::optional<PanelId> before;
    Rect marker;
    bool unchanged;
  };
  // Markers are 2 points wide and centred on the gap, as 59 to 61 around 60, but are pushed inside
  // at the strip's ends, giving 0 to 2 or 298 to 300. Dragging b, both "before b" and "before c"
  // leave the order as it is, so both are unchanged; for c the same holds at the end.
  const Case cases[] = {
      {"a stranger before the first tab", "x", {20, 13}, false, "a", {{0, 0}, {2, 26}}, false},
      {"a stranger after the last tab", "x", {250, 13}, false, std::nullopt, {{179, 0}, {181, 26}}, false},
      {"right before itself", "b", {70, 13}, false, "b", {{59, 0}, {61, 26}}, true},
      {"right after itself", "b", {130, 13}, false, "c", {{119, 0}, {121, 26}}, true},
      {"to the front of its strip", "b", {10, 13}, false, "a", {{0, 0}, {2, 26}}, false},
      {"to the end of its strip", "b", {250, 13}, false, std::nullopt, {{179, 0}, {181, 26}}, false},
      {"the last tab to the end", "c", {250, 13}, false, std::nullopt, {{179, 0}, {181, 26}}, true},
      {"right to left: before the first tab at the right", "x", {290, 13}, true, "a", {{298, 0}, {300, 26}}, false},
      {"right to left: after the last", "x", {10, 13}, true, std::nullopt, {{119, 0}, {121, 26}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DropTarget> ts{group(c.reversed)};
    const auto got = resolve_drop_on(c.dragged, ts, k_relative, k_all_sides, c.p);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->placement, Placement(Placement::Tab{c.before}));
    EXPECT_EQ(got->marker, c.marker);
    EXPECT_EQ(got->unchanged, c.unchanged);
    // The preview covers the whole target wherever in the strip the tab would go.
    EXPECT_EQ(got->preview, k_square);
    EXPECT_EQ(got->anchor, c.dragged == "a" ? "b" : "a");
  }
}

TEST(DropOn, TheBodySplitsOrJoins) {
  auto one = [](bool splittable, bool joinable) {
    DropTarget t;
    t.anchor = "a";
    t.rect = k_square;
    t.strip = Rect{{0, 0}, {300, 26}};
    t.tabs = {{"a", Rect{{0, 0}, {60, 26}}}};
    t.splittable = splittable;
    t.joinable = joinable;
    return t;
  };
  struct Case {
    const char* name;
    DropTarget target;
    std::string dragged;
    ZoneMode mode;
    Vec2 p;
    std::optional<DropProposal> want;
  };
  const Rect left_line{{0, 0}, {4, 300}};
  // The point (150, 200) is 100 from the bottom and 150 from the left and right, so a group that
  // cannot be joined takes the bottom. The relative mode marks a side with its line, the band mode
  // with the half that would be taken. A panel alone in its group cannot be split off from itself,
  // so its own sides propose nothing, while its own centre keeps the tab where it is.
  const Case cases[] = {
      {"a side: the edge line", one(true, true), "x", k_relative, {10, 150}, DropProposal{"a", Placement::Split{Zone::left}, left_line, {}, false}},
      {"a side by band: the half", one(true, true), "x", ZoneMode{ZoneMode::Band{40}}, {10, 150},
       DropProposal{"a", Placement::Split{Zone::left}, Rect{{0, 0}, {150, 300}}, {}, false}},
      {"the centre joins", one(true, true), "x", k_relative, {150, 200}, DropProposal{"a", Placement::Split{Zone::center}, k_square, {}, false}},
      {"its own group's centre: unchanged", one(true, true), "a", k_relative, {150, 200},
       DropProposal{"a", Placement::Tab{"a"}, k_square, {}, true}},
      {"its own only group's side: nothing", one(true, true), "a", k_relative, {10, 150}, std::nullopt},
      {"not joinable: a side even in the middle", one(true, false), "x", k_relative, {150, 200},
       DropProposal{"a", Placement::Split{Zone::bottom}, Rect{{0, 296}, {300, 300}}, {}, false}},
      {"neither joinable nor splittable", one(false, false), "x", k_relative, {150, 200}, std::nullopt},
      {"not joinable: no strip", one(true, false), "x", k_relative, {30, 13}, std::nullopt},
      {"not joinable: sides stay", one(true, false), "x", k_relative, {10, 150}, DropProposal{"a", Placement::Split{Zone::left}, left_line, {}, false}},
      {"not splittable: a side is the centre", one(false, true), "x", k_relative, {10, 150},
       DropProposal{"a", Placement::Split{Zone::center}, k_square, {}, false}},
      {"outside every target", one(true, true), "x", k_relative, {301, 10}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<DropTarget> ts{c.target};
    EXPECT_EQ(resolve_drop_on(c.dragged, ts, c.mode, k_all_sides, c.p), c.want) << c.name;
  }

  // Over the header but outside the clipped strip: no zone, no proposal.
  DropTarget short_strip = one(true, true);
  // The strip is only 150 wide but the header is still 26 high across the whole group, so (200,
  // 13) is in neither the strip nor the body.
  short_strip.strip = Rect{{0, 0}, {150, 26}};
  const std::vector<DropTarget> header{short_strip};
  EXPECT_EQ(resolve_drop_on("x", header, k_relative, k_all_sides, {200, 13}), std::nullopt);
  EXPECT_FLOAT_EQ(header_height(short_strip), 26.0f);

  // Overlapping targets: the one recorded last wins.
  DropTarget over = one(true, true);
  // Same rectangle, other name: only the anchor tells which of the two was chosen.
  over.anchor = "q";
  over.tabs = {{"q", Rect{{0, 0}, {60, 26}}}};
  const std::vector<DropTarget> both{one(true, true), over};
  EXPECT_EQ(resolve_drop_on("x", both, k_relative, k_all_sides, {150, 200})->anchor, "q");
}

TEST(DropOn, MoreThanTheLimitProposesNothing) {
  // The limit itself is still accepted and one more is refused. It holds both for the number of
  // targets and for the tabs of a single target; going over it drops the whole proposal and does
  // not cut the list short.
  for (const std::size_t n : {k_max_targets, k_max_targets + 1}) {
    std::vector<DropTarget> ts(n, group());
    EXPECT_EQ(resolve_drop_on("x", ts, k_relative, k_all_sides, {150, 200}).has_value(), n == k_max_targets) << n;
    DropTarget many = group();
    many.tabs.assign(n, {"t", Rect{{0, 0}, {1, 1}}});
    const std::vector<DropTarget> one{many};
    EXPECT_EQ(resolve_drop_on("x", one, k_relative, k_all_sides, {150, 200}).has_value(), n == k_max_targets) << n;
  }
  std::vector<DropTarget> recorded;
  // record() refuses the entry beyond the limit by returning false and leaves the list as it was.
  for (std::size_t i = 0; i < k_max_targets; ++i) ASSERT_TRUE(record(recorded, group()));
  EXPECT_FALSE(record(recorded, group()));
  EXPECT_EQ(recorded.size(), k_max_targets);
}

TEST(DockDrops, TheKindDecidesBeforeTheRecordingOrder) {
  const Rect r{{0, 0}, {100, 100}};
  // Recorded with the weakest kind first, so a choice by recording order would give the wrong
  // answer. The column's rectangle starts at x 50, which lets the same list be tested with it and
  // without it.
  const std::vector<DockDrop> drops{
      {DockTarget::NewDock{Side::end}, r, r, true},
      {DockTarget::GroupEdge{"g", true}, r, r, false},
      {DockTarget::Seam{"s1"}, r, r, false},
      {DockTarget::Seam{"s2"}, r, r, false},
      {DockTarget::NewColumn{"c", true}, Rect{{50, 0}, {100, 100}}, r, false},
  };
  // All five rectangles hold this point, the bottom right corner, and the column wins though it
  // was recorded last. At (10, 10) the column is out of reach and the seams come next. Between
  // equals the first recorded wins, the reverse of overlapping tab groups.
  EXPECT_EQ(resolve_dock(drops, {100, 100})->target, DockTarget(DockTarget::NewColumn{"c", true})) << "on the edge";
  EXPECT_EQ(resolve_dock(drops, {10, 10})->target, DockTarget(DockTarget::Seam{"s1"})) << "the first of equals";
  // Only the first two entries remain, which leaves a group's edge against a new dock.
  EXPECT_EQ(resolve_dock(std::span(drops).first(2), {10, 10})->target, DockTarget(DockTarget::GroupEdge{"g", true}));
  EXPECT_EQ(resolve_dock(drops, {101, 10}), nullptr);
  EXPECT_EQ(resolve_dock(drops, {NAN, 10}), nullptr);

  struct Case {
    DockTarget from;
    Target to;
  };
  // The flag of a column or a group's edge is carried over as it is. A seam has no flag and always
  // becomes a group placed with true, and none of them sets the optional second value of a group
  // placement.
  const Case cases[] = {
      {DockTarget::NewColumn{"a", true}, Target::At{"a", Placement::Column{true}}},
      {DockTarget::Seam{"a"}, Target::At{"a", Placement::Group{true, std::nullopt}}},
      {DockTarget::GroupEdge{"a", false}, Target::At{"a", Placement::Group{false, std::nullopt}}},
      {DockTarget::NewDock{Side::start}, Target::NewDock{Side::start}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.from.to(), c.to);
}

}  // namespace
}  // namespace vt::ui::docking::targets
