/*
 * Checks how corners are cut, first on whole paths through `corners::apply`, then in its building
 * blocks: the turn test, the drawing of one corner and the outline of a box with some sides left
 * out. The last test covers the JSON form of the options. Figures have round coordinates, so the
 * expected points can be worked out by hand and compared with end points, element counts or areas.
 * The tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/json.h"
#include "geom/corners.h"
#include "geom/shapes.h"

namespace vt::geom {
namespace {

namespace json = base::json;

// The tests read the number of `curve_to` elements as the number of rounded corners, which holds
// only for figures whose own edges are straight.
int count(const BezPath& p, PathElKind kind) {
  int n = 0;
  for (const auto& el : p.elements()) n += el.kind == kind;
  return n;
}

TEST(CornersApply, NoneGivesThePlainBezierForm) {
  PathData rect = shapes::rectangle({0, 0, 100, 50});
  EXPECT_EQ(corners::apply(rect, CornerOptions{}), rect.to_bezpath());
  // A shape without a positive size cuts nothing, and the result must match element for element,
  // not just in outline.
  EXPECT_EQ(corners::apply(rect, CornerOptions::uniform(CornerShape::rounded, 0)), rect.to_bezpath());
  EXPECT_EQ(corners::apply(rect, CornerOptions::uniform(CornerShape::rounded, -5)), rect.to_bezpath());
  // Open and one-anchor subpaths are never cut.
  PathData open = shapes::line({0, 0}, {10, 10});
  // The third anchor gives the open path a right-angled bend at (10, 10), so there is a real
  // corner that must stay uncut.
  open.subpaths[0].anchors.push_back(Anchor::corner({20, 0}));
  // This subpath is closed, so only its single anchor keeps it from being cut.
  PathData lone = PathData::single(SubPath{{Anchor::corner({1, 1})}, true});
  for (const PathData& p : {open, lone})
    EXPECT_EQ(corners::apply(p, CornerOptions::uniform(CornerShape::rounded, 5)), p.to_bezpath());
}

TEST(CornersApply, RadiusIsLimitedToHalfTheShorterSide) {
  BezPath out = corners::apply(shapes::rectangle({0, 0, 100, 50}), CornerOptions::uniform(CornerShape::rounded, 40));
  ASSERT_FALSE(out.is_empty());
  // The shorter side is 50, so the radius of 40 drops to 25 and the outline starts 25 along the
  // top edge.
  EXPECT_EQ(out.elements()[0].p[0], (Point{25, 0}));
  EXPECT_EQ(count(out, PathElKind::curve_to), 4);
  // Each corner loses r² − πr²/4 to its quarter round, give or take the cubic's radial error
  // (2.7e-4 r) along the quarter arc.
  double r = 25.0;
  // The four corners lose about 536.5 together, which leaves about 4463.5. The slack is about 1.1:
  // a radial error of 0.007 along four arcs of about 39.3 each.
  EXPECT_NEAR(out.area(), 5000.0 - 4.0 * (r * r - std::numbers::pi * r * r / 4.0),
              4.0 * 2.8e-4 * r * std::numbers::pi * r / 2.0);
}

TEST(CornersApply, CornerIndexWrapsAndStraightAnchorsStay) {
  // Six anchors, only the top-left corner set: anchors 0 and 4 are cut.
  const Point hex[] = {{0, 0}, {50, -20}, {100, 0}, {100, 50}, {50, 70}, {0, 50}};
  CornerOptions tl;
  // The options hold four corners and anchors take them by index modulo 4, so anchor 4 gets corner
  // 0 again, while anchors 1, 2, 3 and 5 get corners left at their default.
  tl.corners[0] = {CornerShape::rounded, 5};
  BezPath six = corners::apply(PathData::single(SubPath::polyline(hex, true)), tl);
  EXPECT_EQ(count(six, PathElKind::curve_to), 2);
  // An anchor between collinear edges keeps its point.
  const Point flat[] = {{0, 0}, {50, 0}, {100, 0}, {100, 50}, {0, 50}};
  BezPath five = corners::apply(PathData::single(SubPath::polyline(flat, true)),
                                CornerOptions::uniform(CornerShape::rounded, 5));
  EXPECT_EQ(count(five, PathElKind::curve_to), 4);
  bool kept = false;
  // Four curves alone would not show whether the straight anchor was dropped, so look for a line
  // that ends exactly on it.
  for (const auto& el : five.elements()) kept = kept || (el.kind == PathElKind::line_to && el.p[0] == Point{50, 0});
  EXPECT_TRUE(kept);
}

TEST(CornersApply, CurvedSegmentsAreTrimmedByArcLength) {
  PathData circle = shapes::ellipse({0, 0, 100, 100});
  // A circle's anchors are smooth: no corner to cut.
  EXPECT_EQ(corners::apply(circle, CornerOptions::uniform(CornerShape::bevel, 10)), circle.to_bezpath());
  // A half disc: one straight edge and one curve, two real corners.
  SubPath half{{Anchor{{0, 0}, {0, 0}, {0, -55.23}, AnchorKind::corner},
                Anchor{{100, 0}, {100, -55.23}, {100, 0}, AnchorKind::corner}},
               true};
  BezPath cut = corners::apply(PathData::single(half), CornerOptions::uniform(CornerShape::bevel, 10));
  CubicBez arc = *half.segment(0);
  // The cut at anchor 0 takes 10 units of length off the curve leaving it, so the output must
  // start at the curve's point at that arc length, not at a fixed share of its parameter.
  double t = arc.inv_arclen(10, 0.001);
  EXPECT_NEAR(cut.elements()[0].p[0].distance(arc.eval(t)), 0.0, 1e-9);
}

TEST(CornersApply, EachAnchorTakesItsOwnCorner) {
  // A square with different corners on anchors 2 (bottom right: rounded 10) and 3 (bottom left:
  // inset 20), the others none: each shape lands on its own anchor.
  CornerOptions o;
  o.corners[2] = {CornerShape::rounded, 10};
  o.corners[3] = {CornerShape::inset, 20};
  const BezPath out = corners::apply(shapes::rectangle({0, 0, 100, 100}), o);
  std::vector<Point> ends;
  for (const auto& el : out.elements()) {
    // Only end points are gathered; curve controls and the closing element, which has no point,
    // are passed over.
    if (el.kind == PathElKind::move_to || el.kind == PathElKind::line_to) ends.push_back(el.p[0]);
    if (el.kind == PathElKind::curve_to) ends.push_back(el.p[2]);
  }
  EXPECT_EQ(count(out, PathElKind::curve_to), 1);
  // The round runs from 10 before (100, 100) to 10 past it. The inset stops 20 short of (0, 100),
  // steps in to (20, 80) and comes out at (0, 80). The last edge is written as a line, so the
  // start appears twice.
  const std::vector<Point> want = {{0, 0}, {100, 0}, {100, 90}, {90, 100}, {20, 100}, {20, 80}, {0, 80}, {0, 0}};
  ASSERT_EQ(ends.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(ends[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(ends[i].y, want[i].y, 1e-9) << i;
  }
}

TEST(CornerDirections, ATurnIsACornerBelowTheDotThreshold) {
  // Two straight segments meeting at the origin with dot products just either side of 0.9998.
  auto turn = [](double dot) {
    // A unit vector whose x is the wanted dot product, because the incoming direction is (1, 0).
    const Vec2 out{dot, std::sqrt(1.0 - dot * dot)};
    const CubicBez in{{-10, 0}, {-10, 0}, {0, 0}, {0, 0}};
    const Point end{out.x * 10, out.y * 10};
    return corners::is_corner(in, CubicBez{{0, 0}, {0, 0}, end, end});
  };
  // The threshold of 0.9998 is a turn of about 1.15 degrees.
  EXPECT_TRUE(turn(0.9998 - 1e-6));
  EXPECT_FALSE(turn(0.9998 + 1e-6));
  EXPECT_FALSE(turn(1.0));
}

TEST(CornerShape, ElementsPerShape) {
  // The corner is at `v`, the cut runs from `s` to `e`, and `a` and `b` are the unit directions
  // from `v` towards them.
  const Point v{0, 0}, s{10, 0}, e{0, 10};
  const Vec2 a{1, 0}, b{0, 1};
  for (CornerShape shape : {CornerShape::none, CornerShape::bevel}) {
    BezPath p;
    // `corner_shape` only appends, so the path must already stand at `s`.
    p.move_to(s);
    corners::corner_shape(p, shape, v, s, e, a, b, 10);
    EXPECT_EQ(p, BezPath({PathEl::move_to(s), PathEl::line_to(e)}));
  }
  BezPath inset;
  inset.move_to(s);
  corners::corner_shape(inset, CornerShape::inset, v, s, e, a, b, 10);
  EXPECT_EQ(inset.elements()[1].p[0], (Point{10, 10}));
  BezPath rounded;
  rounded.move_to(s);
  corners::corner_shape(rounded, CornerShape::rounded, v, s, e, a, b, 10);
  // The controls lie 10 · 0.5523 from the ends towards the corner, the usual cubic for a quarter
  // circle: (4.477, 0) and (0, 4.477).
  EXPECT_EQ(rounded.elements()[1], PathEl::curve_to(s - a * 5.522847498307936, e - b * 5.522847498307936, e));
  // Fancy is symmetric about the bisector: mirroring x and y maps its points onto its reversal.
  BezPath fancy;
  fancy.move_to(s);
  corners::corner_shape(fancy, CornerShape::fancy, v, s, e, a, b, 9);
  ASSERT_EQ(fancy.size(), 5u);
  // Size 9 puts the points on whole numbers, 3 and 6 being one and two thirds of it. The middle
  // point (6, 6) lies on the bisector, so mirroring leaves it in place.
  EXPECT_EQ(fancy.elements()[1].p[0], (Point{6, 3}));
  EXPECT_EQ(fancy.elements()[4].p[0], e);
  EXPECT_EQ(fancy.elements()[2].p[2], (Point{6, 6}));
  EXPECT_EQ(label(CornerShape::inverse_rounded), "Inverse Rounded");
}

TEST(CornerDirections, SkipCoincidentControls) {
  CubicBez c{{0, 0}, {0, 0}, {0, 5}, {10, 5}};
  // The first control sits on the start, so the direction is taken to the next distinct point, (0,
  // 5).
  EXPECT_EQ(corners::start_dir(c), (Vec2{0, 1}));
  EXPECT_EQ(corners::end_dir(c), (Vec2{1, 0}));
  // With all four points in one place there is no direction, and the result is empty.
  EXPECT_FALSE(corners::start_dir({{1, 1}, {1, 1}, {1, 1}, {1, 1}}));
  CubicBez in{{0, 0}, {0, 0}, {10, 0}, {10, 0}};
  CubicBez slight{{10, 0}, {10, 0}, {20, 0.1}, {20, 0.1}};  // 0.57 degrees
  CubicBez turn{{10, 0}, {10, 0}, {20, 1}, {20, 1}};        // 5.7 degrees
  // The dot products are about 0.99995 and 0.995, on either side of the 0.9998 threshold.
  EXPECT_FALSE(corners::is_corner(in, slight));
  EXPECT_TRUE(corners::is_corner(in, turn));
}

TEST(BoxOutline, SidesAndCorners) {
  const Rect box{100, 50, 0, 0};  // corners in any order
  const std::array<Corner, 4> round{Corner{CornerShape::rounded, 10}, Corner{CornerShape::rounded, 10},
                                    Corner{CornerShape::rounded, 10}, Corner{CornerShape::rounded, 10}};
  struct Case {
    // Top, right, bottom, left, each drawn clockwise on the page. A corner is shaped only where
    // both its sides are present; elsewhere the line runs to the box's own corner.
    std::array<bool, 4> sides;
    int moves, curves, closes;
    Point first, last;
  };
  const Case cases[] = {
      {{true, false, false, false}, 1, 0, 0, {0, 0}, {100, 0}},
      {{true, true, false, false}, 1, 1, 0, {0, 0}, {100, 50}},
      {{true, false, true, false}, 2, 0, 0, {0, 0}, {0, 50}},
      {{false, true, true, true}, 1, 2, 0, {100, 0}, {0, 0}},
      {{true, true, true, true}, 1, 4, 1, {0, 10}, {0, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sides[0] << c.sides[1] << c.sides[2] << c.sides[3]);
    BezPath p = corners::box_outline(box, round, c.sides);
    EXPECT_EQ(count(p, PathElKind::move_to), c.moves);
    EXPECT_EQ(count(p, PathElKind::curve_to), c.curves);
    EXPECT_EQ(count(p, PathElKind::close_path), c.closes);
    EXPECT_EQ(p.elements().front().p[0], c.first);
    // A closing element has no end point of its own, so a closed outline is taken to end where it
    // began.
    auto last = c.closes ? p.elements().front().p[0] : *p.elements().back().end_point();
    EXPECT_EQ(last, c.last);
  }
  EXPECT_TRUE(corners::box_outline(box, round, {false, false, false, false}).is_empty());
  // A corner larger than half a side is cut at half of the shorter neighbouring side.
  const std::array<Corner, 4> big{Corner{CornerShape::bevel, 400}, Corner{}, Corner{}, Corner{}};
  BezPath cut = corners::box_outline(box, big, {true, true, true, true});
  // Half of the shorter side, 50, is 25, so the bevel of 400 runs from (0, 25) to (25, 0).
  EXPECT_EQ(cut.elements()[0].p[0], (Point{0, 25}));
  EXPECT_EQ(cut.elements()[1].p[0], (Point{25, 0}));
}

TEST(CornerJson, StoredForm) {
  CornerOptions o = CornerOptions::uniform(CornerShape::inverse_rounded, 12);
  // One corner differs from the rest, so a round trip that mixed up their order would fail.
  o.corners[3] = {CornerShape::fancy, 0.5};
  EXPECT_EQ(json::to_text(Corner{CornerShape::rounded, 12}, json::Style::compact), R"({"shape":"rounded","size":12.0})");
  auto back = json::read_text<CornerOptions>(json::to_text(o));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, o);
  // Reading is looser than writing: a shape may be an object with a null value, a size may be an
  // integer, and unknown fields are ignored.
  auto extra = json::read_text<Corner>(R"({"shape": {"bevel": null}, "size": 3, "note": 1})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(*extra, (Corner{CornerShape::bevel, 3}));
  // Exactly four corners are required; three, none or a missing list are refused rather than
  // filled with defaults.
  const std::string_view refused[] = {
      R"({"corners": [{"shape": "none", "size": 0}, {"shape": "none", "size": 0}, {"shape": "none", "size": 0}]})",
      R"({"corners": []})",
      "{}",
  };
  for (auto text : refused) EXPECT_FALSE(json::read_text<CornerOptions>(text)) << text;
  EXPECT_EQ(json::read_text<Corner>(R"({"shape": "none"})").error().message, "missing field `size`");
  // Shape names are case-sensitive and differ from the display labels: `inverseRounded` here,
  // "Inverse Rounded" there.
  EXPECT_EQ(json::read_text<Corner>(R"({"shape": "Rounded", "size": 1})").error().message,
            "unknown variant `Rounded`, expected one of `none`, `rounded`, `inverseRounded`, `inset`, `bevel`, `fancy`");
  // A repeated field is an error; neither value wins.
  EXPECT_FALSE(json::read_text<Corner>(R"({"shape": "none", "size": 1, "size": 2})"));
}

}  // namespace
}  // namespace vt::geom
