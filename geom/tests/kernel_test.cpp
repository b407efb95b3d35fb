#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/offset.h"
#include "geom/segment.h"

namespace vt::geom {
namespace {

// A polyline reference: the curve sampled at `n` equal parameter steps.
std::vector<Point> dense(const PathSeg& s, int n = 20000) {
  std::vector<Point> pts;
  for (int i = 0; i <= n; ++i) pts.push_back(s.eval(static_cast<double>(i) / n));
  return pts;
}

double polyline_length(const std::vector<Point>& pts) {
  double len = 0.0;
  for (std::size_t i = 1; i < pts.size(); ++i) len += pts[i - 1].distance(pts[i]);
  return len;
}

const CubicBez k_cubics[] = {
    {{0, 0}, {30, 100}, {70, -50}, {100, 0}},        // S-curve with an inflection
    {{0, 0}, {0, 0}, {100, 100}, {100, 0}},          // handle on its anchor
    {{0, 0}, {100, 100}, {0, 100}, {100, 0}},        // self-intersecting loop
    {{10, 10}, {110, 10}, {-90, 10}, {10, 10}},      // cusp, ends meeting
    {{0, 0}, {33, 0}, {66, 0}, {100, 0}},            // straight
    {{5, 5}, {5.5, 80}, {90, 95}, {100, 5}},         // arch
};

rc::Gen<double> coord() { return rc::gen::map(rc::gen::inRange(-100000, 100000), [](int v) { return v / 100.0; }); }
rc::Gen<Point> point_gen() {
  return rc::gen::apply([](double x, double y) { return Point{x, y}; }, coord(), coord());
}
rc::Gen<CubicBez> cubic_gen() {
  return rc::gen::apply([](Point a, Point b, Point c, Point d) { return CubicBez{a, b, c, d}; }, point_gen(),
                        point_gen(), point_gen(), point_gen());
}

TEST(ArcLength, MatchesClosedForms) {
  EXPECT_DOUBLE_EQ(Line({0, 0}, {3, 4}).arclen(), 5.0);
  // y = x² from 0 to 1: (2√5 + asinh 2) / 4.
  QuadBez parabola{{0, 0}, {0.5, 0}, {1, 1}};
  EXPECT_NEAR(parabola.arclen(1e-12), (2.0 * std::sqrt(5.0) + std::asinh(2.0)) / 4.0, 1e-12);
  // A straight cubic with uneven handles is still its chord long.
  EXPECT_NEAR(CubicBez({0, 0}, {90, 0}, {91, 0}, {100, 0}).arclen(1e-10), 100.0, 1e-10);
}

TEST(ArcLength, AgreesWithDenseFlattening) {
  for (const auto& c : k_cubics) {
    SCOPED_TRACE(c.p1.x);
    double dense_len = polyline_length(dense(c, 200000));
    // The polyline is shorter than the curve by O(1/n²); 1e-6 covers it at this density.
    EXPECT_NEAR(c.arclen(1e-9), dense_len, 1e-6 * std::max(1.0, dense_len));
  }
}

TEST(ArcLength, InverseMeetsForward) {
  for (const auto& c : k_cubics) {
    double total = c.arclen(1e-9);
    for (double frac : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) {
      SCOPED_TRACE(frac);
      double t = c.inv_arclen(frac * total, 1e-9);
      EXPECT_NEAR(c.subsegment(0.0, t).arclen(1e-10), frac * total, 1e-7);
    }
    EXPECT_EQ(c.inv_arclen(-5.0, 1e-6), 0.0);
    EXPECT_EQ(c.inv_arclen(total * 2.0, 1e-6), 1.0);
  }
}

RC_GTEST_PROP(ArcLengthProp, InverseOfRandomCubics, ()) {
  CubicBez c = *cubic_gen();
  double total = c.arclen(1e-6);
  RC_PRE(total > 1e-3);
  double frac = *rc::gen::inRange(0, 1000) / 1000.0;
  double t = c.inv_arclen(frac * total, 1e-6);
  RC_ASSERT(std::abs(c.subsegment(0.0, t).arclen(1e-8) - frac * total) <= 1e-5);
}

TEST(Nearest, MatchesClosedFormsAndSampling) {
  Line l{{0, 0}, {10, 0}};
  auto n = l.nearest({4, 3});
  EXPECT_DOUBLE_EQ(n.t, 0.4);
  EXPECT_DOUBLE_EQ(n.distance_sq, 9.0);
  EXPECT_DOUBLE_EQ(l.nearest({-5, 0}).t, 0.0);

  // A point on the curve is found at distance 0 (to the last bits).
  for (const auto& c : k_cubics)
    for (double t : {0.0, 0.2, 0.5, 0.77, 1.0}) EXPECT_LT(c.nearest(c.eval(t), 1e-12).distance_sq, 1e-20);

  // No dense sample is nearer than the answer.
  const Point queries[] = {{50, 50}, {-20, 30}, {120, -40}, {10, 60}, {50, 0.001}};
  for (const auto& c : k_cubics)
    for (Point q : queries) {
      auto best = c.nearest(q, 1e-12);
      double sampled = 1e300;
      for (Point p : dense(c, 20000)) sampled = std::min(sampled, p.distance_squared(q));
      EXPECT_LE(best.distance_sq, sampled + 1e-12);
      EXPECT_NEAR(c.eval(best.t).distance_squared(q), best.distance_sq, 1e-9);
    }
}

RC_GTEST_PROP(NearestProp, NoSampleIsNearer, ()) {
  CubicBez c = *cubic_gen();
  Point q = *point_gen();
  auto best = c.nearest(q, 1e-12);
  for (int i = 0; i <= 2000; ++i)
    RC_ASSERT(best.distance_sq <= c.eval(i / 2000.0).distance_squared(q) * (1 + 1e-12) + 1e-12);
}

TEST(Bounds, TightOnExtrema) {
  // The arch's top is at its parameter of zero y'; the box must reach it but not the handles.
  CubicBez arch{{0, 0}, {0, -100}, {100, -100}, {100, 0}};
  Rect b = arch.bounding_box();
  EXPECT_DOUBLE_EQ(b.y0, -75.0);
  EXPECT_DOUBLE_EQ(b.x0, 0.0);
  EXPECT_DOUBLE_EQ(b.x1, 100.0);
  QuadBez q{{0, 0}, {50, 100}, {100, 0}};
  EXPECT_DOUBLE_EQ(q.bounding_box().y1, 50.0);
  for (const auto& c : k_cubics) {
    Rect box = c.bounding_box();
    Rect ref = Rect::from_point(c.p0);
    for (Point p : dense(c)) ref = ref.union_point(p);
    EXPECT_NEAR(box.x0, ref.x0, 1e-6);
    EXPECT_NEAR(box.y0, ref.y0, 1e-6);
    EXPECT_NEAR(box.x1, ref.x1, 1e-6);
    EXPECT_NEAR(box.y1, ref.y1, 1e-6);
  }
}

TEST(Area, ExactForPolygonsAndCurves) {
  EXPECT_DOUBLE_EQ(rect_path({0, 0, 10, 20}).area(), 200.0);
  EXPECT_DOUBLE_EQ(rect_path({0, 0, 10, 20}).reversed().area(), -200.0);
  // An open subpath fills as if closed.
  BezPath tri;
  tri.move_to({0, 0});
  tri.line_to({4, 0});
  tri.line_to({0, 3});
  EXPECT_DOUBLE_EQ(tri.area(), 6.0);
  // Under y = x² from 0 to 1, closed along the axis: 1/3.
  BezPath under;
  under.move_to({0, 0});
  under.quad_to({0.5, 0}, {1, 1});
  under.line_to({1, 0});
  under.close_path();
  EXPECT_NEAR(std::abs(under.area()), 1.0 / 3.0, 1e-15);
  // A circle's cubics enclose π r² to within their tolerance times the circumference.
  for (double tol : {1e-2, 1e-5, 1e-9}) {
    BezPath c = circle({3, 4}, 10.0, tol);
    EXPECT_NEAR(c.area(), std::numbers::pi * 100.0, 2.0 * std::numbers::pi * 10.0 * tol);
  }
}

TEST(Area, CurvedAgreesWithFlattenedPolygon) {
  for (const auto& c : k_cubics) {
    BezPath p;
    p.push_segment(c);
    p.close_path();
    double poly = flattened(p, 1e-6).area();
    EXPECT_NEAR(p.area(), poly, 1e-3);
  }
}

TEST(Winding, CountsNestedAndReversedOutlines) {
  BezPath outer = rect_path({0, 0, 100, 100});
  BezPath both = outer;
  both.extend(rect_path({25, 25, 75, 75}));
  BezPath hole = outer;
  hole.extend(rect_path({25, 25, 75, 75}).reversed());
  struct Case { Point p; int outer, both, hole; };
  const Case cases[] = {
      {{50, 50}, 1, 2, 0}, {{10, 50}, 1, 1, 1}, {{150, 50}, 0, 0, 0},
      {{50, 0}, 1, 1, 1},                     // on the top edge: in (half-open)
      {{50, 100}, 0, 0, 0},                   // on the bottom edge: out
      {{-1e-9, 50}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(outer.winding(c.p), c.outer);
    EXPECT_EQ(both.winding(c.p), c.both);
    EXPECT_EQ(hole.winding(c.p), c.hole);
  }
  // A bow-tie winds +1 in one lobe and −1 in the other.
  BezPath bow;
  bow.move_to({0, 0});
  bow.line_to({100, 100});
  bow.line_to({100, 0});
  bow.line_to({0, 100});
  bow.close_path();
  EXPECT_EQ(bow.winding({90, 50}) * bow.winding({10, 50}), -1);
  EXPECT_EQ(bow.winding({50, 10}), 0);
}

TEST(Winding, CurvedAgreesWithFlattenedPolygon) {
  BezPath p = circle({0, 0}, 50, 1e-9);
  for (const auto& c : k_cubics) {
    p.push_segment(c);
    p.close_path();
  }
  BezPath flat = flattened(p, 1e-4);
  int disagreements = 0;
  for (int ix = -60; ix <= 110; ix += 3)
    for (int iy = -70; iy <= 110; iy += 3) {
      Point q{ix + 0.123, iy + 0.457};
      if (p.winding(q) != flat.winding(q)) ++disagreements;
    }
  EXPECT_EQ(disagreements, 0);
}

TEST(Subdivision, PiecesRetraceTheCurve) {
  for (const auto& c : k_cubics) {
    auto sub = c.subsegment(0.25, 0.6);
    for (double u : {0.0, 0.3, 1.0}) {
      Point a = sub.eval(u), b = c.eval(0.25 + 0.35 * u);
      EXPECT_NEAR(a.x, b.x, 1e-9);
      EXPECT_NEAR(a.y, b.y, 1e-9);
    }
    auto [l, r] = c.subdivide();
    EXPECT_EQ(l.p3, r.p0);
    EXPECT_NEAR(l.arclen(1e-10) + r.arclen(1e-10), c.arclen(1e-10), 1e-8);
  }
  QuadBez q{{0, 0}, {50, 100}, {100, 0}};
  CubicBez raised = q.raise();
  for (double t : {0.1, 0.5, 0.9}) EXPECT_NEAR(raised.eval(t).distance(q.eval(t)), 0.0, 1e-12);
}

TEST(Flatten, StaysWithinTolerance) {
  for (double tol : {1.0, 0.1, 0.001}) {
    for (const auto& c : k_cubics) {
      std::vector<Point> pts{c.p0};
      flatten_segment(c, tol, pts);
      EXPECT_EQ(pts.back(), c.p3);
      // Every curve point lies near the polyline (checked on its sample).
      for (Point q : dense(c, 2000)) {
        double best = 1e300;
        for (std::size_t i = 1; i < pts.size(); ++i) best = std::min(best, Line{pts[i - 1], pts[i]}.nearest(q).distance_sq);
        EXPECT_LE(std::sqrt(best), tol * 1.0001);
      }
    }
  }
  // A huge bend against a tiny tolerance is capped, not unbounded.
  std::vector<Point> pts;
  flatten_segment(CubicBez{{0, 0}, {1e12, 0}, {0, 1e12}, {1, 1}}, 1e-12, pts);
  EXPECT_LE(pts.size(), 65536u);
}

TEST(Arcs, CubicsStayOnTheEllipse) {
  Arc arc{{10, 20}, {30, 15}, 0.3, 2.5, 0.4};
  for (double tol : {0.1, 1e-4, 1e-8}) {
    auto cubics = arc.to_cubics(tol);
    ASSERT_FALSE(cubics.empty());
    EXPECT_EQ(cubics.front().p0, arc.point_at(0.3));
    EXPECT_NEAR(cubics.back().p3.distance(arc.point_at(2.8)), 0.0, 1e-12);
    // Map back to the unit circle: every point of every cubic sits within tol of it.
    Affine to_unit = (Affine::translate(arc.center.to_vec2()) * Affine::rotate(-arc.x_rotation) *
                      Affine::scale_non_uniform(arc.radii.x, arc.radii.y))
                         .inverse();
    for (const auto& cb : cubics)
      for (int i = 0; i <= 50; ++i) {
        Point u = to_unit * cb.eval(i / 50.0);
        EXPECT_LE(std::abs(u.to_vec2().hypot() - 1.0) * 15.0, tol);
      }
  }
  EXPECT_TRUE((Arc{{0, 0}, {1, 1}, 0, 0, 0}.to_cubics(0.1).empty()));
  EXPECT_TRUE((Arc{{0, 0}, {1, 1}, 0, NAN, 0}.to_cubics(0.1).empty()));
  BezPath c = circle({0, 0}, 1, 0.1);
  EXPECT_EQ(c.segments().size(), 4u);  // four quarter cubics err 2.7e-4, within 0.1
}

TEST(Affine, ComposesInnerFirstAndInverts) {
  Affine t = Affine::translate({10, 0}), s = Affine::scale(2);
  EXPECT_EQ((t * s).apply({1, 1}), (Point{12, 2}));
  EXPECT_EQ((s * t).apply({1, 1}), (Point{22, 2}));
  // Positive rotation turns x toward up on the page (−y).
  Point r = Affine::rotate(std::numbers::pi / 2).apply({1, 0});
  EXPECT_NEAR(r.x, 0.0, 1e-15);
  EXPECT_NEAR(r.y, -1.0, 1e-15);
  Affine m{2, 1, -1, 3, 5, 7};
  Point back = (m.inverse() * m).apply({3, -4});
  EXPECT_NEAR(back.x, 3, 1e-12);
  EXPECT_NEAR(back.y, -4, 1e-12);
  EXPECT_FALSE((Affine{0, 0, 0, 0, 1, 1}.is_invertible()));
}

TEST(Offset, CubicsStayAtTheDistance) {
  struct Case { CubicBez c; double d; };
  // Curves bending no tighter than |d| anywhere, so the exact offset is smooth.
  const Case cases[] = {
      {k_cubics[0], 3.0}, {k_cubics[0], -3.0}, {k_cubics[4], 7.0}, {k_cubics[5], 5.0}, {k_cubics[5], -20.0},
      {{{0, 0}, {55.23, 0}, {100, 44.77}, {100, 100}}, -40.0},  // quarter circle of radius 100, inward
  };
  for (const auto& [c, d] : cases) {
    SCOPED_TRACE(testing::Message() << c.p1.x << " d=" << d);
    auto pieces = offset_cubic(c, d, 0.01);
    ASSERT_FALSE(pieces.empty());
    EXPECT_NEAR(pieces.front().p0.distance(c.p0 + c.unit_tangent(0).turn_90() * d), 0.0, 1e-12);
    EXPECT_NEAR(pieces.back().p3.distance(c.p3 + c.unit_tangent(1).turn_90() * d), 0.0, 1e-12);
    for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_EQ(pieces[i - 1].p3, pieces[i].p0);
    for (const auto& p : pieces)
      for (int i = 0; i <= 16; ++i)
        EXPECT_NEAR(std::sqrt(c.nearest(p.eval(i / 16.0), 1e-12).distance_sq), std::abs(d), 0.011);
  }
  // Through a cusp of the offset and a handle on its anchor the pieces stay joined and bounded.
  for (const auto& c : k_cubics) {
    auto pieces = offset_cubic(c, 30.0, 0.01);
    ASSERT_FALSE(pieces.empty());
    EXPECT_LE(pieces.size(), 3u * 4096u);
    for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_EQ(pieces[i - 1].p3, pieces[i].p0);
  }
  EXPECT_TRUE(offset_cubic({{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 3, 0.1).empty());
}

}  // namespace
}  // namespace vt::geom
