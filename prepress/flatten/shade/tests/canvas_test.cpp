/*
 * Exercises the ink raster: creating it over an area, turning paths into pixel coverage, and
 * painting solids, gradients, images and groups into it. A canvas is made for a page area at a
 * scale, drawing calls change it in order, and the tests read back two row-major buffers: data,
 * with one float per ink channel already multiplied by opacity, and alpha, with one float per
 * pixel. Coverage and extended gradients are compared with cairo within tolerances; other results
 * are checked against values worked out by hand. The last test moves a tree of items and needs no
 * canvas.
 */
#include "prepress/flatten/shade/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "prepress/flatten/shade/tests/cairo_oracle.h"

namespace vt::prepress::flatten::shade {
namespace {

using ::vt::geom::Affine;
using ::vt::geom::BezPath;
using ::vt::geom::Point;
using ::vt::geom::Rect;

BezPath box(double x0, double y0, double x1, double y1) { return ::vt::geom::rect_path({x0, y0, x1, y1}); }

// The four process inks hold ids 0 to 3, so this first spot becomes channel 4. A canvas made with
// this set has five floats per pixel, which is why the tests that use it index data in steps of 5.
InkSet with_spot() {
  InkSet inks;
  inks.add(Spot{"Orange", CmykSpot{{0, 0.5f, 1, 0}}});
  return inks;
}

FillItem solid_fill(BezPath path, InkColor color, OverprintFlags op = {}) {
  return FillItem{std::move(path), Solid{std::move(color)}, FillRule::non_zero, op};
}

TEST(Canvas, SizeIsTheAreaAtTheScaleRoundedUp) {
  const InkSet inks;
  EXPECT_FALSE(Canvas::create({0, 0, 0, 1}, inks, 1));
  EXPECT_FALSE(Canvas::create({0, 0, 1, 1}, inks, std::nan("")));
  // The extent times the scale is 1e310, past the largest double, so the size becomes infinite and
  // must be refused before it is converted to a pixel count.
  EXPECT_FALSE(Canvas::create({0, 0, 1e300, 1e300}, inks, 1e10));
  const auto one = Canvas::create({0, 0, 0.4, 1}, inks, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->width(), 1u);
  const auto c = Canvas::create({0, 0, 2.2, 1}, inks, 1);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->width(), 3u);
  EXPECT_EQ(c->height(), 1u);
  EXPECT_EQ(c->channels(), 4u);
  // Row 0 lies at the area's minimum y.
  const auto d = Canvas::create({10, 20, 14, 24}, inks, 2);
  ASSERT_TRUE(d);
  // At scale 2 a pixel is 0.5 units wide, so the first centre lies 0.25 units in from the corner
  // (10, 20).
  const Point p = d->center(0, 0);
  EXPECT_DOUBLE_EQ(p.x, 10.25);
  EXPECT_DOUBLE_EQ(p.y, 20.25);
  EXPECT_TRUE(d->sample({10.1, 20.1}));
  EXPECT_FALSE(d->sample({9.9, 20.1}));
  // The area is half-open: its minimum edge belongs to pixel 0, while x = 14 would be column (14 -
  // 10) * 2 = 8 of a canvas with columns 0 to 7.
  EXPECT_FALSE(d->sample({14.0, 20.1}));
}

TEST(Canvas, CoverageOfAlignedAndHalfPixelEdges) {
  const InkSet inks;
  auto c = Canvas::create({0, 0, 8, 4}, inks, 1);
  ASSERT_TRUE(c);
  const auto cov = c->coverage(box(2, 0, 6, 4), false);
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t col = 0; col < 8; ++col)
      EXPECT_FLOAT_EQ(cov[r * 8 + col], col >= 2 && col < 6 ? 1.0f : 0.0f) << col << "," << r;
  // The left edge at 2.5 cuts column 2 in half. Column 3 stays full and column 1 empty, which
  // shows that the partial amount does not leak into its neighbours.
  const auto half = c->coverage(box(2.5, 0, 6, 4), false);
  EXPECT_FLOAT_EQ(half[2], 0.5f);
  EXPECT_FLOAT_EQ(half[3], 1.0f);
  EXPECT_FLOAT_EQ(half[1], 0.0f);
}

TEST(Canvas, FillRulesAndOpenSubpaths) {
  const InkSet inks;
  auto c = Canvas::create({0, 0, 10, 10}, inks, 1);
  ASSERT_TRUE(c);
  // The squares overlap from 3 to 6, so pixel (4, 4) has winding number 2: painted under non-zero,
  // a hole under even-odd. Pixel (1, 1) lies in the first square alone and is painted under either
  // rule.
  BezPath two = box(0, 0, 6, 6);
  two.extend(box(3, 3, 9, 9));
  EXPECT_FLOAT_EQ(c->coverage(two, false)[4 * 10 + 4], 1.0f);
  EXPECT_FLOAT_EQ(c->coverage(two, true)[4 * 10 + 4], 0.0f);
  EXPECT_FLOAT_EQ(c->coverage(two, true)[1 * 10 + 1], 1.0f);
  // No close_path here on purpose: filling has to join the last point (0, 4) back to the start,
  // giving exactly the coverage of the closed square.
  BezPath open;
  open.move_to({0, 0});
  open.line_to({4, 0});
  open.line_to({4, 4});
  open.line_to({0, 4});
  const auto o = c->coverage(open, false);
  EXPECT_EQ(o, c->coverage(box(0, 0, 4, 4), false));
  EXPECT_FLOAT_EQ(o[2 * 10 + 2], 1.0f);
}

TEST(Canvas, CoverageMatchesCairo) {
  const InkSet inks;
  auto c = Canvas::create({0, 0, 64, 48}, inks, 1);
  ASSERT_TRUE(c);
  // Pixel-aligned rectangles: exact.
  for (const auto& r : {Rect{3, 4, 20, 30}, Rect{0, 0, 64, 48}, Rect{-5, 10, 70, 11}, Rect{40, 40, 41, 60}}) {
    // Two of these rectangles overhang the canvas, one to the left and right, one past the bottom
    // row at 48. They check that clipping to the raster keeps whole-pixel coverage exact.
    const BezPath p = box(r.x0, r.y0, r.x1, r.y1);
    EXPECT_EQ(c->coverage(p, false), testing::cairo_coverage(p, c->transform(), 64, 48, false));
  }
  // Curves, overlaps and both rules: close on average.
  std::mt19937 rng(7);
  // The range passes both sides of the 64-pixel width, so many shapes are cut by the border. The
  // fixed seed above keeps the rounds repeatable with the same standard library.
  std::uniform_real_distribution<double> at(-8, 72);
  for (int round = 0; round < 20; ++round) {
    BezPath p;
    for (int sub = 0; sub < 3; ++sub) {
      // Scaling by 0.7 turns the range into -5.6 to 50.4, which suits the 48 rows.
      const Point centre{at(rng), at(rng) * 0.7};
      p.extend(::vt::geom::circle(centre, 3 + std::abs(at(rng)) / 3, 0.01));
      p.move_to({at(rng), at(rng)});
      p.curve_to({at(rng), at(rng)}, {at(rng), at(rng)}, {at(rng), at(rng)});
      p.line_to({at(rng), at(rng)});
      p.close_path();
    }
    for (const bool even_odd : {false, true}) {
      const auto ours = c->coverage(p, even_odd);
      const auto ref = testing::cairo_coverage(p, c->transform(), 64, 48, even_odd);
      double diff = 0;
      for (std::size_t i = 0; i < ours.size(); ++i) {
        ASSERT_GE(ours[i], 0.0f);
        ASSERT_LE(ours[i], 1.0f + 1e-6f);
        diff += std::abs(ours[i] - ref[i]);
      }
      // The two rasterizers may differ noticeably on single edge pixels, so the bound is on the
      // mean over the canvas: 0.02 is about 5 of 255 levels.
      EXPECT_LE(diff / double(ours.size()), 0.02) << round << " " << even_odd;
    }
  }
}

TEST(Canvas, CoverageOfASmallPathIsItsWindowOnly) {
  const InkSet inks;
  auto c = Canvas::create({0, 0, 4096, 4096}, inks, 1);
  ASSERT_TRUE(c);
  const BezPath p = ::vt::geom::circle({100.5, 2000.25}, 10, 0.01);
  // The circle spans x 90.5 to 110.5 and y 1990.25 to 2010.25, so the window starts at the floors,
  // 90 and 1990, and needs 21 cells each way. The limit of 22 leaves one to spare. A buffer of the
  // whole canvas would hold 16.7 million cells for a shape of about 314.
  const CoverageWindow w = c->coverage_window(p, false);
  EXPECT_EQ(w.x0, 90u);
  EXPECT_EQ(w.y0, 1990u);
  EXPECT_LE(w.width, 22u);
  EXPECT_LE(w.height, 22u);
  // The same values as over the whole canvas, against cairo's fill of it.
  const auto whole = testing::cairo_coverage(p, c->transform(), 4096, 4096, false);
  double ours = 0, ref = 0;
  for (std::size_t r = 0; r < 4096; ++r)
    for (std::size_t col = 0; col < 4096; ++col) {
      // Window values are indexed from the window's own corner, so the canvas position has to be
      // reduced by x0 and y0. Outside it cairo must have painted nothing, otherwise the window cut
      // off part of the shape.
      const bool inside = col >= w.x0 && col < w.x0 + w.width && r >= w.y0 && r < w.y0 + w.height;
      if (inside) ours += w.values[(r - w.y0) * w.width + col - w.x0];
      else ASSERT_EQ(whole[r * 4096 + col], 0.0f);
      ref += whole[r * 4096 + col];
    }
  EXPECT_NEAR(ours, ref, ref * 0.02);
}

TEST(Canvas, DenseColourUnderOverprint) {
  const Tints cyan0_black1{{{0, 0.0f}, {3, 1.0f}}};
  struct Case {
    OverprintFlags op;
    // One entry per channel: true where the paint replaces what lies beneath, false where it
    // leaves it alone. The value at a false entry has no effect on the canvas.
    std::vector<bool> set;
  };
  // With the third flag on, a process tint of 0 counts as absent, so ink 0 is kept; with it off,
  // the listed 0 knocks out. The last case shows that the third flag does nothing when the first
  // two are off: all five channels are replaced, the unlisted ones by 0.
  for (const auto& [op, set] : std::vector<Case>{
           {{true, true, true}, {false, false, false, true, false}},
           {{true, true, false}, {true, false, false, true, false}},
           {{false, false, true}, {true, true, true, true, true}},
       }) {
    const auto d = Canvas::dense(5, cyan0_black1, op);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->set, set);
    EXPECT_EQ(d->values, (std::vector<float>{0, 0, 0, 1, 0}));
  }
  // A spot in the list keeps the process zeros knocking out.
  const auto spot = Canvas::dense(5, Tints{{{0, 0.0f}, {4, 1.0f}}}, {true, true, true});
  EXPECT_EQ(spot->set, (std::vector<bool>{true, false, false, false, true}));
  // All paints each channel with the same tint, and 1.5 is clamped to 1.
  const auto all = Canvas::dense(5, All{1.5f}, {});
  EXPECT_EQ(all->values, std::vector<float>(5, 1.0f));
  EXPECT_FALSE(Canvas::dense(5, NoInk{}, {}));
  // Ids past the channels are ignored.
  EXPECT_EQ(Canvas::dense(4, Tints{{{9, 1.0f}}}, {true, true, false})->set, std::vector<bool>(4, false));
}

TEST(Canvas, OverprintKeepsOrKnocksOutWhatLiesBeneath) {
  const InkSet inks = with_spot();
  auto c = Canvas::create({0, 0, 2, 1}, inks, 1);
  ASSERT_TRUE(c);
  // Lays 0.5 in all five channels under both pixels, so a kept channel reads 0.5 and a knocked-out
  // one reads 0. The left pixel is then overprinted and the right one is not.
  std::vector<Item> items{solid_fill(box(0, 0, 2, 1), All{0.5f})};
  items.push_back(solid_fill(box(0, 0, 1, 1), Tints{{{0, 0.0f}, {3, 1.0f}}}, {true, true, true}));
  items.push_back(solid_fill(box(1, 0, 2, 1), Tints{{{0, 0.0f}, {3, 1.0f}}}, {false, false, true}));
  c->draw(items);
  const auto d = c->data();
  EXPECT_EQ(std::vector<float>(d.begin(), d.begin() + 5), (std::vector<float>{0.5f, 0.5f, 0.5f, 1, 0.5f}));
  EXPECT_EQ(std::vector<float>(d.begin() + 5, d.end()), (std::vector<float>{0, 0, 0, 1, 0}));
}

// The tint of ink 0 runs from 0 to 1 with the gradient parameter, so where the result is opaque
// channel 0 can be read directly as that parameter.
Gradient ramp(GradientShape shape, std::array<bool, 2> extend) {
  return Gradient{{{0.0f, Tints{{{0, 0.0f}}}}, {1.0f, Tints{{{0, 1.0f}}}}}, std::move(shape), extend};
}

TEST(Canvas, LinearGradientWithoutExtensionLeavesBothSidesEmpty) {
  const InkSet inks;
  auto c = Canvas::create({0, 0, 10, 1}, inks, 1);
  ASSERT_TRUE(c);
  // The axis runs from x = 2 to x = 8, so the centres 2.5 to 7.5 are painted. Column 5 has its
  // centre at 5.5 and parameter 3.5 / 6 = 0.583.
  c->fill(box(0, 0, 10, 1), false, ramp(LinearShape{2, 0, 8, 0, {}}, {false, false}), {}, {}, 1);
  const auto a = c->alpha();
  for (std::size_t col = 0; col < 10; ++col) EXPECT_EQ(a[col], col >= 2 && col < 8 ? 1.0f : 0.0f) << col;
  EXPECT_NEAR(c->data()[5 * 4], (5.5 - 2) / 6, 1e-6);
  // A single stop paints its colour wherever the gradient paints.
  auto one = Canvas::create({0, 0, 10, 1}, inks, 1);
  // Only the start is extended, so columns 0 to 7 take the colour, including those before the
  // axis, and column 9 beyond its end stays empty. The stop's own position, 0.3, makes no
  // difference.
  one->fill(box(0, 0, 10, 1), false, Gradient{{{0.3f, Tints{{{1, 0.7f}}}}}, LinearShape{2, 0, 8, 0, {}}, {true, false}},
            {}, {}, 1);
  for (std::size_t col = 0; col < 8; ++col) EXPECT_FLOAT_EQ(one->data()[col * 4 + 1], 0.7f) << col;
  EXPECT_EQ(one->alpha()[9], 0.0f);
}

TEST(Canvas, ConcentricRadialPaintsTheDistance) {
  const InkSet inks;
  auto c = Canvas::create({-10, -10, 10, 10}, inks, 1);
  ASSERT_TRUE(c);
  // A start circle of radius 0 and an end circle of radius 8 share a centre, so the parameter at a
  // pixel is its distance from the origin divided by 8. Without extension everything past 8 stays
  // unpainted.
  c->fill(box(-10, -10, 10, 10), false, ramp(RadialShape{0, 0, 0, 0, 0, 8, {}}, {false, false}), {}, {}, 1);
  for (std::size_t r = 0; r < 20; ++r)
    for (std::size_t col = 0; col < 20; ++col) {
      const Point p = c->center(col, r);
      const double dist = std::hypot(p.x, p.y);
      const std::size_t i = r * 20 + col;
      if (dist > 8) {
        EXPECT_EQ(c->alpha()[i], 0.0f);
      } else {
        EXPECT_NEAR(c->data()[i * 4], dist / 8, 1e-5);
      }
    }
}

TEST(Canvas, PadGradientsMatchCairo) {
  const InkSet inks;
  const int w = 60, h = 40;
  struct Case {
    GradientShape shape;
    std::vector<double> cairo;
  };
  // Has scale, shear and offset at once, so applying the shape's transform in the wrong direction
  // or order would show as a colour difference.
  const Affine skew{1.2, 0.3, -0.2, 0.9, 3, 2};
  // Where the centres lie further apart than the radii differ, the extended circles cover a cone
  // and part of the plane stays unpainted. The shape {20, 15, 2, 38, 22, 15} is one: the distance
  // is 19.3 and the radii differ by 13.
  for (const auto& [shape, ref] : std::vector<Case>{
           {LinearShape{5, 5, 50, 30, {}}, {5, 5, 50, 30}},
           {LinearShape{5, 5, 40, 20, skew}, {5, 5, 40, 20}},
           {RadialShape{20, 15, 2, 30, 18, 12, skew}, {20, 15, 2, 30, 18, 12}},
           {RadialShape{30, 20, 0, 30, 20, 18, {}}, {30, 20, 0, 30, 20, 18}},
           {RadialShape{20, 15, 2, 38, 22, 15, {}}, {20, 15, 2, 38, 22, 15}},
           {RadialShape{10, 10, 8, 50, 30, 4, {}}, {10, 10, 8, 50, 30, 4}},
       }) {
    auto c = Canvas::create({0, 0, double(w), double(h)}, inks, 1);
    ASSERT_TRUE(c);
    c->fill(box(0, 0, w, h), false, ramp(shape, {true, true}), {}, {}, 1);
    const Affine m = std::visit([](const auto& sh) { return sh.transform; }, shape);
    const auto cairo = testing::cairo_gradient(std::holds_alternative<LinearShape>(shape), ref, w, h, m);
    int compared = 0, disagree = 0;
    for (std::size_t i = 0; i < cairo.red.size(); ++i) {
      const bool ours_painted = c->alpha()[i] > 0;
      // A negative red marks a pixel cairo left unpainted. The two may part ways on a cone's
      // border, so such pixels are counted rather than failed, up to 1 % of the 2400.
      if (ours_painted != (cairo.red[i] >= 0)) {
        ++disagree;
        continue;
      }
      if (!ours_painted) continue;
      ++compared;
      EXPECT_LE(std::abs(int(byte(c->data()[i * 4])) - cairo.red[i]), 1) << i;
    }
    // Guards against passing on nothing: at least a quarter of the pixels must have been painted
    // by both and had their colours compared.
    EXPECT_GT(compared, w * h / 4);
    EXPECT_LE(disagree, w * h / 100);
  }
}

TEST(Canvas, ImagesMapTheirSpaceToInks) {
  const InkSet inks = with_spot();
  auto c = Canvas::create({0, 0, 2, 2}, inks, 1);
  ASSERT_TRUE(c);
  c->fill(box(0, 0, 2, 2), false, Solid{All{0.4f}}, {}, {}, 1);
  ImageItem gray;
  gray.space = GraySpace{};
  gray.samples = Bytes({0, 64, 128, 255});
  gray.width = 2;
  gray.height = 2;
  // An image fills the unit square of its own space, so scaling by 2 makes its 2 x 2 samples fall
  // one to a pixel on this canvas.
  gray.transform = Affine::scale(2);
  gray.overprint.fill = true;
  c->draw(std::vector<Item>{gray});
  for (std::size_t i = 0; i < 4; ++i) {
    const auto px = c->data().subspan(i * 5, 5);
    EXPECT_FLOAT_EQ(px[0], 0);
    EXPECT_FLOAT_EQ(px[2], 0);
    // Gray is light and ink is dark, so the sample is inverted into black: 64 gives 1 - 64 / 255 =
    // 0.749. The other process inks are written as 0 even under overprint, replacing the 0.4
    // below.
    EXPECT_NEAR(px[3], 1 - (*gray.samples)[i] / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(px[4], 0.4f);  // the spot beneath stays under overprint
  }
  // An RGB image is not drawn; an ink list writes its inks.
  ImageItem rgb = gray;
  rgb.space = RgbSpace{};
  rgb.samples = Bytes(std::vector<std::uint8_t>(12, 0));
  ImageItem spot = gray;
  // Samples are interleaved in list order, two bytes per pixel. Id 9 is not in the ink set, so its
  // byte is stepped over and not written; ink 4 reads 255, 0, 51, 255, and 51 / 255 is the 0.2
  // checked below.
  spot.space = InkList{{4, 9}};
  spot.samples = Bytes({255, 255, 0, 0, 51, 0, 255, 0});
  spot.overprint.fill = false;
  auto d = Canvas::create({0, 0, 2, 2}, inks, 1);
  d->draw(std::vector<Item>{rgb});
  EXPECT_EQ(d->alpha()[0], 0.0f);
  d->draw(std::vector<Item>{spot});
  EXPECT_FLOAT_EQ(d->data()[4], 1.0f);
  EXPECT_FLOAT_EQ(d->data()[2 * 5 + 4], 0.2f);
  EXPECT_EQ(d->alpha()[3], 1.0f);
  // A short sample buffer leaves the pixels it does not reach.
  ImageItem short_samples = gray;
  short_samples.samples = Bytes({10, 20});
  auto e = Canvas::create({0, 0, 2, 2}, inks, 1);
  e->draw(std::vector<Item>{short_samples});
  EXPECT_EQ(std::vector<float>(e->alpha().begin(), e->alpha().end()), (std::vector<float>{1, 1, 0, 0}));
}

TEST(Canvas, IntoImageKeepsAlphaOnlyWhenNeeded) {
  const InkSet inks;
  auto c = Canvas::create({0, 0, 2, 1}, inks, 1);
  c->fill(box(0, 0, 2, 1), false, Solid{Tints{{{1, 0.5f}}}}, {}, {}, 1);
  // Converting consumes the canvas, hence the move. Since both pixels are opaque no alpha plane is
  // made, and the tint 0.5 becomes 127.5, rounded to 128.
  const ImageItem opaque = std::move(*c).into_image({});
  EXPECT_FALSE(opaque.alpha);
  EXPECT_EQ(*opaque.samples, (std::vector<std::uint8_t>{0, 128, 0, 0, 0, 128, 0, 0}));
  EXPECT_EQ(std::get<InkList>(opaque.space).inks, (std::vector<InkId>{0, 1, 2, 3}));
  auto d = Canvas::create({10, 20, 13, 21}, inks, 2);
  // One unit at scale 2 is two columns, so columns 0 and 1 get opacity 0.5 and columns 2 to 5 stay
  // empty. That mixture is what makes the alpha plane necessary.
  d->fill(box(10, 20, 11, 21), false, Solid{Tints{{{3, 1.0f}}}}, {}, {}, 0.5f);
  const ImageItem part = std::move(*d).into_image({true, true, false});
  ASSERT_TRUE(part.alpha);
  EXPECT_EQ((**part.alpha)[0], 128);
  EXPECT_EQ((**part.alpha)[2], 0);
  EXPECT_EQ((*part.samples)[3], 255);  // unpremultiplied
  EXPECT_EQ((*part.samples)[2 * 4 + 3], 0);
  EXPECT_EQ(part.width, 6u);
  EXPECT_EQ(part.height, 2u);
  EXPECT_TRUE(part.overprint.fill);
  // The image's transform carries the unit square onto the canvas area, so its far corner must
  // land on (13, 21).
  const Point far = part.transform.apply({1, 1});
  EXPECT_DOUBLE_EQ(far.x, 13);
  EXPECT_DOUBLE_EQ(far.y, 21);
  EXPECT_DOUBLE_EQ(part.transform.apply({0, 0}).x, 10);
}

TEST(Canvas, GroupOpacityAppliesToEachMemberAndClipMasks) {
  const InkSet inks;
  auto c = Canvas::create({0, 0, 3, 1}, inks, 1);
  GroupItem g;
  g.opacity = 0.5f;
  g.items.push_back(solid_fill(box(0, 0, 2, 1), Tints{{{2, 1.0f}}}));
  g.items.push_back(solid_fill(box(1, 0, 3, 1), Tints{{{2, 1.0f}}}));
  c->draw(std::vector<Item>{g});
  EXPECT_FLOAT_EQ(c->data()[0 * 4 + 2], 0.5f);
  // Both members cover this pixel, each at 0.5: 0.5 + 0.5 * (1 - 0.5) = 0.75. Compositing the
  // group as a whole and then fading it would give 0.5.
  EXPECT_FLOAT_EQ(c->data()[1 * 4 + 2], 0.75f);
  EXPECT_FLOAT_EQ(c->data()[2 * 4 + 2], 0.5f);
  GroupItem clipped;
  // Nested clips multiply. Pixel 1 is half inside the outer clip, which ends at 1.5, and fully
  // inside the inner one, giving 0.5; pixels 0 and 2 are each shut out by one of the two.
  clipped.clip = box(0, 0, 1.5, 1);
  GroupItem inner;
  inner.clip = box(1, 0, 3, 1);
  inner.items.push_back(solid_fill(box(0, 0, 3, 1), Tints{{{0, 1.0f}}}));
  clipped.items.push_back(inner);
  auto d = Canvas::create({0, 0, 3, 1}, inks, 1);
  d->draw(std::vector<Item>{clipped});
  EXPECT_EQ(std::vector<float>(d->alpha().begin(), d->alpha().end()), (std::vector<float>{0, 0.5f, 0}));
}

TEST(Canvas, SampleAndOverRepeatACell) {
  const InkSet inks;
  auto cell = Canvas::create({0, 0, 2, 2}, inks, 1);
  cell->fill(box(0, 0, 1, 1), false, Solid{Tints{{{0, 1.0f}}}}, {}, {}, 0.5f);
  auto target = Canvas::create({0, 0, 4, 4}, inks, 1);
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t col = 0; col < 4; ++col) {
      const Point p = target->center(col, r);
      // The remainder folds the target position into the 2 x 2 cell: a centre at 2.5 reads the
      // cell at 0.5, so the painted corner comes back at column 2, row 2.
      const auto s = cell->sample({std::fmod(p.x, 2), std::fmod(p.y, 2)});
      ASSERT_TRUE(s);
      target->over(col, r, s->values, s->alpha);
    }
  EXPECT_FLOAT_EQ(target->alpha()[0], 0.5f);
  EXPECT_FLOAT_EQ(target->alpha()[2 * 4 + 2], 0.5f);
  EXPECT_FLOAT_EQ(target->alpha()[1], 0.0f);
  EXPECT_FLOAT_EQ(target->data()[(2 * 4 + 2) * 4], 0.5f);
}

TEST(Canvas, TranslateMovesEveryKindOfItem) {
  std::vector<Item> items;
  items.push_back(FillItem{box(0, 0, 1, 1), ramp(LinearShape{0, 0, 1, 0, {}}, {true, true}), FillRule::non_zero, {}});
  TextItem t;
  t.outline = box(0, 0, 2, 2);
  t.matrix = Affine::scale(3);
  t.paint = Solid{All{}};
  items.push_back(t);
  ImageItem im;
  im.transform = Affine::scale(2);
  GroupItem g;
  g.clip = box(0, 0, 5, 5);
  g.items.push_back(im);
  Mask m;
  m.group.clip = box(1, 1, 2, 2);
  m.group.items.push_back(im);
  g.mask = Boxed<Mask>(m);
  items.push_back(g);
  translate(items, {10, -4});
  const Affine by = Affine::translate({10, -4});
  const auto& f = std::get<FillItem>(items[0]);
  EXPECT_EQ(f.path, box(0, 0, 1, 1).transformed(by));
  // The coordinates of the gradient stay as they were and the move goes into its transform. Moving
  // the path alone would slide the shape across its colours.
  EXPECT_EQ(std::get<LinearShape>(std::get<Gradient>(f.paint).shape).transform, by);
  const auto& tt = std::get<TextItem>(items[1]);
  EXPECT_EQ(tt.outline, box(0, 0, 2, 2).transformed(by));
  // The offset is applied after the scale, so it appears unscaled as (10, -4). In the other order
  // it would be (30, -12).
  EXPECT_EQ(tt.matrix, (Affine{3, 0, 0, 3, 10, -4}));
  const auto& gg = std::get<GroupItem>(items[2]);
  EXPECT_EQ(*gg.clip, box(0, 0, 5, 5).transformed(by));
  EXPECT_EQ(std::get<ImageItem>(gg.items[0]).transform, (Affine{2, 0, 0, 2, 10, -4}));
  // The mask's group has its own clip and items, which must move along with the group, or it would
  // mask the wrong part of the page.
  EXPECT_EQ(*gg.mask->group.clip, box(1, 1, 2, 2).transformed(by));
  EXPECT_EQ(std::get<ImageItem>(gg.mask->group.items[0]).transform, (Affine{2, 0, 0, 2, 10, -4}));
}

}  // namespace
}  // namespace vt::prepress::flatten::shade
