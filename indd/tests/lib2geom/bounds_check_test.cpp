// Item bounds against lib2geom's exact Bézier bounds on random curves. Curves whose derivative
// coefficients come near the thresholds below which a term counts as zero are left out: there
// the two may rightly differ.
#include <gtest/gtest.h>

#include <2geom/bezier-curve.h>

#include <cmath>
#include <random>

#include "indd/model/item.h"

namespace vt::indd {
namespace {

using namespace model::item;

bool near_threshold(double p0, double p1, double p2, double p3) {
  const double a = p3 + 3 * p1 - p0 - 3 * p2;
  const double b = 2 * (p2 + p0 - 2 * p1);
  const double c = p1 - p0;
  const double scale = std::fabs(p0) + std::fabs(p1) + std::fabs(p2) + std::fabs(p3);
  // Near-zero leading terms, and near-double roots, where the root's error is the square root of
  // the rounding error.
  return std::fabs(a) < 1e-6 * scale || std::fabs(b) < 1e-6 * scale || std::fabs(b * b - 4 * a * c) < 1e-6 * scale * scale;
}

TEST(BoundsCheck, AgreesWithLib2geomOnRandomCurves) {
  std::mt19937_64 rng(20270103);
  std::uniform_real_distribution<double> coord(-1000, 1000);
  int compared = 0;
  for (int i = 0; compared < 10000; ++i) {
    ASSERT_LT(i, 100000) << "too many curves near the thresholds";
    const Geom::Point p[4] = {{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)},
                              {coord(rng), coord(rng)}};
    if (near_threshold(p[0].x(), p[1].x(), p[2].x(), p[3].x()) || near_threshold(p[0].y(), p[1].y(), p[2].y(), p[3].y()))
      continue;
    ++compared;
    const Path path{{PathPoint{{p[0].x(), p[0].y()}, {p[0].x(), p[0].y()}, {p[1].x(), p[1].y()}, 0},
                     PathPoint{{p[3].x(), p[3].y()}, {p[2].x(), p[2].y()}, {p[3].x(), p[3].y()}, 0}},
                    true};
    std::optional<Bounds> ours;
    extend_path_bounds(path, ours);
    ASSERT_TRUE(ours);
    const Geom::Rect exact = Geom::CubicBezier(p[0], p[1], p[2], p[3]).boundsExact();
    const double want[4] = {exact.left(), exact.top(), exact.right(), exact.bottom()};
    for (int k = 0; k < 4; ++k) {
      const double tol = 1e-9 * std::max(1.0, std::fabs(want[k]));
      ASSERT_NEAR((*ours)[k], want[k], tol) << "curve " << i << " bound " << k;
    }
  }
  EXPECT_EQ(compared, 10000);
}

}  // namespace
}  // namespace vt::indd
