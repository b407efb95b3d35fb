/*
 * Tests the region stage against three independent judges: areas worked out by hand, Cairo's
 * rendering, and a pair of oracles made of point sampling and Clipper areas. The larger cases go
 * through one shared checker, which takes shapes and clips, computes the regions and compares them
 * both ways. Random cases use fixed seeds, and the generator is passed on to the checker for its
 * sample points, so an extra draw in a test changes what follows. The remaining tests pin the
 * budgets at their limits and cover the path and bounding box helpers.
 */
#include "prepress/flatten/geom/regions.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "prepress/flatten/geom/tests/clipper_oracle.h"
#include "prepress/flatten/geom/tests/glyphs.h"
#include "prepress/flatten/geom/tests/shapes.h"

namespace vt::prepress::flatten::geom {
namespace {

using testing::BezPath;
using testing::Point;
using testing::square;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

// Counts contours by their opening moves, so it relies on a region's contours each starting with
// one.
std::size_t contour_count(const BezPath& p) {
  return static_cast<std::size_t>(std::ranges::count_if(
      p.elements(), [](const ::vt::geom::PathEl& e) { return e.kind == ::vt::geom::PathElKind::move_to; }));
}

TEST(RegionsWith, ValidatesBeforeAnyGeometry) {
  std::vector<ClipPath> two_clips{{square(0, 0, 1, 1)}, {square(0, 0, 2, 2)}};
  // Clips without shapes are a success with no regions, not an error.
  auto none = regions_with({}, two_clips, 0.01);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  std::vector<Shape> names_3{{square(0, 0, 1, 1), {3}}};
  auto missing = regions_with(names_3, two_clips, 0.01);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, GeomErrorKind::missing_clip);
  EXPECT_EQ(missing.error().message(), "shape 0 names clip 3, which does not exist");

  BezPath nan_path;
  nan_path.move_to({0, 0});
  nan_path.line_to({k_nan, 1});
  nan_path.line_to({1, 1});
  std::vector<ClipPath> nan_clip{{square(0, 0, 5, 5)}, {nan_path}};
  // The NaN lies in clip 1, which this shape does not name, so the call succeeds. Only when a
  // shape uses that clip, as below, is the input refused.
  std::vector<Shape> uses_0{{square(0, 0, 1, 1), {0}}};
  EXPECT_TRUE(regions_with(uses_0, nan_clip, 0.01));
  std::vector<Shape> uses_1{{square(0, 0, 1, 1), {1}}};
  auto non_finite = regions_with(uses_1, nan_clip, 0.01);
  ASSERT_FALSE(non_finite);
  EXPECT_EQ(non_finite.error().message(), "input contains NaN or infinite coordinates");

  // Shapes without any outline are valid input and yield an empty list, not a `degenerate` error.
  std::vector<Shape> empty{{BezPath{}}, {BezPath{}}};
  auto nothing = regions_with(empty, {}, 0.01);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());

  EXPECT_EQ(GeomError{GeomErrorKind::degenerate}.message(), "the shapes are too degenerate to sweep");
}

struct CoverCase {
  std::string name;
  std::vector<Shape> shapes;
  std::vector<ClipPath> clips;
  // Covering set → its total area.
  std::map<std::vector<std::size_t>, double> areas;
};

TEST(RegionsWith, CoveringSetsOfSmallCases) {
  // Worked by hand: in the shadow case two 4 × 4 squares overlap in 3 × 3, so each keeps 16 - 9 =
  // 7 and the pair gets 9. The clip cut leaves x from 2 to 4 over the full height, 8. Where a clip
  // removes shape 0 altogether, shape 1 must still be reported as index 1.
  std::vector<CoverCase> cases{
      {"identical rectangles", {{square(0, 0, 4, 5)}, {square(0, 0, 4, 5)}}, {}, {{{0, 1}, 20.0}}},
      {"a clip apart from its shape", {{square(0, 0, 4, 4), {0}}, {square(2, 2, 6, 6)}}, {{square(10, 10, 12, 12)}},
       {{{1}, 16.0}}},
      {"a clip cutting its shape", {{square(0, 0, 4, 4), {0}}}, {{square(2, -1, 6, 6)}}, {{{0}, 8.0}}},
      {"squares touching at a corner", {{square(0, 0, 2, 2)}, {square(2, 2, 4, 4)}}, {}, {{{0}, 4.0}, {{1}, 4.0}}},
      {"a shadow under its object", {{square(1, 1, 5, 5)}, {square(0, 0, 4, 4)}}, {},
       {{{0}, 7.0}, {{1}, 7.0}, {{0, 1}, 9.0}}},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto regions = regions_with(c.shapes, c.clips, 0.01);
    ASSERT_TRUE(regions) << regions.error().message();
    std::map<std::vector<std::size_t>, double> got;
    for (const Region& r : *regions) {
      // One covering set may come back as several separate regions, so areas are added up per set
      // before comparing.
      got[r.items] += r.area;
      EXPECT_NEAR(r.area, std::fabs(r.path.area()), 1e-9);
    }
    // Equal sizes rule out extra sets. A set with the wrong members is caught by the loop below,
    // where looking it up inserts an area of 0.
    ASSERT_EQ(got.size(), c.areas.size());
    for (const auto& [items, area] : c.areas) EXPECT_NEAR(got[items], area, 1e-6);
  }
}

// Renders one path filled non-zero, black on white, and answers whether a point shows ink.
class Render {
 public:
  // One path unit is one pixel of a 40 × 40 surface, so shapes must stay within 0 to 40 to be
  // seen. The surface is painted white first, because it starts out black, the same as the ink.
  explicit Render(const BezPath& path) : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40)) {
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const auto& el : path.elements()) {
      switch (el.kind) {
        case ::vt::geom::PathElKind::move_to: cairo_move_to(cr, el.p[0].x, el.p[0].y); break;
        case ::vt::geom::PathElKind::line_to: cairo_line_to(cr, el.p[0].x, el.p[0].y); break;
        case ::vt::geom::PathElKind::curve_to:
          cairo_curve_to(cr, el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y);
          break;
        case ::vt::geom::PathElKind::quad_to: break;
        case ::vt::geom::PathElKind::close_path: cairo_close_path(cr); break;
      }
    }
    // Cairo's winding rule is the non-zero fill, the one that would fill a hole whose contour ran
    // the same way as its outer.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel memory is read directly, as `ink` does.
    cairo_surface_flush(surface_);
  }
  ~Render() { cairo_surface_destroy(surface_); }
  // The object owns its surface, and a copy would destroy it a second time.
  Render(const Render&) = delete;
  Render& operator=(const Render&) = delete;

  [[nodiscard]] bool ink(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    // Rows are `stride` bytes apart and pixels four. One byte is enough to tell black from white,
    // and the threshold at half also settles partly covered edge pixels.
    return data[y * stride + x * 4] < 128;
  }

 private:
  cairo_surface_t* surface_;
};

// The ring is drawn with both contours the same way round: regions filled non-zero must still show
// paper in the ring's hole.
TEST(RegionsWith, RingOverSquareKeepsItsHoleUnderNonZero) {
  BezPath ring = square(10, 10, 30, 30);
  ring.extend(square(15, 15, 25, 25));
  std::vector<Shape> shapes{{ring, {}, FillRule::even_odd}, {square(5, 5, 35, 35)}};
  auto regions = regions_with(shapes, {}, 0.01);
  ASSERT_TRUE(regions);
  ASSERT_EQ(regions->size(), 2u);
  const Region* both = nullptr;
  const Region* under = nullptr;
  // Picks a pointer by covering set. With exactly two regions, both pointers end up set only if
  // one region has the set {0, 1} and the other does not.
  for (const Region& r : *regions) (r.items == std::vector<std::size_t>{0, 1} ? both : under) = &r;
  ASSERT_TRUE(both && under);
  EXPECT_EQ(under->items, std::vector<std::size_t>{1});
  EXPECT_EQ(contour_count(both->path), 2u);
  // The lower square alone shows outside the ring and through its hole: its own outline, the
  // ring's outer edge as a hole, and the ring's inner edge as an island. That makes 900 - 400 +
  // 100 = 600.
  EXPECT_EQ(contour_count(under->path), 3u);
  EXPECT_NEAR(both->area, 300.0, 1e-6);
  EXPECT_NEAR(under->area, 900.0 - 400.0 + 100.0, 1e-6);

  Render ring_px(both->path);
  EXPECT_TRUE(ring_px.ink(12, 12));
  EXPECT_FALSE(ring_px.ink(20, 20));
  EXPECT_FALSE(ring_px.ink(7, 7));
  Render under_px(under->path);
  EXPECT_TRUE(under_px.ink(7, 7));
  EXPECT_FALSE(under_px.ink(12, 12));
  EXPECT_TRUE(under_px.ink(20, 20));
}

// Decides coverage from the original curves' winding numbers, without using the arrangement. A
// shape without clips passes the clip test, as `all_of` over nothing is true.
bool shape_covers(const Shape& s, const std::vector<ClipPath>& clips, Point p) {
  auto inside = [&](const BezPath& path, FillRule rule) {
    int w = path.winding(p);
    return rule == FillRule::even_odd ? (w & 1) != 0 : w != 0;
  };
  if (!inside(s.path, s.fill_rule)) return false;
  return std::ranges::all_of(s.clips, [&](std::size_t c) { return inside(clips[c].path, clips[c].fill_rule); });
}

// The distance to the closest outline, clips included even if no shape names them. With nothing to
// scan it is infinite, so no point would be skipped.
double distance_to_outlines(const std::vector<Shape>& shapes, const std::vector<ClipPath>& clips, Point p) {
  double d = std::numeric_limits<double>::infinity();
  auto scan = [&](const BezPath& path) {
    path.for_each_segment([&](const ::vt::geom::PathSeg& s) { d = std::min(d, std::sqrt(s.nearest(p, 1e-9).distance_sq)); });
  };
  for (const Shape& s : shapes) scan(s.path);
  for (const ClipPath& c : clips) scan(c.path);
  return d;
}

// Every point away from the outlines is held by the one region whose items are the shapes
// covering it (or by none), each covering set's area is Clipper's, and the regions together cover
// exactly the clipped shapes.
void expect_agrees_with_oracles(const std::vector<Shape>& shapes, const std::vector<ClipPath>& clips,
                                std::mt19937& rng, ::vt::geom::Rect bounds, bool per_set_areas = true) {
  auto regions = regions_with(shapes, clips, 0.01);
  ASSERT_TRUE(regions) << regions.error().message();

  std::uniform_real_distribution<double> px(bounds.x0, bounds.x1), py(bounds.y0, bounds.y1);
  for (int k = 0; k < 150; ++k) {
    Point p{px(rng), py(rng)};
    // Flattening moves outlines slightly, so close to one the curve and the region may rightly
    // disagree. Points within 0.05, five times the tolerance, are left out.
    if (distance_to_outlines(shapes, clips, p) < 0.05) continue;
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < shapes.size(); ++i)
      if (shape_covers(shapes[i], clips, p)) expected.push_back(i);
    std::vector<std::vector<std::size_t>> holders;
    for (const Region& r : *regions)
      if (r.path.winding(p) != 0) holders.push_back(r.items);
    if (expected.empty()) {
      EXPECT_TRUE(holders.empty()) << p.x << "," << p.y;
    } else {
      // Exactly one holder is required, so this also catches regions that overlap each other, not
      // just wrong item lists.
      ASSERT_EQ(holders.size(), 1u) << p.x << "," << p.y;
      EXPECT_EQ(holders[0], expected) << p.x << "," << p.y;
    }
  }

  using namespace testing;
  std::vector<ClipperLib::Paths> clipped;
  for (const Shape& s : shapes) {
    // Each shape is filled under its own rule and then cut by its clips, each under its own rule
    // too. The later operations can then treat the results as plain non-zero areas.
    ClipperLib::Paths c = filled(to_clipper(s.path, 0.001), s.fill_rule == FillRule::even_odd);
    for (std::size_t ci : s.clips)
      c = op(ClipperLib::ctIntersection, c, filled(to_clipper(clips[ci].path, 0.001), clips[ci].fill_rule == FillRule::even_odd));
    clipped.push_back(c);
  }
  std::map<std::vector<std::size_t>, double> areas;
  ClipperLib::Paths all_regions, all_shapes;
  for (const Region& r : *regions) {
    areas[r.items] += r.area;
    // Regions are filled non-zero here whatever rule their shapes had, so a hole with the wrong
    // orientation would show up as surplus area.
    all_regions = op(ClipperLib::ctUnion, all_regions, filled(to_clipper(r.path, 0.001), false));
  }
  for (const auto& c : clipped) all_shapes = op(ClipperLib::ctUnion, all_shapes, c);
  // The arrangement follows curves within a quarter of 0.01 and the oracle within 0.001.
  constexpr double k_slack = 0.5;
  for (const auto& [items, area] : areas) {
    // Only sets that the regions report are compared. A set missing from the result is left to the
    // sampled points and to the final comparison of the two unions.
    if (!per_set_areas) break;
    ClipperLib::Paths inter, others;
    bool first = true;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (std::ranges::binary_search(items, i)) {
        inter = first ? clipped[i] : op(ClipperLib::ctIntersection, inter, clipped[i]);
        first = false;
      } else {
        others = op(ClipperLib::ctUnion, others, clipped[i]);
      }
    }
    EXPECT_NEAR(area, area_of(op(ClipperLib::ctDifference, inter, others)), k_slack);
  }
  // The symmetric difference is empty only when the two unions cover the same ground. Comparing
  // their total areas would let a gap in one place cancel a surplus in another.
  EXPECT_NEAR(area_of(op(ClipperLib::ctXor, all_regions, all_shapes)), 0.0, k_slack);
}

TEST(RegionsWith, RandomShapesAgreeWithPointAndAreaOracles) {
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::vector<ClipPath> clips{{testing::random_shape(rng)}, {testing::random_shape(rng), FillRule::even_odd}};
    std::vector<Shape> shapes;
    std::size_t n = 2 + rng() % 3;
    for (std::size_t i = 0; i < n; ++i) {
      Shape s{testing::random_shape(rng)};
      s.fill_rule = rng() % 2 ? FillRule::even_odd : FillRule::non_zero;
      // `clipped` can be called only on an rvalue, hence the move out of `s` and back. About a
      // third of the shapes get one of the two clips.
      if (rng() % 3 == 0) s = std::move(s).clipped(std::vector<std::size_t>{rng() % 2});
      shapes.push_back(std::move(s));
    }
    expect_agrees_with_oracles(shapes, clips, rng, {-5, -5, 105, 105});
  }
}

// Forty shapes at once: many crossings, near-tangencies and touching corners in one sweep.
TEST(RegionsWith, CrowdedShapesAgreeWithPointOracle) {
  std::mt19937 rng(19);
  std::vector<Shape> shapes;
  // Braced initialisers are evaluated left to right, so the outline is drawn before the fill rule
  // and the sequence is the same on each run.
  for (int i = 0; i < 40; ++i) shapes.push_back({testing::random_shape(rng), {}, rng() % 2 ? FillRule::even_odd : FillRule::non_zero});
  // The last argument turns off the areas per set, which would take about forty Clipper operations
  // for each covering set. Points and the overall union are still checked.
  expect_agrees_with_oracles(shapes, {}, rng, {-5, -5, 105, 105}, false);
}

// A cubic that loops back through its own start, under a quadratic shape: flattened points near
// both ends of the cubic lie near it without the cubic running between them.
TEST(RegionsWith, LoopingCurveAgreesWithOracles) {
  std::mt19937 rng(23);
  BezPath loop, quad;
  loop.move_to({0, 0});
  // The curve reaches about x = 40.3 at its middle and y = 28 a third of the way along, so the
  // sampled box up to 45 by 35 contains the whole loop.
  loop.curve_to({53.75, 63}, {53.75, 0}, {0, 0.5});
  quad.move_to({0, 0});
  quad.quad_to({10, 0}, {0.5, 10});
  expect_agrees_with_oracles({{loop}, {quad}}, {}, rng, {-2, -2, 45, 35});
}

// Long thin diagonal strips side by side, closer together than their length by far, under a
// square: every strip's neighbours lie in its box, few in the cells along it.
TEST(RegionsWith, HatchingAgreesWithOracles) {
  std::mt19937 rng(29);
  std::vector<Shape> shapes{{square(10, 10, 40, 40)}};
  for (int i = 0; i < 24; ++i) shapes.push_back({testing::diagonal_strip(i * 0.5, 50, 0.25)});
  expect_agrees_with_oracles(shapes, {}, rng, {0, 0, 62, 50}, false);
}

// Glyphs with holes and tight curves, overlapping each other, a circle and a clipped square.
TEST(RegionsWith, GlyphOutlinesAgreeWithPointAndAreaOracles) {
  std::mt19937 rng(11);
  std::vector<Shape> shapes;
  double x = 0.0;
  for (char32_t ch : {U'B', U'@', U'g', U'8', U'&', U'%'}) {
    auto g = testing::glyph(ch, 60.0, {x, 60.0});
    ASSERT_TRUE(g) << "DejaVu Sans is not readable";
    shapes.push_back({*g});
    // The step of 28 is less than half the size of 60, so neighbouring glyphs overlap instead of
    // standing side by side.
    x += 28.0;
  }
  shapes.push_back({testing::circle({80, 40}, 30), {}, FillRule::even_odd});
  shapes.push_back(Shape{square(20, 20, 150, 50)}.clipped(std::vector<std::size_t>{0}));
  std::vector<ClipPath> clips{{testing::star({90, 35}, 45, 7, 3), FillRule::even_odd}};
  expect_agrees_with_oracles(shapes, clips, rng, {-5, -5, 180, 80});
}

// Copies of one outline moved by less than, about, and a few times the snapping grid: they snap
// together or stay apart, but never leave a crack or an overlap.
TEST(RegionsWith, NearlyCoincidentCopiesAgreeWithOracles) {
  std::mt19937 rng(3);
  for (double offset : {3e-7, 1e-6, 2.5e-6, 1e-5}) {
    SCOPED_TRACE(offset);
    BezPath base = testing::star({50, 50}, 40, 5, 2);
    // The shapes form three near-identical pairs: stars, circles and squares. The star moves in
    // both directions, the circle sideways only, and the square on just two of its sides.
    std::vector<Shape> shapes{{base}, {base.transformed(::vt::geom::Affine::translate({offset, -offset}))},
                              {testing::circle({50, 50}, 30)}, {testing::circle({50 + offset, 50}, 30)},
                              {square(10, 10, 50, 50)}, {square(10, 10 + offset, 50 + offset, 50)}};
    expect_agrees_with_oracles(shapes, {}, rng, {0, 0, 100, 100});
  }
}

TEST(RegionsWith, BudgetRefusesBeforeTheSweep) {
  // A shadow under art of 10,000 segments: refused before any noding.
  std::vector<Shape> art{{square(0, 0, 100, 100)}};
  BezPath dense;
  for (int i = 0; i < 2500; ++i) {
    double x = (i % 50) * 2.0, y = (i / 50) * 2.0;
    dense.extend(square(x, y, x + 1.5, y + 1.5));
  }
  art.push_back({dense});
  auto refused = regions_with(art, {}, 0.01);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, GeomErrorKind::too_many_regions);
  EXPECT_FALSE(refused.error().crossings);
  // The message names the budget that was passed, not the 10,004 segments that the shapes have.
  EXPECT_EQ(refused.error().message(), "the shapes have more than 8192 segments, too many to sweep");

  // The default budgets on both sides: 2,048 squares apart are 8,192 segments, one more is over.
  std::vector<Shape> apart;
  // The squares have side 2 at a pitch of 3, so none touch and each becomes a region of its own.
  // The extra one below lies far off and brings the count to 8,196.
  for (int i = 0; i < 2048; ++i) {
    double x = (i % 64) * 3.0, y = (i / 64) * 3.0;
    apart.push_back({square(x, y, x + 2, y + 2)});
  }
  auto at_limit = regions_with(apart, {}, 0.01);
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->size(), 2048u);
  apart.push_back({square(500, 500, 501, 501)});
  auto past_limit = regions_with(apart, {}, 0.01);
  ASSERT_FALSE(past_limit);
  EXPECT_FALSE(past_limit.error().crossings);
  // Bars across bars, all horizontal ones one shape and all vertical ones another: n of each
  // cross (2n − 1)² times, 32,761 for 91 and 33,489 for 92.
  auto bars = [](int n) {
    // Even 92 bars each way are only 736 segments, so the segment budget never interferes. For 91
    // bars 181² = 32,761 stays within 32,768, and for 92 bars 183² = 33,489 does not.
    BezPath across, down;
    for (int i = 0; i < n; ++i) {
      across.extend(square(0, i * 10.0, n * 10.0, i * 10.0 + 5));
      down.extend(square(i * 10.0, 0, i * 10.0 + 5, n * 10.0));
    }
    return std::vector<Shape>{{across}, {down}};
  };
  EXPECT_TRUE(regions_with(bars(91), {}, 0.01));
  auto crossed = regions_with(bars(92), {}, 0.01);
  ASSERT_FALSE(crossed);
  EXPECT_TRUE(crossed.error().crossings);
  EXPECT_EQ(crossed.error().message(), "the shapes cross more than 32768 times, too many to sweep");

  // Both sides of a given segment budget: 3 squares are 12 segments.
  std::vector<Shape> three{{square(0, 0, 2, 2)}, {square(1, 1, 3, 3)}, {square(2, 0, 4, 2)}};
  EXPECT_TRUE(regions_with(three, {}, 0.01, {.max_segments = 12, .max_crossings = 100}));
  auto over = regions_with(three, {}, 0.01, {.max_segments = 11, .max_crossings = 100});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, GeomErrorKind::too_many_regions);
  // And of the crossing budget: squares 0 and 1 cross twice, 1 and 2 twice more.
  EXPECT_TRUE(regions_with(three, {}, 0.01, {.max_segments = 12, .max_crossings = 4}));
  // The four crossings include the point (2, 1) twice: squares 0 and 2 both have an edge on x = 2
  // there, and square 1 crosses each. The shared edge itself overlaps and adds none.
  auto crossing = regions_with(three, {}, 0.01, {.max_segments = 12, .max_crossings = 3});
  ASSERT_FALSE(crossing);
  EXPECT_TRUE(crossing.error().crossings);
}

TEST(SnapHorizontals, ClustersAnchorAtTheirSmallestHeight) {
  struct Case {
    std::vector<double> ys, expected;
  };
  // The second case tells anchoring from chaining. 10.0000016 is only 7e-7 above its neighbour but
  // 1.6e-6 above the anchor at 10, so it keeps its own height.
  for (const Case& c : {Case{{10, 10.0000005, 10.0000009}, {10, 10, 10}},
                        Case{{10, 10.0000009, 10.0000016}, {10, 10, 10.0000016}}}) {
    BezPath p;
    p.move_to({0, c.ys[0]});
    p.line_to({1, c.ys[1]});
    p.line_to({2, c.ys[2]});
    p.close_path();
    auto out = snap_horizontals(std::vector<BezPath>{p}, 1e-6);
    ASSERT_EQ(out.size(), 1u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(out[0].elements()[i].p[0].y, c.expected[i]) << i;
  }
  // A curve's controls follow their end points' shift.
  BezPath curve;
  curve.move_to({0, 10.0000005});
  curve.curve_to({1, 10.0000005}, {2, 20.0000005}, {3, 20});
  // The square supplies the height 10 that the curve's start, 5e-7 above it, snaps to. Heights are
  // therefore clustered over the whole list of paths, not path by path.
  std::vector<BezPath> in{curve, square(0, 10, 1, 11)};
  auto out = snap_horizontals(in, 1e-6);
  EXPECT_EQ(out[0].elements()[0].p[0].y, 10.0);
  EXPECT_EQ(out[0].elements()[1].p[0].y, 10.0);
  EXPECT_EQ(out[0].elements()[1].p[1].y, 20.0);
}

TEST(Closed, ClosesEveryOpenSubpath) {
  BezPath p;
  p.line_to({1, 0});  // before any move: starts at (0, 0)
  p.line_to({1, 1});
  p.move_to({5, 5});
  p.line_to({6, 5});
  p.close_path();
  p.close_path();  // nothing open: dropped
  p.line_to({7, 7});  // after a close: from the last move
  BezPath c = closed(p);
  using K = ::vt::geom::PathElKind;
  std::vector<K> kinds;
  for (const auto& el : c.elements()) kinds.push_back(el.kind);
  EXPECT_EQ(kinds, (std::vector<K>{K::move_to, K::line_to, K::line_to, K::close_path, K::move_to, K::line_to,
                                   K::close_path, K::move_to, K::line_to, K::close_path}));
  // The first and third subpaths have no move of their own in the input. Elements 0 and 7 are the
  // moves put in for them, at the origin and at the last move's point.
  EXPECT_EQ(c.elements()[0].p[0], (Point{0, 0}));
  EXPECT_EQ(c.elements()[7].p[0], (Point{5, 5}));
}

TEST(OverlapGroups, JoinTouchingBoxesAndLeaveUnboundedAlone) {
  std::vector<Rect4> rects{{0, 0, 1, 1}, {5, 5, 6, 6}, {0.5, 0.5, 2, 2}};
  EXPECT_EQ(overlap_groups(rects), (std::vector<std::vector<std::size_t>>{{0, 2}, {1}}));
  // Boxes 0 and 1 meet only at the corner (1, 1), and that is enough to join them. The box with a
  // NaN would overlap others by its remaining sides but must stay alone.
  std::vector<Rect4> corner{{0, 0, 1, 1}, {1, 1, 2, 2}, {k_nan, 0, 1, 1}, {0, 0, 3, 3}};
  EXPECT_EQ(overlap_groups(corner), (std::vector<std::vector<std::size_t>>{{0, 1, 3}, {2}}));
  std::vector<Rect4> apart{{0, 0, 1, 1}, {3, 0, 4, 1}, {0, 0.5, 0.5, 2}, {6, 6, 7, 7}};
  EXPECT_EQ(transparent_groups(apart, {false, true}), (std::vector<std::vector<std::size_t>>{{1}}));
  // Box 2 is transparent and brings in the opaque box 0 that it overlaps. The flag at index 4 has
  // no rectangle and must be ignored.
  EXPECT_EQ(transparent_groups(apart, {false, false, true, false, true}),
            (std::vector<std::vector<std::size_t>>{{0, 2}}));
}

}  // namespace
}  // namespace vt::prepress::flatten::geom
