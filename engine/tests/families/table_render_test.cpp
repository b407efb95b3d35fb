// Cell fills and strokes set through the table commands, rendered, against the same table drawn
// with Cairo directly from the strokes each grid line should carry.

#include "base/json.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"
#include "render/color.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

using base::json::Value;

// A cell measures 30 by 25 units and a unit is 4 pixels, so a cell covers 120 by 100 pixels.
constexpr double k_col = 30, k_row = 25, k_scale = 4;
constexpr std::size_t k_n = 3;

// A swatch name and the tint it is used at, where 1 is the full colour.
struct Paint {
  std::string swatch;
  float tint = 1.0f;
};

/// One grid segment's stroke as the edits should leave it, and the edit that set it (drawn later
/// over earlier).
struct Line {
  Paint paint;
  double weight = 0;
  int order = 0;
};

// The drawn reference and the colours searched for both come through here, with the renderer's own
// conversion, so a difference in the counts points at where paint went and not at how a swatch was
// converted.
render::Rgba shown(const doc::Document& d, const Paint& p) {
  const auto c = d.resolve_color(p.swatch, p.tint);
  EXPECT_TRUE(c.has_value()) << p.swatch;
  return c ? render::color_of(*c, 1.0f) : render::Rgba{};
}

std::array<std::uint8_t, 3> bytes_of(const render::Rgba& c) {
  // Rounds to the nearest level after clamping: 0.5 gives 127.5 and so 128.
  const auto b = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return {b(c.r), b(c.g), b(c.b)};
}

/// Pixels within 2 levels of the colour in every channel; `bgra` for Cairo's byte order.
std::size_t count(const std::uint8_t* px, std::size_t pixels, std::array<std::uint8_t, 3> rgb, bool bgra) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = px + 4 * i;
    // Cairo's ARGB32 keeps each pixel in a native 32-bit word, which lies in memory as blue,
    // green, red, alpha on a little-endian machine. Green is at index 1 in both orders, and alpha
    // is not looked at.
    const std::uint8_t r = bgra ? p[2] : p[0], b = bgra ? p[0] : p[2];
    // The comparison adds 0 or 1. Blended pixels along an edge mostly fall outside the 2 levels
    // and are left out on both sides.
    n += std::abs(r - rgb[0]) <= 2 && std::abs(p[1] - rgb[1]) <= 2 && std::abs(b - rgb[2]) <= 2;
  }
  return n;
}

// The page is compared with the reference by the number of pixels of each colour, not pixel by
// pixel.
TEST(TableRendered, FillsAndStrokesCountAsDrawnFromTheEdgeList) {
  table_kit::Desk desk("");
  desk.caret(0);
  const auto key = (*desk.session.execute("table.insert", Value{{"rows", k_n}, {"cols", k_n}}))["table"].get<std::uint64_t>();
  {
    // Sizes are set on the document directly, with exact row heights, so the grid lines fall where
    // the reference puts them.
    doc::Table& t = *desk.story_mut().table_mut(key);
    for (auto& c : t.columns) c.width = k_col;
    for (auto& r : t.rows) {
      r.height = k_row;
      r.mode = doc::RowHeightMode::exactly;
    }
  }
  const std::string yellow = "C=0 M=0 Y=100 K=0", cyan = "C=100 M=0 Y=0 K=0", red = "C=15 M=100 Y=100 K=0",
                    blue = "C=100 M=90 Y=10 K=0", magenta = "C=0 M=100 Y=0 K=0", green = "C=75 M=5 Y=100 K=0";
  const auto all = Value{{"rows", {0, 2}}, {"cols", {0, 2}}};
  // `target` is taken by value, so `all` can be used for several edits without gathering their
  // keys.
  const auto with = [&](Value target, Value more) {
    for (auto& [k, v] : more.items()) target[k] = v;
    target["table"] = key;
    auto r = desk.session.execute("table.setCell", target);
    ASSERT_TRUE(r.has_value()) << r.error().text();
  };
  // The reference starts the table at the very top, so no space may come before it.
  ASSERT_TRUE(desk.session.execute("table.options", Value{{"table", key}, {"spaceBefore", 0}}).has_value());
  // The stroke edits count as orders 1 to 4 in the edge list below: this black one, then the blue
  // outer edges, the magenta cell and the green inner verticals. Changing their order here means
  // changing those numbers.
  with(all, {{"fill", yellow}, {"tint", 0.4}, {"stroke", {{"weight", 1}, {"color", "[Black]"}}}});
  with({{"row", 1}, {"col", 1}}, {{"fill", cyan}});
  with({{"row", 0}, {"col", 2}}, {{"fill", red}, {"tint", 0.5}});
  with(all, {{"stroke", {{"weight", 3}, {"color", blue}, {"edges", "outer"}}}});
  with({{"row", 1}, {"col", 1}}, {{"stroke", {{"weight", 2}, {"color", magenta}, {"edges", "all"}}}});
  with({{"row", 2}, {"cols", {0, 2}}}, {{"stroke", {{"weight", 1.5}, {"color", green}, {"tint", 0.6}, {"edges", "innerVertical"}}}});

  // The edge list: (horizontal, grid line, row or column along it).
  std::map<std::tuple<bool, std::size_t, std::size_t>, Line> lines;
  for (std::size_t line = 0; line <= k_n; ++line)
    for (std::size_t k = 0; k < k_n; ++k) {
      const bool outer = line == 0 || line == k_n;
      for (bool h : {true, false}) lines[{h, line, k}] = outer ? Line{{blue}, 3, 2} : Line{{"[Black]"}, 1, 1};
    }
  for (const auto& seg : {std::tuple{true, 1, 1}, std::tuple{true, 2, 1}, std::tuple{false, 1, 1}, std::tuple{false, 2, 1}})
    lines[{std::get<0>(seg), std::size_t(std::get<1>(seg)), std::size_t(std::get<2>(seg))}] = Line{{magenta}, 2, 3};
  // Inner verticals of row 2: the lines at 1 and 2, in the last row alone.
  for (std::size_t x : {1, 2}) lines[{false, x, 2}] = Line{{green, 0.6f}, 1.5, 4};
  const Paint fills[k_n][k_n] = {{{yellow, 0.4f}, {yellow, 0.4f}, {red, 0.5f}},
                                 {{yellow, 0.4f}, {cyan, 0.4f}, {yellow, 0.4f}},
                                 {{yellow, 0.4f}, {yellow, 0.4f}, {yellow, 0.4f}}};

  const doc::Document& d = desk.doc();
  render::Renderer renderer;
  compose::cache::Cache cache{compose::cache_seams()};
  const auto page = renderer.render_page(d, cache, 0, false, render::RenderOptions{}, k_scale);
  ASSERT_TRUE(page.has_value());
  const geom::Rect bounds = (*d.spreads)[0]->pages[0].bounds();

  // The reference: the page's paper, the cell fills, then the lines in the order of their edits,
  // each solid line running on by half its weight at both ends.
  const int w = static_cast<int>(page->width), h = static_cast<int>(page->height);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
  // Declared after the surface, so the context is destroyed before it.
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  // The scale is set before the translation, so the page's origin is given in document units and
  // drawing below uses those units too.
  cairo_scale(cr.get(), k_scale, k_scale);
  cairo_translate(cr.get(), -bounds.x0, -bounds.y0);
  const auto source = [&](const Paint& p) {
    const render::Rgba c = shown(d, p);
    cairo_set_source_rgb(cr.get(), c.r, c.g, c.b);
  };
  for (std::size_t r = 0; r < k_n; ++r)
    for (std::size_t c = 0; c < k_n; ++c) {
      source(fills[r][c]);
      cairo_rectangle(cr.get(), c * k_col, r * k_row, k_col, k_row);
      cairo_fill(cr.get());
    }
  // One pass for each edit lets later strokes cover earlier ones where they cross. The map's own
  // order would go by direction and line.
  for (int order = 1; order <= 4; ++order)
    for (const auto& [at, line] : lines) {
      if (line.order != order) continue;
      const auto [horizontal, index, k] = at;
      const double x0 = horizontal ? k * k_col : index * k_col, y0 = horizontal ? index * k_row : k * k_row;
      const double x1 = horizontal ? x0 + k_col : x0, y1 = horizontal ? y0 : y0 + k_row;
      source(line.paint);
      cairo_set_line_width(cr.get(), line.weight);
      cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_SQUARE);
      cairo_move_to(cr.get(), x0, y0);
      cairo_line_to(cr.get(), x1, y1);
      cairo_stroke(cr.get());
    }
  // Cairo may hold drawing back, so the surface is flushed before its bytes are read.
  cairo_surface_flush(surface.get());
  // count() walks the pixels as one unbroken run, which needs rows without padding.
  ASSERT_EQ(cairo_image_surface_get_stride(surface.get()), 4 * w);
  const std::uint8_t* reference = cairo_image_surface_get_data(surface.get());

  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // The cyan cell keeps the tint the first edit gave every cell.
  const Paint colours[] = {{yellow, 0.4f}, {cyan, 0.4f}, {red, 0.5f}, {blue}, {magenta}, {green, 0.6f}, {"[Black]"}};
  for (const Paint& p : colours) {
    SCOPED_TRACE(p.swatch);
    const auto rgb = bytes_of(shown(d, p));
    const std::size_t want = count(reference, pixels, rgb, true);
    const std::size_t got = count(page->pixels.data(), pixels, rgb, false);
    // A colour missing from the reference would match a missing one on the page, so a minimum is
    // asked for first.
    EXPECT_GT(want, 200u);
    // Allows 1 percent either way: 10000 pixels in the reference accept 9900 to 10100.
    EXPECT_NEAR(static_cast<double>(got), static_cast<double>(want), 0.01 * static_cast<double>(want));
  }
}

}  // namespace
}  // namespace vt::engine
