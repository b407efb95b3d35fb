// The kernel's bounding boxes against cairo's path extents of the same paths.
#include <gtest/gtest.h>

#include <vector>

#include "geom/bezpath.h"
#include "geom/tests/cairo_oracle.h"

namespace vt::geom {
namespace {

Rect cairo_extents(const BezPath& path) {
  testing_oracle::Cairo cairo;
  cairo.set_path(path);
  Rect r;
  cairo_path_extents(cairo.get(), &r.x0, &r.y0, &r.x1, &r.y1);
  return r;
}

TEST(BoundsAgainstCairo, MatchPathExtents) {
  std::vector<BezPath> paths;
  paths.push_back(circle({50, 50}, 30, 0.01));
  paths.push_back(ellipse({10, 20, 200, 80}, 0.001));
  BezPath s;
  s.move_to({0, 0});
  s.curve_to({30, 100}, {70, -50}, {100, 0});
  s.quad_to({150, 90}, {120, 10});
  paths.push_back(s);
  BezPath loop;
  loop.move_to({10, 10});
  loop.curve_to({110, 110}, {-90, 110}, {10, 10});
  loop.close_path();
  paths.push_back(loop);
  Arc arc{{0, 0}, {40, 10}, 0.2, 4.0, 0.7};
  BezPath tilted;
  arc.append_to(tilted, 0.001, true);
  paths.push_back(tilted);
  for (const auto& p : paths) {
    auto ours = p.bounding_box();
    ASSERT_TRUE(ours);
    Rect ref = cairo_extents(p);
    // cairo keeps coordinates in 24.8 fixed point: a 256th of a unit.
    EXPECT_NEAR(ours->x0, ref.x0, 1.0 / 128);
    EXPECT_NEAR(ours->y0, ref.y0, 1.0 / 128);
    EXPECT_NEAR(ours->x1, ref.x1, 1.0 / 128);
    EXPECT_NEAR(ours->y1, ref.y1, 1.0 / 128);
  }
  EXPECT_FALSE(BezPath{}.bounding_box());
}

}  // namespace
}  // namespace vt::geom
