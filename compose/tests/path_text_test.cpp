#include "compose/path_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "compose/composed.h"
#include "doc/item.h"
#include "geom/shapes.h"

namespace vt::compose {
namespace {

doc::Item path_frame(geom::PathData path, std::optional<doc::PathType> settings) {
  doc::Item item;
  item.path = std::move(path);
  doc::TextFrame frame;
  frame.options.path = settings;
  item.content.kind = frame;
  return item;
}

doc::PathType on_path(double start = 0, bool flip = false, doc::PathAlign align = doc::PathAlign::baseline) {
  doc::PathType t;
  t.start = start;
  t.flip = flip;
  t.align = align;
  return t;
}

geom::PathData polyline(std::vector<geom::Point> points) {
  return geom::PathData::single(geom::SubPath::polyline(points, false));
}

Line first_line(double baseline, double ascent, double descent) {
  Line l;
  l.baseline = baseline;
  l.ascent = ascent;
  l.descent = descent;
  return l;
}

void expect_point(geom::Point got, geom::Point want, double tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST(PathTextMap, OnlyForTypeOnAPathFrames) {
  doc::Item plain;
  plain.path = polyline({{0, 0}, {10, 0}});
  EXPECT_FALSE(PathTextMap::make(plain, {}));
  EXPECT_FALSE(PathTextMap::make(path_frame(polyline({{0, 0}, {10, 0}}), std::nullopt), {}));
  EXPECT_TRUE(PathTextMap::make(path_frame(polyline({{0, 0}, {10, 0}}), doc::PathType{}), {}));
}

TEST(PathTextMap, AlignmentPutsTheRightLineYOnThePath) {
  struct Case {
    doc::PathAlign align;
    double path_y;
    double second_line_y;
  };
  const std::vector<Line> lines{first_line(30, 8, 2), first_line(60, 20, 10)};
  for (const Case& c : {Case{doc::PathAlign::baseline, 30, 60}, Case{doc::PathAlign::ascender, 22, 40},
                        Case{doc::PathAlign::descender, 32, 70}, Case{doc::PathAlign::center, 27, 55}}) {
    SCOPED_TRACE(static_cast<int>(c.align));
    const auto map = PathTextMap::make(path_frame(polyline({{0, 0}, {100, 0}}), on_path(0, false, c.align)), lines);
    ASSERT_TRUE(map);
    EXPECT_DOUBLE_EQ(map->path_y(), c.path_y);
    EXPECT_DOUBLE_EQ(map->baseline(), 30);
    // Only the first line decides the map; each line has its own y on the path.
    EXPECT_DOUBLE_EQ(on_path_y(lines[1], c.align), c.second_line_y);
    // The line y on the path maps onto it; one point below the path maps one point below it.
    expect_point(map->to_path({40, c.path_y}), {40, 0}, 1e-9);
    expect_point(map->to_path({40, c.path_y + 1}), {40, 1}, 1e-9);
  }
  const auto empty = PathTextMap::make(path_frame(polyline({{0, 0}, {100, 0}}), on_path(0, false, doc::PathAlign::center)), {});
  EXPECT_EQ(empty->path_y(), 0);
  EXPECT_EQ(empty->baseline(), 0);
}

TEST(PathTextMap, PolylineOffsetsAlongTheNormalAndClampsAtTheEnds) {
  const auto map = PathTextMap::make(path_frame(polyline({{0, 0}, {100, 0}, {100, 50}}), on_path(10)),
                                     std::vector<Line>{first_line(12, 9, 3)});
  ASSERT_TRUE(map);
  EXPECT_DOUBLE_EQ(map->warp().length(), 150);
  expect_point(map->to_path({0, 12}), {10, 0}, 1e-9);
  expect_point(map->to_path({50, 17}), {60, 5}, 1e-9);
  // On the second leg the tangent points down, so "below" the line lies to the path's left.
  expect_point(map->to_path({110, 17}), {95, 20}, 1e-9);
  // Past the end: the end point, offset along the last tangent's normal; before the start, the start.
  expect_point(map->to_path({400, 15}), {97, 50}, 1e-9);
  expect_point(map->to_path({-50, 12}), {0, 0}, 1e-9);

  for (double x : {-10.0, 0.0, 33.3, 89.999, 90.0, 120.0, 140.0}) {
    SCOPED_TRACE(x);
    const geom::Point back = map->to_line(map->to_path({x, 12}));
    EXPECT_NEAR(back.x, x, 1e-4);
    EXPECT_DOUBLE_EQ(back.y, 12);
  }
  // Points off the path map to the one line, at the nearest point's distance.
  const geom::Point off = map->to_line({130, 30});
  EXPECT_NEAR(off.x, 120, 1e-4);
  EXPECT_DOUBLE_EQ(off.y, 12);
  EXPECT_NEAR(map->to_line({400, 400}).x, 140, 1e-4);
}

TEST(PathTextMap, RoundTripsOnACircle) {
  const auto map = PathTextMap::make(path_frame(geom::shapes::ellipse({10, 10, 90, 90}), on_path(5)),
                                     std::vector<Line>{first_line(20, 8, 2)});
  ASSERT_TRUE(map);
  const double length = map->warp().length();
  ASSERT_NEAR(length, 2 * std::numbers::pi * 40, 0.1);
  for (double x : {0.0, 17.5, 62.0, 125.0, 199.9, length - 6}) {
    SCOPED_TRACE(x);
    const geom::Point on = map->to_path({x, 20});
    EXPECT_NEAR(std::hypot(on.x - 50, on.y - 50), 40, 0.02);
    EXPECT_NEAR(map->to_line(on).x, x, 1e-4);
    // Five points across the line are five points across the path, on one side for every x.
    const geom::Point across = map->to_path({x, 25});
    EXPECT_NEAR(std::hypot(across.x - on.x, across.y - on.y), 5, 1e-9);
    EXPECT_NEAR(std::fabs(std::hypot(across.x - 50, across.y - 50) - 40), 5, 0.03);
  }
  const double r0 = std::hypot(map->to_path({0, 25}).x - 50, map->to_path({0, 25}).y - 50);
  const double r1 = std::hypot(map->to_path({150, 25}).x - 50, map->to_path({150, 25}).y - 50);
  EXPECT_NEAR(r0, r1, 0.03);
}

TEST(PathTextMap, FlippedPathRunsFromTheEndOnTheOtherSide) {
  const auto map = PathTextMap::make(path_frame(polyline({{0, 0}, {100, 0}, {100, 50}}), on_path(0, true)),
                                     std::vector<Line>{first_line(0, 9, 3)});
  ASSERT_TRUE(map);
  expect_point(map->to_path({0, 0}), {100, 50}, 1e-9);
  // Turned by π: "below" the line is now to the path's right on its last leg.
  expect_point(map->to_path({0, 2}), {102, 50}, 1e-9);
  expect_point(map->to_path({100, 2}), {50, -2}, 1e-9);
  expect_point(map->to_path({500, 0}), {0, 0}, 1e-9);
  for (double x : {0.0, 25.0, 50.0, 75.0, 130.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(map->to_line(map->to_path({x, 0})).x, x, 1e-4);
  }
}

TEST(PathTextMap, PathWithoutSegmentsLeavesPointsAlone) {
  const auto map = PathTextMap::make(path_frame(geom::PathData{}, on_path(7)),
                                     std::vector<Line>{first_line(10, 8, 2)});
  ASSERT_TRUE(map);
  expect_point(map->to_path({3, 4}), {3, 4}, 0);
  expect_point(map->to_line({3, 4}), {-7, 10}, 0);
}

}  // namespace
}  // namespace vt::compose
