/*
 * Pins down how colours, alphas, overprint settings, blend modes and effects become the numbers
 * and pixels the renderer works with. Rich black and the plate sit in per-thread cells, so the
 * tests that set them put them back before ending, or a later test on the same thread would start
 * from the wrong state. Most tests call one helper with hand-worked values; the fixture at the end
 * paints a fill into a small raster and reads single pixels back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "render/color.h"
#include "render/fx.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;

// The expected colour by the plain 8-bit conversion. The divisor is a double because the results
// are compared with color_of by exact equality.
Rgba bytes(const color::Color& c, float alpha) {
  const auto b = c.to_rgba8(alpha);
  return {b[0] / 255.0, b[1] / 255.0, b[2] / 255.0, b[3] / 255.0};
}

TEST(ColorOf, RichBlackOnlyForPureBlackInk) {
  const auto pure = color::Color::cmyk(0, 0, 0, 1);
  const auto tinted = color::Color::cmyk(0.002f, 0, 0, 1);
  // Still counts as pure: 0.001 of each colour ink and 0.999 of black lie within the tolerance,
  // while the 0.002 of cyan above lies outside it.
  const auto edge = color::Color::cmyk(0.001f, 0.001f, 0.001f, 0.999f);
  cells::rich_black() = false;
  EXPECT_EQ(color_of(pure, 0.5f), bytes(pure, 0.5f));
  cells::rich_black() = true;
  // Half alpha is 0.5 × 255 = 127.5, which rounds up to byte 128.
  EXPECT_EQ(color_of(pure, 0.5f), (Rgba{0, 0, 0, 128 / 255.0}));
  EXPECT_EQ(color_of(edge, 1), (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(color_of(tinted, 1), bytes(tinted, 1));
  EXPECT_NE(color_of(tinted, 1), (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(color_of(color::Color::rgb(0, 0, 0), 1), bytes(color::Color::rgb(0, 0, 0), 1));  // RGB never
  cells::rich_black() = false;
}

TEST(Cells, EachThreadHasItsOwn) {
  cells::rich_black() = true;
  cells::plate() = 2;
  // Both start at values that would fail the checks below, so passing needs the thread to have
  // read cells of its own: rich black off and no plate.
  bool other_rich = true;
  std::optional<std::uint8_t> other_plate = 9;
  std::thread([&] {
    other_rich = cells::rich_black();
    other_plate = cells::plate();
    cells::rich_black() = true;
  }).join();
  EXPECT_FALSE(other_rich);
  EXPECT_FALSE(other_plate);
  EXPECT_TRUE(cells::rich_black());
  EXPECT_EQ(cells::plate(), 2);
  cells::rich_black() = false;
  cells::plate().reset();
}

TEST(ColorOf, AlphaBytesRoundHalvesAwayAndClamp) {
  struct Case {
    float alpha;
    int byte;
  };
  // 127.5 goes up to 128, and half of one step, 0.5 / 255, scales back to 0.5 and goes up to 1.
  // Values outside 0 to 1 are held to 0 and 255, and NaN gives 0.
  for (const auto& c : {Case{0.5f, 128}, Case{-1, 0}, Case{2, 255}, Case{NAN, 0}, Case{1 / 255.0f * 0.5f, 1}})
    EXPECT_EQ(alpha8(c.alpha), c.byte) << c.alpha;
}

TEST(ScreenColor, RedIsTheLowestByte) {
  // 0x50 goes to red, 0x8C to green and 0xFF to blue. The alpha is a byte too, hence 40 / 255.
  EXPECT_EQ(screen_color(0xFF8C50, 40), (Rgba{0x50 / 255.0, 0x8C / 255.0, 1.0, 40 / 255.0}));
}

TEST(Overprints, OnlyUnderPreviewAndForFullBlack) {
  struct Case {
    bool preview;
    bool doc_black;
    std::string swatch;
    bool flag;
    float tint;
    bool expect;
  };
  // Black overprints by the document setting only under the exact name "[Black]" and at full tint,
  // where 0.999 still passes and 0.99 does not. The item's own flag works for any swatch at any
  // tint. Without the preview neither has an effect.
  const Case cases[] = {
      {true, true, "[Black]", false, 1.0f, true},   {true, true, "[Black]", false, 0.999f, true},
      {true, true, "[Black]", false, 0.99f, false}, {false, true, "[Black]", false, 1.0f, false},
      {true, false, "[Black]", false, 1.0f, false}, {true, true, "Black", false, 1.0f, false},
      {true, false, "Red", true, 0.1f, true},       {false, false, "Red", true, 1.0f, false},
  };
  for (const auto& c : cases) {
    doc::Document d = document({});
    d.settings.overprint_black = c.doc_black;
    RenderOptions o;
    o.overprint_preview = c.preview;
    DrawCx cx;
    cx.doc = &d;
    cx.options = &o;
    EXPECT_EQ(overprints(cx, c.swatch, c.flag, c.tint), c.expect) << c.swatch << " " << c.tint << " " << c.preview;
  }
}

TEST(BlendMode, EveryModeMapsToTheMixOfItsName) {
  using B = color::BlendMode;
  const std::pair<B, Mix> table[] = {
      {B::normal, Mix::normal},         {B::darken, Mix::darken},        {B::multiply, Mix::multiply},
      {B::color_burn, Mix::color_burn}, {B::lighten, Mix::lighten},      {B::screen, Mix::screen},
      {B::color_dodge, Mix::color_dodge}, {B::overlay, Mix::overlay},    {B::soft_light, Mix::soft_light},
      {B::hard_light, Mix::hard_light}, {B::difference, Mix::difference}, {B::exclusion, Mix::exclusion},
      {B::hue, Mix::hue},               {B::saturation, Mix::saturation}, {B::color, Mix::color},
      {B::luminosity, Mix::luminosity},
  };
  for (const auto& [mode, mix] : table) EXPECT_EQ(blend_mode(mode), mix) << color::stored_name(mode);
}

TEST(RectOverlaps, TouchingIsNotOverlapping) {
  const geom::Rect a{0, 0, 10, 10};
  EXPECT_TRUE(rect_overlaps(a, {9.9, 9.9, 20, 20}));
  EXPECT_FALSE(rect_overlaps(a, {10, 0, 20, 10}));
  EXPECT_FALSE(rect_overlaps(a, {0, 10, 10, 20}));
  EXPECT_FALSE(rect_overlaps(a, {-10, 0, 0, 10}));
  EXPECT_TRUE(rect_overlaps(a, {2, 2, 3, 3}));
}

TEST(SpreadBlends, NestedAndParentItemsCount) {
  doc::Item grouped = rect_item(2, {0, 0, 1, 1}, "Red");
  grouped.blend = color::BlendMode::screen;
  const doc::Document nested = document({spread(1, {page(0, 10, 10)}, {group_item(1, {grouped})})});
  EXPECT_TRUE(spread_blends(nested, *(*nested.spreads)[0]));
  // The spread itself holds only a plain rectangle; the screen blend comes from the second list,
  // the parent spreads.
  const doc::Document on_parent =
      document({spread(1, {page(0, 10, 10)}, {rect_item(3, {0, 0, 1, 1}, "Red")})}, {spread(2, {page(0, 10, 10)}, {grouped})});
  EXPECT_TRUE(spread_blends(on_parent, *(*on_parent.spreads)[0]));
  doc::Item faded = rect_item(4, {0, 0, 1, 1}, "Red");
  faded.opacity = 0.2f;  // opacity is no blend mode
  const doc::Document plain = document({spread(1, {page(0, 10, 10)}, {faded})});
  EXPECT_FALSE(spread_blends(plain, *(*plain.spreads)[0]));
}

TEST(Outset, LargerOfShadowAndGlow) {
  doc::Item it = rect_item(1, {0, 0, 10, 10}, "Red");
  EXPECT_EQ(fx::outset(it), 0);
  it.effects.make_mut().drop_shadow.on = true;
  it.effects.make_mut().drop_shadow.distance = -4;
  it.effects.make_mut().drop_shadow.size = 10;
  // The distance counts by its size, whatever its sign: 4, plus 1.6 × 10 = 16, plus 1, makes 21.
  EXPECT_DOUBLE_EQ(effect_outset(it), 4 + 16 + 1);
  it.effects.make_mut().outer_glow.on = true;
  it.effects.make_mut().outer_glow.size = 20;
  EXPECT_DOUBLE_EQ(effect_outset(it), 33);
  it.effects.make_mut().drop_shadow.distance = -40;
  // The shadow now reaches 40 + 16 + 1 = 57 and beats the glow's 1.6 × 20 + 1 = 33. The larger one
  // is taken, never the sum.
  EXPECT_DOUBLE_EQ(effect_outset(it), 57);
  it.effects.make_mut().drop_shadow.on = false;
  it.effects.make_mut().outer_glow.on = false;
  it.effects.make_mut().inner_shadow.on = true;  // inner effects reach no further than the item
  EXPECT_EQ(effect_outset(it), 0);
}

struct PaintTest : ::testing::Test {
  doc::Document doc = document({});
  std::vector<std::uint8_t> draw(const doc::Fill& fill, const geom::Rect& box, bool* painted) {
    auto rc = RasterContext::make(200, 100, 0).value();
    *painted = set_fill_paint(rc, doc, fill, box, {});
    if (*painted) rc.fill_rect({0, 0, 200, 100});
    std::vector<std::uint8_t> px(200 * 100 * 4, 0);
    rc.render_into(px);
    return px;
  }
  static std::array<int, 4> px(const std::vector<std::uint8_t>& p, int x, int y) {
    // Rows of 200 pixels at 4 bytes each: pixel (100, 50) starts at (50 × 200 + 100) × 4 = 40400.
    const std::size_t i = (std::size_t(y) * 200 + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
  }
};

TEST_F(PaintTest, RadialFillIsAnEllipseOfTheBoxAndUnresolvedFillsPaintNothing) {
  color::Gradient g;
  g.kind = color::GradientKind::radial;
  g.stops = {color::GradientStop::make(0, color::Color::rgb(1, 0, 0)), color::GradientStop::make(1, color::Color::rgb(0, 0, 1))};
  doc.swatches_mut().push_back(color::Swatch{"Round", color::SwatchGradient{g}});
  bool painted = false;
  // Radii 50 and 25 around (100, 50): the rim is reached 50 px to the side and 25 px up.
  const auto p = draw(doc::Fill::of_swatch("Round"), {50, 25, 150, 75}, &painted);
  ASSERT_TRUE(painted);
  EXPECT_EQ(px(p, 100, 50)[0], 255 - px(p, 100, 50)[2]);
  EXPECT_GT(px(p, 100, 50)[0], 240);
  // Pixels are sampled at their middles. At x = 125 that is 25.5 of 50, at y = 37 it is 12.5 of
  // 25, both about half way from red to blue, so red is near 128. A circle would give the two
  // different reds.
  const auto side = px(p, 149, 50), top = px(p, 100, 25), half_side = px(p, 125, 50), half_top = px(p, 100, 37);
  EXPECT_GT(side[2], 240);
  EXPECT_GT(top[2], 240);
  EXPECT_NEAR(half_side[0], half_top[0], 12);  // the same fraction of each radius
  EXPECT_NEAR(half_side[0], 128, 16);

  // A vector of length 0 gives radii of 0: read as a circle of 0.001, only the outer stop remains
  // beside the centre (an ellipse squeezed to nothing would paint nothing at all).
  doc::Fill flat = doc::Fill::of_swatch("Round");
  flat.gradient_vector = doc::GradientVector{100, 50, 100, 50};
  const auto q = draw(flat, {50, 25, 150, 75}, &painted);
  EXPECT_TRUE(painted);
  EXPECT_EQ(px(q, 10, 50), (std::array<int, 4>{0, 0, 255, 255}));

  // An unknown name, the empty swatch and, further down, a gradient without stops all have to
  // report that no paint was set.
  for (std::string name : {"Nowhere", "[None]"}) {
    draw(doc::Fill::of_swatch(name), {0, 0, 10, 10}, &painted);
    EXPECT_FALSE(painted) << name;
  }
  g.stops.clear();
  doc.swatches_mut().push_back(color::Swatch{"Empty", color::SwatchGradient{g}});
  draw(doc::Fill::of_swatch("Empty"), {0, 0, 10, 10}, &painted);
  EXPECT_FALSE(painted);
}

}  // namespace
}  // namespace vt::render
