#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "geom/stroke.h"
#include "render/raster.h"
#include "render/raster_outline.h"
#include "geom/tests/polyline.h"

namespace vt::render {
namespace {

using geom::BezPath;
using geom::Point;

constexpr std::uint32_t kSide = 64;

// The coverage (alpha) of a path filled non-zero in opaque black at one band.
std::vector<int> coverage(const BezPath& outline) {
  auto cx = RasterContext::make(kSide, kSide, 0);
  std::vector<std::uint8_t> px(std::size_t{kSide} * kSide * 4, 0);
  cx->set_paint(SolidPaint{{0, 0, 0, 1}});
  cx->fill_path(outline, geom::FillRule::non_zero);
  cx->render_into(px);
  std::vector<int> alpha(std::size_t{kSide} * kSide);
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = px[i * 4 + 3];
  return alpha;
}

BezPath blob(double x, double y, double s) {
  BezPath p;
  p.move_to({x, y});
  p.curve_to({x + s * 0.7, y - s * 0.4}, {x + s, y - s * 0.2}, {x + s, y + s * 0.3});
  p.curve_to({x + s * 1.6, y + s}, {x + s * 0.2, y + s * 1.5}, {x, y + s});
  p.curve_to({x - s * 0.5, y + s * 0.6}, {x - s * 0.3, y}, {x, y});
  p.close_path();
  return p;
}

using geom::test::polyline;

BezPath tight_hook() {
  // Bends far tighter than the pen is wide: the inner side must not fold into a hole.
  BezPath p;
  p.move_to({12, 40});
  p.curve_to({40, 4}, {52, 30}, {30, 34});
  p.curve_to({20, 36}, {24, 20}, {44, 50});
  return p;
}

BezPath tight_arch() {
  // A half circle of radius 4 under a pen 16 wide: the inner offset lies past the centre.
  BezPath p;
  p.move_to({28, 36});
  p.curve_to({28, 30.67}, {36, 30.67}, {36, 36});
  return p;
}

TEST(RasterOutline, CoversWhatTheExactOutlineCovers) {
  using geom::Cap;
  using geom::Join;
  struct Case {
    std::string name;
    BezPath path;
    double width;
    Join join;
    Cap cap;
    double miter_limit = 4;
    std::vector<double> dashes = {};
    double dash_offset = 0;
  };
  BezPath two_lines = polyline({{8, 10}, {56, 10}});
  two_lines.move_to({8, 40});
  two_lines.line_to({30, 54});
  two_lines.line_to({56, 40});
  BezPath dots;
  dots.move_to({16, 16});
  dots.line_to({16, 16});
  dots.move_to({40, 40});
  dots.close_path();
  const std::vector<Case> cases = {
      {"small closed curve, round", blob(20, 20, 20), 2, Join::round, Cap::butt},
      {"small closed curve, mitre", blob(20, 20, 20), 3, Join::miter, Cap::butt},
      {"tight hook, wide pen", tight_hook(), 14, Join::round, Cap::round},
      {"tight hook, bevel, square caps", tight_hook(), 9, Join::bevel, Cap::square},
      {"arch tighter than the pen", tight_arch(), 16, Join::miter, Cap::butt},
      {"short zigzag under a wide pen", polyline({{20, 30}, {23, 32}, {26, 30}, {29, 32}, {32, 30}, {35, 32}}), 14,
       Join::miter, Cap::butt},
      {"zigzag within the mitre limit", polyline({{6, 50}, {20, 14}, {34, 50}, {48, 14}, {58, 40}}), 5, Join::miter, Cap::butt},
      {"zigzag past the mitre limit", polyline({{6, 50}, {14, 10}, {22, 50}, {30, 10}}), 5, Join::miter, Cap::square, 1.5},
      {"sharp corners, round joins and caps", polyline({{8, 8}, {56, 12}, {10, 20}, {50, 56}}), 11, Join::round, Cap::round},
      {"there and back", polyline({{10, 30}, {50, 30}, {20, 30}}), 8, Join::round, Cap::round},
      {"closed on two points", polyline({{14, 20}, {48, 44}}, true), 6, Join::bevel, Cap::butt},
      {"dots", dots, 10, Join::round, Cap::round},
      {"square dots", dots, 10, Join::round, Cap::square},
      // Dashes are cut from the flattened path; the exact outline cuts the curves themselves.
      {"dashed closed curve, a dash through the start", blob(20, 20, 20), 3, Join::round, Cap::butt, 4, {6, 3}},
      {"dashed closed curve, starting in a gap", blob(20, 20, 20), 3, Join::miter, Cap::square, 4, {6, 3}, 7.5},
      {"dashes ending inside tight curves", tight_hook(), 6, Join::round, Cap::square, 4, {5, 2.5}, 1},
      {"odd pattern, repeated twice over", tight_hook(), 4, Join::bevel, Cap::round, 4, {4, 2, 1}, 9},
      {"a dash through a closed corner joins there", polyline({{10, 50}, {32, 10}, {54, 50}}, true), 6, Join::miter,
       Cap::butt, 4, {20, 5}},
      {"a dash longer than the open path", tight_hook(), 5, Join::round, Cap::square, 4, {500, 10}},
      {"a dash longer than the closed path", blob(20, 20, 20), 4, Join::round, Cap::butt, 4, {500, 10}},
      {"a gap longer than the rest of the path", tight_hook(), 5, Join::round, Cap::round, 4, {3, 500}, 1},
      {"dots of no length, round", tight_hook(), 5, Join::round, Cap::round, 4, {0, 6}},
      {"dots of no length, square, turned along the curve", tight_hook(), 5, Join::round, Cap::square, 4, {0, 6}, 2},
      {"pattern restarting on each subpath", two_lines, 4, Join::miter, Cap::butt, 4, {7, 4}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    geom::StrokeStyle style;
    style.width = c.width;
    style.join = c.join;
    style.start_cap = style.end_cap = c.cap;
    style.miter_limit = c.miter_limit;
    style.dash_pattern = c.dashes;
    style.dash_offset = c.dash_offset;
    const double tol = 0.1;
    const auto want = coverage(geom::stroke(c.path, style, 0.02));
    const auto got = coverage(outline_stroke(c.path, style, tol));
    long sum_want = 0, sum_got = 0;
    int worst = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      sum_want += want[i];
      sum_got += got[i];
      worst = std::max(worst, std::abs(want[i] - got[i]));
    }
    EXPECT_GT(sum_want, 255 * 10);
    // Edges within a fraction of a pixel of each other (the folded inner side of the arch off by
    // 50 at one pixel): a hole, fold, missing join or turned cap is most of a pixel's worth.
    EXPECT_LE(worst, 64);
    EXPECT_NEAR(double(sum_got), double(sum_want), 0.01 * double(sum_want));
  }
}

TEST(RasterOutline, TooManyDashesDrawTheLineSolid) {
  // Dashes of no length with butt caps draw nothing, so only the solid line shows.
  geom::StrokeStyle style;
  style.width = 2;
  style.start_cap = style.end_cap = geom::Cap::butt;
  style.dash_pattern = {0, 2};
  const double limit = kMaxDashes;  // a dash and a gap every 2 units
  EXPECT_TRUE(outline_stroke(polyline({{0, 0}, {limit, 0}}), style, 0.1).is_empty());
  EXPECT_FALSE(outline_stroke(polyline({{0, 0}, {limit + 4, 0}}), style, 0.1).is_empty());
  // The limit counts the whole path, every subpath included.
  auto split = polyline({{0, 0}, {limit / 2, 0}});
  split.move_to({0, 8});
  split.line_to({limit / 2 + 4, 8});
  EXPECT_FALSE(outline_stroke(split, style, 0.1).is_empty());
}

TEST(RasterOutline, GentleBendsTakeOnePointASide) {
  // The flattening within half the tolerance.
  const auto flat = geom::flattened(blob(20, 20, 20), 0.05);
  for (auto join : {geom::Join::round, geom::Join::miter}) {
    geom::StrokeStyle style;
    style.width = 2;
    style.join = join;
    const auto outline = outline_stroke(blob(20, 20, 20), style, 0.1);
    // Two closed contours, each a point per flattened vertex and a few at the three corners
    // where the curves meet.
    EXPECT_GE(outline.size(), 2 * flat.size() - 4);
    EXPECT_LE(outline.size(), 2 * flat.size() + 24);
  }
}

TEST(RasterOutline, NothingForNoPenAndNoSegments) {
  geom::StrokeStyle style;
  style.start_cap = style.end_cap = geom::Cap::round;
  BezPath bare;
  bare.move_to({5, 5});
  EXPECT_TRUE(outline_stroke(bare, style, 0.1).is_empty());
  style.width = 0;
  EXPECT_TRUE(outline_stroke(polyline({{0, 0}, {10, 0}}), style, 0.1).is_empty());
  style.start_cap = style.end_cap = geom::Cap::butt;
  style.width = 4;
  BezPath dot;
  dot.move_to({5, 5});
  dot.line_to({5, 5});
  EXPECT_TRUE(outline_stroke(dot, style, 0.1).is_empty());
}

}  // namespace
}  // namespace vt::render
