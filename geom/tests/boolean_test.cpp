#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "geom/boolean.h"
#include "geom/tests/cairo_oracle.h"

namespace vt::geom {
namespace {

using boolean::BoolOp;

double area_of(BoolOp op, const BezPath& a, const BezPath& b) {
  auto r = boolean::apply(op, a, b, 0.01);
  EXPECT_TRUE(r);
  return r ? r->area() : NAN;
}

int curves(const BezPath& p) {
  int n = 0;
  for (const auto& el : p.elements()) n += el.kind == PathElKind::curve_to;
  return n;
}

BezPath both(BezPath a, const BezPath& b) {
  a.extend(b);
  return a;
}

TEST(Boolean, CirclesComeBackAsCurvesWithExactAreas) {
  BezPath a = circle({0, 0}, 50, 1e-6), b = circle({40, 10}, 40, 1e-6);
  auto u = boolean::apply(BoolOp::unite, a, b, 0.01);
  auto i = boolean::apply(BoolOp::intersection, a, b, 0.01);
  ASSERT_TRUE(u && i);
  EXPECT_GT(curves(*u), 0);
  EXPECT_LT(u->size(), 60u);  // merged back into a few pieces, not thousands of lines
  // The pieces are pieces of the original curves: the areas add up to the curves' own, far
  // closer than any flattening would (which errs by about tolerance × perimeter, here ~1), and
  // the pieces meet at the curves' true crossings.
  EXPECT_NEAR(u->area() + i->area(), a.area() + b.area(), 1e-5);
  EXPECT_NEAR(area_of(BoolOp::difference, a, b) + i->area(), a.area(), 1e-5);
  EXPECT_NEAR(area_of(BoolOp::exclusive_or, a, b), u->area() - i->area(), 1e-5);
}

TEST(Boolean, DegenerateInputs) {
  BezPath sq = rect_path({0, 0, 10, 10});
  BezPath right = rect_path({10, 0, 20, 10});
  BezPath corner = rect_path({10, 10, 20, 20});
  BezPath ring = circle({5, 5}, 3, 1e-6);
  struct Case {
    const char* name;
    BoolOp op;
    BezPath a, b;
    double area;
  };
  const Case cases[] = {
      {"identical union", BoolOp::unite, sq, sq, 100},
      {"identical intersection", BoolOp::intersection, sq, sq, 100},
      {"identical difference", BoolOp::difference, sq, sq, 0},
      {"shared edge union", BoolOp::unite, sq, right, 200},
      {"shared edge intersection", BoolOp::intersection, sq, right, 0},
      {"corner touch union", BoolOp::unite, sq, corner, 200},
      {"corner touch intersection", BoolOp::intersection, sq, corner, 0},
      {"circle inside square, difference", BoolOp::difference, sq, ring, 100 - ring.area()},
      {"circle inside square, union", BoolOp::unite, sq, ring, 100},
      {"circle inside square, intersection", BoolOp::intersection, sq, ring, ring.area()},
      {"identical circles", BoolOp::unite, ring, ring, ring.area()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(std::abs(area_of(c.op, c.a, c.b)), c.area, 1e-3);
  }
  // A bow-tie fills both lobes under the non-zero rule.
  BezPath bow;
  bow.move_to({0, 0});
  bow.line_to({10, 10});
  bow.line_to({10, 0});
  bow.line_to({0, 10});
  bow.close_path();
  auto u = boolean::apply(BoolOp::unite, bow, BezPath{}, 0.01);
  ASSERT_TRUE(u);
  // Clipper gives outer outlines one orientation, so the two lobes add up.
  EXPECT_NEAR(std::abs(u->area()), 50.0, 1e-5);
  EXPECT_TRUE(u->contains({9, 5}) && u->contains({1, 5}));
  EXPECT_FALSE(boolean::apply(BoolOp::unite, rect_path({0, 0, NAN, 1}), sq, 0.01));
}

int subpaths(const BezPath& p) {
  int n = 0;
  for (const auto& el : p.elements()) n += el.kind == PathElKind::move_to;
  return n;
}

// Many operands are united pairwise, neighbours first: outlines whose boxes only touch are still
// united, ones a hair apart are kept side by side, and crossings made in one round keep their
// curves through the later rounds.
TEST(Boolean, UniteAllMatchesAFoldOfPairs) {
  for (double gap : {0.0, 1e-3}) {
    SCOPED_TRACE(gap);
    std::vector<BezPath> row;
    for (int i = 0; i < 7; ++i) row.push_back(rect_path({i * (10 + gap), 0, i * (10 + gap) + 10, 10}));
    auto u = boolean::unite_all(row, 0.01);
    ASSERT_TRUE(u);
    EXPECT_EQ(subpaths(*u), gap == 0.0 ? 1 : 7);
    EXPECT_NEAR(std::abs(u->area()), 700.0, 1e-6);
  }
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> at(0, 150);
  std::vector<BezPath> disks;
  for (int i = 0; i < 40; ++i) disks.push_back(circle({at(rng), at(rng)}, 15, 1e-6));
  auto u = boolean::unite_all(disks, 0.01);
  ASSERT_TRUE(u);
  BezPath folded = disks[0];
  for (std::size_t i = 1; i < disks.size(); ++i) folded = *boolean::apply(BoolOp::unite, folded, disks[i], 0.01);
  EXPECT_NEAR(std::abs(u->area()), std::abs(folded.area()), 1e-6 * std::abs(folded.area()));
  EXPECT_EQ(subpaths(*u), subpaths(folded));
  // Only the hair-thin joins between pieces that do not quite meet are straight.
  Point pen{};
  for (const auto& el : u->elements()) {
    if (el.kind == PathElKind::line_to) {
      EXPECT_LT(pen.distance(el.p[0]), 1e-3);
    }
    if (el.kind == PathElKind::move_to || el.kind == PathElKind::line_to) pen = el.p[0];
    if (el.kind == PathElKind::curve_to) pen = el.p[2];
  }
}

// The result filled against cairo compositing the operands (test-only oracle).
std::vector<int> raster(const std::function<void(cairo_t*)>& draw) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(cairo_image_surface_create(CAIRO_FORMAT_A8, 120, 120),
                                                                       cairo_surface_destroy);
  cairo_t* cr = cairo_create(s.get());
  cairo_set_tolerance(cr, 0.01);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s.get());
  std::vector<int> px;
  const unsigned char* d = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) px.push_back(d[y * stride + x]);
  return px;
}

TEST(BooleanAgainstCairo, RasterisedResultsAgree) {
  BezPath a = circle({50, 50}, 40, 1e-6);
  BezPath b = both(rect_path({40, 20, 110, 70}), circle({80, 90}, 20, 1e-6));
  for (BoolOp op : {BoolOp::unite, BoolOp::difference, BoolOp::intersection}) {
    SCOPED_TRACE(static_cast<int>(op));
    auto r = boolean::apply(op, a, b, 0.01);
    ASSERT_TRUE(r);
    auto ours = raster([&](cairo_t* cr) {
      testing_oracle::feed_path(cr, *r);
      cairo_fill(cr);
    });
    auto ref = raster([&](cairo_t* cr) {
      if (op == BoolOp::intersection) {
        testing_oracle::feed_path(cr, b);
        cairo_clip(cr);
      }
      testing_oracle::feed_path(cr, a);
      cairo_fill(cr);
      if (op == BoolOp::unite) {
        testing_oracle::feed_path(cr, b);
        cairo_fill(cr);
      }
      if (op == BoolOp::difference) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        testing_oracle::feed_path(cr, b);
        cairo_fill(cr);
      }
    });
    double diff = 0, total = 0;
    int worst = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
      diff += std::abs(ref[i] - ours[i]);
      total += ref[i];
      worst = std::max(worst, std::abs(ref[i] - ours[i]));
    }
    EXPECT_LT(diff / total, 0.01);
    EXPECT_LT(worst, 140);  // antialiased edges only: compositing edges differs from one fill
  }
}

// Random pairs of self-intersecting outlines of lines and curves, each of one or two subpaths:
// the recovered results agree with cairo's compositing pixel for pixel, but for the odd pixel on
// a sliver where the flattened polygons themselves already differ (seen once in 900 operations).
TEST(BooleanAgainstCairo, RandomOutlinesAgree) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coord(10, 110);
  int wrong_total = 0;
  for (int k = 0; k < 150; ++k) {
    SCOPED_TRACE(k);
    BezPath ab[2];
    for (auto& p : ab)
      for (unsigned s = 0, subs = 1 + rng() % 2; s < subs; ++s) {
        p.move_to({coord(rng), coord(rng)});
        for (unsigned i = 0, n = 2 + rng() % 4; i < n; ++i) {
          if (rng() % 2) p.line_to({coord(rng), coord(rng)});
          else p.curve_to({coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)});
        }
        p.close_path();
      }
    for (BoolOp op : {BoolOp::unite, BoolOp::difference, BoolOp::intersection}) {
      auto r = boolean::apply(op, ab[0], ab[1], 0.01);
      ASSERT_TRUE(r);
      auto ours = raster([&](cairo_t* cr) {
        testing_oracle::feed_path(cr, *r);
        cairo_fill(cr);
      });
      auto ref = raster([&](cairo_t* cr) {
        if (op == BoolOp::intersection) {
          testing_oracle::feed_path(cr, ab[1]);
          cairo_clip(cr);
        }
        testing_oracle::feed_path(cr, ab[0]);
        cairo_fill(cr);
        cairo_set_operator(cr, op == BoolOp::difference ? CAIRO_OPERATOR_CLEAR : CAIRO_OPERATOR_OVER);
        if (op != BoolOp::intersection) {
          testing_oracle::feed_path(cr, ab[1]);
          cairo_fill(cr);
        }
      });
      int wrong = 0;
      for (std::size_t i = 0; i < ref.size(); ++i)
        wrong += (ref[i] >= 200 && ours[i] <= 55) || (ours[i] >= 200 && ref[i] <= 55);
      EXPECT_LE(wrong, 2);
      wrong_total += wrong;
    }
  }
  EXPECT_LE(wrong_total, 4);
}

}  // namespace
}  // namespace vt::geom
