// What the canvas texture hides and holds: the tiles read from its texels, and the screen
// rectangles taken from them checked pixel by pixel against the texels a bilinear sample reads.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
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

/// A texel: clear, opaque in some colour, or part-covered.
rc::Gen<std::array<std::uint8_t, 4>> texel() {
  return rc::gen::oneOf(rc::gen::just(std::array<std::uint8_t, 4>{0, 0, 0, 0}),
                        rc::gen::map(rc::gen::arbitrary<std::uint8_t>(),
                                     [](std::uint8_t v) { return std::array<std::uint8_t, 4>{v, v, v, 255}; }),
                        rc::gen::map(rc::gen::inRange<int>(1, 255), [](int a) {
                          return std::array<std::uint8_t, 4>{std::uint8_t(a / 2), 0, 0, std::uint8_t(a)};
                        }));
}

struct Box {
  std::uint32_t x, y, w, h;
};

/// A box inside a `w` × `h` texture.
rc::Gen<Box> box_in(std::uint32_t w, std::uint32_t h) {
  return rc::gen::mapcat(rc::gen::pair(rc::gen::inRange<std::uint32_t>(0, w), rc::gen::inRange<std::uint32_t>(0, h)),
                         [w, h](std::pair<std::uint32_t, std::uint32_t> at) {
                           return rc::gen::map(rc::gen::pair(rc::gen::inRange<std::uint32_t>(1, w - at.first + 1),
                                                             rc::gen::inRange<std::uint32_t>(1, h - at.second + 1)),
                                               [at](std::pair<std::uint32_t, std::uint32_t> size) {
                                                 return Box{at.first, at.second, size.first, size.second};
                                               });
                         });
}

ui::Image cut(const ui::Image& im, const Box& b) {
  ui::Image out = blank(b.w, b.h);
  for (std::uint32_t y = 0; y < b.h; ++y)
    for (std::uint32_t x = 0; x < b.w; ++x)
      for (int k = 0; k < 4; ++k)
        out.rgba[(std::size_t(y) * b.w + x) * 4 + k] = im.rgba[(std::size_t(b.y + y) * im.width + b.x + x) * 4 + k];
  return out;
}

void paste(ui::Image& im, const ui::Image& patch, std::uint32_t x0, std::uint32_t y0) {
  for (std::uint32_t y = 0; y < patch.height; ++y)
    for (std::uint32_t x = 0; x < patch.width; ++x)
      for (int k = 0; k < 4; ++k)
        im.rgba[(std::size_t(y0 + y) * im.width + x0 + x) * 4 + k] = patch.rgba[(std::size_t(y) * patch.width + x) * 4 + k];
}

RC_GTEST_PROP(CanvasCover, AfterPatchesItNeverClaimsMoreThanAFreshScanAndUntouchedTilesAgree, ()) {
  const auto w = *rc::gen::inRange<std::uint32_t>(1, 100);
  const auto h = *rc::gen::inRange<std::uint32_t>(1, 100);
  // Pages of opaque paper on the pasteboard, some with a mark of another texel.
  ui::Image im = blank(w, h);
  for (const Box& page : *rc::gen::container<std::vector<Box>>(*rc::gen::inRange(0, 4), box_in(w, h))) {
    fill(im, page.x, page.y, page.x + page.w, page.y + page.h, 255);
    const auto mark = *texel();
    if (*rc::gen::arbitrary<bool>()) std::copy(mark.begin(), mark.end(), &im.rgba[(std::size_t(page.y) * w + page.x) * 4]);
  }
  Cover c;
  c.scan(im);
  const std::uint32_t columns = (w + k_tile - 1) / k_tile, rows = (h + k_tile - 1) / k_tile;
  std::vector<std::uint8_t> touched(std::size_t(columns) * rows, 0);
  // What each patch wrote over, for the steps that undo one.
  std::vector<std::pair<Box, ui::Image>> undo;
  const int steps = *rc::gen::inRange(1, 12);
  for (int step = 0; step < steps; ++step) {
    const int kind = *rc::gen::inRange(0, 4);
    if (kind == 3 && !undo.empty()) {
      // Undone: the texels from before the last patch written back.
      auto [b, before] = std::move(undo.back());
      undo.pop_back();
      paste(im, before, b.x, b.y);
      c.patch(before, b.x, b.y);
      for (std::uint32_t ty = b.y / k_tile; ty <= (b.y + b.h - 1) / k_tile; ++ty)
        for (std::uint32_t tx = b.x / k_tile; tx <= (b.x + b.w - 1) / k_tile; ++tx) touched[std::size_t(ty) * columns + tx] = 1;
    } else if (kind == 2 && *rc::gen::inRange(0, 4) == 0) {
      // The whole texture written anew: nothing is left of the patches.
      c.scan(im);
      std::fill(touched.begin(), touched.end(), 0);
      undo.clear();
    } else {
      // A region drawn again: a page, the pasteboard, or mixed texels.
      const Box b = *box_in(w, h);
      ui::Image patch = blank(b.w, b.h);
      if (kind == 0) {
        fill(patch, 0, 0, b.w, b.h, 255);
      } else if (kind == 1) {
        const auto t = *texel();
        for (std::size_t i = 0; i < patch.rgba.size(); i += 4) std::copy(t.begin(), t.end(), &patch.rgba[i]);
      } else {
        const auto palette = *rc::gen::container<std::vector<std::array<std::uint8_t, 4>>>(3, texel());
        std::mt19937 pick(*rc::gen::arbitrary<std::uint32_t>());
        for (std::size_t i = 0; i < patch.rgba.size(); i += 4) {
          const auto& t = palette[pick() % 3];
          std::copy(t.begin(), t.end(), &patch.rgba[i]);
        }
      }
      undo.emplace_back(b, cut(im, b));
      paste(im, patch, b.x, b.y);
      c.patch(patch, b.x, b.y);
      for (std::uint32_t ty = b.y / k_tile; ty <= (b.y + b.h - 1) / k_tile; ++ty)
        for (std::uint32_t tx = b.x / k_tile; tx <= (b.x + b.w - 1) / k_tile; ++tx) touched[std::size_t(ty) * columns + tx] = 1;
    }
    Cover fresh;
    fresh.scan(im);
    RC_ASSERT(c.width() == w);
    RC_ASSERT(c.height() == h);
    const auto rows_now = c.inked_rows(), rows_fresh = fresh.inked_rows();
    RC_ASSERT(rows_now.size() == std::size_t(rows));
    for (std::uint32_t ty = 0; ty < rows; ++ty) {
      bool row_touched = false;
      for (std::uint32_t tx = 0; tx < columns; ++tx) {
        const bool opaque = c.opaque(tx, ty, tx + 1, ty + 1), truly = fresh.opaque(tx, ty, tx + 1, ty + 1);
        // Opaque only where every texel is: a hole there shows nothing through.
        RC_ASSERT(!opaque || truly);
        const bool was_touched = touched[std::size_t(ty) * columns + tx] != 0;
        if (!was_touched) RC_ASSERT(opaque == truly);
        row_touched = row_touched || was_touched;
      }
      // Every inked tile is still inside the row's span: no ink is left undrawn.
      if (rows_fresh[ty]) {
        RC_ASSERT(rows_now[ty].has_value());
        RC_ASSERT((*rows_now[ty])[0] <= (*rows_fresh[ty])[0]);
        RC_ASSERT((*rows_now[ty])[1] >= (*rows_fresh[ty])[1]);
      }
      if (!row_touched) RC_ASSERT(rows_now[ty] == rows_fresh[ty]);
    }
  }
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

struct Case {
  const char* name;
  std::array<Vec2, 4> corners;
  float ppp;
};

/// A 160 × 128 texture laid on the screen in the ways the canvas lays it.
std::vector<Case> placements() {
  const auto upright = [](Vec2 o, float s) {
    return std::array<Vec2, 4>{o, Vec2{o.x + 160 * s, o.y}, Vec2{o.x + 160 * s, o.y + 128 * s}, Vec2{o.x, o.y + 128 * s}};
  };
  return {
      {"one to one", upright({10, 20}, 1.0f), 1.0f},
      {"between pixels", upright({10.3f, 20.6f}, 1.0f), 1.0f},
      {"zoomed out", upright({7.25f, 3.5f}, 0.5f), 1.0f},
      {"far out", upright({7.6f, 3.3f}, 0.26f), 1.0f},
      {"zoomed in", upright({-3.0f, 1.75f}, 2.5f), 1.0f},
      {"two pixels a point", upright({10.25f, 20.0f}, 1.3f), 2.0f},
      // A quarter turn: texel x runs down the screen, texel y to the left.
      {"turned", {Vec2{200, 10}, Vec2{200, 170}, Vec2{72, 170}, Vec2{72, 10}}, 1.0f},
      {"turned back", {Vec2{72.5f, 170}, Vec2{72.5f, 10}, Vec2{200.5f, 10}, Vec2{200.5f, 170}}, 1.0f},
  };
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
  for (const Case& k : placements()) {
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
        if (in(*hole, centre)) {
          ASSERT_TRUE(footprint(im, *at, centre, [](const std::uint8_t* t) { return t[3] == 255; }))
              << "sees through at " << centre.x << ", " << centre.y;
        }
        if (!in(*drawn, centre)) {
          ASSERT_TRUE(footprint(im, *at, centre, [](const std::uint8_t* t) { return !(t[0] | t[1] | t[2] | t[3]); }))
              << "ink left out at " << centre.x << ", " << centre.y;
        }
      }
  }
}

TEST(CanvasCover, RowsOfTilesLeaveOutThePasteboardBetweenSpreadsYetHoldAllTheInkEachPixelOnce) {
  // Two spreads of different widths one above the other with two empty rows of tiles between
  // them, a speck beside the lower one, and a row of ink wider than the rows around it.
  ui::Image im = blank(160, 128);
  fill(im, 16, 0, 144, 40, 255);
  fill(im, 32, 80, 112, 112, 255);
  put(im, 150, 100, 30, 30);
  put(im, 0, 127, 5, 5);
  Cover c;
  c.scan(im);
  for (const Case& k : placements()) {
    SCOPED_TRACE(k.name);
    const std::optional<Placement> at = Placement::of(k.corners, 160, 128);
    ASSERT_TRUE(at);
    const std::vector<Rect> bands = drawn_bands(c, *at, k.ppp);
    ASSERT_FALSE(bands.empty());
    const auto box = drawn_within(c, *at, k.ppp);
    ASSERT_TRUE(box);
    double area = 0;
    for (const Rect& b : bands) {
      for (const float v : {b.min.x, b.min.y, b.max.x, b.max.y}) EXPECT_EQ(std::floor(v * k.ppp), v * k.ppp);
      area += double(b.width()) * b.height();
    }
    // The rows between the spreads (a fifth of the texture) and most of the width beside the
    // lower spread are left out.
    EXPECT_LT(area, 0.8 * double(box->width()) * box->height()) << bands.size() << " bands";
    const float px = 1.0f / k.ppp;
    const auto in = [](const Rect& r, Vec2 p) { return p.x >= r.min.x && p.x < r.max.x && p.y >= r.min.y && p.y < r.max.y; };
    Rect quad{k.corners[0], k.corners[0]};
    for (const Vec2& v : k.corners) quad = {{std::min(quad.min.x, v.x), std::min(quad.min.y, v.y)}, {std::max(quad.max.x, v.x), std::max(quad.max.y, v.y)}};
    for (float y = std::floor(box->min.y) - 2; y < box->max.y + 2; y += px)
      for (float x = std::floor(box->min.x) - 2; x < box->max.x + 2; x += px) {
        const Vec2 centre{x + px / 2, y + px / 2};
        // Outside the quad nothing is drawn (a sample there would read the edge).
        if (!in(quad, centre)) continue;
        int n = 0;
        for (const Rect& b : bands) n += in(b, centre);
        ASSERT_LE(n, 1) << "drawn twice at " << centre.x << ", " << centre.y;
        if (n == 0) {
          ASSERT_TRUE(footprint(im, *at, centre, [](const std::uint8_t* t) { return !(t[0] | t[1] | t[2] | t[3]); }))
              << "ink left out at " << centre.x << ", " << centre.y;
        }
      }
  }
  // Shrunk too far for rows to stay apart: the one rectangle round all the ink.
  const auto tiny = Placement::of({Vec2{0, 0}, Vec2{160 * 0.24f, 0}, Vec2{160 * 0.24f, 128 * 0.24f}, Vec2{0, 128 * 0.24f}}, 160, 128);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(drawn_bands(c, *tiny, 1.0f), std::vector<Rect>{*drawn_within(c, *tiny, 1.0f)});
  Cover empty;
  empty.scan(blank(160, 128));
  EXPECT_TRUE(drawn_bands(empty, *tiny, 1.0f).empty());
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
