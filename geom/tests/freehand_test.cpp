#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "geom/freehand.h"
#include "geom/shapes.h"

namespace vt::geom {
namespace {

using edit_path::PathPos;

TEST(FreehandFit, SmallAndStraightTraces) {
  EXPECT_TRUE(freehand::fit({}, false, 1).empty());
  const Point one[] = {{3, 4}};
  EXPECT_EQ(freehand::fit(one, false, 1), (std::vector<Anchor>{Anchor::corner({3, 4})}));
  const Point two[] = {{0, 0}, {5, 5}};
  EXPECT_EQ(freehand::fit(two, false, 1), (std::vector<Anchor>{Anchor::corner({0, 0}), Anchor::corner({5, 5})}));
  std::vector<Point> line;
  for (int i = 0; i < 100; ++i) line.push_back({i * 1.0, i * 0.5});
  EXPECT_EQ(freehand::fit(line, false, 0.5), (std::vector<Anchor>{Anchor::corner({0, 0}), Anchor::corner({99, 49.5})}));
  // Repeats within 1e-6 change nothing.
  std::vector<Point> arc, doubled;
  for (int i = 0; i <= 40; ++i) {
    Point p{50 * std::cos(i * 0.05), 50 * std::sin(i * 0.05)};
    arc.push_back(p);
    doubled.push_back(p);
    doubled.push_back(p + Vec2{1e-7, 0});
  }
  EXPECT_EQ(freehand::fit(arc, false, 0.5), freehand::fit(doubled, false, 0.5));
  // A tolerance of 0 or NaN simplifies at 0.001.
  EXPECT_EQ(freehand::fit(arc, false, 0), freehand::fit(arc, false, 0.001));
  EXPECT_EQ(freehand::fit(arc, false, std::numeric_limits<double>::quiet_NaN()), freehand::fit(arc, false, 0.001));
}

TEST(FreehandFit, ClosedTraceWrapsAndTurnsSmooth) {
  std::vector<Point> ring;
  for (int i = 0; i <= 64; ++i) ring.push_back({50 * std::cos(i * std::numbers::pi / 32), 50 * std::sin(i * std::numbers::pi / 32)});
  auto anchors = freehand::fit(ring, true, 0.5);
  ASSERT_GE(anchors.size(), 4u);
  EXPECT_GT(anchors.back().point.distance(anchors.front().point), 2.0);  // the returning point is gone
  for (const auto& a : anchors) EXPECT_EQ(a.kind, AnchorKind::smooth);
  // Evenly spaced points get Catmull–Rom handles: (B − A)/6 either side.
  const Point even[] = {{0, 0}, {10, 0}, {20, 10}};
  auto e = freehand::fit(even, false, 0.0001);
  EXPECT_EQ(e[1].out_handle - e[1].point, (Vec2{20, 10} / 6.0) * (2.0 * std::hypot(10, 10) / (10 + std::hypot(10, 10))));
}

TEST(FreehandFit, ClosedTraceDropsAnEndWithinFourTolerances) {
  // A square traced round, its last point 4 × tolerance (2) from its start, give or take 0.01.
  for (const auto& [gap, anchors] : {std::pair{1.99, 4u}, std::pair{2.01, 5u}}) {
    SCOPED_TRACE(gap);
    const Point trace[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, gap}};
    EXPECT_EQ(freehand::fit(trace, true, 0.5).size(), anchors);
    EXPECT_EQ(freehand::fit(trace, false, 0.5).size(), 5u);
  }
}

SubPath four_open() {
  const Point pts[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  return SubPath::polyline(pts, false);
}

TEST(EditPath, EraseOpenSubpaths) {
  auto two = edit_path::erase(four_open(), {1, 0.25}, {1, 0.75});
  ASSERT_EQ(two.size(), 2u);
  // Positions are parameters of the segment's cubic, whose handles sit on its ends.
  EXPECT_EQ(two[0].anchors.back().point, four_open().segment(1)->eval(0.25));
  EXPECT_EQ(two[1].anchors.front().point, four_open().segment(1)->eval(0.75));
  EXPECT_FALSE(two[0].closed);
  // Order does not matter.
  EXPECT_EQ(edit_path::erase(four_open(), {1, 0.75}, {1, 0.25}), two);
  // From the start: only the part after.
  auto after = edit_path::erase(four_open(), {0, 0}, {2, 0.5});
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].anchors.front().point, (Point{25, 0}));
  // A remainder of 0.001 or less is dropped. The first segment's cubic runs x = 10(3t² − 2t³):
  // the parameters whose remainders are just under and just over 0.001.
  EXPECT_EQ(edit_path::erase(four_open(), {0, 0.00005}, {2, 1}).size(), 0u);
  auto t_at = [](double x) {
    double lo = 0.0, hi = 0.5;
    for (int i = 0; i < 100; ++i) {
      const double mid = 0.5 * (lo + hi);
      (10.0 * (3.0 * mid * mid - 2.0 * mid * mid * mid) < x ? lo : hi) = mid;
    }
    return lo;
  };
  EXPECT_EQ(edit_path::erase(four_open(), {0, t_at(0.001 * (1 - 1e-6))}, {2, 1}).size(), 0u);
  EXPECT_EQ(edit_path::erase(four_open(), {0, t_at(0.001 * (1 + 1e-6))}, {2, 1}).size(), 1u);
  // Positions off the segments leave the subpath alone.
  EXPECT_EQ(edit_path::erase(four_open(), {3, 0.5}, {0, 0}), (std::vector<SubPath>{four_open()}));
  EXPECT_EQ(edit_path::erase(SubPath{}, {0, 0}, {0, 0}), (std::vector<SubPath>{SubPath{}}));
}

TEST(EditPath, EraseClosedSubpathRunsRoundTheStart) {
  SubPath sq = shapes::rectangle({0, 0, 10, 10}).subpaths[0];
  auto out = edit_path::erase(sq, {0, 0.5}, {1, 0.5});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0].closed);
  EXPECT_EQ(out[0].anchors.front().point, (Point{10, 5}));
  EXPECT_EQ(out[0].anchors.back().point, (Point{5, 0}));
  EXPECT_EQ(edit_path::erase(sq, {1, 0.5}, {0, 0.5}), out);
}

TEST(EditPath, SmoothKeepsTheOutsideAndStraightLines) {
  // Smoothing within a straight segment keeps the same outline.
  SubPath line = four_open();
  SubPath s = edit_path::smooth(line, {0, 0.2}, {2, 0.8}, 1.0);
  for (const auto& a : s.anchors) {
    EXPECT_NEAR(a.point.y, 0.0, 1e-9);
    EXPECT_NEAR(a.in_handle.y, 0.0, 1e-9);
    EXPECT_NEAR(a.out_handle.y, 0.0, 1e-9);
  }
  EXPECT_EQ(s.anchors.front().point, (Point{0, 0}));
  EXPECT_EQ(s.anchors.back().point, (Point{30, 0}));
  EXPECT_EQ(edit_path::smooth(line, {2, 0.8}, {0, 0.2}, 1.0), s);
  // All samples in one place: unchanged.
  EXPECT_EQ(edit_path::smooth(line, {1, 0.5}, {1, 0.5}, 1.0), line);
  EXPECT_EQ(edit_path::smooth(line, {9, 0.5}, {1, 0.5}, 1.0), line);
  // A wiggly stretch is smoothed; the stretch before keeps its shape.
  const Point zig[] = {{0, 0}, {10, 0}, {12, 3}, {14, -3}, {16, 3}, {18, -3}, {20, 0}, {30, 0}};
  SubPath z = SubPath::polyline(zig, false);
  SubPath sm = edit_path::smooth(z, {1, 0}, {6, 0}, 4.0);
  EXPECT_LT(sm.anchors.size(), z.anchors.size());
  EXPECT_EQ(sm.anchors.front(), z.anchors.front());
  EXPECT_EQ(sm.anchors.back().point, z.anchors.back().point);
}

}  // namespace
}  // namespace vt::geom
