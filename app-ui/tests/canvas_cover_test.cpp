// What the canvas texture hides and holds: the tiles read from its texels, and the screen
// rectangles taken from them checked pixel by pixel against the texels a bilinear sample reads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app-ui/canvas/cover.h"

namespace vt::app_ui::canvas::cover {
namespace {

using ui::Rect;
using ui::Vec2;

ui::Image blank(std::uint32_t w, std::uint32_t h) { return ui::Image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 0)}; }

void put(ui::Image& im, std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t a) {
  std::uint8_t* p = &im.rgba[(std::size_t(y) * im.width + x) * 4];
  p[0] = r, p[1] = r, p[2] = r, p[3] = a;
}

void fill(ui::Image& im, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint8_t a) {
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) put(im, x, y, a, a);
}

TEST(CanvasCover, TilesAreOpaqueOnlyWhenEveryTexelIsAndInkedWhenAnyIsNotEmpty) {
  // 40 × 20 texels: three columns of tiles (the last 8 wide), two rows (the last 4 tall).
  ui::Image im = blank(40, 20);
  fill(im, 0, 0, 40, 20, 255);
  Cover c;
  c.scan(im);
  EXPECT_TRUE(c.opaque(0, 0, 3, 2));
  EXPECT_FALSE(c.opaque(0, 0, 4, 2)) << "past the tiles";
  EXPECT_FALSE(c.opaque(1, 1, 1, 2)) << "an empty range";
  put(im, 39, 19, 254, 254);
  c.scan(im);
  EXPECT_FALSE(c.opaque(2, 1, 3, 2)) << "the partial corner tile's last texel";
  EXPECT_TRUE(c.opaque(0, 0, 2, 2));
  EXPECT_TRUE(c.opaque(2, 0, 3, 1));

  // Colour with no alpha still draws under premultiplied blending: it is ink.
  ui::Image empty = blank(40, 20);
  c.scan(empty);
  EXPECT_FALSE(c.inked());
  empty.rgba[(std::size_t(17) * 40 + 20) * 4] = 1;
  c.scan(empty);
  ASSERT_TRUE(c.inked());
  EXPECT_EQ(*c.inked(), (std::array<std::uint32_t, 4>{16, 16, 32, 20}));
}

TEST(CanvasCover, APatchTakesOpacityAwayOrAddsInkButCannotVouchForTexelsItDidNotWrite) {
  ui::Image im = blank(32, 32);
  fill(im, 0, 0, 32, 32, 255);
  put(im, 2, 2, 0, 0);
  put(im, 12, 12, 0, 0);
  Cover c;
  c.scan(im);
  ASSERT_FALSE(c.opaque(0, 0, 1, 1));
  // Opaque texels over one of the tile's two holes: the other is still there.
  ui::Image patch = blank(4, 4);
  fill(patch, 0, 0, 4, 4, 255);
  c.patch(patch, 0, 0);
  EXPECT_FALSE(c.opaque(0, 0, 1, 1));
  // An empty texel written into an opaque tile.
  ASSERT_TRUE(c.opaque(1, 1, 2, 2));
  ui::Image hole = blank(1, 1);
  c.patch(hole, 20, 20);
  EXPECT_FALSE(c.opaque(1, 1, 2, 2));
  // Ink written into an empty texture widens what it holds.
  Cover e;
  e.scan(blank(64, 64));
  ui::Image dot = blank(1, 1);
  put(dot, 0, 0, 9, 9);
  e.patch(dot, 50, 3);
  ASSERT_TRUE(e.inked());
  EXPECT_EQ(*e.inked(), (std::array<std::uint32_t, 4>{48, 0, 64, 16}));
  // A patch that does not fit leaves nothing to trust.
  e.patch(dot, 64, 0);
  EXPECT_EQ(e.width(), 0u);
  EXPECT_FALSE(e.opaque(0, 0, 1, 1));
}

/// The texels a bilinear sample at screen point `p` reads (clamped to the edge), all passing `test`.
template <class Test>
bool footprint(const ui::Image& im, const Placement& at, Vec2 p, Test test) {
  const float dx = p.x - at.origin.x, dy = p.y - at.origin.y;
  const Vec2 t = at.across.y == 0.0f ? Vec2{dx / at.across.x, dy / at.down.y} : Vec2{dy / at.across.y, dx / at.down.x};
  const int x0 = int(std::floor(t.x - 0.5f)), y0 = int(std::floor(t.y - 0.5f));
  for (int y = y0; y <= y0 + 1; ++y)
    for (int x = x0; x <= x0 + 1; ++x) {
      const int cx = std::clamp(x, 0, int(im.width) - 1), cy = std::clamp(y, 0, int(im.height) - 1);
      if (!test(&im.rgba[(std::size_t(cy) * im.width + std::size_t(cx)) * 4])) return false;
    }
  return true;
}

TEST(CanvasCover, NoPixelOfTheHoleSeesThroughAndNoPixelOutsideTheDrawnPartHasInk) {
  // A page of opaque texels on tile edges with clear texels all round, one clear texel inside its
  // top row of tiles, and a speck of ink on the pasteboard.
  ui::Image im = blank(160, 128);
  fill(im, 16, 16, 144, 112, 255);
  put(im, 60, 20, 0, 0);
  put(im, 150, 120, 40, 40);
  Cover c;
  c.scan(im);
  const auto upright = [](Vec2 o, float s) {
    return std::array<Vec2, 4>{o, Vec2{o.x + 160 * s, o.y}, Vec2{o.x + 160 * s, o.y + 128 * s}, Vec2{o.x, o.y + 128 * s}};
  };
  struct Case {
    const char* name;
    std::array<Vec2, 4> corners;
    float ppp;
  };
  const Case cases[] = {
      {"one to one", upright({10, 20}, 1.0f), 1.0f},
      {"between pixels", upright({10.3f, 20.6f}, 1.0f), 1.0f},
      {"zoomed out", upright({7.25f, 3.5f}, 0.5f), 1.0f},
      {"zoomed in", upright({-3.0f, 1.75f}, 2.5f), 1.0f},
      {"two pixels a point", upright({10.25f, 20.0f}, 1.3f), 2.0f},
      // A quarter turn: texel x runs down the screen, texel y to the left.
      {"turned", {Vec2{200, 10}, Vec2{200, 170}, Vec2{72, 170}, Vec2{72, 10}}, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::optional<Placement> at = Placement::of(k.corners, 160, 128);
    ASSERT_TRUE(at);
    const auto screen = [&](float u0, float v0, float u1, float v1) {
      const Vec2 a{at->origin.x + at->across.x * u0 + at->down.x * v0, at->origin.y + at->across.y * u0 + at->down.y * v0};
      const Vec2 b{at->origin.x + at->across.x * u1 + at->down.x * v1, at->origin.y + at->across.y * u1 + at->down.y * v1};
      return Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    };
    EXPECT_FALSE(hidden_under(c, *at, screen(16, 16, 144, 112), k.ppp)) << "a clear texel inside";
    // The page below the tiles with the clear texel.
    const auto hole = hidden_under(c, *at, screen(16, 32, 144, 112), k.ppp);
    const auto drawn = drawn_within(c, *at, k.ppp);
    ASSERT_TRUE(hole);
    ASSERT_TRUE(drawn);
    for (const float v : {hole->min.x, hole->min.y, hole->max.x, hole->max.y}) EXPECT_EQ(std::floor(v * k.ppp), v * k.ppp);
    // Most of it is left out: its tiles less a texel and a pixel around.
    const float side = std::abs(at->across.x + at->across.y);
    EXPECT_GT(hole->width() * hole->height(), 0.7f * (128.0f * side) * (80.0f * side));
    const Rect quad = screen(0, 0, 160, 128);
    const float px = 1.0f / k.ppp;
    const auto in = [](const Rect& r, Vec2 p) { return p.x >= r.min.x && p.x < r.max.x && p.y >= r.min.y && p.y < r.max.y; };
    for (float y = std::floor(quad.min.y); y < quad.max.y; y += px)
      for (float x = std::floor(quad.min.x); x < quad.max.x; x += px) {
        const Vec2 centre{x + px / 2, y + px / 2};
        if (!in(quad, centre)) continue;
        if (in(*hole, centre))
          ASSERT_TRUE(footprint(im, *at, centre, [](const std::uint8_t* t) { return t[3] == 255; }))
              << "sees through at " << centre.x << ", " << centre.y;
        if (!in(*drawn, centre))
          ASSERT_TRUE(footprint(im, *at, centre, [](const std::uint8_t* t) { return !(t[0] | t[1] | t[2] | t[3]); }))
              << "ink left out at " << centre.x << ", " << centre.y;
      }
  }
}

TEST(CanvasCover, OnlyATextureOnTheAxesAtWholePixelsPerPointIsCut) {
  ui::Image im = blank(64, 64);
  fill(im, 0, 0, 64, 64, 255);
  Cover c;
  c.scan(im);
  const std::array<Vec2, 4> square{Vec2{0, 0}, Vec2{64, 0}, Vec2{64, 64}, Vec2{0, 64}};
  const std::array<Vec2, 4> leaning{Vec2{0, 0}, Vec2{64, 1}, Vec2{63, 65}, Vec2{-1, 64}};
  EXPECT_TRUE(Placement::of(square, 64, 64));
  EXPECT_FALSE(Placement::of(leaning, 64, 64));
  const Placement at = *Placement::of(square, 64, 64);
  EXPECT_TRUE(hidden_under(c, at, {{0, 0}, {64, 64}}, 1.0f));
  EXPECT_TRUE(hidden_under(c, at, {{0, 0}, {64, 64}}, 2.0f));
  EXPECT_FALSE(hidden_under(c, at, {{0, 0}, {64, 64}}, 1.25f));
  EXPECT_FALSE(drawn_within(c, at, 1.5f));
  // A page smaller than a tile hides nothing.
  EXPECT_FALSE(hidden_under(c, at, {{1, 1}, {15, 15}}, 1.0f));
}

TEST(CanvasCover, TheAreaWithoutItsHolesIsCoveredOnceOutsideThem) {
  const Rect area{{0, 0}, {100, 80}};
  const std::vector<Rect> holes{{{10, 10}, {50, 70}}, {{50, 10}, {90, 70}}, {{95, 75}, {120, 90}}};
  const std::vector<Rect> pieces = without(area, holes);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      const Vec2 p{x + 0.5f, y + 0.5f};
      const auto in = [&](const Rect& r) { return p.x >= r.min.x && p.x < r.max.x && p.y >= r.min.y && p.y < r.max.y; };
      int n = 0;
      for (const Rect& r : pieces) n += in(r);
      bool holed = false;
      for (const Rect& h : holes) holed = holed || in(h);
      ASSERT_EQ(n, holed ? 0 : 1) << x << ", " << y;
    }
  // Too many pieces: the area whole, as if nothing were cut.
  EXPECT_EQ(without(area, holes, 3), std::vector<Rect>{area});
}

}  // namespace
}  // namespace vt::app_ui::canvas::cover
