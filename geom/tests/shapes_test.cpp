/*
 * Checks the shape builders, snapping, matrix decomposition and hit testing, mostly against values
 * worked out by hand. The builders also supply the paths for the hit tests, so a wrong outline
 * there can show up as a hit failure. The last test sweeps a grid of points over several paths and
 * compares each answer with cairo's, leaving out points too near an edge. Page coordinates have y
 * pointing down, which fixes the signs of angles and areas throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geom/decompose.h"
#include "geom/hit.h"
#include "geom/shapes.h"
#include "geom/snap.h"
#include "geom/tests/cairo_oracle.h"

namespace vt::geom {
namespace {

// Joins the anchors of the whole path in order and drops the handles, so comparisons see positions
// only.
std::vector<Point> points_of(const PathData& p) {
  std::vector<Point> out;
  for (const auto& a : p.anchors()) out.push_back(a.point);
  return out;
}

void expect_points_near(const std::vector<Point>& got, const std::vector<Point>& want) {
  // A size mismatch leaves this helper before the loop can index past the shorter list; the
  // calling test carries on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << i;
  }
}

TEST(Shapes, AnchorsInPageOrder) {
  // The corners are given in reverse, yet the path still starts at the smallest x and y and runs
  // clockwise.
  PathData r = shapes::rectangle({100, 50, 0, 0});
  EXPECT_EQ(points_of(r), (std::vector<Point>{{0, 0}, {100, 0}, {100, 50}, {0, 50}}));
  EXPECT_TRUE(r.is_closed());
  PathData l = shapes::line({1, 2}, {3, 4});
  EXPECT_FALSE(l.is_closed());
  EXPECT_EQ(points_of(l), (std::vector<Point>{{1, 2}, {3, 4}}));

  // With no rotation the first vertex points straight up, at y = -1.
  expect_points_near(points_of(shapes::polygon(4, {0, 0}, 1, 0)), {{0, -1}, {1, 0}, {0, 1}, {-1, 0}});
  // Fewer than three sides are raised to three.
  EXPECT_EQ(shapes::polygon(2, {0, 0}, 1, 0).anchor_count(), 3u);
  EXPECT_EQ(shapes::polygon(0, {0, 0}, 1, 0).anchor_count(), 3u);
  // Counts past the shared bound are taken as the bound.
  for (std::uint32_t n : {shapes::k_max_polygon_sides - 1, shapes::k_max_polygon_sides, shapes::k_max_polygon_sides + 1,
                          std::uint32_t(10'000'000), UINT32_MAX}) {
    SCOPED_TRACE(n);
    // 999 stays 999, while 1001 becomes 1000. A star has an outer and an inner anchor per point,
    // hence twice as many.
    const std::size_t kept = std::min(n, shapes::k_max_polygon_sides);
    EXPECT_EQ(shapes::polygon(n, {0, 0}, 1, 0).anchor_count(), kept);
    EXPECT_EQ(shapes::star(n, {0, 0}, 2, 1, 0).anchor_count(), 2 * kept);
  }
  EXPECT_EQ(shapes::k_max_polygon_sides, 1000u);
  // One point is raised to two, giving four anchors that alternate between radius 2 and radius 1.
  PathData star = shapes::star(1, {0, 0}, 2, 1, 0);
  expect_points_near(points_of(star), {{0, -2}, {1, 0}, {0, 2}, {-1, 0}});
  // Clockwise on the page: positive area.
  EXPECT_GT(shapes::polygon(5, {0, 0}, 10, 17).subpaths[0].area(), 0.0);

  PathData e = shapes::ellipse({0, 0, 20, 10});
  ASSERT_EQ(e.anchor_count(), 4u);
  const Anchor& left = e.subpaths[0].anchors[0];
  EXPECT_EQ(left.point, (Point{0, 5}));
  // The path goes from the left anchor up over the top, so it arrives from below and the incoming
  // handle has the larger y, about 7.76.
  EXPECT_EQ(left.in_handle, (Point{0, 5 + 0.5522847498307936 * 5}));
  EXPECT_EQ(left.kind, AnchorKind::smooth);
  EXPECT_GT(e.subpaths[0].area(), 0.0);
  // Four cubic curves only approximate an ellipse, so the area is compared with pi * 10 * 5
  // loosely.
  EXPECT_NEAR(e.subpaths[0].area(), std::numbers::pi * 50.0, 0.05);
}

TEST(Snap, GridAngleAndReferencePoints) {
  struct GridCase {
    double v, step, origin, want;
  };
  // Halves round away from zero: 7.5 / 5 = 1.5 goes to 2, giving 10, and -7.5 gives -10. A zero or
  // negative step returns the value unchanged. With origin 1, 8 lies 1.4 steps along, which rounds
  // to 1 and gives 1 + 5 = 6.
  const GridCase grid[] = {{7.5, 5, 0, 10}, {-7.5, 5, 0, -10}, {7.4, 5, 0, 5}, {3, 0, 0, 3}, {3, -1, 0, 3}, {8, 5, 1, 6}};
  for (const auto& g : grid) EXPECT_EQ(snap::snap_to_grid(g.v, g.step, g.origin), g.want) << g.v;

  // The direction is about 16.7 degrees, nearest to 0, and the length is kept while the vector
  // turns.
  Vec2 h = constrain_angle({10, 3}, 45);
  EXPECT_NEAR(h.x, std::hypot(10, 3), 1e-12);
  EXPECT_NEAR(h.y, 0.0, 1e-12);
  Vec2 d = constrain_angle({3, 3}, 45);
  EXPECT_NEAR(d.x, d.y, 1e-12);
  EXPECT_NEAR(d.hypot(), std::hypot(3, 3), 1e-12);
  // A zero vector has no direction and must come back as zero.
  EXPECT_EQ(constrain_angle({0, 0}, 45), (Vec2{0, 0}));
  EXPECT_EQ(constrain_angle({3, 1}, 0), (Vec2{3, 1}));  // no step to turn to

  const Rect r{0, 0, 10, 20};
  EXPECT_EQ(reference_point(r, 0), (Point{0, 0}));
  EXPECT_EQ(reference_point(r, 4), (Point{5, 10}));
  EXPECT_EQ(reference_point(r, 8), (Point{10, 20}));
  // An index past the last point is taken as 8, the far corner.
  EXPECT_EQ(reference_point(r, 11), (Point{10, 20}));
  EXPECT_EQ(reference_point({10, 20, 0, 0}, 0), (Point{10, 20}));  // as given, not reordered
}

TEST(Decompose, SplitsAndComposes) {
  using decompose::Decomposition;
  struct Case {
    Affine m;
    Decomposition d;
  };
  // Scale x is a length and stays non-negative, so a mirror in x is reported as a negative scale y
  // with a half turn. The zero matrix gives zeros instead of dividing by a zero length, and
  // translation does not appear in the result.
  const Case cases[] = {
      {Affine::identity(), {1, 1, 0, 0}},
      {Affine{-1, 0, 0, 1, 0, 0}, {1, -1, 180, 0}},
      {Affine{0, 0, 0, 0, 5, 5}, {0, 0, 0, 0}},
      {Affine{2, 0, 0, 3, 7, 9}, {2, 3, 0, 0}},
  };
  for (const auto& c : cases) {
    auto d = decompose::decompose(c.m);
    EXPECT_NEAR(d.scale_x, c.d.scale_x, 1e-12);
    EXPECT_NEAR(d.scale_y, c.d.scale_y, 1e-12);
    EXPECT_NEAR(d.rotation, c.d.rotation, 1e-9);
    EXPECT_NEAR(d.shear, c.d.shear, 1e-9);
  }
  Affine m = decompose::compose({2, 3, 30, 0});
  // Scales 2 and 3 at 30 degrees: a = 2 cos 30, b = -2 sin 30, c = 3 sin 30, d = 3 cos 30.
  EXPECT_NEAR(m.a, std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(m.b, -1.0, 1e-12);
  EXPECT_NEAR(m.c, 1.5, 1e-12);
  EXPECT_NEAR(m.d, 3.0 * std::sqrt(3.0) / 2.0, 1e-12);
  // Positive rotation turns x towards up on the page, as Affine::rotate does.
  auto rd = decompose::decompose(Affine::rotate(0.3));
  // Affine::rotate takes radians, while a decomposition holds degrees.
  EXPECT_NEAR(rd.rotation, 0.3 * 57.29577951308232, 1e-9);
  // Angles are compared without wrapping, so a half turn has to return as 180 and not as -180.
  for (Decomposition d : {Decomposition{1.5, -0.5, 120, 20}, Decomposition{0.2, 4, -179, -60}, Decomposition{3, 3, 180, 0}}) {
    auto back = decompose::decompose(decompose::compose(d));
    EXPECT_NEAR(back.scale_x, d.scale_x, 1e-9);
    EXPECT_NEAR(back.scale_y, d.scale_y, 1e-9);
    EXPECT_NEAR(back.rotation, d.rotation, 1e-9);
    EXPECT_NEAR(back.shear, d.shear, 1e-9);
  }
}

TEST(Hit, FillRulesAndStrokeEdges) {
  BezPath nested = shapes::rectangle({0, 0, 100, 100}).to_bezpath();
  nested.extend(shapes::rectangle({25, 25, 75, 75}).to_bezpath());
  // Both outlines run the same way, so the centre has winding 2: inside by non-zero, outside by
  // even-odd. The point at x 10 is inside the outer square alone.
  EXPECT_TRUE(hit::fill_contains(nested, FillRule::non_zero, {50, 50}));
  EXPECT_FALSE(hit::fill_contains(nested, FillRule::even_odd, {50, 50}));
  EXPECT_TRUE(hit::fill_contains(nested, FillRule::even_odd, {10, 50}));

  EXPECT_FALSE(hit::stroke_contains(BezPath{}, 10, 1, {0, 0}));
  // The reach m is 4 / 2 + 1 = 3, so the line's box grows to x -3 to 103 and y -3 to 3. Its low
  // edges count as inside and its high edges do not.
  BezPath line = shapes::line({0, 0}, {100, 0}).to_bezpath();
  EXPECT_TRUE(hit::stroke_contains(line, 4, 1, {50, -3}));  // exactly m away
  EXPECT_FALSE(hit::stroke_contains(line, 4, 1, {50, -3.0001}));
  EXPECT_FALSE(hit::stroke_contains(line, 4, 1, {50, 3}));  // the grown box's far edges are out
  EXPECT_TRUE(hit::stroke_contains(line, 4, 1, {102, 0}));   // past the end, within m
  EXPECT_FALSE(hit::stroke_contains(line, 4, 1, {103, 0}));  // right edge of the grown box is out
}

// Our hit tests against cairo's in_fill and in_stroke on the same shapes, away from the edges
// where cairo's fixed-point coordinates and flattening decide differently.
TEST(HitAgainstCairo, FillAndStrokeAgree) {
  std::vector<BezPath> shapes_under_test;
  shapes_under_test.push_back(shapes::ellipse({10, 10, 90, 60}).to_bezpath());
  shapes_under_test.push_back(shapes::star(5, {50, 50}, 45, 18, 10).to_bezpath());
  BezPath bow;
  bow.move_to({0, 0});
  bow.curve_to({120, 30}, {-20, 70}, {100, 100});
  bow.line_to({100, 0});
  bow.quad_to({50, 120}, {0, 100});
  bow.close_path();
  shapes_under_test.push_back(bow);
  BezPath rings = shapes::ellipse({0, 0, 100, 100}).to_bezpath();
  rings.extend(shapes::ellipse({20, 20, 80, 80}).to_bezpath());
  shapes_under_test.push_back(rings);

  testing_oracle::Cairo cairo;
  // Round caps and joins make cairo's stroke the set of points within half the line width of the
  // path, which is the distance test being compared. Butt caps or mitred corners would differ at
  // ends and corners.
  cairo_set_line_cap(cairo.get(), CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cairo.get(), CAIRO_LINE_JOIN_ROUND);
  const double weight = 6, tolerance = 0.5, m = weight / 2 + tolerance;
  int compared = 0;
  for (const auto& path : shapes_under_test) {
    cairo.set_path(path);
    // 61 by 61 points per path; the fractional offsets keep them off the whole-number coordinates
    // used by the shapes.
    for (int ix = -10; ix <= 110; ix += 2)
      for (int iy = -10; iy <= 110; iy += 2) {
        Point p{ix + 0.37, iy + 0.61};
        double edge = std::numeric_limits<double>::infinity();
        // The nearest query returns a squared distance, so the root is taken before comparing it
        // with lengths.
        path.for_each_segment([&](const PathSeg& s) { edge = std::fmin(edge, std::sqrt(s.nearest(p, 1e-9).distance_sq)); });
        if (edge > 0.05) {
          for (auto rule : {FillRule::non_zero, FillRule::even_odd}) {
            cairo_set_fill_rule(cairo.get(), rule == FillRule::even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            EXPECT_EQ(hit::fill_contains(path, rule, p), static_cast<bool>(cairo_in_fill(cairo.get(), p.x, p.y)))
                << p.x << "," << p.y;
            ++compared;
          }
        }
        // The stroke's own boundary lies at distance m from the path, so points near that distance
        // are skipped, not those near the path.
        if (std::abs(edge - m) > 0.05) {
          // Cairo takes the full width, so 2 * 3.5 = 7 carries the tolerance on both sides.
          cairo_set_line_width(cairo.get(), 2 * m);
          EXPECT_EQ(hit::stroke_contains(path, weight, tolerance, p), static_cast<bool>(cairo_in_stroke(cairo.get(), p.x, p.y)))
              << p.x << "," << p.y;
        }
      }
  }
  // Guards against the edge filter skipping nearly everything: four paths, 3721 points and two
  // rules allow at most 29768 fill comparisons.
  EXPECT_GT(compared, 10000);
}

}  // namespace
}  // namespace vt::geom
