#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/grid.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;

// Pure blue lines: a major line is (0, 0, 255) on white, a minor one keeps red at 255 - 110.
doc::DocumentGrid blue_grid(double vertical, double horizontal, std::uint32_t subdivisions) {
  doc::DocumentGrid g;
  g.vertical = vertical;
  g.horizontal = horizontal;
  g.subdivisions = subdivisions;
  g.color = {0, 0, 255};
  return g;
}

// Blue well above red: paper and item edges half covering a pixel are grey or red, not blue.
bool is_line(const Pixel& p) { return p[2] - p[0] > 40; }

struct LineRun {
  int start;
  bool major;  // some pixel is at least half covered by an opaque line (minor ones leave red at 145)
};

/// Runs of grid pixels along row `y` (or along column `x` when `down`).
std::vector<LineRun> runs(const Rendered& r, std::uint32_t at_, bool down = false) {
  std::vector<LineRun> out;
  const std::uint32_t n = down ? r.height : r.width;
  bool in = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    const Pixel p = down ? at(r, at_, i) : at(r, i, at_);
    if (!is_line(p)) {
      in = false;
      continue;
    }
    if (!in) out.push_back({static_cast<int>(i), false});
    in = true;
    out.back().major = out.back().major || (p[0] <= 135 && p[3] >= 200);
  }
  return out;
}

struct GridTest : ::testing::Test {
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  void SetUp() override { renderer.set_threads(0); }

  /// Spread 0 at `scale` px/pt with spread x = 0 at device `dx` (+ 0.5, so a line one pixel thick
  /// on a whole device coordinate fills exactly one pixel), the grid listed over `area`.
  Rendered draw(const doc::Document& d, double scale, std::uint32_t w, std::uint32_t h, geom::Rect area,
                double dx = 0, std::vector<Placed> placed = {{doc::SpreadRef::doc_spread(0), {}}}) {
    RenderOptions o;
    o.grid_areas = {{doc::SpreadRef::doc_spread(0), area}};
    auto out = renderer.render(d, cache, placed, w, h,
                               geom::Affine::translate({dx + 0.5, 0.5}) * geom::Affine::scale(scale), o);
    EXPECT_TRUE(out);
    return out ? std::move(*out) : Rendered{};
  }
};

TEST_F(GridTest, SubdivisionsThenMajorsThenNothingAsTheZoomFalls) {
  struct Case {
    double scale;
    double distance;  // points between major lines, 8 subdivisions
    double gap;       // device pixels between the lines found
    int count;        // lines across 600 pixels
    bool subdivided;  // minor lines between the majors
  };
  const Case cases[] = {
      {1.0, 72, 9, 67, true},           // 72 pt / 8 at 1 px/pt
      {1.0, 48, 6, 100, true},          // subdivisions exactly 6 px apart
      {1.0, 47.9, 47.9, 13, false},     // subdivisions just under 6 px: majors only
      {0.5, 72, 36, 17, false},         // majors 36 px apart
      {0.125, 48, 6, 100, false},       // majors exactly 6 px apart
      {0.125, 47.9, 0, 0, false},       // majors just under 6 px
      {0.05, 72, 0, 0, false},
  };
  doc::Document d = document({spread(1, {page(0, 20000, 2000)}, {})});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " px/pt, " << c.distance << " pt");
    d.settings.grid = blue_grid(c.distance, 0, 8);
    const auto found = runs(draw(d, c.scale, 600, 10, {0, 0, 20000, 2000}), 5);
    ASSERT_EQ(static_cast<int>(found.size()), c.count);
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_NEAR(found[i].start, std::floor(static_cast<double>(i) * c.gap), 1) << i;
      EXPECT_EQ(found[i].major, !c.subdivided || i % 8 == 0) << i;
    }
  }
}

TEST_F(GridTest, EachPageRestartsAndPasteboardAndGapsContinueTheOuterPages) {
  // Pages [0, 50) and [80, 130): the gap and the right pasteboard follow the page at 80, the left
  // pasteboard the page at 0.
  doc::Document d = document({spread(1, {page(0, 50, 100), page(80, 50, 100)}, {})});
  d.settings.grid = blue_grid(72, 0, 8);
  const auto found = runs(draw(d, 1, 200, 100, {-40, 0, 160, 100}, 40), 50);
  std::vector<int> xs, majors;
  for (const LineRun& r : found) {
    xs.push_back(r.start - 40);
    if (r.major) majors.push_back(r.start - 40);
  }
  EXPECT_EQ(xs, (std::vector<int>{-36, -27, -18, -9, 0, 9, 18, 27, 36, 45, 53, 62, 71, 80, 89, 98, 107, 116, 125,
                                  134, 143, 152}));
  EXPECT_EQ(majors, (std::vector<int>{0, 80, 152}));
}

TEST_F(GridTest, HorizontalLinesCoverTheAreaOnlyAndUnlistedSpreadsStayBare) {
  // Spread 0 at device x 0, spread 1 (same pages) at device x 100; only spread 0 is listed.
  doc::Document d = document({spread(1, {page(0, 90, 100)}, {}), spread(2, {page(0, 90, 100)}, {})});
  d.settings.grid = blue_grid(0, 72, 8);
  const std::vector<Placed> both{{doc::SpreadRef::doc_spread(0), {}},
                                 {doc::SpreadRef::doc_spread(1), geom::Affine::translate({100, 0})}};
  const Rendered r = draw(d, 1, 200, 100, {0, 0, 30, 100}, 0, both);
  std::vector<int> ys;
  for (const LineRun& run : runs(r, 10, true)) ys.push_back(run.start);
  EXPECT_EQ(ys, (std::vector<int>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99}));
  EXPECT_TRUE(runs(r, 40, true).empty());   // beyond the area's right edge
  EXPECT_TRUE(runs(r, 110, true).empty());  // the unlisted spread
}

TEST_F(GridTest, InBackUnderTheItemsInFrontOverThem) {
  doc::Document d = document({spread(1, {page(0, 100, 100)}, {rect_item(10, {-0.5, 0, 50, 50}, "Red")})});
  d.settings.grid = blue_grid(72, 72, 1);
  for (const bool back : {true, false}) {
    d.settings.grid.in_back = back;
    const Rendered r = draw(d, 1, 100, 100, {0, 0, 100, 100});
    EXPECT_EQ(at(r, 0, 20), back ? kRed : kBlue) << back;
    EXPECT_EQ(at(r, 72, 20), kBlue) << back;  // the line beside the item
  }
}

TEST_F(GridTest, AColumnDrawsFewerThan4096LinesADirection) {
  doc::Document d = document({spread(1, {page(0, 30000, 10)}, {})});
  d.settings.grid = blue_grid(6, 0, 1);
  // Lines at 0, 6, ... below 6 × 4096 are k = 0 .. 4095; one point more adds k = 4096.
  EXPECT_EQ(runs(draw(d, 1, 24600, 4, {0, 0, 6 * 4096, 10}), 2).size(), 4096u);
  EXPECT_TRUE(runs(draw(d, 1, 24600, 4, {0, 0, 6 * 4096 + 1, 10}), 2).empty());
}

TEST_F(GridTest, SettingsThatAreNotPositiveAndFiniteDrawNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  doc::Document d = document({spread(1, {page(0, 100, 100)}, {})});
  for (const double bad : {0.0, -72.0, inf, nan}) {
    SCOPED_TRACE(bad);
    d.settings.grid = blue_grid(bad, bad, 8);
    const Rendered r = draw(d, 1, 100, 100, {0, 0, 100, 100});
    EXPECT_TRUE(runs(r, 50).empty());
    EXPECT_TRUE(runs(r, 50, true).empty());
  }
}

TEST(GridLineRange, RefusesSpansAtTheCapAndValuesBeyondExactIntegers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using R = std::optional<std::pair<double, double>>;
  struct Case {
    double start, end, origin, spacing;
    R want;
  };
  const Case cases[] = {
      {0, 6 * 4096, 0, 6, R{{0, 4095}}},
      {0, 6 * 4096 + 1, 0, 6, R{}},
      {-10, 10, 5, 9, R{{-1, 0}}},   // lines at -4 and 5
      {1, 5, 0, 9, R{}},             // no line inside
      {1e300, 1e300 + 1, 0, 9, R{}},  // one index, far past exact integers
      {0, 10, nan, 9, R{}},
      {0, 1e300, 0, 9, R{}},
  };
  for (const Case& c : cases) EXPECT_EQ(grid::line_range(c.start, c.end, c.origin, c.spacing), c.want) << c.start;
}

TEST(GridColumns, CutAtPageEdgesWithTheOriginOfTheNearestPage) {
  const doc::Spread s = spread(1, {page(0, 50, 100), page(80, 50, 100)}, {});
  using C = grid::Column;
  EXPECT_EQ(grid::columns(s, -40, 160), (std::vector<C>{{-40, 0, 0, 0}, {0, 50, 0, 0}, {50, 80, 80, 0},
                                                        {80, 130, 80, 0}, {130, 160, 80, 0}}));
  EXPECT_EQ(grid::columns(s, 10, 20), (std::vector<C>{{10, 20, 0, 0}}));
  EXPECT_TRUE(grid::columns(spread(2, {}, {}), 0, 10).empty());
}

}  // namespace
}  // namespace vt::render
