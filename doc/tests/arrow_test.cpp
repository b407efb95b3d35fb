/*
 * Checks arrow::apply, which takes a path and a stroke and returns the arrowhead shapes together
 * with the path shortened to end under them, or nothing when no head applies. Most cases use
 * straight lines along an axis, so expected corners and trims can be read off as multiples of the
 * stroke weight. points() and count() flatten a path for comparison, and expect_points() compares
 * coordinates with a small tolerance.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "doc/arrow.h"

namespace vt::doc {
namespace {

using geom::BezPath;
using geom::PathElKind;
using geom::Point;

BezPath line(Point a, Point b) {
  BezPath p;
  p.move_to(a);
  p.line_to(b);
  return p;
}

Stroke stroke(double weight, Arrowhead start, Arrowhead end) {
  Stroke s;
  s.weight = weight;
  s.start = start;
  s.end = end;
  return s;
}

// The end points of the elements, moves included, in order.
std::vector<Point> points(const BezPath& p) {
  std::vector<Point> r;
  for (const auto& el : p.elements())
    if (auto q = el.end_point()) r.push_back(*q);
  return r;
}

std::size_t count(const BezPath& p, PathElKind kind) {
  return static_cast<std::size_t>(
      std::count_if(p.elements().begin(), p.elements().end(), [kind](const auto& el) { return el.kind == kind; }));
}

void expect_points(const std::vector<Point>& got, const std::vector<Point>& want) {
  // Stops this helper on a size mismatch, before the loop could index past the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << i;
  }
}

TEST(Arrow, NothingForClosedPathsBareMovesOrNoArrowheads) {
  BezPath closed = line({0, 0}, {10, 0});
  closed.line_to({10, 10});
  closed.close_path();
  EXPECT_FALSE(arrow::apply(closed, stroke(1, Arrowhead::bar, Arrowhead::bar), true));
  BezPath bare;
  // A lone move has no segment, and so no direction for a head to point in.
  bare.move_to({3, 3});
  EXPECT_FALSE(arrow::apply(bare, stroke(1, Arrowhead::bar, Arrowhead::none), false));
  EXPECT_FALSE(arrow::apply(line({0, 0}, {10, 0}), stroke(1, Arrowhead::none, Arrowhead::none), false));
}

TEST(Arrow, HeadsSitAtTheEndsAndTheLineStopsUnderThem) {
  auto start = arrow::apply(line({0, 0}, {100, 0}), stroke(1, Arrowhead::triangle, Arrowhead::none), false);
  ASSERT_TRUE(start);
  ASSERT_EQ(start->shapes.size(), 1u);
  EXPECT_FALSE(start->shapes[0].stroked);
  // At weight 1 the tip lies on the path's end and the base 4.5 further in. The line starts at 4,
  // so it reaches 0.5 under the head and leaves no gap.
  expect_points(points(start->shapes[0].path), {{0, 0}, {4.5, -2}, {4.5, 2}});
  expect_points(points(start->path), {{4, 0}, {100, 0}});

  auto end = arrow::apply(line({0, 0}, {100, 0}), stroke(1, Arrowhead::none, Arrowhead::simple), false);
  ASSERT_TRUE(end);
  ASSERT_EQ(end->shapes.size(), 1u);
  // This head is an open, stroked polyline, drawn at 0.9 of the weight; the line runs on almost to
  // its tip, stopping 0.5 short.
  EXPECT_TRUE(end->shapes[0].stroked);
  EXPECT_DOUBLE_EQ(end->shapes[0].width, 0.9);
  EXPECT_EQ(count(end->shapes[0].path, PathElKind::close_path), 0u);
  expect_points(points(end->shapes[0].path), {{96, 2.5}, {99.5, 0}, {96, -2.5}});
  expect_points(points(end->path), {{0, 0}, {99.5, 0}});

  // A weight below 0.5 counts as 0.5.
  auto thin = arrow::apply(line({0, 0}, {100, 0}), stroke(0.2, Arrowhead::none, Arrowhead::triangle), false);
  ASSERT_TRUE(thin);
  // The clamped weight scales everything: the width is 0.9 × 0.5 = 0.45 and the head's length 4.5
  // × 0.5 = 2.25.
  EXPECT_DOUBLE_EQ(thin->shapes[0].width, 0.45);
  auto box = thin->shapes[0].path.bounding_box();
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->width(), 2.25, 1e-9);

  // Both heads, start first; turned along a vertical line.
  auto both = arrow::apply(line({0, 0}, {0, 50}), stroke(2, Arrowhead::bar, Arrowhead::triangle_wide), false);
  ASSERT_TRUE(both);
  ASSERT_EQ(both->shapes.size(), 2u);
  // At weight 2 the base lies 2 × 4.5 = 9 back from 50, at 41, and the line ends 2 × 4 = 8 back,
  // at 42. The bar at the start trims nothing.
  expect_points(points(both->shapes[1].path), {{0, 50}, {-6.4, 41}, {6.4, 41}});
  expect_points(points(both->path), {{0, 0}, {0, 42}});
}

TEST(Arrow, TrimsTakeAtMostNineTenthsOfTheSegment) {
  struct Case {
    double length;
    Arrowhead start, end;
    double from, to;
  };
  // The start is trimmed first, and the end may then take nine tenths of what is left. Length 4
  // with two barbed heads: 3.4 comes off the start, 0.6 remains, the end wants 3.4 but gets 0.54,
  // so the line stops at 3.46. Length 2 with a triangle: 4 is cut to 1.8, leaving 0.2.
  const Case cases[] = {
      {2, Arrowhead::none, Arrowhead::triangle, 0.0, 0.2},
      {10, Arrowhead::barbed, Arrowhead::barbed, 3.4, 6.6},
      {4, Arrowhead::barbed, Arrowhead::barbed, 3.4, 3.46},
      {10, Arrowhead::none, Arrowhead::circle_solid, 0.0, 10.0},
      {10, Arrowhead::square_solid, Arrowhead::square, 0.0, 8.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    auto r = arrow::apply(line({0, 0}, {c.length, 0}), stroke(1, c.start, c.end), false);
    ASSERT_TRUE(r);
    expect_points(points(r->path), {{c.from, 0}, {c.to, 0}});
  }
}

TEST(Arrow, DirectionFallsBackToTheChordAndThenToTheRight) {
  // The last control point lies on the end: the direction comes from the chord (0,0) → (10,10).
  BezPath cubic;
  cubic.move_to({0, 0});
  cubic.curve_to({0, 10}, {10, 10}, {10, 10});
  auto r = arrow::apply(cubic, stroke(1, Arrowhead::none, Arrowhead::bar), false);
  ASSERT_TRUE(r);
  // A box of w by h turned by 45 degrees spans (w + h)/√2, here 7/√2. An unturned bar would be 1
  // or 6 across, so the width reveals the direction used.
  const auto box = r->shapes[0].path.bounding_box();
  ASSERT_TRUE(box);
  // The bar (1 by 6) turned by 45 degrees is 3.5·√2 across.
  EXPECT_NEAR(box->width(), 3.5 * std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(box->center().x, 10.0, 1e-6);

  // A zero-length last segment: pointing right, nothing trimmed.
  BezPath dead_end = line({0, 0}, {10, 0});
  dead_end.line_to({10, 0});
  auto right = arrow::apply(dead_end, stroke(1, Arrowhead::none, Arrowhead::triangle), false);
  ASSERT_TRUE(right);
  expect_points(points(right->shapes[0].path), {{10, 0}, {5.5, 2}, {5.5, -2}});
  EXPECT_EQ(points(right->path).back().x, 10.0);
}

TEST(Arrow, CirclesAreCentredOnTheEnd) {
  for (Arrowhead kind : {Arrowhead::circle, Arrowhead::circle_solid}) {
    auto r = arrow::apply(line({0, 0}, {100, 0}), stroke(2, Arrowhead::none, kind), false);
    ASSERT_TRUE(r);
    const auto box = r->shapes[0].path.bounding_box();
    ASSERT_TRUE(box);
    // The radius is 4.4 at weight 2, around the end at x = 100. Under a hollow circle the line
    // stops at the near rim, 95.6, or it would show inside; under a solid one it runs to the
    // centre.
    EXPECT_NEAR(box->x0, 95.6, 0.01);
    EXPECT_NEAR(box->x1, 104.4, 0.01);
    EXPECT_NEAR(box->height(), 8.8, 0.02);
    EXPECT_EQ(r->shapes[0].stroked, kind == Arrowhead::circle);
    EXPECT_DOUBLE_EQ(r->shapes[0].width, 1.8);
    EXPECT_NEAR(points(r->path).back().x, kind == Arrowhead::circle ? 95.6 : 100.0, 1e-3);
  }
}

TEST(Arrow, SubpathsAreKeptApartUnlessTheyMeet) {
  BezPath two = line({0, 0}, {50, 0});
  two.move_to({0, 20});
  two.line_to({50, 20});
  auto r = arrow::apply(two, stroke(1, Arrowhead::triangle, Arrowhead::triangle), false);
  ASSERT_TRUE(r);
  // The start head belongs to the first subpath and the end head to the last. The inner ends, (50,
  // 0) and (0, 20), are neither trimmed nor given heads.
  expect_points(points(r->path), {{4, 0}, {50, 0}, {0, 20}, {46, 20}});
  EXPECT_EQ(count(r->path, PathElKind::move_to), 2u);

  BezPath touching = line({0, 0}, {50, 0});
  // A gap of 5e-7 still counts as meeting, so the second move disappears and one continuous path
  // comes back.
  touching.move_to({50, 5e-7});
  touching.line_to({50, 30});
  auto joined = arrow::apply(touching, stroke(1, Arrowhead::none, Arrowhead::bar), false);
  ASSERT_TRUE(joined);
  EXPECT_EQ(count(joined->path, PathElKind::move_to), 1u);

  // An open subpath beside a closed one: arrowheads, and no close elements come back.
  BezPath mixed = line({0, 0}, {50, 0});
  mixed.move_to({0, 40});
  mixed.line_to({20, 40});
  mixed.line_to({20, 60});
  mixed.close_path();
  auto m = arrow::apply(mixed, stroke(1, Arrowhead::none, Arrowhead::bar), false);
  ASSERT_TRUE(m);
  EXPECT_EQ(count(m->path, PathElKind::close_path), 0u);
  // One line from the open subpath, two from the closed one, and a fourth for its closing side,
  // which returns as an ordinary line.
  EXPECT_EQ(count(m->path, PathElKind::line_to), 4u);
}

}  // namespace
}  // namespace vt::doc
