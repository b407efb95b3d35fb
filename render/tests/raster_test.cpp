#include <cairo.h>
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/fault.h"
#include "render/raster.h"

namespace vt::render {
namespace {

using geom::Affine;
using geom::BezPath;
using geom::FillRule;
using geom::Point;

// A scene as data, so that the same calls can be replayed into contexts of any band count.
struct Step {
  int kind = 0;  // 0 fill, 1 stroke, 2 clip, 3 layer, 4 pop, 5 rect, 6 filtered layer, 7 mask
  BezPath path;
  FillRule rule = FillRule::non_zero;
  Affine transform, paint_transform;
  Paint paint;
  Stroke stroke;
  Composite composite = Composite::source_over;
  Mix mix = Mix::normal;
  double opacity = 1;
  Filter filter;
  std::shared_ptr<const CoverageMask> mask;
  std::int64_t mask_x = 0, mask_y = 0;
};

void play(RasterContext& cx, const std::vector<Step>& steps) {
  for (const auto& s : steps) {
    cx.set_transform(s.transform);
    cx.set_paint_transform(s.paint_transform);
    switch (s.kind) {
      case 0: cx.set_paint(s.paint); cx.fill_path(s.path, s.rule); break;
      case 1: cx.set_paint(s.paint); cx.stroke_path(s.path, s.stroke); break;
      case 2: cx.push_clip(s.path, s.rule); break;
      case 3: cx.push_layer(s.composite, s.mix, s.opacity); break;
      case 4: cx.pop(); break;
      case 6: cx.push_layer(s.composite, s.mix, s.opacity, s.filter); break;
      case 7: cx.set_paint(s.paint); cx.fill_mask(s.mask, s.mask_x, s.mask_y); break;
      default: cx.set_paint(s.paint); cx.fill_rect({-5, 3.3, 40.7, 30.1}); break;
    }
  }
}

std::vector<std::uint8_t> render(std::uint32_t w, std::uint32_t h, std::uint16_t threads, const std::vector<Step>& steps,
                                 std::uint8_t background = 0) {
  auto cx = RasterContext::make(w, h, threads);
  EXPECT_TRUE(cx.has_value());
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4, background);
  play(*cx, steps);
  cx->render_into(px);
  return px;
}

// The same over a buffer of stale bytes, the bands laying `background` first.
std::vector<std::uint8_t> render_cleared(std::uint32_t w, std::uint32_t h, std::uint16_t threads,
                                         const std::vector<Step>& steps, const Rgba& background) {
  auto cx = RasterContext::make(w, h, threads);
  EXPECT_TRUE(cx.has_value());
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4, 0x5A);
  play(*cx, steps);
  cx->render_into(px, background);
  return px;
}

rc::Gen<double> coord(double lo, double hi) {
  return rc::gen::map(rc::gen::inRange(0, 100000), [=](int i) { return lo + (hi - lo) * i / 100000.0; });
}

rc::Gen<Rgba> colour() {
  return rc::gen::map(rc::gen::tuple(rc::gen::inRange(0, 256), rc::gen::inRange(0, 256), rc::gen::inRange(0, 256),
                                     rc::gen::inRange(0, 256)),
                      [](auto t) {
                        auto [r, g, b, a] = t;
                        return Rgba{r / 255.0, g / 255.0, b / 255.0, a / 255.0};
                      });
}

// Mostly across the canvas; one in three within a few pixels somewhere on it or just off it, so
// that clips and layers are small beside the canvas and some miss a band or the canvas entirely.
BezPath random_path(double w, double h) {
  double x0 = -10, y0 = -10, x1 = w + 10, y1 = h + 10;
  if (*rc::gen::inRange(0, 3) == 0) {
    const double s = *coord(1, 14);
    x0 = *coord(-20, w + 5), y0 = *coord(-20, h + 5), x1 = x0 + s, y1 = y0 + s;
  }
  BezPath p;
  int n = *rc::gen::inRange(2, 7);
  auto at = [&] { return Point{*coord(x0, x1), *coord(y0, y1)}; };
  p.move_to(at());
  for (int i = 0; i < n; ++i) {
    Point a = at(), b = at(), c = at();
    switch (*rc::gen::inRange(0, 3)) {
      case 0: p.line_to(a); break;
      case 1: p.quad_to(a, b); break;
      default: p.curve_to(a, b, c); break;
    }
  }
  if (*rc::gen::arbitrary<bool>()) p.close_path();
  return p;
}

Affine random_transform() {
  return Affine::translate({*coord(-20, 20), *coord(-20, 20)}) * Affine::rotate(*coord(-3.2, 3.2)) *
         Affine::scale_non_uniform(*coord(0.3, 2), *coord(0.3, 2));
}

std::vector<Step> random_scene(double w, double h) {
  std::vector<Step> steps;
  int depth = 0, n = *rc::gen::inRange(1, 25);
  for (int i = 0; i < n; ++i) {
    Step s;
    s.kind = *rc::gen::inRange(0, 8);
    if (s.kind == 4 && depth == 0) s.kind = 0;
    s.path = random_path(w, h);
    s.rule = *rc::gen::arbitrary<bool>() ? FillRule::even_odd : FillRule::non_zero;
    s.transform = *rc::gen::arbitrary<bool>() ? Affine{} : random_transform();
    s.paint_transform = *rc::gen::arbitrary<bool>() ? Affine{} : random_transform();
    switch (*rc::gen::inRange(0, 4)) {
      case 0: s.paint = SolidPaint{*colour()}; break;
      case 1: s.paint = LinearPaint{{*coord(0, w), *coord(0, h)}, {*coord(0, w), *coord(0, h)}, *colour(), *colour()}; break;
      case 2:
        s.paint = RadialPaint{{*coord(0, w), *coord(0, h)}, *coord(0, 5), {*coord(0, w), *coord(0, h)}, *coord(5, 40),
                              *colour(), *colour()};
        break;
      default: {
        auto img = std::make_shared<PremulImage>();
        img->width = 5;
        img->height = 4;
        for (int k = 0; k < 20; ++k) {
          auto c = *colour();
          auto a = static_cast<std::uint8_t>(c.a * 255);
          img->rgba.insert(img->rgba.end(), {static_cast<std::uint8_t>(c.r * a), static_cast<std::uint8_t>(c.g * a),
                                             static_cast<std::uint8_t>(c.b * a), a});
        }
        s.paint = ImagePaint{img};
        s.paint_transform = Affine::translate({*coord(0, w), *coord(0, h)}) * Affine::scale(*coord(1, 9));
        break;
      }
    }
    s.stroke.width = *coord(0.1, 9);
    s.stroke.join = static_cast<Join>(*rc::gen::inRange(0, 3));
    s.stroke.cap = static_cast<Cap>(*rc::gen::inRange(0, 3));
    if (*rc::gen::arbitrary<bool>()) s.stroke.dashes = {*coord(0.5, 8), *coord(0.5, 8)};
    s.mix = static_cast<Mix>(*rc::gen::inRange(0, 16));
    s.composite = static_cast<Composite>(*rc::gen::inRange(0, 4));
    if (*rc::gen::arbitrary<bool>()) s.composite = Composite::source_over;
    else s.mix = Mix::normal;
    s.opacity = *coord(0, 1);
    if (*rc::gen::arbitrary<bool>()) s.filter = Blur{*coord(0, 6)};
    else s.filter = DropShadow{*colour(), *coord(0, 6)};
    {
      auto m = CoverageMask::blank(*rc::gen::inRange(1, 30), *rc::gen::inRange(1, 30));
      for (std::uint32_t y = 0; y < m.height; ++y)
        for (std::uint32_t x = 0; x < m.width; ++x)
          m.alpha[std::size_t{y} * m.stride + x] = static_cast<std::uint8_t>(*rc::gen::inRange(0, 256));
      s.mask_x = *rc::gen::inRange(-35, int(w) + 5);
      s.mask_y = *rc::gen::inRange(-35, int(h) + 5);
      s.mask = std::make_shared<const CoverageMask>(std::move(m));
    }
    depth += s.kind == 2 || s.kind == 3 || s.kind == 6 ? 1 : s.kind == 4 ? -1 : 0;
    steps.push_back(std::move(s));
  }
  return steps;  // left open on purpose: `render_into` closes what is still open
}

// Shrunk from the property below: in a layer, a zero-area sliver of faint ink that reaches the
// canvas above row 9 but not in rows 9 to 11 (one band of eight), then a fill leaving the canvas
// on the left across row 9. The sliver decides whether the layer's surface is still blank when the
// fill is drawn, which must not change how the fill rounds.
TEST(RasterBands, AFillInALayerRoundsAlikeWhetherOrNotTheBandWasDrawnOn) {
  for (const Filter& filter : {Filter{}, Filter{Blur{0}}}) {
    std::vector<Step> steps(3);
    steps[0].kind = 6;
    steps[0].opacity = 0.30078;
    steps[0].filter = filter;
    steps[1].transform = {-0.2994884327384259, -0.017512243028274026, 0.082046434689336353, -1.403130261338472,
                          -3.644400000000001, 10.913599999999999};
    steps[1].path.move_to({-10, 3.61115});
    steps[1].path.quad_to({-10, 2.75975}, {-10, 15.52445});
    steps[1].path.line_to({-10, 3.61115});
    steps[1].paint = SolidPaint{{0, 0, 0, 1 / 255.0}};
    steps[2].transform = {0.24901645620222415, -0.96531358726865846, 0.49200719026338963, 0.12692029674218655,
                          -9.2368, 9.8216};
    steps[2].path.move_to({4.65209, 18.0908});
    steps[2].path.line_to({-9.4087, 14.80445});
    steps[2].path.line_to({-10, -10});
    steps[2].paint = SolidPaint{{57 / 255.0, 0, 0, 183 / 255.0}};
    auto one = render(61, 25, 1, steps);
    EXPECT_NE(one, std::vector<std::uint8_t>(one.size(), 0)) << filter.index();
    EXPECT_EQ(render(61, 25, 8, steps), one) << filter.index();
  }
}

RC_GTEST_PROP(RasterBands, AnyBandCountGivesTheOneBandPixels, ()) {
  const std::uint32_t w = 61, h = *rc::gen::inRange(8, 90);
  auto scene = random_scene(w, h);
  auto background = *rc::gen::inRange(0, 256);
  auto one = render(w, h, 1, scene, static_cast<std::uint8_t>(background));
  RC_ASSERT(render(w, h, 0, scene, static_cast<std::uint8_t>(background)) == one);
  RC_ASSERT(render(w, h, 2, scene, static_cast<std::uint8_t>(background)) == one);
  RC_ASSERT(render(w, h, 8, scene, static_cast<std::uint8_t>(background)) == one);
  // The background laid by the bands: a grey (all four bytes alike) or an opaque colour.
  const auto level = static_cast<std::uint8_t>(background);
  if (*rc::gen::arbitrary<bool>()) {
    const Rgba grey{1, 1, 1, level / 255.0};  // white at that alpha: every byte `level`
    RC_ASSERT(render_cleared(w, h, 8, scene, grey) == one);
  } else {
    const Rgba opaque{level / 255.0, 0.2, 1, 1};  // 0.2 is 51 of 255
    auto laid = std::vector<std::uint8_t>(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < laid.size(); i += 4) laid[i] = level, laid[i + 1] = 51, laid[i + 2] = 255, laid[i + 3] = 255;
    auto cx = RasterContext::make(w, h, 1);
    play(*cx, scene);
    cx->render_into(laid);
    RC_ASSERT(render_cleared(w, h, 0, scene, opaque) == laid);
    RC_ASSERT(render_cleared(w, h, 8, scene, opaque) == laid);
  }
  // Two bands of two pieces each, the scene crossing the first seam when taller than a piece.
  const std::uint32_t tall = 4 * kMinPieceRows;
  RC_ASSERT(render(w, tall, 2, scene, static_cast<std::uint8_t>(background)) ==
            render(w, tall, 1, scene, static_cast<std::uint8_t>(background)));
}

// The scene moved by whole device pixels, as a render of part of the canvas draws it.
std::vector<Step> moved_by(std::vector<Step> steps, std::int64_t dx, std::int64_t dy) {
  const Affine by = Affine::translate({double(dx), double(dy)});
  for (auto& s : steps) {
    s.transform = by * s.transform;
    s.paint_transform = by * s.paint_transform;
    s.mask_x += dx;
    s.mask_y += dy;
  }
  return steps;
}

// A repaint draws part of the canvas on a smaller context, its origin a whole number of pixels
// away and its columns whole runs: each of its pixels must be the one the whole canvas gets there.
RC_GTEST_PROP(RasterAreas, APartDrawnAtAWholePixelOffsetGivesTheWholeCanvasPixels, ()) {
  const std::uint32_t w = 2 * kColumn + 45, h = 47, runs = (w + kColumn - 1) / kColumn;
  const auto scene = random_scene(w, h);
  const auto first = *rc::gen::inRange<std::uint32_t>(0, runs), last = *rc::gen::inRange<std::uint32_t>(first, runs);
  const auto x0 = first * kColumn, pw = std::min(w, (last + 1) * kColumn) - x0;
  const auto y0 = *rc::gen::inRange<std::uint32_t>(0, h), ph = *rc::gen::inRange<std::uint32_t>(1, h - y0 + 1);
  const auto background = static_cast<std::uint8_t>(*rc::gen::inRange(0, 256));
  const auto whole = render(w, h, 0, scene, background);
  const auto part = render(pw, ph, 0, moved_by(scene, -std::int64_t{x0}, -std::int64_t{y0}), background);
  for (std::uint32_t y = 0; y < ph; ++y)
    for (std::uint32_t x = 0; x < pw * 4; ++x)
      RC_ASSERT(int(part[std::size_t{y} * pw * 4 + x]) == int(whole[(std::size_t{y0 + y} * w + x0) * 4 + x]));
}

// Cairo cuts an edge leaving a surface at its side and rounds where; on a flat edge that moves
// the edge by whole pixels. Here a part's left side cuts a flat triangle at column 128: drawn
// straight onto each surface, one pixel differed by 4 levels.
TEST(RasterAreas, AFlatEdgeCutByAPartsSideGivesTheWholeCanvasPixels) {
  const std::uint32_t w = 301, h = 12, x0 = 128;
  std::vector<Step> steps(1);
  steps[0].path.move_to({-400, 2.8046875});
  steps[0].path.line_to({700, 7.765625});
  steps[0].path.line_to({700, 10.5});
  steps[0].path.close_path();
  steps[0].paint = SolidPaint{{0, 0, 0, 1}};
  const auto whole = render(w, h, 0, steps);
  const auto part = render(w - x0, h, 0, moved_by(steps, -std::int64_t{x0}, 0));
  std::size_t differing = 0;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < (w - x0) * 4; ++x)
      differing += part[(std::size_t{y} * (w - x0)) * 4 + x] != whole[(std::size_t{y} * w + x0) * 4 + x];
  EXPECT_EQ(differing, 0U);
  EXPECT_NE(whole, std::vector<std::uint8_t>(whole.size(), 0));
}

// Cairo draws over a surface it knows to be clear as a copy, which rounds differently. A
// destination-in layer that misses the surface clears it; a fill after it must round as on the
// whole canvas: there the fill crosses two runs of columns and is drawn on surfaces of their own
// (shrunk from the property above: one byte one level apart at the part's corner), or the layer
// reaches the whole canvas, where it is laid over the pixels rather than clearing them.
TEST(RasterAreas, AFillAfterADestinationInLayerRoundsAsOnTheWholeCanvas) {
  const std::uint32_t w = 301, h = 47;
  Step content;  // rows 30 to 41, below the parts
  content.path = geom::rect_path({3.5, 30.25, 90.5, 41.75});
  content.paint = SolidPaint{{0.3, 0.6, 0.9, 1}};
  for (const auto& [reaching, right] : {std::pair{false, 152.91071}, std::pair{true, 62.3597}}) {
    std::vector<Step> steps(1);
    steps[0].kind = 3;
    steps[0].composite = Composite::destination_in;
    steps[0].opacity = reaching ? 0.75 : 0;
    if (reaching) steps.push_back(content);
    steps.emplace_back().kind = 4;
    Step& fill = steps.emplace_back();
    fill.path.move_to({-10, -5.52105});
    fill.path.quad_to({-10, -9.09617}, {-10, 10.35393});
    fill.path.line_to({right, 8.50205});
    fill.path.line_to({-10, -10});
    fill.paint = SolidPaint{{0, 0, 10 / 255.0, 0.2}};
    const auto whole = render(w, h, 0, steps);
    EXPECT_NE(whole, std::vector<std::uint8_t>(whole.size(), 0));
    for (const std::uint32_t ph : {11U, 12U, 20U}) {
      const auto part = render(kColumn, ph, 0, steps);
      std::size_t differing = 0;
      for (std::uint32_t y = 0; y < ph; ++y)
        for (std::uint32_t x = 0; x < kColumn * 4; ++x)
          differing += part[std::size_t{y} * kColumn * 4 + x] != whole[std::size_t{y} * w * 4 + x];
      EXPECT_EQ(differing, 0U) << reaching << ", " << ph << " rows";
    }
  }
}

// Parts are widened to whole runs of 128 columns, the last cut at the canvas's side.
TEST(RasterAreas, PartsWidenToWholeRunsOfColumns) {
  EXPECT_EQ(whole_columns(0, 1, 1000), (Columns{0, 128}));
  EXPECT_EQ(whole_columns(127, 129, 1000), (Columns{0, 256}));
  EXPECT_EQ(whole_columns(128, 256, 1000), (Columns{128, 256}));
  EXPECT_EQ(whole_columns(900, 1000, 1000), (Columns{896, 1000}));
  EXPECT_EQ(whole_columns(900, 5000, 1000), (Columns{896, 1000}));
}

// Paint matrices lose a little to Cairo's fixed point; a part drawn far from the canvas origin
// must lose the same, or gradients and images step a level apart from the whole canvas.
TEST(RasterAreas, PaintsSampleAlikeFarFromTheCanvasOrigin) {
  const std::uint32_t w = 3000, h = 3, x0 = 20 * kColumn, pw = w - x0;
  auto img = std::make_shared<PremulImage>();
  img->width = 64;
  img->height = 1;
  for (std::uint32_t i = 0; i < img->width; ++i)
    img->rgba.insert(img->rgba.end(), {static_cast<std::uint8_t>(i * 4), 0, static_cast<std::uint8_t>(255 - i * 4), 255});
  for (const Paint& paint : {Paint{LinearPaint{{3.1, 0}, {2990.7, 1.3}, {1, 0, 0, 1}, {0, 0.5, 1, 1}}}, Paint{ImagePaint{img}},
                             Paint{RadialPaint{{2600.3, 1.1}, 2.5, {2610.7, 1.9}, 230.6, {1, 0, 0, 1}, {0, 0.5, 1, 0.7}}}}) {
    std::vector<Step> steps(1);
    steps[0].kind = 0;
    steps[0].path = geom::rect_path({0, 0, double(w), double(h)});
    steps[0].paint = paint;
    if (std::holds_alternative<ImagePaint>(paint))
      steps[0].paint_transform = Affine::translate({0.37, 0}) * Affine::scale_non_uniform(46.83, 1.9);
    const auto whole = render(w, h, 0, steps);
    const auto part = render(pw, h, 0, moved_by(steps, -std::int64_t{x0}, 0));
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < pw * 4; ++x)
        differing += part[std::size_t{y} * pw * 4 + x] != whole[(std::size_t{y} * w + x0) * 4 + x];
    EXPECT_EQ(differing, 0U) << paint.index();
  }
}

// A band draws a stroke only when the stroke's reach meets its rows. A sharp mitre reaches
// 20 px below its corner at row 26 here (half the width × 1/sin(7°), under the limit of 10), past
// the seam at row 32 of two bands; half the width and a pixel would leave it to the first band.
TEST(RasterBands, AMitreTipAcrossABandSeamIsDrawnByTheBandBelow) {
  std::vector<Step> steps(1);
  steps[0].kind = 1;
  steps[0].path.move_to({20, 2});
  steps[0].path.line_to({23, 26});
  steps[0].path.line_to({26, 2});
  steps[0].paint = SolidPaint{{0, 0, 0, 1}};
  steps[0].stroke.width = 5;
  steps[0].stroke.join = Join::miter;
  steps[0].stroke.miter_limit = 10;
  const std::uint32_t w = 48, h = 64;
  const auto one = render(w, h, 1, steps);
  int tip = 0;
  for (std::uint32_t y = 36; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) tip = std::max<int>(tip, one[(std::size_t{y} * w + x) * 4 + 3]);
  EXPECT_EQ(tip, 255) << "the tip reaches well into the second band";
  EXPECT_EQ(render(w, h, 2, steps), one);
  EXPECT_EQ(render(w, h, 8, steps), one);
}

TEST(RasterBands, PlanSplitsRowsAmongThreadsAndCoversEveryRowOnce) {
  struct Case {
    std::uint32_t w, h;
    std::uint16_t threads;
    std::size_t bands, pieces;
  };
  // Pieces of at least 64 rows, at most 4 a band, only with workers.
  for (auto c : {Case{10, 10, 0, 1, 1}, Case{10, 10, 1, 1, 1}, Case{10, 10, 3, 3, 1}, Case{10, 2, 8, 2, 1},
                 Case{5, 100, 8, 8, 1}, Case{5, 3000, 1, 1, 1}, Case{5, 8 * 127, 8, 8, 1}, Case{5, 8 * 128, 8, 8, 2},
                 Case{5, 8 * 255, 8, 8, 3}, Case{5, 8 * 256, 8, 8, 4}, Case{5, 3000, 8, 8, 4}}) {
    auto cx = RasterContext::make(c.w, c.h, c.threads);
    ASSERT_TRUE(cx);
    auto plan = cx->plan();
    ASSERT_EQ(plan.size(), c.bands) << c.h << " rows, " << c.threads << " threads";
    std::uint32_t next = 0;
    for (const auto& band : plan) {
      ASSERT_EQ(band.size(), c.pieces) << c.h << " rows, " << c.threads << " threads";
      for (const auto& piece : band) {
        EXPECT_EQ(piece.y0, next);
        EXPECT_EQ(piece.x1, c.w);
        EXPECT_GE(piece.y1 - piece.y0, c.pieces > 1 ? kMinPieceRows : 1U);
        next = piece.y1;
      }
    }
    EXPECT_EQ(next, c.h);
    EXPECT_EQ(cx->splits_work(), c.threads > 1);
  }
}

TEST(RasterTiles, CairoRefusesPastItsLimitAndTilesStartPastTheTileSide) {
  for (int side : {int(kCairoMaxSide), int(kCairoMaxSide) + 1}) {
    auto* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, 1);
    EXPECT_EQ(cairo_surface_status(s) == CAIRO_STATUS_SUCCESS, side == int(kCairoMaxSide)) << side;
    cairo_surface_destroy(s);
  }
  static_assert(kTileSide <= kCairoMaxSide);
  for (std::uint32_t side : {kTileSide, kTileSide + 1}) {
    auto cx = RasterContext::make(side, side, 1);
    ASSERT_TRUE(cx);
    auto plan = cx->plan();
    ASSERT_EQ(plan.size(), 1U);
    EXPECT_EQ(plan[0].size(), side == kTileSide ? 1U : 4U) << side;
    EXPECT_EQ(cx->splits_work(), side > kTileSide);
  }
}

// A strip wider than a tile is drawn in tiles; around the seam it must show what a narrow context
// shows of the same scene moved left by whole runs of columns (solid paints and coordinates on
// Cairo's 1/256 grid, so that moving the scene is exact).
TEST(RasterTiles, TilesMatchAnUntiledRenderAcrossTheSeam) {
  const std::uint32_t wide = kTileSide + 300, h = 40, x0 = kTileSide - kColumn, narrow = wide - x0;
  auto cx = RasterContext::make(wide, h, 2);
  ASSERT_TRUE(cx);
  EXPECT_TRUE(cx->splits_work());
  auto plan = cx->plan();
  ASSERT_EQ(plan.size(), 2U);
  ASSERT_EQ(plan[0].size(), 2U);
  EXPECT_EQ(plan[0][0].x1, kTileSide);
  EXPECT_EQ(plan[0][1].x0, kTileSide);
  EXPECT_EQ(plan[0][1].x1, wide);

  // The same user-space scene, placed by the transform alone.
  auto scene_at = [](double dx) {
    std::vector<Step> steps;
    Step clip;
    clip.kind = 2;
    clip.path.move_to({20.25, 2});
    clip.path.curve_to({140, -30}, {300, 80}, {280.5, 38});
    clip.path.close_path();
    steps.push_back(clip);
    Step layer;
    layer.kind = 3;
    layer.mix = Mix::multiply;
    layer.opacity = 0.75;
    steps.push_back(layer);
    Step fill;
    fill.path.move_to({10, 5});
    fill.path.curve_to({100, 60}, {200, -20}, {290, 35});
    fill.path.line_to({150, 39.5});
    fill.path.close_path();
    fill.paint = SolidPaint{{1, 0, 0.5, 0.75}};
    steps.push_back(fill);
    for (auto& st : steps) st.transform = Affine::translate({dx, 0});
    return steps;
  };
  std::vector<std::uint8_t> big(std::size_t{wide} * h * 4, 0);
  play(*cx, scene_at(x0));
  cx->render_into(big);
  auto small = render(narrow, h, 1, scene_at(0));
  std::size_t differing = 0, inked = 0;
  int worst = 0;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < narrow * 4; ++x) {
      auto a = big[(std::size_t{y} * wide + x0) * 4 + x], b = small[(std::size_t{y} * narrow) * 4 + x];
      differing += a != b;
      worst = std::max(worst, std::abs(int(a) - int(b)));
      inked += b != 0;
    }
  EXPECT_EQ(worst, 0);
  EXPECT_EQ(differing, 0U);
  EXPECT_GT(inked, 1000U);  // the scene does cross the seam
}

// A clip copies, masks and lays back the pixels of its path's box within the tile, and a layer's
// surface is its content's box: the same counted pixels on a small page and a large one.
TEST(RasterCost, ClipsAndLayersCostTheirOwnPixelsWhateverThePixmap) {
  const auto clip = geom::ellipse({20.5, 20.5, 30.5, 29.5}, 0.01);  // box grown by a pixel: 19..32 × 19..31
  std::vector<RasterStats> seen;
  for (std::uint32_t side : {500U, 2000U}) {
    auto cx = RasterContext::make(side, side, 0);
    ASSERT_TRUE(cx);
    cx->push_clip(clip, FillRule::non_zero);
    cx->set_paint(SolidPaint{{1, 0, 0, 1}});
    cx->fill_rect({0, 0, 100, 100});
    cx->pop();
    cx->push_layer(Composite::source_over, Mix::normal, 0.5);
    cx->fill_rect({40, 40, 48, 45});  // grown by a pixel: 39..49 × 39..46
    cx->pop();
    cx->push_layer(Composite::source_over, Mix::multiply, 0.5);
    cx->push_clip(clip, FillRule::non_zero);  // the layer holds what the clip shows, no more
    cx->fill_rect({0, 0, 1000, 1000});
    cx->pop();
    cx->pop();
    std::vector<std::uint8_t> px(std::size_t{side} * side * 4, 0);
    cx->render_into(px);
    const auto& s = cx->stats();
    EXPECT_EQ(s.clips, 2U) << side;
    EXPECT_EQ(s.clip_pixels_copied, 2U * 13 * 12) << side;
    EXPECT_EQ(s.clip_pixels_blended, 2U * 13 * 12) << side;
    EXPECT_EQ(s.layers, 2U) << side;
    EXPECT_EQ(s.layer_pixels, 10U * 7 + 13 * 12) << side;
    EXPECT_EQ(px[(std::size_t{25} * side + 25) * 4 + 0], 255) << side;  // red inside the clip
    EXPECT_EQ(px[(std::size_t{10} * side + 10) * 4 + 3], 0) << side;    // nothing outside it
    seen.push_back(s);
  }
  EXPECT_EQ(seen[0], seen[1]);
}

// Four bands of 25 rows: a clip or layer is drawn only by the bands it reaches, each over its own
// rows; one that misses them all costs nothing, nor does anything it holds.
TEST(RasterCost, ClipsAndLayersOutsideABandAreSkippedWithTheirContent) {
  auto cx = RasterContext::make(100, 100, 4);
  ASSERT_TRUE(cx);
  cx->set_paint(SolidPaint{{0, 0, 1, 1}});
  cx->push_clip(geom::rect_path({10, 5, 20, 15}), FillRule::non_zero);  // band 0: 9..21 × 4..16
  cx->fill_rect({0, 0, 100, 100});
  cx->pop();
  cx->push_clip(geom::rect_path({10, 20, 20, 30}), FillRule::non_zero);  // bands 0 and 1: 19..25, 25..31
  cx->fill_rect({0, 0, 100, 100});
  cx->pop();
  cx->push_clip(geom::rect_path({200, 20, 220, 30}), FillRule::non_zero);  // off the page
  cx->push_layer(Composite::source_over, Mix::normal, 0.5);
  cx->fill_rect({0, 0, 300, 100});
  cx->pop();
  cx->pop();
  cx->push_layer(Composite::source_over, Mix::normal, 0.5);  // band 3 alone: 29..41 × 79..91
  cx->fill_rect({30, 80, 40, 90});
  cx->pop();
  std::vector<std::uint8_t> px(100 * 100 * 4, 0);
  cx->render_into(px);
  const auto& s = cx->stats();
  EXPECT_EQ(s.clips, 3U);
  EXPECT_EQ(s.clips_skipped, 3U + 2U + 4U);
  EXPECT_EQ(s.clip_pixels_copied, 12U * 12 + 12U * 12);
  EXPECT_EQ(s.clip_pixels_blended, s.clip_pixels_copied);
  EXPECT_EQ(s.layers, 1U);
  EXPECT_EQ(s.layers_skipped, 3U);  // the one in the clip off the page is never reached
  EXPECT_EQ(s.layer_pixels, 12U * 12);
  auto alpha = [&](int x, int y) { return px[(std::size_t(y) * 100 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(15, 10), 255);
  EXPECT_EQ(alpha(15, 24), 255);
  EXPECT_EQ(alpha(15, 26), 255);
  EXPECT_NEAR(alpha(35, 85), 128, 1);
  EXPECT_EQ(alpha(5, 50), 0);
}

// A destination-in layer keeps the surface below only where its content is, so its small surface
// still clears everything else below it: the page, or within a clip only the clip's pixels.
TEST(RasterCost, ADestinationInLayerClearsAllOutsideItsContent) {
  for (std::uint16_t threads : {0, 4}) {
    auto cx = RasterContext::make(40, 40, threads);
    ASSERT_TRUE(cx);
    std::vector<std::uint8_t> px(40 * 40 * 4, 255);  // opaque white
    cx->push_clip(geom::rect_path({0, 0, 20, 40}), FillRule::non_zero);
    cx->push_layer(Composite::destination_in, Mix::normal, 1);
    cx->set_paint(SolidPaint{{0, 0, 0, 0.5}});
    cx->fill_rect({5, 5, 10, 10});
    cx->pop();
    cx->pop();
    cx->render_into(px);
    EXPECT_EQ(cx->stats().layer_pixels, 7U * 7) << threads;  // over one band or two
    auto alpha = [&](int x, int y) { return px[(std::size_t(y) * 40 + x) * 4 + 3]; };
    EXPECT_NEAR(alpha(7, 7), 128, 1) << threads;  // kept at the content's alpha
    EXPECT_EQ(alpha(2, 30), 0) << threads;    // cleared within the clip
    EXPECT_EQ(alpha(15, 2), 0) << threads;
    EXPECT_EQ(alpha(30, 30), 255) << threads;  // the clip keeps the rest
    EXPECT_EQ(alpha(25, 2), 255) << threads;
  }
}

TEST(RasterContext, RefusesEmptyAndOversizedRastersBeforeAllocating) {
  struct Case {
    std::uint32_t w, h;
    bool ok;
  };
  for (auto c : {Case{0, 10, false}, Case{10, 0, false}, Case{60000, 60000, false}, Case{1 << 15, 1 << 14, true},
                 Case{(1 << 15) + 1, 1 << 14, false}, Case{1, 1, true}}) {
    auto cx = RasterContext::make(c.w, c.h, 2);
    EXPECT_EQ(cx.has_value(), c.ok) << c.w << "×" << c.h;
    if (!cx) {
      EXPECT_NE(cx.error().find(std::to_string(c.w) + "×" + std::to_string(c.h)), std::string::npos) << cx.error();
    }
  }
}

TEST(RasterContext, DrawsPremultipliedRgbaAndMixesLayers) {
  // Half-transparent red over opaque blue background, then a multiply layer of opaque green.
  auto cx = RasterContext::make(4, 2, 0);
  ASSERT_TRUE(cx);
  std::vector<std::uint8_t> px(4 * 2 * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i + 2] = px[i + 3] = 255;  // opaque blue, RGBA
  cx->set_paint(SolidPaint{{1, 0, 0, 0.5}});
  cx->fill_rect({0, 0, 2, 2});
  cx->push_layer(Composite::source_over, Mix::multiply, 1);
  cx->set_paint(SolidPaint{{0, 1, 0, 1}});
  cx->fill_rect({1, 0, 3, 2});
  cx->pop();
  cx->render_into(px);
  auto at = [&](int x) { return std::vector<int>(px.begin() + x * 4, px.begin() + x * 4 + 4); };
  EXPECT_EQ(at(0), (std::vector<int>{128, 0, 127, 255}));  // red over blue, premultiplied
  EXPECT_EQ(at(1), (std::vector<int>{0, 0, 0, 255}));      // green multiplies red-blue to black
  EXPECT_EQ(at(2), (std::vector<int>{0, 0, 0, 255}));      // green times blue
  EXPECT_EQ(at(3), (std::vector<int>{0, 0, 255, 255}));    // untouched
}

TEST(RasterContext, MasksPaintTheirCoverageAtWholePixelsUnderThePaintTransformOnly) {
  auto m = CoverageMask::blank(3, 2);
  EXPECT_EQ(m.stride, 4u);
  const std::uint8_t cov[2][3] = {{255, 128, 0}, {64, 255, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) m.alpha[y * m.stride + x] = cov[y][x];
  const auto mask = std::make_shared<const CoverageMask>(m);
  for (std::uint16_t threads : {0, 2}) {
    auto cx = RasterContext::make(6, 2, threads);
    ASSERT_TRUE(cx);
    cx->set_transform(Affine::scale(3));  // not applied to masks
    cx->set_paint(SolidPaint{{1, 0, 0, 1}});
    cx->fill_mask(mask, 1, 0);
    std::vector<std::uint8_t> px(6 * 2 * 4, 0);
    cx->render_into(px);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) {
        const int want = x >= 1 && x < 4 ? cov[y][x - 1] : 0;
        EXPECT_EQ(px[(y * 6 + x) * 4 + 3], want) << threads << " threads at " << x << "," << y;
        EXPECT_EQ(px[(y * 6 + x) * 4], want) << threads << " threads at " << x << "," << y;
      }
  }
  // Red at paint x = 0 to blue at 6, padded; moved 2 px right, pixel 1 lies before the start.
  auto cx = RasterContext::make(6, 1, 0);
  cx->set_paint_transform(Affine::translate({2, 0}));
  cx->set_gradient(LinearPaint{{0, 0}, {6, 0}, {}, {}}, {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}});
  auto full = CoverageMask::blank(6, 1);
  std::fill(full.alpha.begin(), full.alpha.end(), 255);
  cx->fill_mask(std::make_shared<const CoverageMask>(full), 0, 0);
  std::vector<std::uint8_t> px(6 * 4, 0);
  cx->render_into(px);
  EXPECT_EQ(px[4 * 1], 255);
  EXPECT_EQ(px[4 * 1 + 2], 0);
  EXPECT_NEAR(px[4 * 5 + 2], 255 * 3.5 / 6, 3);  // unmoved it would be 5.5 / 6 of the way

  auto bad = m;
  bad.stride = 3;
  EXPECT_THROW(cx->fill_mask(std::make_shared<const CoverageMask>(bad), 0, 0), base::Fault);
  bad = m;
  bad.alpha.pop_back();
  EXPECT_THROW(cx->fill_mask(std::make_shared<const CoverageMask>(bad), 0, 0), base::Fault);
  EXPECT_TRUE(CoverageMask::blank(0, 5).alpha.empty());
}

TEST(RasterContext, RecordingIsDroppedAfterRenderingAndMisuseIsAFault) {
  auto image = std::make_shared<PremulImage>(PremulImage{1, 1, {255, 255, 255, 255}});
  auto cx = RasterContext::make(3, 3, 2);
  ASSERT_TRUE(cx);
  cx->set_paint(ImagePaint{image});
  cx->set_paint_transform(Affine::scale(3));
  cx->fill_rect({0, 0, 3, 3});
  EXPECT_EQ(image.use_count(), 2);  // held by the recording
  std::vector<std::uint8_t> px(36, 0);
  cx->render_into(px);
  EXPECT_EQ(image.use_count(), 1);
  EXPECT_EQ(px[16], 255);  // centre pixel painted
  std::vector<std::uint8_t> again(36, 0);
  cx->render_into(again);
  EXPECT_EQ(again, std::vector<std::uint8_t>(36, 0));

  EXPECT_THROW(cx->pop(), base::Fault);
  EXPECT_THROW(cx->push_layer(Composite::xor_, Mix::screen, 1), base::Fault);
  EXPECT_THROW(cx->render_into(std::span<std::uint8_t>(px).first(35)), base::Fault);
  EXPECT_THROW(cx->set_paint(ImagePaint{std::make_shared<PremulImage>(PremulImage{2, 2, {0}})}), base::Fault);
}

TEST(RasterBlur, BoxSizesFollowTheDeviationAndStopAtTheLargest) {
  struct Case {
    double deviation;
    std::uint32_t size, reach;
  };
  // Odd sizes: three centred boxes; even: left, right, then a centred one a pixel wider.
  for (auto c : {Case{0, 0, 0}, Case{-3, 0, 0}, Case{0.5, 1, 0}, Case{1, 2, 2}, Case{2, 4, 5}, Case{3, 6, 8},
                 Case{10, 19, 27}, Case{504, 948, 3 * 474 - 1}, Case{kMaxBlurDeviation, 963, 3 * 481},
                 Case{kMaxBlurDeviation * 2, 963, 3 * 481}}) {
    auto b = box_blur(c.deviation);
    EXPECT_EQ(b.size, c.size) << c.deviation;
    EXPECT_EQ(b.reach, c.reach) << c.deviation;
    EXPECT_LE(b.reach, 3 * std::max(c.deviation, 0.0)) << c.deviation;
    std::uint32_t before = 0, after = 0;
    for (auto p : b.passes) before += p.before, after += p.after;
    EXPECT_EQ(before, after) << "the passes together are centred";
  }
  auto even = box_blur(2).passes;
  EXPECT_EQ(even[0].before, 2U);
  EXPECT_EQ(even[0].after, 1U);
  EXPECT_EQ(even[1].before, 1U);
  EXPECT_EQ(even[2].after, 2U);
}

std::vector<std::uint8_t> draw_filtered(std::uint32_t w, std::uint32_t h, std::uint16_t threads, const Filter& filter,
                                        const Rgba& paint, const BezPath& shape) {
  auto cx = RasterContext::make(w, h, threads);
  EXPECT_TRUE(cx);
  cx->push_layer(Composite::source_over, Mix::normal, 1, filter);
  cx->set_paint(SolidPaint{paint});
  cx->fill_path(shape, FillRule::non_zero);
  cx->pop();
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4, 0);
  cx->render_into(px);
  return px;
}

TEST(RasterBlur, SeesWhatLiesPastTheCanvasAndSpreadsSymmetrically) {
  // An opaque rectangle larger than the canvas stays opaque at the canvas edge once blurred.
  auto cover = draw_filtered(40, 30, 3, Blur{5}, {0, 0, 0, 1}, geom::rect_path({-50, -50, 90, 80}));
  for (std::size_t i = 3; i < cover.size(); i += 4) ASSERT_EQ(cover[i], 255) << "pixel " << i / 4;

  // A centred square spreads alike on all four sides (rows are blurred before columns, and each
  // pass rounds, so across the diagonal by a level at most), reaches no further than the box
  // reach, and keeps its ink (up to the rounding of six passes). The boxes are odd (7 pixels), so
  // mirrored pixels see mirrored windows.
  const std::uint32_t n = 61;
  ASSERT_EQ(box_blur(3.5).size, 7U);
  auto px = draw_filtered(n, n, 0, Blur{3.5}, {1, 1, 1, 1}, geom::rect_path({25, 25, 36, 36}));
  auto a = [&](std::uint32_t x, std::uint32_t y) { return int(px[(std::size_t{y} * n + x) * 4 + 3]); };
  long ink = 0;
  const std::uint32_t reach = box_blur(3.5).reach;
  for (std::uint32_t y = 0; y < n; ++y)
    for (std::uint32_t x = 0; x < n; ++x) {
      ASSERT_EQ(a(x, y), a(n - 1 - x, y)) << x << "," << y;
      ASSERT_EQ(a(x, y), a(x, n - 1 - y)) << x << "," << y;
      ASSERT_LE(std::abs(a(x, y) - a(y, x)), 1) << x << "," << y;
      bool inside = x + reach >= 25 && x < 36 + reach && y + reach >= 25 && y < 36 + reach;
      if (!inside) {
        ASSERT_EQ(a(x, y), 0) << x << "," << y;
      }
      ink += a(x, y);
    }
  EXPECT_LT(a(30, 30), 255);
  EXPECT_GT(a(25 - reach, 30), 0);
  EXPECT_NEAR(double(ink), 121.0 * 255, 121.0 * 255 * 0.05);
}

TEST(RasterBlur, DropShadowIsTheBlurredCoverageInItsColour) {
  BezPath shape;
  shape.move_to({6.5, 4});
  shape.curve_to({40, -10}, {50, 40}, {20.25, 33});
  shape.close_path();
  // Unblurred, the shadow is the shape's coverage in the shadow colour, whatever the paint's colour.
  EXPECT_EQ(draw_filtered(48, 40, 2, DropShadow{{0, 0, 1, 1}, 0}, {1, 0.5, 0, 1}, shape),
            draw_filtered(48, 40, 2, {}, {0, 0, 1, 1}, shape));
  // Its alpha is the layer's alpha: a paint at a quarter gives a quarter of the shadow.
  auto faint = draw_filtered(48, 40, 2, DropShadow{{0, 0, 1, 1}, 0}, {1, 0.5, 0, 0.25}, shape);
  EXPECT_EQ(faint[(20 * 48 + 25) * 4 + 3], 64);
  EXPECT_EQ(faint[(20 * 48 + 25) * 4 + 2], 64);
  // Blurred, it is an opaque paint of that colour blurred (each premultiplied channel equals alpha).
  auto shadow = draw_filtered(48, 40, 2, DropShadow{{1, 0, 0, 1}, 2.5}, {0, 1, 0, 1}, shape);
  EXPECT_EQ(shadow, draw_filtered(48, 40, 2, Blur{2.5}, {1, 0, 0, 1}, shape));
  EXPECT_NE(shadow, draw_filtered(48, 40, 2, DropShadow{{1, 0, 0, 1}, 0}, {0, 1, 0, 1}, shape));
  // A transform's scale scales the deviation.
  auto cx = RasterContext::make(48, 40, 0);
  ASSERT_TRUE(cx);
  cx->set_transform(Affine::scale(2));
  cx->push_layer(Composite::source_over, Mix::normal, 1, DropShadow{{1, 0, 0, 1}, 1.25});
  cx->set_transform({});
  cx->set_paint(SolidPaint{{0, 1, 0, 1}});
  cx->fill_path(shape, FillRule::non_zero);
  std::vector<std::uint8_t> px(48 * 40 * 4, 0);
  cx->render_into(px);
  EXPECT_EQ(px, shadow);
}

}  // namespace
}  // namespace vt::render
