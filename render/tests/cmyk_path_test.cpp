#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "render/blendspace.h"
#include "render/color.h"
#include "render/color_tables.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;

doc::Document inks(std::vector<doc::Item> items) {
  doc::Document d = document({spread(1, {page(0, 40, 20)}, std::move(items))});
  auto sw = *d.swatches;
  sw.push_back(color::Swatch::color("Cyan", color::Color::cmyk(1, 0, 0, 0)));
  sw.push_back(color::Swatch::color("Magenta", color::Color::cmyk(0, 1, 0, 0)));
  d.swatches = base::Shared<doc::SwatchList>(doc::SwatchList(std::move(sw)));
  return d;
}

doc::Item blended(doc::Item it, color::BlendMode mode) {
  it.blend = mode;
  return it;
}

Pixel srgb_bytes(const std::array<float, 4>& cmyk) {
  const auto v = srgb_in(*srgb_table(), cmyk);
  const auto byte = [](float x) { return static_cast<int>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255)); };
  return {byte(v[0]), byte(v[1]), byte(v[2]), 255};
}

void expect_near(const Pixel& got, const Pixel& want, int levels, const char* what) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], levels) << what << " channel " << c;
}

TEST(CmykPath, InksMultiplyPerPlateAndTheRestIsDrawnNormally) {
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  renderer.set_threads(0);
  const doc::Document d = inks({rect_item(1, {0, 0, 20, 20}, "Cyan"),
                                blended(rect_item(2, {10, 0, 30, 20}, "Magenta"), color::BlendMode::multiply),
                                rect_item(3, {36, 0, 40, 5}, "Red")});
  const Placed placed{doc::SpreadRef::doc_spread(0), {}};
  const auto render = [&](bool view) {
    RenderOptions o;
    o.blend_space_view = view;
    auto r = renderer.render(d, cache, std::span(&placed, 1), 40, 20, {}, o);
    EXPECT_TRUE(r.has_value());
    return r ? *r : Rendered{};
  };
  const Rendered plain = render(false);
  const Rendered cmyk = render(true);
  EXPECT_FALSE(cells::plate());  // the passes put the plate cell back
  // Cyan over magenta multiplied as inks is (1, 1, 0, 0), not the product of their screen colours.
  expect_near(at(cmyk, 15, 10), srgb_bytes({1, 1, 0, 0}), 1, "overlap");
  EXPECT_GT(std::abs(at(cmyk, 15, 10)[0] - at(plain, 15, 10)[0]) + std::abs(at(cmyk, 15, 10)[2] - at(plain, 15, 10)[2]), 8);
  expect_near(at(cmyk, 5, 10), srgb_bytes({1, 0, 0, 0}), 1, "cyan alone");
  expect_near(at(cmyk, 25, 10), srgb_bytes({0, 1, 0, 0}), 1, "magenta alone");
  // Within the interpolation error of the engine's own colour.
  expect_near(at(cmyk, 5, 10), at(plain, 5, 10), 8, "cyan against the engine");
  // Outside the transparent area (the multiplied item and what it overlaps, grown by 3).
  EXPECT_EQ(at(cmyk, 37, 2), kRed);
  EXPECT_EQ(at(cmyk, 37, 15), at(plain, 37, 15));
}

TEST(CmykPath, HalfOpaqueInkOverThePaperIsHalfTheInkWithTheGridBehindShowing) {
  // On paper a half-opaque ink prints as its half tint; without paper it stays half covering.
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  renderer.set_threads(0);
  doc::Item half = rect_item(1, {0, 0, 20, 20}, "Magenta");
  half.opacity = 0.5f;
  doc::Document d = inks({half});
  const Placed placed{doc::SpreadRef::doc_spread(0), {}};
  const auto render = [&](bool paper, bool grid = false) {
    RenderOptions o;
    o.blend_space_view = true;
    o.paper = paper;
    if (grid) o.grid_areas = {{doc::SpreadRef::doc_spread(0), {0, 0, 40, 20}}};
    auto r = renderer.render(d, cache, std::span(&placed, 1), 40, 20, geom::Affine::translate({0.5, 0.5}), o);
    EXPECT_TRUE(r.has_value());
    return r ? *r : Rendered{};
  };
  const Pixel tint = srgb_bytes({0, 0.5f, 0, 0});
  expect_near(at(render(true), 10, 10), tint, 1, "on paper");
  // Mixing the full ink's screen colour with the paper's is a good 20 levels off in green.
  const Pixel full = srgb_bytes({0, 1, 0, 0});
  EXPECT_GT(tint[1] - (full[1] + 255) / 2, 20);
  const Pixel bare = at(render(false), 10, 10);
  EXPECT_NEAR(bare[3], 128, 1);
  expect_near({bare[0] * 255 / bare[3], bare[1] * 255 / bare[3], bare[2] * 255 / bare[3], 255}, full, 2, "bare");
  EXPECT_EQ(at(render(true), 30, 10), (Pixel{255, 255, 255, 255}));
  // The paper in the passes does not hide the grid behind the items: its blue line at x = 10.
  d.settings.grid.vertical = d.settings.grid.horizontal = 10;
  d.settings.grid.subdivisions = 1;
  d.settings.grid.color = {0, 0, 255};
  d.settings.grid.in_back = true;
  const Rendered gridded = render(true, true);
  expect_near(at(gridded, 5, 5), tint, 1, "beside the line");
  EXPECT_LT(at(gridded, 10, 5)[0], tint[0] - 40);
}

TEST(CmykPath, RecombinationKeepsTransparentPixelsAndRichBlack) {
  // (1 − C, 1 − M, 1 − Y) and (1 − K) as premultiplied bytes: black ink only, at alpha 255 and 128.
  PremulImage cmy{3, 1, {255, 255, 255, 255, 128, 128, 128, 128, 9, 8, 7, 0}};
  const PremulImage k{3, 1, {0, 0, 0, 255, 0, 0, 0, 128, 0, 0, 0, 0}};
  auto rich = cmy;
  recombine(cmy, k, false);
  recombine(rich, k, true);
  const auto dark = srgb_in(*srgb_table(), {0, 0, 0, 1});
  EXPECT_GT(dark[0] + dark[1] + dark[2], 0.05f);  // the press's black is not pure black
  EXPECT_EQ(cmy.rgba[0], std::lround(dark[0] * 255));
  EXPECT_EQ(cmy.rgba[4], std::lround(dark[0] * 128));
  EXPECT_EQ(cmy.rgba[7], 128);
  EXPECT_EQ((std::vector<std::uint8_t>(rich.rgba.begin(), rich.rgba.begin() + 8)),
            (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 128}));
  for (const auto* p : {&cmy, &rich})
    EXPECT_EQ((std::vector<std::uint8_t>(p->rgba.begin() + 8, p->rgba.end())), (std::vector<std::uint8_t>{9, 8, 7, 0}));
}

TEST(CmykPath, TransparentAreaGrowsThroughOverlappingItems) {
  doc::Item stroked = rect_item(4, {50, 50, 60, 60}, "Red");
  doc::Stroke& stroke = stroked.stroke.make_mut();
  stroke.weight = 3;
  stroke.swatch = "Blue";
  const auto area = [](std::vector<doc::Item> items) {
    return transparent_area(inks(std::move(items)), doc::SpreadRef::doc_spread(0), {});
  };
  // Nothing blends: empty.
  EXPECT_EQ(area({rect_item(1, {0, 0, 10, 10}, "Red")}), geom::Rect{});
  // The multiplied item grown by 2 and its (unpainted) stroke's extent of 1, then the item it overlaps, then the one that overlaps that; a
  // far item stays out, and one only touching the area does too.
  const auto got = area({blended(rect_item(1, {0, 0, 10, 10}, "Red"), color::BlendMode::multiply),
                         rect_item(2, {11, 0, 20, 5}, "Red"), rect_item(3, {23, 0, 30, 5}, "Red"),
                         rect_item(5, {36, 0, 40, 5}, "Red"), stroked});
  EXPECT_EQ(got, (geom::Rect{-3, -3, 33, 13}));
  // A stroke's extent widens the reach.
  EXPECT_EQ(transparent_reach(stroked), stroked.stroke->extent());
  EXPECT_GT(transparent_reach(stroked), 0);
}

TEST(CmykPath, GlyphsOfTheTwoPassesCountOnce) {
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  renderer.set_threads(0);
  renderer.handoffs.text = [](Renderer&, RasterContext&, const DrawCx&, const doc::Item&,
                              const compose::SharedComposition&, const compose::FrameText&,
                              const geom::Affine&) -> std::uint64_t { return 5; };
  doc::Item frame = rect_item(60, {5, 5, 15, 15}, "[None]");
  frame.content.kind = doc::TextFrame{doc::StoryId{7}, {}};
  // The multiplied item covers the pixmap, so nothing is drawn outside the passes.
  doc::Document d = inks({frame, blended(rect_item(2, {-5, -5, 45, 25}, "Magenta"), color::BlendMode::multiply)});
  d.stories.make_mut().insert_or_assign(doc::StoryId{7}, base::Shared<doc::Story>(doc::Story{}));
  const Placed placed{doc::SpreadRef::doc_spread(0), {}};
  for (bool view : {false, true}) {
    RenderOptions o;
    o.blend_space_view = view;
    ASSERT_TRUE(renderer.render(d, cache, std::span(&placed, 1), 40, 20, {}, o));
    EXPECT_EQ(renderer.stats().glyphs, 5u) << view;
  }
}

TEST(Plates, TwoRenderersOnTwoThreadsKeepTheirOwnPlate) {
  const doc::Document d = inks({rect_item(1, {0, 0, 20, 20}, "Cyan")});
  const auto run = [&](std::uint8_t plate, Pixel expect, bool& ok) {
    FakeComposer composer;
    compose::cache::Cache cache{composer.seams()};
    Renderer renderer;
    renderer.set_threads(2);
    RenderOptions o;
    o.plate = plate;
    const Placed placed{doc::SpreadRef::doc_spread(0), {}};
    ok = true;
    for (int i = 0; i < 20 && ok; ++i) {
      auto r = renderer.render(d, cache, std::span(&placed, 1), 40, 20, {}, o);
      ok = r && at(*r, 10, 10) == expect && at(*r, 30, 10) == kWhite;
    }
  };
  bool cyan = false, black = false;
  std::thread a(run, 0, Pixel{0, 0, 0, 255}, std::ref(cyan));
  std::thread b(run, 3, kWhite, std::ref(black));
  a.join();
  b.join();
  EXPECT_TRUE(cyan);
  EXPECT_TRUE(black);
}

}  // namespace
}  // namespace vt::render
