/*
 * Checks that a pixel mask is traced into closed polygons along pixel edges, and that the
 * simplifiers keep to their tolerance. Masks are flat, row by row, with one byte per pixel.
 * Outlines are judged either by their exact vertices or by turning them into a path and asking for
 * its winding number at pixel centres, which must be nonzero exactly where the mask is set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "geom/bezpath.h"
#include "geom/trace.h"

namespace vt::geom {
namespace {

using trace::Polygon;

// Rows are joined without separators, so they must be equally long and match the width passed to
// trace. Any character other than '#' counts as clear.
std::vector<std::uint8_t> mask_of(std::initializer_list<const char*> rows) {
  std::vector<std::uint8_t> m;
  for (const char* r : rows)
    for (const char* c = r; *c; ++c) m.push_back(*c == '#' ? 1 : 0);
  return m;
}

// Polygons do not repeat their first point; close_path supplies the last edge. Each polygon must
// have at least one point, since poly[0] is read unchecked.
BezPath path_of(const std::vector<Polygon>& polys) {
  BezPath p;
  for (const auto& poly : polys) {
    p.move_to(poly[0]);
    for (std::size_t i = 1; i < poly.size(); ++i) p.line_to(poly[i]);
    p.close_path();
  }
  return p;
}

TEST(Trace, EdgeCases) {
  EXPECT_TRUE(trace::trace(std::vector<std::uint8_t>(16, 0), 4, 4, 0.5, 0).empty());
  EXPECT_TRUE(trace::trace({}, 0, 5, 0.5, 0).empty());
  auto one = mask_of({"...", ".#.", "..."});
  EXPECT_TRUE(trace::trace(one, 3, 3, 0.5, 4).empty());
  // The minimum area is inclusive: a one-pixel outline has area 1 and survives a limit of 1, but
  // not the limit of 4 above.
  auto kept = trace::trace(one, 3, 3, 0.5, 1);
  ASSERT_EQ(kept.size(), 1u);
  // Vertices are pixel corners, not centres: pixel (1, 1) spans 1 to 2 on both axes.
  EXPECT_EQ(kept[0], (Polygon{{1, 1}, {2, 1}, {2, 2}, {1, 2}}));
  EXPECT_DOUBLE_EQ(trace::area(kept[0]), 1.0);

  std::vector<std::uint8_t> square(100, 1);
  auto sq = trace::trace(square, 10, 10, 0.5, 4);
  ASSERT_EQ(sq.size(), 1u);
  EXPECT_EQ(sq[0], (Polygon{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));

  // Pixels touching only at a corner form one outline, which passes through (1, 1) twice.
  auto diag = trace::trace(mask_of({"#.", ".#"}), 2, 2, 0.0, 0);
  ASSERT_EQ(diag.size(), 1u);
  EXPECT_EQ(diag[0], (Polygon{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}));
  EXPECT_DOUBLE_EQ(trace::area(diag[0]), 2.0);
}

TEST(Trace, RingsWindOppositeWays) {
  auto ring = mask_of({"#####", "#...#", "#...#", "#...#", "#####"});
  auto polys = trace::trace(ring, 5, 5, 0.5, 0);
  ASSERT_EQ(polys.size(), 2u);
  // The outer square and the hole have signed areas of opposite sign, so their windings cancel
  // inside the hole.
  EXPECT_LT(trace::area(polys[0]) * trace::area(polys[1]), 0.0);
  BezPath p = path_of(polys);
  EXPECT_EQ(p.winding({2.5, 2.5}), 0);
  EXPECT_NE(p.winding({0.5, 2.5}), 0);
}

// A 4 by 4 mask needs 16 entries and gets 15. For the second size, a product taken in 32 bits
// would wrap to 1, which 15 entries would satisfy.
TEST(Trace, RefusesShortMasks) {
  std::vector<std::uint8_t> short_mask(15, 1);
  EXPECT_TRUE(trace::trace(short_mask, 4, 4, 0.5, 0).empty());
  // A size whose product overflows is refused before anything is read.
  EXPECT_TRUE(trace::trace(short_mask, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.5, 0).empty());
}

TEST(Trace, OutlinesReRasteriseToTheMask) {
  std::mt19937 rng(7);
  const std::uint32_t w = 48, h = 40;
  for (int round = 0; round < 5; ++round) {
    std::vector<std::uint8_t> m(w * h, 0);
    // Blobs and noise: holes, islands and diagonal touches.
    for (int b = 0; b < 8; ++b) {
      int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h), r = 2 + static_cast<int>(rng() % 8);
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
          if ((int(x) - cx) * (int(x) - cx) + (int(y) - cy) * (int(y) - cy) < r * r) m[y * w + x] ^= 1;
    }
    // Single flips add isolated pixels and pinholes; a pixel picked twice flips back.
    for (int k = 0; k < 60; ++k) m[rng() % (w * h)] ^= 1;
    // Zero tolerance and zero minimum area keep every outline exact, as the pixel-by-pixel
    // comparison needs. Outlines run on whole coordinates, so the centres tested below never lie
    // on an edge.
    BezPath p = path_of(trace::trace(m, w, h, 0.0, 0));
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        ASSERT_EQ(p.winding({x + 0.5, y + 0.5}) != 0, m[y * w + x] == 1) << x << "," << y;
  }
}

TEST(Trace, SimplifiesWithinTolerance) {
  // A staircase diagonal simplifies to few points within 1 pixel, never below 3.
  const Point tri[] = {{0, 0}, {5, 0}, {0, 5}};
  EXPECT_EQ(trace::simplify_closed(tri, 1.0).size(), 3u);
  // Two points equally far (10) from the first: the split falls on the later one, which a coarse
  // tolerance leaves as the only other point; a hair farther, the earlier one wins.
  const Point tie[] = {{0, 0}, {6, 8}, {1, 1}, {8, 6}};
  // A result can hold just two points, so callers needing a real polygon must check the size.
  EXPECT_EQ(trace::simplify_closed(tie, 1000.0), (trace::Polygon{{0, 0}, {8, 6}}));
  const Point nearer[] = {{0, 0}, {6, 8.0001}, {1, 1}, {8, 6}};
  EXPECT_EQ(trace::simplify_closed(nearer, 1000.0), (trace::Polygon{{0, 0}, {6, 8.0001}}));
  std::vector<Point> run;
  // A zigzag 0.4 high: a tolerance of 0.5 flattens it to its ends, while 0.1 and 0.3 must keep
  // some peaks.
  for (int i = 0; i <= 20; ++i) run.push_back({double(i), double(i % 2) * 0.4});
  EXPECT_EQ(trace::rdp(run, 0.5), (std::vector<Point>{{0, 0}, {20, 0}}));
  // Every dropped point stays within the tolerance of the simplified run.
  for (double tol : {0.1, 0.3}) {
    auto kept = trace::rdp(run, tol);
    for (Point q : run) {
      double best = 1e300;
      // Distance is measured to the kept segments, not to endless lines through them; the 1e-12
      // below absorbs rounding.
      for (std::size_t i = 1; i < kept.size(); ++i) best = std::min(best, std::sqrt(Line{kept[i - 1], kept[i]}.nearest(q).distance_sq));
      EXPECT_LE(best, tol + 1e-12);
    }
  }
}

}  // namespace
}  // namespace vt::geom
