/*
 * Runs boolean operations on small paths whose results can be worked out by hand, then compares
 * area, subpath count and closure. Operands come from the shape builders as PathData, pass through
 * combine, and return either a path or a reason for its absence. Separate tests cover name
 * parsing, the conversion of operands to closed outlines, how many segments a union flattens, and
 * the split between an empty result and a failed one. Areas are compared by size alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geom/boolean.h"
#include "geom/pathfinder.h"
#include "geom/shapes.h"

namespace vt::geom {
namespace {

using pathfinder::Op;

// Signed: the direction in which an outline runs decides the sign, so callers take the absolute
// value of a combined result.
double area(const PathData& p) { return p.to_bezpath().area(); }

TEST(Pathfinder, ParsesExactNames) {
  EXPECT_EQ(pathfinder::parse("add"), Op::add);
  EXPECT_EQ(pathfinder::parse("subtract"), Op::subtract);
  EXPECT_EQ(pathfinder::parse("intersect"), Op::intersect);
  EXPECT_EQ(pathfinder::parse("exclude"), Op::exclude);
  EXPECT_EQ(pathfinder::parse("minusBack"), Op::minus_back);
  // Matching is case-sensitive and covers the whole name, so a changed capital, an inner space or
  // an empty string gives no operation.
  for (auto bad : {"Add", "minus Back", "", "minusback"}) EXPECT_FALSE(pathfinder::parse(bad)) << bad;
}

TEST(Pathfinder, OperandsCloseEverySubpath) {
  const Point pts[] = {{0, 0}, {10, 0}, {10, 10}};
  PathData open = PathData::single(SubPath::polyline(pts, false));
  auto flo = pathfinder::to_flo(open);
  ASSERT_EQ(flo.size(), 1u);
  EXPECT_EQ(flo[0].curves.size(), 3u);  // the closing segment is added
  EXPECT_EQ(flo[0].curves.back().end, pathfinder::c(0, 0));
  // A single anchor spans no segment, so the subpath is dropped instead of becoming an outline
  // without curves.
  EXPECT_TRUE(pathfinder::to_flo(PathData::single(SubPath{{Anchor::corner({1, 1})}, false})).empty());
}

TEST(Pathfinder, CombinesByOperation) {
  PathData a = shapes::rectangle({0, 0, 20, 20});
  PathData b = shapes::rectangle({10, 0, 30, 20});
  PathData c = shapes::rectangle({0, 10, 30, 30});
  PathData far = shapes::rectangle({100, 100, 110, 110});
  const PathData lone = PathData::single(SubPath{{Anchor::corner({1, 1})}, true});
  // No operands, and operands that all lack an outline, both end without a value.
  EXPECT_FALSE(pathfinder::combine(Op::add, {}));
  EXPECT_FALSE(pathfinder::combine(Op::add, std::vector<PathData>{lone, lone}));

  struct Case {
    const char* name;
    Op op;
    std::vector<PathData> in;
    // Each square covers 400 and a and b share 10 by 20, so their union is 400 + 400 - 200 = 600
    // and their exclusion 800 - 400 = 400. For three operands the first is kept: b less a leaves x
    // 20 to 30, y 0 to 20, and c then removes the part below y 10, leaving 100.
    double area;
    std::size_t subpaths;
  };
  const Case cases[] = {
      {"add one", Op::add, {a}, 400, 1},
      {"add two", Op::add, {a, b}, 600, 1},
      {"subtract one", Op::subtract, {a}, 400, 1},
      {"subtract", Op::subtract, {a, b}, 200, 1},
      {"subtract three", Op::subtract, {b, a, c}, 100, 1},
      {"minusBack one", Op::minus_back, {b}, 400, 1},
      {"minusBack", Op::minus_back, {a, b}, 200, 1},
      {"intersect", Op::intersect, {a, b}, 200, 1},
      {"exclude keeps both parts apart", Op::exclude, {a, b}, 400, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto r = pathfinder::combine(k.op, k.in);
    ASSERT_TRUE(r);
    EXPECT_NEAR(std::abs(area(*r)), k.area, 1e-6);
    EXPECT_EQ(r->subpaths.size(), k.subpaths);
    for (const auto& s : r->subpaths) EXPECT_TRUE(s.closed);
  }
  // Disjoint operands give no value, not a path without subpaths.
  EXPECT_FALSE(pathfinder::combine(Op::intersect, std::vector<PathData>{a, far}));
}

TEST(Pathfinder, CurvesStayCurves) {
  PathData disc = shapes::ellipse({0, 0, 100, 100});
  PathData bite = shapes::ellipse({60, 20, 120, 80});
  auto r = pathfinder::combine(Op::subtract, std::vector<PathData>{disc, bite});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->subpaths.size(), 1u);
  // The two ellipses bring four anchors each; a result flattened into short lines would far exceed
  // this limit.
  EXPECT_LT(r->subpaths[0].anchors.size(), 12u);
  int smooth = 0;
  for (const auto& an : r->subpaths[0].anchors) smooth += an.kind == AnchorKind::smooth;
  EXPECT_GE(smooth, 2);  // the disc's own anchors away from the bite
  double whole = area(disc), bitten = std::abs(area(*r));
  auto inter = pathfinder::combine(Op::intersect, std::vector<PathData>{disc, bite});
  // What is cut away and what remains must add up to the disc, so no area has to be written down
  // as a constant.
  EXPECT_NEAR(bitten + std::abs(area(*inter)), whole, 1e-5);
}

TEST(Pathfinder, AddFlattensEachOperandOnce) {
  // Circles on a grid, apart, and a row of overlapping ones, some drawn the other way round: the
  // union keeps the separate ones apart, covers each overlap once, and flattens every operand's
  // segments once (folding two at a time flattens the growing accumulator at every step).
  std::vector<PathData> circles;
  // Diameter 24 at a pitch of 30 leaves gaps of 6, so these 40 stay separate.
  for (int i = 0; i < 40; ++i) {
    const double x = 30.0 * (i % 10), y = 30.0 * (i / 10);
    circles.push_back(shapes::ellipse({x, y, x + 24, y + 24}));
  }
  // Diameter 40 at a pitch of 20 makes neighbours overlap; the four merge into one outline, which
  // gives 40 + 1 = 41 subpaths.
  for (int i = 0; i < 4; ++i) {
    PathData c = shapes::ellipse({20.0 * i, 200, 20.0 * i + 40, 240});
    // Opposite directions cancel where two circles overlap, so a union that merely summed windings
    // would lose that area.
    if (i % 2) c.subpaths[0].reverse();
    circles.push_back(c);
  }
  std::size_t segments = 0;
  for (const auto& c : circles) segments += c.subpaths[0].anchors.size();
  // The counter keeps running across calls, so only the difference around this one call is
  // meaningful.
  const std::uint64_t before = boolean::segments_flattened();
  auto r = pathfinder::combine(Op::add, circles);
  const std::uint64_t flattened = boolean::segments_flattened() - before;
  ASSERT_TRUE(r);
  EXPECT_EQ(r->subpaths.size(), 41u);
  EXPECT_EQ(flattened, segments);
  // The same union folded two at a time, as the reference for the area.
  PathData folded = circles[0];
  // Runs after the difference has been taken, so its own flattening does not enter the count.
  for (std::size_t i = 1; i < circles.size(); ++i) {
    const PathData pair[] = {folded, circles[i]};
    folded = *pathfinder::combine(Op::add, pair);
  }
  EXPECT_NEAR(std::abs(area(*r)), std::abs(area(folded)), 1e-6 * std::abs(area(folded)));
}

TEST(Pathfinder, FailureIsToldApartFromNothingLeft) {
  const PathData a = shapes::rectangle({0, 0, 20, 20});
  const PathData far = shapes::rectangle({100, 100, 110, 110});
  PathData nan_point = shapes::rectangle({0, 0, 10, 10});
  nan_point.subpaths[0].anchors[1].point.x = std::numeric_limits<double>::quiet_NaN();
  // These coordinates are finite, but a product of two of them, 1e600, overflows a double.
  const PathData huge = shapes::rectangle({0, 0, 1e300, 1e300});
  struct Case {
    const char* name;
    Op op;
    std::vector<PathData> in;
    pathfinder::NoResult why;
  };
  const Case cases[] = {
      {"no operands", Op::add, {}, pathfinder::NoResult::nothing_left},
      {"disjoint intersection", Op::intersect, {a, far}, pathfinder::NoResult::nothing_left},
      {"subtracted whole", Op::subtract, {a, a}, pathfinder::NoResult::nothing_left},
      {"non-finite add", Op::add, {a, nan_point}, pathfinder::NoResult::failed},
      {"non-finite subtract", Op::subtract, {a, nan_point}, pathfinder::NoResult::failed},
      {"huge intersect", Op::intersect, {a, huge}, pathfinder::NoResult::failed},
      {"huge exclude", Op::exclude, {a, huge}, pathfinder::NoResult::failed},
      {"huge minusBack", Op::minus_back, {huge, a}, pathfinder::NoResult::failed},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto r = pathfinder::combine(k.op, k.in);
    ASSERT_FALSE(r);
    // Both outcomes lack a value, so the error alone tells a legitimately empty result from a
    // calculation that could not be done.
    EXPECT_EQ(r.error(), k.why);
  }
}

}  // namespace
}  // namespace vt::geom
