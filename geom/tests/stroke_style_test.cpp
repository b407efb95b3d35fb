/*
 * Pins down how strokes are sampled, offset and patterned, and how positions along a path map to
 * points and back. Most inputs are straight or right-angled polylines, so the expected numbers can
 * be worked out by hand. The pattern tests judge an outline by its bounding box, its area and its
 * count of move_to elements, one for each mark or band. The page's y axis points down, which fixes
 * the signs of offsets and tangents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "geom/stroke_style.h"
#include "geom/warp.h"
#include "geom/tests/polyline.h"

namespace vt::geom {
namespace {

using test::polyline;

// The distance left over at a vertex carries into the next segment. The sample at 2 lies 0.5 into
// the second piece; restarting the count at x = 1.5 would give 1.5 and 2.5 instead.
TEST(Samples, CarrySpacingAcrossSegments) {
  auto s = stroke_style::samples(polyline({{0, 0}, {1.5, 0}, {3, 0}}), 1.0);
  ASSERT_EQ(s.size(), 4u);
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_NEAR(s[i].point.x, static_cast<double>(i), 1e-9);
    EXPECT_EQ(s[i].tangent, (Vec2{1, 0}));
  }
  // The closing line counts; the first sample is the start exactly.
  auto sq = stroke_style::samples(polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), 5.0);
  EXPECT_EQ(sq.size(), 9u);  // 0, 5, …, 40
  EXPECT_EQ(sq.front().point, (Point{0, 0}));
  // The ninth sample is back at the start point, but it is reached along the closing side, so its
  // tangent is that side's direction rather than the first side's.
  EXPECT_EQ(sq.back().tangent, (Vec2{0, -1}));
}

TEST(Samples, RefuseUnusableSpacingAndStayBounded) {
  BezPath line = polyline({{0, 0}, {100, 0}});
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_TRUE(stroke_style::samples(line, bad).empty()) << bad;
  EXPECT_TRUE(stroke_style::samples(BezPath{}, 1.0).empty());
  // A path without length has no direction to give a tangent, so not even its start is sampled.
  EXPECT_TRUE(stroke_style::samples(polyline({{1, 1}, {1, 1}}), 1.0).empty());
  // A billion samples would be due here; the count stops at 2^20, which bounds memory for huge
  // paths.
  EXPECT_EQ(stroke_style::samples(polyline({{0, 0}, {1e9, 0}}), 1.0).size(), std::size_t{1} << 20);
}

TEST(OffsetPath, MovesLeftOfTravelAndJoinsWithLines) {
  BezPath closed = polyline({{0, 0}, {10, 0}, {10, 10}}, true);
  // A zero distance gives the path back element for element, close_path included.
  EXPECT_EQ(stroke_style::offset_path(closed, 0.0, 0.01), closed);
  BezPath moved = stroke_style::offset_path(polyline({{0, 0}, {10, 0}, {10, 10}}), 2.0, 0.01);
  // Left of travel on the page: travelling +x, left is −y.
  EXPECT_NEAR(moved.elements()[0].p[0].y, -2.0, 1e-12);
  int moves = 0, lines = 0, closes = 0;
  for (const auto& el : moved.elements()) {
    moves += el.kind == PathElKind::move_to;
    lines += el.kind == PathElKind::line_to;
    closes += el.kind == PathElKind::close_path;
  }
  EXPECT_EQ(moves, 1);
  // The pieces themselves are emitted as curves, so the one line_to runs from (10, -2) to (12, 0),
  // across the corner.
  EXPECT_EQ(lines, 1);  // the joint between the two pieces
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(stroke_style::offset_path(closed, 1.0, 0.01).elements().back().kind, PathElKind::curve_to);
}

TEST(PatternedStrokes, OutlinesFollowTheirRules) {
  BezPath line = polyline({{0, 0}, {100, 0}});
  EXPECT_TRUE(stroke_style::wavy(BezPath{}, 2, 0.01).is_empty());
  EXPECT_TRUE(stroke_style::hashed(polyline({{0, 0}, {0, 0}}), 2, 0.01).is_empty());
  // Wavy: amplitude 0.33 w plus half the pen w/3 either side of the path.
  auto box = stroke_style::wavy(line, 6, 0.01).bounding_box();
  ASSERT_TRUE(box);
  // For w = 6 this is 1.98 + 1 = 2.98; the tolerance leaves room for curve flattening and fitting.
  EXPECT_NEAR(box->y1, 0.33 * 6 + 1.0, 0.02);
  EXPECT_NEAR(box->y0, -(0.33 * 6 + 1.0), 0.02);
  // Hashed: marks of length w across the path every max(0.6 w, 1).
  BezPath hash = stroke_style::hashed(line, 10, 0.01);
  auto hb = hash.bounding_box();
  ASSERT_TRUE(hb);
  EXPECT_NEAR(hb->y0, -5.0, 1e-9);
  EXPECT_NEAR(hb->y1, 5.0, 1e-9);
  int marks = 0;
  for (const auto& el : hash.elements()) marks += el.kind == PathElKind::move_to;
  EXPECT_EQ(marks, 17);  // 0, 6, …, 96
  // For w = 0.25 the 0.6 w rule gives 0.15, which the floor raises to 1: 100 steps plus the start.
  EXPECT_EQ(stroke_style::samples(line, std::fmax(0.6 * 0.25, 1.0)).size(), 101u);

  // Stripes: (0, 1) is the full width centred; (0, .25) and (.75, .25) at ±0.375 w.
  const stroke_style::Band full[] = {{0, 1}};
  auto fb = stroke_style::stripes(line, full, 8, 0.01).bounding_box();
  EXPECT_NEAR(fb->y0, -4.0, 1e-9);
  EXPECT_NEAR(fb->y1, 4.0, 1e-9);
  // A band is its start and its width as fractions of w. The second runs from 0.75 to 1, so at w =
  // 8 it covers offsets 2 to 4; the third has no width and adds no outline.
  const stroke_style::Band edges[] = {{0, 0.25}, {0.75, 0.25}, {0.3, 0}};
  BezPath two = stroke_style::stripes(line, edges, 8, 0.01);
  int outlines = 0;
  for (const auto& el : two.elements()) outlines += el.kind == PathElKind::move_to;
  EXPECT_EQ(outlines, 2);
  EXPECT_NEAR(two.bounding_box()->y0, -4.0, 1e-9);
  // Two bands, each 2 wide and 100 long. The areas add up only if both outlines wind the same way.
  EXPECT_NEAR(std::abs(two.area()), 2 * 100 * 2.0, 1e-6);
  const stroke_style::Band empty[] = {{0, 0}, {0.5, -1}};
  EXPECT_TRUE(stroke_style::stripes(line, empty, 8, 0.01).is_empty());
}

TEST(PathWarp, PositionsAndNearest) {
  using warp::PathWarp;
  PathWarp none(BezPath{}, false);
  EXPECT_EQ(none.length(), 0.0);
  EXPECT_FALSE(none.at(0));
  EXPECT_EQ(none.nearest({1, 1}), 0.0);
  EXPECT_EQ(PathWarp(BezPath{}, true).nearest({1, 1}), 0.0);

  BezPath line = polyline({{0, 0}, {100, 0}});
  PathWarp fwd(line, false), rev(line, true);
  auto a = fwd.at(25);
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->point.x, 25, 1e-9);
  EXPECT_EQ(a->angle, 0.0);
  auto r = rev.at(25);
  EXPECT_NEAR(r->point.x, 75, 1e-9);
  EXPECT_DOUBLE_EQ(r->angle, std::numbers::pi);
  EXPECT_EQ(fwd.at(-5)->point, fwd.at(0)->point);
  EXPECT_EQ(fwd.at(105)->point, fwd.at(100)->point);
  EXPECT_NEAR(fwd.nearest({50, 7}), 50, 1e-9);
  EXPECT_NEAR(rev.nearest({50, 7}), 50, 1e-9);
  // Position 50 reads the same from either end, so this off-centre point is what proves the
  // reversal: 100 - 20 = 80.
  EXPECT_NEAR(rev.nearest({20, 7}), 80, 1e-9);
  EXPECT_NEAR(fwd.nearest_with_distance({50, 7}).distance, 7, 1e-9);

  // On a joint the earlier segment answers, with its end tangent.
  PathWarp corner(polyline({{0, 0}, {10, 0}, {10, 10}}), false);
  auto j = corner.at(10);
  EXPECT_EQ(j->point, (Point{10, 0}));
  EXPECT_EQ(j->angle, 0.0);
  // A closed rectangle's closing side counts.
  EXPECT_NEAR(PathWarp(rect_path({0, 0, 30, 20}), false).length(), 100.0, 1e-9);
  // On a curve the position matches the arc length to the point.
  BezPath curve;
  curve.move_to({0, 0});
  curve.curve_to({30, 60}, {70, -60}, {100, 0});
  PathWarp cw(curve, false);
  auto mid = cw.at(cw.length() / 2);
  // x only grows along this curve, so it never crosses itself and the point has a single position
  // to return.
  EXPECT_NEAR(cw.nearest(mid->point), cw.length() / 2, 1e-3);
}

}  // namespace
}  // namespace vt::geom
