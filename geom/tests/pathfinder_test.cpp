#include <gtest/gtest.h>

#include <cmath>

#include "geom/pathfinder.h"
#include "geom/shapes.h"

namespace vt::geom {
namespace {

using pathfinder::Op;

double area(const PathData& p) { return p.to_bezpath().area(); }

TEST(Pathfinder, ParsesExactNames) {
  EXPECT_EQ(pathfinder::parse("add"), Op::add);
  EXPECT_EQ(pathfinder::parse("subtract"), Op::subtract);
  EXPECT_EQ(pathfinder::parse("intersect"), Op::intersect);
  EXPECT_EQ(pathfinder::parse("exclude"), Op::exclude);
  EXPECT_EQ(pathfinder::parse("minusBack"), Op::minus_back);
  for (auto bad : {"Add", "minus Back", "", "minusback"}) EXPECT_FALSE(pathfinder::parse(bad)) << bad;
}

TEST(Pathfinder, OperandsCloseEverySubpath) {
  const Point pts[] = {{0, 0}, {10, 0}, {10, 10}};
  PathData open = PathData::single(SubPath::polyline(pts, false));
  auto flo = pathfinder::to_flo(open);
  ASSERT_EQ(flo.size(), 1u);
  EXPECT_EQ(flo[0].curves.size(), 3u);  // the closing segment is added
  EXPECT_EQ(flo[0].curves.back().end, pathfinder::c(0, 0));
  EXPECT_TRUE(pathfinder::to_flo(PathData::single(SubPath{{Anchor::corner({1, 1})}, false})).empty());
}

TEST(Pathfinder, CombinesByOperation) {
  PathData a = shapes::rectangle({0, 0, 20, 20});
  PathData b = shapes::rectangle({10, 0, 30, 20});
  PathData c = shapes::rectangle({0, 10, 30, 30});
  PathData far = shapes::rectangle({100, 100, 110, 110});
  const PathData lone = PathData::single(SubPath{{Anchor::corner({1, 1})}, true});
  EXPECT_FALSE(pathfinder::combine(Op::add, {}));
  EXPECT_FALSE(pathfinder::combine(Op::add, std::vector<PathData>{lone, lone}));

  struct Case {
    const char* name;
    Op op;
    std::vector<PathData> in;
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
  EXPECT_FALSE(pathfinder::combine(Op::intersect, std::vector<PathData>{a, far}));
}

TEST(Pathfinder, CurvesStayCurves) {
  PathData disc = shapes::ellipse({0, 0, 100, 100});
  PathData bite = shapes::ellipse({60, 20, 120, 80});
  auto r = pathfinder::combine(Op::subtract, std::vector<PathData>{disc, bite});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->subpaths.size(), 1u);
  EXPECT_LT(r->subpaths[0].anchors.size(), 12u);
  int smooth = 0;
  for (const auto& an : r->subpaths[0].anchors) smooth += an.kind == AnchorKind::smooth;
  EXPECT_GE(smooth, 2);  // the disc's own anchors away from the bite
  double whole = area(disc), bitten = std::abs(area(*r));
  auto inter = pathfinder::combine(Op::intersect, std::vector<PathData>{disc, bite});
  EXPECT_NEAR(bitten + std::abs(area(*inter)), whole, 1e-5);
}

}  // namespace
}  // namespace vt::geom
