// Transparency effects: the shared values, the offscreen plan (with its pixel budget), shadows by
// pixels, blur coverage against ImageMagick, and what is not drawn.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/tests/tool_run.h"
#include "color/swatch.h"
#include "geom/bezpath.h"
#include "geom/shapes.h"
#include "render/fx.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;
namespace fs = std::filesystem;

TEST(FxValues, OffsetSplitOutsetAndReach) {
  const auto left = fx::offset(0, 5), down = fx::offset(90, 5);
  EXPECT_DOUBLE_EQ(left.x, -5);
  EXPECT_NEAR(left.y, 0, 1e-12);
  EXPECT_NEAR(down.x, 0, 1e-12);
  EXPECT_DOUBLE_EQ(down.y, 5);

  struct Case {
    double size, percent, blur, grow;
  };
  for (const Case& c : {Case{10, 100, 0, 10}, Case{10, 0, 5, 0}, Case{10, 50, 2.5, 5}, Case{10, 250, 0, 10},
                        Case{-3, 50, 0, 0}, Case{8, -20, 4, 0}}) {
    const auto s = fx::split(c.size, c.percent);
    EXPECT_DOUBLE_EQ(s.blur, c.blur) << c.size << " at " << c.percent;
    EXPECT_DOUBLE_EQ(s.grow, c.grow) << c.size << " at " << c.percent;
  }

  doc::Item item = rect_item(1, {0, 0, 10, 10}, "Red");
  EXPECT_EQ(fx::outset(item), 0);
  item.effects.make_mut().drop_shadow.on = true;
  item.effects.make_mut().drop_shadow.distance = -4;
  item.effects.make_mut().drop_shadow.size = 10;
  EXPECT_DOUBLE_EQ(fx::outset(item), 21);
  item.effects.make_mut().outer_glow.on = true;
  item.effects.make_mut().outer_glow.size = 20;
  EXPECT_DOUBLE_EQ(fx::outset(item), 33);
  EXPECT_DOUBLE_EQ(effect_outset(item), 33);

  EXPECT_DOUBLE_EQ(fx::reach(400, 1), 1202);
  EXPECT_DOUBLE_EQ(fx::reach(400, 0.5), 2402);
  EXPECT_DOUBLE_EQ(fx::reach(-1, 1), 2);
}

TEST(FxOffscreen, ScaleFromTheReachRaisedToFitThePixelBudget) {
  // Deviation 400 at 1 px/pt reaches 1202 pixels: scale 1202/1024, the box grown by the reach.
  const auto plan = fx::offscreen_plan({100, 100, 300, 200}, 1202, 1000, 800);
  ASSERT_TRUE(plan);
  EXPECT_DOUBLE_EQ(plan->scale, 1202.0 / 1024);
  EXPECT_DOUBLE_EQ(plan->origin.x, -1102);
  EXPECT_DOUBLE_EQ(plan->origin.y, -1102);
  EXPECT_EQ(plan->width, static_cast<std::uint32_t>(std::ceil((1502 + 1102) / (1202.0 / 1024))));
  // At most 1024 of reach: scale 1.
  EXPECT_DOUBLE_EQ(fx::offscreen_plan({0, 0, 10, 10}, 1024, 100, 100)->scale, 1);
  EXPECT_GT(fx::offscreen_plan({0, 0, 10, 10}, 1025, 100, 100)->scale, 1);

  // A huge area at a small reach would be 65,024 a side (16 GiB): the scale rises until the pixmap
  // fits the budget, and no further than needed.
  const geom::Rect huge{0, 0, 65000, 65000};
  const auto big = fx::offscreen_plan(huge, 10, 65000, 65000);
  ASSERT_TRUE(big);
  EXPECT_LE(std::uint64_t{big->width} * big->height, kMaxPixels);
  EXPECT_GT(std::uint64_t{big->width} * big->height, kMaxPixels / 2);
  EXPECT_GT(big->scale, 2.4);
  const auto budget = fx::offscreen_plan({0, 0, 1000, 1000}, 10, 1000, 1000, 250'000);
  ASSERT_TRUE(budget);
  EXPECT_LE(std::uint64_t{budget->width} * budget->height, 250'000u);
  EXPECT_GT(std::uint64_t{budget->width} * budget->height, 200'000u);
  const auto roomy = fx::offscreen_plan({0, 0, 1000, 1000}, 10, 1000, 1000, 1'040'400);
  EXPECT_DOUBLE_EQ(roomy->scale, 1) << "1020² fits exactly";

  // Nothing to draw: a box left of the reach's far edge, or not finite.
  EXPECT_FALSE(fx::offscreen_plan({-5000, 0, -4000, 10}, 10, 100, 100));
  EXPECT_FALSE(fx::offscreen_plan({0, 0, NAN, 10}, 10, 100, 100));
}

struct FxDraw : ::testing::Test {
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  void SetUp() override { renderer.set_threads(0); }

  /// One 200 × 200 pt page at `scale` px/pt on white.
  Rendered draw(std::vector<doc::Item> items, RenderOptions options = {}, double scale = 1) {
    doc::Document d = document({spread(1, {page(0, 200, 200)}, std::move(items))});
    d.swatches_mut().push_back(color::Swatch::color("Ink", color::Color::rgb(0, 0, 0)));
    auto out = renderer.render_page(d, cache, 0, false, options, scale);
    EXPECT_TRUE(out);
    return out ? std::move(*out) : Rendered{};
  }
};

doc::Item shadowed(double angle, double distance, double size, double spread) {
  doc::Item it = rect_item(1, {60, 60, 140, 140}, "Red");
  auto& s = it.effects.make_mut().drop_shadow;
  s.on = true;
  s.color = "Ink";
  s.opacity = 1;
  s.angle = angle;
  s.distance = distance;
  s.size = size;
  s.spread = spread;
  return it;
}

TEST_F(FxDraw, DropShadowsSpreadUnblurredAndFallAwayFromTheLight) {
  const Pixel black{0, 0, 0, 255};
  {
    // Size 10 at spread 100 %: no blur, the silhouette 10 pt larger on every side.
    const Rendered r = draw({shadowed(0, 0, 10, 100)});
    EXPECT_EQ(at(r, 100, 100), kRed);
    for (auto [x, y] : {std::pair{51, 100}, {148, 100}, {100, 51}, {100, 148}}) EXPECT_EQ(at(r, x, y), black) << x << "," << y;
    for (auto [x, y] : {std::pair{49, 100}, {151, 100}, {100, 49}, {100, 151}}) EXPECT_EQ(at(r, x, y), kWhite) << x << "," << y;
  }
  {
    // Angle 0, distance 5: 5 pt to the left.
    const Rendered r = draw({shadowed(0, 5, 0, 0)});
    EXPECT_EQ(at(r, 57, 100), black);
    EXPECT_EQ(at(r, 53, 100), kWhite);
    EXPECT_EQ(at(r, 142, 100), kWhite);
    EXPECT_EQ(at(r, 100, 57), kWhite);
  }
  {
    // An unfilled, stroked frame: spread 100 % grows nothing, and the shadow is its stroke, moved.
    doc::Item it = shadowed(0, 20, 10, 100);
    it.fill = doc::Fill::none();
    doc::Stroke& it_stroke = it.stroke.make_mut();
    it_stroke.swatch = "Red";
    it_stroke.weight = 2;
    const Rendered r = draw({it});
    EXPECT_EQ(at(r, 60, 100), kRed);
    EXPECT_EQ(at(r, 40, 100), black) << "the stroke 20 pt to the left";
    EXPECT_EQ(at(r, 120, 100), black) << "the right side's stroke 20 pt to the left";
    EXPECT_EQ(at(r, 35, 100), kWhite) << "not grown by 10 pt";
    EXPECT_EQ(at(r, 100, 100), kWhite) << "no interior";
  }
  {
    // 90°: 5 pt down.
    const Rendered r = draw({shadowed(90, 5, 0, 0)});
    EXPECT_EQ(at(r, 100, 142), black);
    EXPECT_EQ(at(r, 100, 147), kWhite);
    EXPECT_EQ(at(r, 100, 57), kWhite);
    EXPECT_EQ(at(r, 57, 100), kWhite);
  }
}

TEST_F(FxDraw, OpenPathsUnknownColoursAndFastQualityDrawNoEffects) {
  auto plain = [] {
    geom::BezPath p;
    p.move_to({40, 40});
    p.line_to({160, 40});
    p.line_to({160, 160});
    doc::Item it = doc::Item::make(doc::ItemId{1}, kTop, doc::Shape::polygon, geom::PathData::from_bezpath(p));
    it.fill = doc::Fill::of_swatch("Blue");
    return it;
  };
  const Rendered bare = draw({plain()});
  doc::Item inner = plain();
  inner.effects.make_mut().inner_shadow.on = true;
  inner.effects.make_mut().inner_shadow.opacity = 1;
  inner.effects.make_mut().inner_glow.on = true;
  inner.effects.make_mut().inner_glow.color = "[Black]";
  inner.effects.make_mut().inner_glow.mode = color::BlendMode::normal;
  EXPECT_EQ(draw({inner}).pixels, bare.pixels) << "inner effects on an open path";

  doc::Item unknown = plain();
  unknown.effects.make_mut().drop_shadow.on = true;
  unknown.effects.make_mut().drop_shadow.color = "Nowhere";
  EXPECT_EQ(draw({unknown}).pixels, bare.pixels) << "a shadow of an unknown colour";

  RenderOptions fast;
  fast.quality = DisplayQuality::fast;
  doc::Item shadow = plain();
  shadow.effects.make_mut().drop_shadow.on = true;
  shadow.effects.make_mut().feather = 20;
  EXPECT_EQ(draw({shadow}, fast).pixels, draw({plain()}, fast).pixels) << "effects at fast quality";
  EXPECT_NE(draw({shadow}).pixels, bare.pixels) << "the same effects drawn at high quality";
}

TEST_F(FxDraw, FeathersFadeTheItemsOwnPixels) {
  auto feathered = [](double width, double choke) {
    doc::Item it = rect_item(1, {40, 40, 160, 160}, "Red");
    it.effects.make_mut().feather = width;
    it.effects.make_mut().feather_options.choke = choke;
    return it;
  };
  // Choke 100 leaves one hundredth of the width: 3 pt inside the edge is untouched.
  const Rendered sharp = draw({feathered(40, 100)});
  EXPECT_EQ(at(sharp, 43, 100), kRed);
  EXPECT_EQ(at(sharp, 100, 100), kRed);
  const Rendered soft = draw({feathered(40, 0)});
  EXPECT_LT(at(soft, 43, 100)[3], 128) << "faded near the edge";
  EXPECT_EQ(at(soft, 100, 100), kRed);

  doc::Item directional = rect_item(1, {40, 40, 160, 160}, "Red");
  directional.effects.make_mut().directional_feather.on = true;
  directional.effects.make_mut().directional_feather.widths = {0, 40, 0, 0};  // left
  const Rendered d = draw({directional});
  // Red over white fades to white towards the left edge, over 40 pt; the top edge is untouched.
  EXPECT_GT(at(d, 41, 100)[1], 230);
  EXPECT_NEAR(at(d, 60, 100)[1], 128, 8);
  EXPECT_EQ(at(d, 90, 100), kRed);
  EXPECT_EQ(at(d, 100, 41), kRed);

  doc::Item gradient = rect_item(1, {40, 40, 160, 160}, "Red");
  gradient.effects.make_mut().gradient_feather.on = true;  // opaque at the left, clear at the right
  const Rendered g = draw({gradient});
  EXPECT_LT(at(g, 45, 100)[1], 20);
  EXPECT_NEAR(at(g, 100, 100)[1], 128, 10);
  EXPECT_GT(at(g, 155, 100)[1], 235);
}

// The gradient feather's mask is filled from the item's corner out to 2^20 device pixels; an item
// whose corner lies further from the page (its right reach short of it) is masked over the page
// instead. Either way the page shows the item half faded, midway along its width.
TEST_F(FxDraw, AGradientFeatherMasksTheItemHoweverFarItsCornerLies) {
  constexpr double reach = 1 << 20;
  for (const double corner : {-reach + 300, -reach - 100}) {
    SCOPED_TRACE(corner);
    doc::Item wide = rect_item(1, {corner, 40, -corner + 200, 160}, "Red");
    wide.effects.make_mut().gradient_feather.on = true;
    const Rendered g = draw({wide});
    EXPECT_NEAR(at(g, 100, 100)[1], 128, 10);
    EXPECT_EQ(at(g, 100, 20), kWhite);
  }
}

TEST_F(FxDraw, InnerEffectsStayInsideTheOutline) {
  doc::Item it = rect_item(1, {40, 40, 160, 160}, "Red");
  it.effects.make_mut().inner_shadow.on = true;
  it.effects.make_mut().inner_shadow.color = "Ink";
  it.effects.make_mut().inner_shadow.opacity = 1;
  it.effects.make_mut().inner_shadow.angle = 0;  // falls left: the shadow hugs the right edge inside
  it.effects.make_mut().inner_shadow.distance = 10;
  it.effects.make_mut().inner_shadow.size = 0;
  const Rendered r = draw({it});
  const Pixel black{0, 0, 0, 255};
  EXPECT_EQ(at(r, 155, 100), black);
  EXPECT_EQ(at(r, 145, 100), kRed);
  EXPECT_EQ(at(r, 45, 100), kRed);
  EXPECT_EQ(at(r, 165, 100), kWhite) << "nothing outside the outline";

  doc::Item bevel = rect_item(1, {40, 40, 160, 160}, "Half");
  bevel.effects.make_mut().bevel.on = true;
  bevel.effects.make_mut().bevel.global_light = false;
  bevel.effects.make_mut().bevel.angle = 0;  // light from the right: the right edge lighter, the left darker
  bevel.effects.make_mut().bevel.size = 10;
  const Rendered b = draw({bevel});
  EXPECT_GT(at(b, 157, 100)[0], 128 + 20);
  EXPECT_LT(at(b, 43, 100)[0], 128 - 20);
  EXPECT_NEAR(at(b, 100, 100)[0], 128, 2);
  EXPECT_EQ(at(b, 163, 100), kWhite);
}

// Banded, every effect is drawn offscreen and painted back; in one band it is drawn in place.
// Each kind on a turned ellipse over a stroked square, at a fractional scale, across many seams.
TEST_F(FxDraw, EveryEffectGivesTheOneBandPixelsOnAnyBandCount) {
  struct Kind {
    const char* name;
    void (*set)(doc::Effects&);
  };
  const Kind kinds[] = {
      {"drop shadow", [](doc::Effects& e) { e.drop_shadow.on = true, e.drop_shadow.size = 9, e.drop_shadow.spread = 30; }},
      {"outer glow", [](doc::Effects& e) { e.outer_glow.on = true, e.outer_glow.size = 11; }},
      {"feather", [](doc::Effects& e) { e.feather = 14, e.feather_options.corners = doc::FeatherCorners::sharp; }},
      {"directional feather", [](doc::Effects& e) { e.directional_feather.on = true, e.directional_feather.widths = {9, 0, 21, 5}; }},
      {"gradient feather", [](doc::Effects& e) { e.gradient_feather.on = true, e.gradient_feather.radial = true; }},
      {"inner shadow", [](doc::Effects& e) { e.inner_shadow.on = true, e.inner_shadow.choke = 20; }},
      {"inner glow", [](doc::Effects& e) { e.inner_glow.on = true, e.inner_glow.color = "Green"; }},
      {"inner glow from the centre", [](doc::Effects& e) {
         e.inner_glow.on = true, e.inner_glow.center = true, e.inner_glow.technique = doc::GlowTechnique::precise;
       }},
      {"satin", [](doc::Effects& e) { e.satin.on = true, e.satin.opacity = 1; }},
      {"inverted satin", [](doc::Effects& e) { e.satin.on = true, e.satin.invert = true; }},
      {"bevel", [](doc::Effects& e) { e.bevel.on = true, e.bevel.size = 12; }},
  };
  for (const Kind& kind : kinds) {
    doc::Item under = rect_item(1, {30, 50, 110, 130}, "Blue");
    doc::Stroke& stroke = under.stroke.make_mut();
    stroke.swatch = "Green";
    stroke.weight = 5;
    doc::Item it = rect_item(2, {0, 0, 120, 70}, "Red");
    it.path = geom::shapes::ellipse({0, 0, 120, 70});
    it.xf = geom::Affine::translate({95, 40}) * geom::Affine::rotate(0.6);
    doc::Stroke& it_stroke = it.stroke.make_mut();
    it_stroke.swatch = "Half";
    it_stroke.weight = 3;
    kind.set(it.effects.make_mut());
    renderer.set_threads(0);
    const Rendered one = draw({under, it}, {}, 1.37);
    EXPECT_NE(one.pixels, draw({under, rect_item(2, {0, 0, 0, 0}, "Red")}, {}, 1.37).pixels) << kind.name;
    for (const std::uint16_t threads : {2, 8, 15}) {
      renderer.set_threads(threads);
      const Rendered banded = draw({under, it}, {}, 1.37);
      std::size_t differing = 0;
      for (std::size_t i = 0; i < one.pixels.size(); ++i) differing += banded.pixels[i] != one.pixels[i];
      EXPECT_EQ(differing, 0U) << kind.name << " on " << threads << " threads";
    }
  }
}

TEST_F(FxDraw, AFarReachingBlurDrawnOffscreenAtAReducedScaleKeepsTheGaussiansCoverage) {
  // Deviation 400 at 1 px/pt reaches 1202 pixels: drawn offscreen at 1202/1024 of the device
  // pixel. The coverage of a square's shadow is the product of two differences of the normal CDF.
  doc::Item it = shadowed(0, 0, 800, 0);
  it.path = geom::PathData::from_bezpath(geom::rect_path({200, 200, 800, 800}));
  it.fill = doc::Fill::of_swatch("[Paper]");
  doc::Document d = document({spread(1, {page(0, 1000, 1000)}, {it})});
  d.swatches_mut().push_back(color::Swatch::color("Ink", color::Color::rgb(0, 0, 0)));
  const auto r = renderer.render_page(d, cache, 0, false, {}, 1);
  ASSERT_TRUE(r);
  auto phi = [](double v) { return 0.5 * std::erfc(-v / std::sqrt(2.0)); };
  auto along = [&](double v) { return phi((v - 200) / 400) - phi((v - 800) / 400); };
  int worst = 0;
  for (std::uint32_t y = 0; y < 1000; y += 37)
    for (std::uint32_t x = 0; x < 1000; x += 41) {
      if (x >= 200 && x < 800 && y >= 200 && y < 800) continue;
      const double coverage = along(x + 0.5) * along(y + 0.5);
      worst = std::max(worst, std::abs(at(*r, x, y)[0] - int(std::lround(255 * (1 - coverage)))));
    }
  EXPECT_LE(worst, 6);
  EXPECT_LT(at(*r, 199, 500)[0], 200) << "the shadow is there";
}

// A binary P5 of w × h, or empty.
std::vector<std::uint8_t> read_pgm(const fs::path& p, std::uint32_t w, std::uint32_t h) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  if (bytes.size() != head.size() + std::size_t{w} * h || !std::equal(head.begin(), head.end(), bytes.begin())) return {};
  return {bytes.begin() + static_cast<std::ptrdiff_t>(head.size()), bytes.end()};
}

TEST_F(FxDraw, ShadowCoverageMatchesAGaussianBlurInPlaceAndOffscreen) {
  const fs::path dir = fs::temp_directory_path() / ("vt-fx-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The shadow's coverage alone: a black square on white.
  {
    std::ofstream out(dir / "square.pgm", std::ios::binary);
    out << "P5\n200 200\n255\n";
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) out.put(x >= 60 && x < 140 && y >= 60 && y < 140 ? char(0) : char(255));
  }
  for (const double sigma : {3.0, 8.0}) {
    const auto tool = test_tools::run_command("convert " + (dir / "square.pgm").string() + " -gaussian-blur 0x" +
                                              std::to_string(sigma) + " " + (dir / "blurred.pgm").string() + " 2>&1");
    ASSERT_EQ(tool.status, 0) << "convert (scripts/deps.d/render.list): " << tool.out;
    const auto want = read_pgm(dir / "blurred.pgm", 200, 200);
    ASSERT_FALSE(want.empty());
    // A paper-white body, so that what shows outside it is the shadow alone.
    doc::Item it = shadowed(0, 0, 2 * sigma, 0);
    it.fill = doc::Fill::of_swatch("[Paper]");
    for (const std::uint16_t threads : {0, 2}) {
      renderer.set_threads(threads);  // banded: the blur goes offscreen
      const Rendered r = draw({it});
      int worst = 0;
      long total = 0, count = 0, shaded = 0;
      for (std::uint32_t y = 0; y < 200; ++y)
        for (std::uint32_t x = 0; x < 200; ++x) {
          if (x >= 60 && x < 140 && y >= 60 && y < 140) continue;  // the body covers the shadow
          const int d = std::abs(at(r, x, y)[0] - want[y * 200 + x]);
          worst = std::max(worst, d);
          total += d;
          ++count;
          shaded += at(r, x, y)[0] < 250;
        }
      // Three box passes stand in for the Gaussian: a few levels at worst (6 measured at σ 3).
      EXPECT_LE(worst, 8) << "sigma " << sigma << " threads " << threads;
      EXPECT_LE(double(total) / count, 1.0) << "sigma " << sigma << " threads " << threads;
      EXPECT_GT(shaded, 1000) << "the shadow shows";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt::render
