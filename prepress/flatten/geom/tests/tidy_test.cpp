/*
 * Runs the outline clean-up on hand-built contours whose surviving corners can be worked out by
 * hand, and on a circle that has first been cut up by the region arrangement. The hand-built
 * outline cases first build a `Tidy` index from the input paths and then pass contours or segments
 * through `outline` or `tidy_segments`, because the vertices and curves in the index decide which
 * joints may disappear. The last test queries the index directly.
 */
#include "prepress/flatten/geom/tidy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepress/flatten/geom/regions.h"
#include "prepress/flatten/geom/tests/clipper_oracle.h"
#include "prepress/flatten/geom/tests/shapes.h"

namespace vt::prepress::flatten::geom {
namespace {

using testing::BezPath;
using testing::Point;
using testing::square;
using K = ::vt::geom::PathElKind;

std::vector<K> kinds(const BezPath& p) {
  std::vector<K> out;
  for (const auto& el : p.elements()) out.push_back(el.kind);
  return out;
}

// The first point becomes the move and the path is closed at the end, so callers list each corner
// once and do not repeat the first.
BezPath polyline(std::initializer_list<Point> pts) {
  BezPath p;
  for (Point q : pts) {
    if (p.is_empty()) p.move_to(q);
    else p.line_to(q);
  }
  p.close_path();
  return p;
}

TEST(ToSeg, StraightWhenTheControlsLieOnTheChord) {
  struct Case {
    std::string name;
    ::vt::geom::PathSeg seg;
    bool straight;
  };
  // A cubic with chord length 3 gets a tolerance of (3 + 1) * 1e-9 = 4e-9, so 0.001 off is clearly
  // curved. The control at x = 4 lies on the chord's line but projects past its length of 3, so
  // that curve doubles back and is not straight either.
  std::vector<Case> cases{
      {"line", ::vt::geom::Line{{0, 0}, {3, 4}}, true},
      {"cubic on its chord", ::vt::geom::CubicBez{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, true},
      {"cubic 0.001 off", ::vt::geom::CubicBez{{0, 0}, {1, 0.001}, {2, 0}, {3, 0}}, false},
      {"cubic with a control past its end", ::vt::geom::CubicBez{{0, 0}, {1, 0}, {4, 0}, {3, 0}}, false},
      {"quad on its chord", ::vt::geom::QuadBez{{0, 0}, {1, 0}, {2, 0}}, true},
      {"quad off its chord", ::vt::geom::QuadBez{{0, 0}, {1, 1}, {2, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_seg(c.seg).straight, c.straight);
  }
  Seg line = to_seg(::vt::geom::Line{{0, 0}, {3, 4}});
  EXPECT_EQ(line.p1, (Point{0, 0}));
  EXPECT_EQ(line.p2, (Point{3, 4}));
}

TEST(Outline, MergesCutsThatAreNoInputVertex) {
  // The square's edges cut at (5, 0), (10, 4) and (3, 10); (10, 7) is a vertex of another input.
  std::vector<BezPath> inputs{square(0, 0, 10, 10), polyline({{10, 7}, {14, 7}, {14, 9}})};
  // Both inputs go into the index, so (10, 7) is kept although it lies in the middle of the
  // square's right edge.
  Tidy tidy = Tidy::keeping(inputs);
  BezPath cut = polyline({{0, 0}, {5, 0}, {10, 0}, {10, 4}, {10, 7}, {10, 10}, {3, 10}, {0, 10}});
  BezPath out = outline(tidy, std::vector<BezPath>{cut}, 0.01, 0.01);
  // Of the eight points, (5, 0), (10, 4) and (3, 10) merge away. The five left give one move and
  // five lines, as the closing edge is written out as a line before the close.
  EXPECT_EQ(kinds(out), (std::vector<K>{K::move_to, K::line_to, K::line_to, K::line_to, K::line_to, K::line_to,
                                        K::close_path}));
  std::vector<Point> corners;
  for (const auto& el : out.elements())
    if (el.kind != K::close_path) corners.push_back(el.p[0]);
  EXPECT_NE(std::ranges::find(corners, Point{10, 7}), corners.end());
  EXPECT_EQ(std::ranges::find(corners, Point{5, 0}), corners.end());
  EXPECT_NEAR(out.area(), 100.0, 1e-9);
}

TEST(Outline, DropsSliversAndKeepsSpikes) {
  Tidy tidy = Tidy::keeping(std::vector<BezPath>{square(0, 0, 10, 10)});
  BezPath flat = polyline({{0, 0}, {5, 0}, {10, 0}});
  // A contour that runs out and back has zero area, so even a threshold of 1e-9 drops it.
  EXPECT_TRUE(outline(tidy, std::vector<BezPath>{flat}, 1e-9, 0.01).is_empty());
  BezPath strip = square(0, 0, 10, 0.005);
  // The strip has area 0.05 and perimeter 20.01, a mean width of about 0.004998: below 0.01 it
  // goes, above 0.004 it stays.
  EXPECT_TRUE(outline(tidy, std::vector<BezPath>{strip}, 0.01, 0.01).is_empty());
  EXPECT_FALSE(outline(tidy, std::vector<BezPath>{strip}, 0.004, 0.01).is_empty());

  // A spike: straight pieces meeting at 180 degrees stay apart.
  std::vector<Seg> spike{{{0, 0}, {0, 0}, {4, 0}, {4, 0}, true},
                         {{4, 0}, {4, 0}, {2, 0}, {2, 0}, true},
                         {{2, 0}, {2, 0}, {2, 3}, {2, 3}, true},
                         {{2, 3}, {2, 3}, {0, 0}, {0, 0}, true}};
  // Apart from (0, 0), these joints are no input vertices, so it is the change of direction alone
  // that keeps them.
  EXPECT_EQ(tidy_segments(tidy, spike).size(), 4u);
}

TEST(Outline, RunOnOneInputCubicBecomesOneCurve) {
  ::vt::geom::CubicBez c{{0, 0}, {10, 20}, {30, 20}, {40, 0}};
  BezPath shape;
  shape.move_to(c.p0);
  shape.curve_to(c.p1, c.p2, c.p3);
  shape.close_path();
  Tidy tidy = Tidy::keeping(std::vector<BezPath>{shape});
  // The cubic comes back cut into three pieces at t = 0.3 and 0.7, each a part of it.
  std::vector<Seg> pieces;
  // The cuts at 0.3 and 0.7 are smooth and are not in the index, so both joints may be merged.
  for (auto [t0, t1] : {std::pair{0.0, 0.3}, std::pair{0.3, 0.7}, std::pair{0.7, 1.0}}) {
    auto p = c.subsegment(t0, t1);
    pieces.push_back({p.p0, p.p1, p.p2, p.p3, false});
  }
  pieces.push_back({c.p3, c.p3, c.p0, c.p0, true});
  auto merged = tidy_segments(tidy, pieces);
  ASSERT_EQ(merged.size(), 2u);
  // The expectation does not depend on which of the two segments comes first after the rotation.
  const Seg& curve = merged[0].straight ? merged[1] : merged[0];
  EXPECT_NEAR(curve.p1.distance(c.p1), 0.0, 1e-6);
  EXPECT_NEAR(curve.p2.distance(c.p2), 0.0, 1e-6);
}

// A circle through the arrangement comes back as its input cubics, within the tolerance.
TEST(Outline, FlattenedCircleComesBackAsItsCubics) {
  for (double r : {5.0, 40.0, 200.0}) {
    SCOPED_TRACE(r);
    BezPath circle = testing::circle({250, 250}, r);
    // The square covers the left half, so its right edge cuts the circle at the top and bottom,
    // where two of its cubics meet.
    std::vector<Shape> shapes{{circle}, {square(250 - 2 * r, 250 - 2 * r, 250, 250 + 2 * r)}};
    auto regions = regions_with(shapes, {}, 0.01);
    ASSERT_TRUE(regions);
    BezPath whole;
    std::size_t cubics = 0;
    for (const Region& reg : *regions) {
      // Both halves of the circle are collected, the part outside the square and the part shared
      // with it.
      if (reg.items.front() != 0) continue;
      whole.extend(reg.path);
      cubics += static_cast<std::size_t>(std::ranges::count(kinds(reg.path), K::curve_to));
    }
    // Two quarter cubics in each half make four; the upper bound leaves room for quarters that
    // come back in pieces.
    EXPECT_LE(cubics, 8u);
    EXPECT_GE(cubics, 4u);
    using namespace testing;
    // The symmetric difference counts gained and lost area alike, so errors on opposite sides
    // cannot cancel.
    double xor_area = area_of(op(ClipperLib::ctXor, filled(to_clipper(whole, 1e-4), false), filled(to_clipper(circle, 1e-4), false)));
    // The bound is just over the circumference times the 0.01 tolerance, about 2.52 for r = 40.
    EXPECT_LT(xor_area, 2.0 * 3.15 * r * 0.01);
  }
}

TEST(Tidy, FindsVerticesAndCurvesNearAPoint) {
  BezPath curves;
  curves.move_to({0, 0});
  curves.curve_to({1, 5}, {4, 5}, {5, 0});
  curves.curve_to({6, -5}, {9, -5}, {10, 0});
  curves.close_path();
  Tidy tidy = Tidy::keeping(std::vector<BezPath>{curves, square(20, 0, 21, 1)});
  EXPECT_TRUE(tidy.is_kept({5, 1e-7}, 1e-6));
  EXPECT_FALSE(tidy.is_kept({5, 2e-6}, 1e-6));
  EXPECT_TRUE(tidy.is_kept({21, 1}, 0.0));
  // The closing line and the square's edges are straight, so they add vertices but no curves.
  ASSERT_EQ(tidy.curves().size(), 2u);
  // Each curve spans 5 in x, and its box is widened by 1e-6 on both sides.
  EXPECT_NEAR(tidy.max_width(), 5.0 + 2e-6, 1e-9);
  // The window for 7 is about [2, 7], which holds the box starting near 5 but not the one starting
  // near 0.
  auto [lo, hi] = tidy.curves_around(7.0);
  EXPECT_EQ(hi - lo, 1u);
  EXPECT_EQ(tidy.curves()[tidy.order()[lo]].cubic.p0, (Point{5, 0}));
  auto [lo2, hi2] = tidy.curves_around(4.0);
  EXPECT_EQ(hi2 - lo2, 1u);
  auto [lo3, hi3] = tidy.curves_around(30.0);
  EXPECT_EQ(hi3 - lo3, 0u);
}

}  // namespace
}  // namespace vt::prepress::flatten::geom
