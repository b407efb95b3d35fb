// Text drawing: 5,000 glyphs of DejaVu Sans at 10 pt drawn from the glyph cache (its outline paths,
// then its coverage masks) through the raster context, beside Cairo's own glyph drawing
// (`cairo_show_glyphs` on a FreeType face, unhinted, as hb-view draws) of the same glyphs at the
// same positions; and a warm re-render of a two-page spread of dense text at 2560 × 1600, beside
// Cairo drawing the same glyphs at the same size.
//
// What each side pays, per iteration:
// - BM_CachedGlyphs: the context's reset, recording the frame (cache hits), clearing the caller's
//   RGBA buffer, and `render_into` (the buffer turned to Cairo's byte order and back, the replay).
// - BM_EmptyFrame: the same with nothing recorded, the fixed cost inside BM_CachedGlyphs.
// - BM_CairoShowGlyphs/0: clearing its own surface and drawing the glyphs; /1 also writes the
//   pixels out as RGBA into a caller's buffer, as the context hands them over.

#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "render/tests/render_fixtures.h"
#include "render/tests/text_fixtures.h"
#include "render/text.h"

namespace vt::render {
namespace {

constexpr std::uint32_t kW = 800, kH = 700;
constexpr std::string_view kSample =
    "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs. Sphinx of black quartz.";

/// 50 lines of 100 glyphs at 10 pt, 13 pt apart.
compose::SharedComposition five_thousand() {
  std::vector<compose::Line> lines;
  for (int i = 0; i < 50; ++i) {
    const std::string text(kSample.substr(i % 7, 100));
    lines.push_back(test::shaped_line(test::dejavu(), text, 10, 10, 20 + 13.0 * i));
  }
  return test::composition({test::frame_of(std::move(lines))}, {test::run_style()});
}

/// Arg 0: every run filled as one path; 1: plain runs from cached coverage masks.
void BM_CachedGlyphs(benchmark::State& state) {
  const auto comp = five_thousand();
  const doc::Document d = test::document({});
  const RenderOptions options;
  Renderer r;
  r.glyph_cache().set_masks(state.range(0) != 0);
  auto rc = *RasterContext::make(kW, kH, 0);
  DrawCx cx;
  cx.doc = &d;
  cx.options = &options;
  cx.visible = {0, 0, double(kW), double(kH)};
  std::vector<std::uint8_t> px(std::size_t{kW} * kH * 4);
  std::uint64_t glyphs = r.draw_text(rc, cx, comp, comp->frames[0], {});  // builds the glyphs and masks
  rc.reset();
  for (auto _ : state) {
    rc.reset();
    glyphs = r.draw_text(rc, cx, comp, comp->frames[0], {});
    rc.flush();
    std::fill(px.begin(), px.end(), 0);
    rc.render_into(px);
    benchmark::DoNotOptimize(px.data());
  }
  state.counters["glyphs"] = double(glyphs);
  state.counters["builds"] = double(r.glyph_cache().builds());
  state.counters["masks"] = double(r.glyph_cache().mask_count());
}
BENCHMARK(BM_CachedGlyphs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state) {
  auto rc = *RasterContext::make(kW, kH, 0);
  std::vector<std::uint8_t> px(std::size_t{kW} * kH * 4);
  for (auto _ : state) {
    rc.reset();
    rc.flush();
    std::fill(px.begin(), px.end(), 0);
    rc.render_into(px);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

/// Cairo drawing `glyphs` (DejaVu Sans, unhinted, grey antialiasing) at `size` pixels an em on a
/// `w` × `h` surface per iteration; with `rgba_out`, the pixels then written out as RGBA.
void cairo_glyphs(benchmark::State& state, std::vector<cairo_glyph_t> glyphs, double size, std::uint32_t w,
                  std::uint32_t h, bool rgba_out) {
  FT_Library ft;
  FT_Init_FreeType(&ft);
  FT_Face face;
  FT_New_Face(ft, std::string(test::kDejaVu).c_str(), 0, &face);
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  std::vector<std::uint8_t> out(rgba_out ? std::size_t{w} * h * 4 : 0);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_font_face(cr, cf);
    cairo_set_font_size(cr, size);
    cairo_set_font_options(cr, fo);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const std::uint8_t* data = cairo_image_surface_get_data(surface);
    if (rgba_out) {
      const std::size_t stride = std::size_t(cairo_image_surface_get_stride(surface));
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
          const std::uint8_t* p = data + y * stride + x * 4;
          std::uint8_t* q = &out[(std::size_t{y} * w + x) * 4];
          q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
        }
      data = out.data();
    }
    benchmark::DoNotOptimize(data);
  }
  state.counters["glyphs"] = double(glyphs.size());
  cairo_font_options_destroy(fo);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(cf);
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
}

void BM_CairoShowGlyphs(benchmark::State& state) {
  const auto comp = five_thousand();
  std::vector<cairo_glyph_t> glyphs;
  for (const auto& l : comp->frames[0].lines)
    for (const auto& g : l.glyphs) glyphs.push_back({g.glyph, g.x, l.baseline + g.y});
  cairo_glyphs(state, std::move(glyphs), 10, kW, kH, state.range(0) != 0);
}
BENCHMARK(BM_CairoShowGlyphs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// Two facing 612 × 792 pages, each a text frame of 70 lines of 10-pt text in two columns.
struct TextSpread {
  compose::ComposedStory text;
  doc::Document d;
  compose::cache::Cache cache{seams()};
  compose::cache::Seams seams() {
    compose::cache::Seams s;
    s.compose_among = [this](const doc::Document&, doc::StoryId, const compose::cache::ComposeOptions&,
                             std::span<const compose::SharedComposition>) { return text; };
    return s;
  }
  TextSpread() {
    std::vector<doc::Item> frames;
    text.styles = {test::run_style()};
    for (std::uint64_t p = 0; p < 2; ++p) {
      doc::Item f = test::rect_item(100 + p, {612.0 * p + 36, 36, 612.0 * p + 576, 756}, "[None]");
      f.content.kind = doc::TextFrame{doc::StoryId{7}, {}};
      frames.push_back(f);
      std::vector<compose::Line> lines;
      for (int col = 0; col < 2; ++col)
        for (int i = 0; i < 70; ++i)
          lines.push_back(test::shaped_line(test::dejavu(), std::string(kSample.substr(i % 9, 48)), 10,
                                            612.0 * p + 40 + 270 * col, 50 + 10.0 * i));
      text.frames.push_back(test::frame_of(std::move(lines), 100 + p));
    }
    d = test::document({test::spread(1, {test::page(0, 612, 792, doc::PageSide::left),
                                         test::page(612, 612, 792, doc::PageSide::right)},
                                     std::move(frames))});
    d.stories.make_mut().insert_or_assign(doc::StoryId{7}, base::Shared<doc::Story>(doc::Story{}));
  }
};

void BM_WarmTextSpread(benchmark::State& state) {
  static TextSpread s;
  Renderer r;
  r.set_threads(static_cast<std::uint16_t>(state.range(0)));
  const Placed placed{doc::SpreadRef::doc_spread(0), {}};
  const geom::Affine view = geom::Affine::scale(std::min(2560 / 1224.0, 1600 / 792.0));
  (void)r.render(s.d, s.cache, std::span(&placed, 1), 2560, 1600, view, {});  // warms both caches
  for (auto _ : state) {
    auto out = r.render(s.d, s.cache, std::span(&placed, 1), 2560, 1600, view, {});
    benchmark::DoNotOptimize(out);
  }
  state.counters["glyphs"] = double(r.stats().glyphs);
  state.counters["builds"] = double(r.glyph_cache().builds());
}
BENCHMARK(BM_WarmTextSpread)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_WarmTextSpreadPaths(benchmark::State& state) {
  static TextSpread s;
  Renderer r;
  r.set_threads(static_cast<std::uint16_t>(state.range(0)));
  r.glyph_cache().set_masks(false);
  const Placed placed{doc::SpreadRef::doc_spread(0), {}};
  const geom::Affine view = geom::Affine::scale(std::min(2560 / 1224.0, 1600 / 792.0));
  (void)r.render(s.d, s.cache, std::span(&placed, 1), 2560, 1600, view, {});
  for (auto _ : state) {
    auto out = r.render(s.d, s.cache, std::span(&placed, 1), 2560, 1600, view, {});
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WarmTextSpreadPaths)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

/// The spread's glyphs drawn by Cairo at the view's scale on one thread (no paper, no shadows).
void BM_CairoTextSpread(benchmark::State& state) {
  static TextSpread s;
  const double scale = std::min(2560 / 1224.0, 1600 / 792.0);
  std::vector<cairo_glyph_t> glyphs;
  for (const auto& f : s.text.frames) {
    const geom::Affine to_device = geom::Affine::scale(scale) * s.d.text_local(*s.d.item(f.frame));
    for (const auto& l : f.lines)
      for (const auto& g : l.glyphs) {
        const geom::Point p = to_device.apply({g.x, l.baseline + g.y});
        glyphs.push_back({g.glyph, p.x, p.y});
      }
  }
  cairo_glyphs(state, std::move(glyphs), 10 * scale, 2560, 1600, false);
}
BENCHMARK(BM_CairoTextSpread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::render
