// The program on Xvfb with the Glyphs panel open: at the interface scales of a table the grid's
// pixels are the glyph renderer's cells for the default face, rendered at the scale's pixels and
// laid straight over the grid's background; each cell stays 30 points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "app-ui/tests/display/program_kit.h"
#include "app-ui/kit/theme/tokens.h"
#include "fonts/db.h"
#include "fonts/face.h"
#include "render/glyphs.h"

namespace vt::app_ui {
namespace {

/// Pixels of the shown grid, away from its lines, that differ from `want` laid over `bg` by more
/// than 2 in any channel; `scale` pixels a point.
std::size_t mismatched(const images::codec::Image& shot, const std::array<double, 4>& grid, double scale,
                       const render::Rendered& want, ui::Rgba8 bg, std::size_t* compared) {
  const int x0 = int(std::lround(grid[0] * scale)), y0 = int(std::lround(grid[1] * scale));
  const int cell = int(std::lround(30.0 * scale));
  // Whole rows above the last one in view: the panel's edge may cover the bottom of the area.
  const int h = std::min<int>(int(want.height), (int(grid[3] / 30.0) - 2) * cell);
  std::size_t bad = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < int(want.width); ++x) {
      const int cx = x % cell, cy = y % cell;
      if (cx < 2 || cx > cell - 3 || cy < 2 || cy > cell - 3) continue;  // the grid lines
      const int sx = x0 + x, sy = y0 + y;
      if (sx < 0 || sy < 0 || std::uint32_t(sx) >= shot.width || std::uint32_t(sy) >= shot.height) continue;
      const std::uint8_t* w = &want.pixels[(std::size_t(y) * want.width + std::size_t(x)) * 4];
      const std::uint8_t* s = &shot.data[(std::size_t(sy) * shot.width + std::size_t(sx)) * 4];
      const int back[] = {bg.r, bg.g, bg.b};
      ++*compared;
      for (int c = 0; c < 3; ++c) {
        const int expected = int(std::lround(w[c] + back[c] * (255.0 - w[3]) / 255.0));
        if (std::abs(int(s[c]) - expected) > 2) {
          ++bad;
          break;
        }
      }
    }
  return bad;
}

TEST(GlyphsWindow, TheGridShowsTheRenderedCellsAndKeepsThirtyPointsAtTwiceTheScale) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1440, 900));
  p.command("window.brightness", Json{{"brightness", "dark"}});
  const theme::Tokens t = theme::Tokens::for_brightness(theme::Brightness::dark);
  const ui::Rgba8 bg = ui::to_straight(t.field_bg), ink = ui::to_straight(t.text_strong);
  const std::uint32_t packed = std::uint32_t(ink.r) | std::uint32_t(ink.g) << 8 | std::uint32_t(ink.b) << 16 |
                               std::uint32_t(ink.a) << 24;
  const fonts::ScopedFonts fonts = fonts::FontDb::global().scoped(0);
  const fonts::SharedFace face = fonts.face("Source Serif 4", "Regular");
  ASSERT_TRUE(face);
  // What the panel lists: the mapped scalar values less the control characters, in order.
  std::vector<char32_t> chars;
  for (const auto& [c, glyph] : face->chars())
    if (c > 0x1F && !(c >= 0x7F && c <= 0x9F) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF) chars.push_back(c);
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(fmt::format("scale {}", scale));
    if (scale != 1.0) p.command("window.uiScale", Json{{"scale", scale}});
    if (p.result("ui.docking")["flyout"] != "glyphs") p.command("window.panel", Json{{"panel", "glyphs"}});
    p.settled([&](const Json& i) {
      return field(i, "glyphGrid").has_value() && std::abs(double(i["window"][0]) - 1440.0 / scale) < 0.5;
    });
    // Each picture draws a frame: the floating panel keeps its height from frame to frame, so the
    // grid stays where it was.
    std::optional<std::array<double, 4>> grid, first;
    std::optional<images::codec::Image> shot;
    for (int frame = 0; frame < 4; ++frame) {
      shot = read_png(p.screenshot(fmt::format("glyphs-{}.png", int(scale))));
      grid = field(p.result("ui.inspect"), "glyphGrid");
      if (frame == 0) first = grid;
      EXPECT_EQ(grid, first) << "frame " << frame;
    }
    ASSERT_TRUE(grid && shot);
    const auto [gx, gy, gw, gh] = *grid;
    const auto columns = std::uint32_t(std::lround(gw / 30.0));
    ASSERT_GE(columns, 1u);
    EXPECT_NEAR(gw / double(columns), 30.0, 1e-6) << "cells stay 30 points";
    const std::uint32_t rows = std::uint32_t(std::ceil(gh / 30.0));
    const std::size_t count = std::min<std::size_t>(chars.size(), std::size_t(columns) * rows);
    const auto cell = std::uint32_t(std::lround(30.0 * scale));
    const render::Rendered want = render::glyph_grid(fonts, "Source Serif 4", "Regular",
                                                     std::span(chars.data(), count), columns, cell, packed);
    ASSERT_EQ(want.width, columns * cell);
    std::size_t compared = 0;
    EXPECT_EQ(mismatched(*shot, *grid, scale, want, bg, &compared), 0u) << "of " << compared;
    EXPECT_GT(compared, std::size_t(columns) * 400u * std::size_t(scale * scale));
    // A grid line sits every 30 points: at `cell` pixels in the screenshot.
    const int line_x = int(std::lround((gx + 30.0) * scale)), mid_y = int(std::lround((gy + 15.0) * scale));
    const std::uint8_t* on = &shot->data[(std::size_t(mid_y) * shot->width + std::size_t(line_x)) * 4];
    const ui::Rgba8 line = ui::to_straight(t.divider_strong);
    EXPECT_NEAR(on[0], line.r, 40) << "the line between the first two cells";
  }
}

}  // namespace
}  // namespace vt::app_ui
