// Shape outlines: which paths become outlines, the flattening limits, and the free intervals of a
// band against GEOS (inset 0) and against the distance to the edge (with an inset).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "compose/outline.h"

namespace vt::compose::outline {
namespace {

using geom::BezPath;
using geom::Point;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

// Each ring must hold at least one point, since front() is read unconditionally. With `close`
// false the subpath stays open, which the tests use for shapes that must not become outlines.
BezPath polygon(const std::vector<std::vector<Point>>& rings, bool close = true) {
  BezPath p;
  for (const auto& ring : rings) {
    p.move_to(ring.front());
    for (std::size_t i = 1; i < ring.size(); ++i) p.line_to(ring[i]);
    if (close) p.close_path();
  }
  return p;
}

// Corners run from (x0, y0) along the top edge first, clockwise with y pointing down. Reversing
// them flips the winding, so an inner square cuts a hole instead of adding to the fill.
std::vector<Point> square(double x0, double y0, double x1, double y1, bool clockwise = true) {
  std::vector<Point> r{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (!clockwise) std::ranges::reverse(r);
  return r;
}

// n points on a circle of radius 100: never a rectangle, and lines stay lines at any tolerance.
std::vector<Point> regular(std::size_t n) {
  std::vector<Point> r;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    r.push_back({100 * std::cos(a), 100 * std::sin(a)});
  }
  return r;
}

// ASSERT_EQ leaves this helper when the counts differ, so the loop never indexes past the shorter
// list. The calling test itself goes on.
void expect_intervals(const std::vector<Interval>& got, const std::vector<Interval>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].left, want[i].left, 1e-9) << i;
    EXPECT_NEAR(got[i].right, want[i].right, 1e-9) << i;
  }
}

// An L: 100 wide from y = 0 to 20, then 30 wide down to y = 50. The inner corner at (30, 20) keeps
// it from being a rectangle.
const std::vector<Point> k_ell{{0, 0}, {100, 0}, {100, 20}, {30, 20}, {30, 50}, {0, 50}};

TEST(FrameOutline, WhichPathsBecomeOutlines) {
  // Still the rectangle 100 by 50: (40, 0), (100, 20) and (0, 10) lie on its sides, so counting
  // corners alone would take it for another shape.
  const std::vector<Point> rect_extra{{0, 0}, {40, 0}, {100, 0}, {100, 20}, {100, 50}, {0, 50}, {0, 10}};
  EXPECT_FALSE(FrameOutline::make(polygon({square(0, 0, 100, 50)}), 0));
  EXPECT_FALSE(FrameOutline::make(polygon({rect_extra}), 0));
  EXPECT_FALSE(FrameOutline::make(polygon({k_ell}, false), 0)) << "open subpaths bound nothing";
  EXPECT_FALSE(FrameOutline::make(BezPath{}, 0));
  EXPECT_FALSE(FrameOutline::make(polygon({{{0, 0}, {k_inf, 0}, {0, 9}}}), 0));
  EXPECT_FALSE(FrameOutline::make(polygon({{{0, 0}, {50, 0}}}), 0)) << "two points make no area";

  const auto l = FrameOutline::make(polygon({k_ell}), 3);
  ASSERT_TRUE(l);
  // Six points give five lines, and closing the path adds the sixth.
  EXPECT_EQ(l->segments.size(), 6u);
  EXPECT_EQ(l->segments.back(), (Segment{{0, 50}, {0, 0}})) << "closed back to the first point";
  EXPECT_EQ(l->inset, 3);
  // A negative or non-finite inset does not reject the shape; the outline is made with inset 0.
  for (double bad : {-2.0, k_nan, k_inf}) EXPECT_EQ(FrameOutline::make(polygon({k_ell}), bad)->inset, 0) << bad;

  // The open subpath has three points that would enclose an area if it were closed implicitly, so
  // equal segments show that it was dropped.
  BezPath with_open = polygon({k_ell});
  with_open.move_to({200, 0});
  with_open.line_to({300, 10});
  with_open.line_to({250, 40});
  EXPECT_EQ(FrameOutline::make(with_open, 0)->segments, l->segments) << "the open subpath adds nothing";

  // The scale applies first: (100, 0) becomes (200, 0) and then (210, -5), and (100, 20) becomes
  // (210, 35). The inset is not scaled with the shape and stays 3.
  const auto moved = l->transformed(geom::Affine::translate({10, -5}) * geom::Affine::scale(2));
  EXPECT_EQ(moved.inset, 3);
  EXPECT_EQ(moved.segments[1], (Segment{{210, -5}, {210, 35}}));
}

TEST(FrameOutline, DetailLimits) {
  // The limit is inclusive: exactly k_max_segments segments pass, and one more gives no outline.
  EXPECT_EQ(FrameOutline::make(polygon({regular(k_max_segments)}), 0)->segments.size(), k_max_segments);
  EXPECT_FALSE(FrameOutline::make(polygon({regular(k_max_segments + 1)}), 0))
      << "straight segments do not get fewer at any tolerance";

  // Small bumps: too many segments at the first tolerance, so the flattening grows coarser.
  BezPath bumps;
  bumps.move_to({0, 0});
  for (int i = 0; i < 400; ++i) bumps.curve_to({i * 10.0 + 2, -30}, {i * 10.0 + 8, 30}, {i * 10.0 + 10, 0});
  bumps.line_to({4000, 200});
  bumps.line_to({0, 200});
  bumps.close_path();
  std::size_t fine = 0;
  // Counts the lines at tolerance 0.1. The assertion below it makes sure the path really exceeds
  // the limit there; otherwise the coarser flattening would not be exercised.
  geom::flatten(bumps, 0.1, [&](const geom::PathEl& el) { fine += el.kind == geom::PathElKind::line_to; });
  ASSERT_GT(fine, k_max_segments);
  const auto coarse = FrameOutline::make(bumps, 0);
  ASSERT_TRUE(coarse);
  EXPECT_LE(coarse->segments.size(), k_max_segments);
  // With 400 curves, more than 800 segments means about two or more lines are left per curve, so
  // the coarsening stops before the bumps are flattened away.
  EXPECT_GT(coarse->segments.size(), 800u);
}

TEST(FrameOutline, IntervalsOfSimpleShapes) {
  const auto circle = FrameOutline::make(geom::circle({0, 0}, 100, 1e-6), 0);
  ASSERT_TRUE(circle);
  // Through the centre: ±√(r² − h²) over a band of half-height h, within the flattening's 0.1.
  const double w = std::sqrt(100.0 * 100.0 - 25.0);
  auto ivs = circle->intervals(-500, 500, -5, 5);
  ASSERT_EQ(ivs.size(), 1u);
  EXPECT_NEAR(ivs[0].left, -w, 0.1);
  EXPECT_NEAR(ivs[0].right, w, 0.1);
  ivs = circle->intervals(-20, 500, -5, 5);
  ASSERT_EQ(ivs.size(), 1u);
  EXPECT_EQ(ivs[0].left, -20) << "clipped to the range asked for";

  // The inset is a plain field read by intervals(), so a copy with another value needs no new
  // flattening.
  FrameOutline inset = *circle;
  inset.inset = 10;
  ivs = inset.intervals(-500, 500, -5, 5);
  ASSERT_EQ(ivs.size(), 1u);
  EXPECT_NEAR(ivs[0].left, -w + 10, 0.1);
  EXPECT_NEAR(ivs[0].right, w - 10, 0.1);
  // Touching the top, the inset's profile above the band narrows the line: the point at the
  // interval's end stays 10 from the circle, i.e. within radius 90.
  ivs = inset.intervals(-500, 500, -90, -85);
  ASSERT_EQ(ivs.size(), 1u);
  // The bound is the half-width of the radius-90 circle at height 85, √875 ≈ 29.6. Moving the edge
  // sideways by 10 at that height would still leave about 42.7, so a purely horizontal inset fails
  // here.
  EXPECT_LT(ivs[0].right, std::sqrt(90.0 * 90.0 - 85.0 * 85.0) + 0.2);
  EXPECT_LT(ivs[0].right, std::sqrt(100.0 * 100.0 - 85.0 * 85.0) - 10 - 5);
  // The whole band lies more than 90 from the centre, beyond the inset circle, so nothing is free.
  EXPECT_TRUE(inset.intervals(-500, 500, -99, -95).empty());

  // The two shapes differ only in the inner square's winding. Opposite winding cancels to zero and
  // leaves a hole from 40 to 60; equal winding adds up and stays filled.
  const auto ring = FrameOutline::make(polygon({square(0, 0, 100, 100), square(40, 40, 60, 60, false)}), 0);
  const auto filled = FrameOutline::make(polygon({square(0, 0, 100, 100), square(40, 40, 60, 60)}), 0);
  EXPECT_EQ(ring->intervals(-10, 110, 45, 50), (std::vector<Interval>{{0, 40}, {60, 100}}));
  EXPECT_EQ(filled->intervals(-10, 110, 45, 50), (std::vector<Interval>{{0, 100}}));
  EXPECT_EQ(ring->intervals(-10, 110, 10, 50), (std::vector<Interval>{{0, 40}, {60, 100}}))
      << "a band reaching into the hole";

  const auto l = FrameOutline::make(polygon({k_ell}), 0);
  // The band 5 to 15 lies within the wide arm. The band 15 to 25 crosses y = 20, where the arm
  // ends, so only the 30 that is free over its whole height remains.
  EXPECT_EQ(l->intervals(-10, 200, 5, 15), (std::vector<Interval>{{0, 100}}));
  EXPECT_EQ(l->intervals(-10, 200, 15, 25), (std::vector<Interval>{{0, 30}}));
  EXPECT_EQ(l->intervals(-10, 200, 20, 20), (std::vector<Interval>{{0, 30}})) << "a band of no height";
  EXPECT_TRUE(l->intervals(-10, 200, 60, 70).empty());
  // A NaN or infinite limit, or a band whose top is below its bottom, yields no intervals rather
  // than a fault.
  for (const auto& [x0, x1, top, bottom] : {std::tuple{k_nan, 200.0, 5.0, 15.0}, {-10.0, k_inf, 5.0, 15.0},
                                            {-10.0, 200.0, k_nan, 15.0}, {-10.0, 200.0, 5.0, k_nan},
                                            {-10.0, 200.0, 15.0, 5.0}})
    EXPECT_TRUE(l->intervals(x0, x1, top, bottom).empty()) << x0 << " " << x1 << " " << top << " " << bottom;
}

// A slanted notch from the top whose tip lies in the band: the line through the tip sees one
// interval, yet the gap the notch leans over reaches the tip's x.
TEST(FrameOutline, NotchTipInsideTheBand) {
  const std::vector<Point> notch{{0, 0}, {40, 0}, {70, 50}, {60, 0}, {100, 0}, {100, 100}, {0, 100}};
  const auto o = FrameOutline::make(polygon({notch}), 0);
  // At y = 30 the notch's left side is at 40 + 30 · 30/50 = 58 and its right side at 66. The right
  // side leans outward to the tip at 70, so the second interval starts at 70, not 66.
  expect_intervals(o->intervals(-10, 110, 30, 60), {{0, 58}, {70, 100}});
  // From y = 50 down the band touches the notch just at its tip, which has no width, so the
  // interval is not split.
  EXPECT_EQ(o->intervals(-10, 110, 50, 60), (std::vector<Interval>{{0, 100}}));
}

// Reading stops at the end or at the first text that is not a number, without an error. Callers
// therefore check how many values came back.
std::vector<double> numbers(std::istringstream& in) {
  std::vector<double> v;
  double d;
  while (in >> d) v.push_back(d);
  return v;
}

TEST(FrameOutline, IntervalsMatchGeos) {
  std::ifstream in(VT_OUTLINE_REFERENCE);
  ASSERT_TRUE(in) << VT_OUTLINE_REFERENCE;
  std::optional<FrameOutline> shape;
  std::string line;
  std::size_t bands = 0, shapes = 0;
  // A line starts with a kind letter and one separator, so it needs at least two characters for
  // substr(2). A 'P' line holds rings split by '|', each a point count followed by x y pairs.
  // Other lines hold x0, x1, top and bottom, then left and right pairs, and are checked against
  // the latest shape, so a 'P' line must come first.
  while (std::getline(in, line)) {
    std::istringstream row(line.substr(2));
    if (line[0] == 'P') {
      std::vector<std::vector<Point>> rings;
      std::string ring;
      while (std::getline(row, ring, '|')) {
        std::istringstream r(ring);
        std::size_t n = 0;
        r >> n;
        const auto v = numbers(r);
        ASSERT_EQ(v.size(), 2 * n);
        rings.emplace_back();
        for (std::size_t i = 0; i < n; ++i) rings.back().push_back({v[2 * i], v[2 * i + 1]});
      }
      shape = FrameOutline::make(polygon(rings), 0);
      ASSERT_TRUE(shape) << line;
      ++shapes;
      continue;
    }
    const auto v = numbers(row);
    // Keeps `v.size() - 4` below from wrapping around, as the size is unsigned.
    ASSERT_GE(v.size(), 4u);
    std::vector<Interval> got;
    // Intervals no wider than 1e-6 are dropped before the counts are compared, so a sliver from
    // rounding does not fail the match.
    for (const Interval& iv : shape->intervals(v[0], v[1], v[2], v[3]))
      if (iv.right - iv.left > 1e-6) got.push_back(iv);
    std::string shown;
    for (const Interval& iv : got) shown += std::to_string(iv.left) + " " + std::to_string(iv.right) + " ";
    ASSERT_EQ(got.size() * 2, v.size() - 4) << line << "\ngot " << shown;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].left, v[4 + 2 * i], 1e-7) << line;
      EXPECT_NEAR(got[i].right, v[5 + 2 * i], 1e-7) << line;
    }
    ++bands;
  }
  // An empty or truncated reference file would run the loop without a failure; these minimums
  // catch that.
  EXPECT_GT(shapes, 200u);
  EXPECT_GT(bands, 4000u);
}

// Projects p onto the segments in turn and keeps the smallest distance. Clamping t to 0..1 makes
// points beyond an end measure to that end, and a segment of no length counts as its first point.
// The result has no sign, so it cannot tell inside from outside.
double edge_distance(const FrameOutline& o, Point p) {
  double best = k_inf;
  for (const Segment& s : o.segments) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy)));
  }
  return best;
}

// With an inset, every interval end stays inside and (nearly) the inset away from the edge across
// the band; the samples of the inset's profile leave a shortfall of a few hundredths of it.
TEST(FrameOutline, InsetKeepsDistanceFromTheEdge) {
  // The fixed seed makes runs repeatable with one standard library; the distribution's exact
  // values may differ in another.
  std::mt19937_64 rng(20261219);
  std::uniform_real_distribution<double> u(0, 1);
  double worst = k_inf;
  std::size_t ends = 0;
  for (int shape_no = 0; shape_no < 60; ++shape_no) {
    // 3 to 32 corners, taken in order of their angle, at radii from 40 to 100.
    std::vector<double> angles(3 + rng() % 30);
    for (double& a : angles) a = 2 * std::numbers::pi * u(rng);
    std::ranges::sort(angles);
    std::vector<Point> ring;
    for (double a : angles) {
      const double r = 40 + 60 * u(rng);
      ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const BezPath path = polygon({ring});
    auto o = FrameOutline::make(path, 0);
    ASSERT_TRUE(o);
    o->inset = 2 + 8 * u(rng);
    for (int band = 0; band < 30; ++band) {
      const double top = -100 + 190 * u(rng), bottom = top + 20 * u(rng);
      // The range ±150 reaches beyond the largest radius of 100, so the interval ends come from
      // the shape and its inset, not from clipping.
      for (const Interval& iv : o->intervals(-150, 150, top, bottom)) {
        for (double x : {iv.left, iv.right}) {
          for (int k = 0; k <= 4; ++k) {
            // Five heights from top (k = 0) to bottom (k = 4), as an end must keep its distance
            // over the whole band.
            const Point p{x, top + (bottom - top) * k / 4};
            ASSERT_TRUE(path.contains(p)) << p.x << " " << p.y;
            worst = std::min(worst, edge_distance(*o, p) / o->inset);
            ++ends;
          }
        }
      }
    }
  }
  // Five samples per end make ten per interval, so this asks for more than 100 intervals; without
  // it, empty results would pass unnoticed.
  EXPECT_GT(ends, 1000u);
  EXPECT_GT(worst, 0.95);
}

}  // namespace
}  // namespace vt::compose::outline
