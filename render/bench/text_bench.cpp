// Text drawing: 5,000 glyphs of DejaVu Sans at 10 pt drawn from the glyph cache (its outline paths,
// then its coverage masks) through the raster context, beside Cairo's own glyph drawing (`cairo_show_glyphs` on a FreeType
// face, unhinted, as hb-view draws) of the same glyphs at the same positions; and a warm re-render
// of a two-page spread of dense text at 2560 × 1600.

#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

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
  std::uint64_t glyphs = 0;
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

void BM_CairoShowGlyphs(benchmark::State& state) {
  const auto comp = five_thousand();
  FT_Library ft;
  FT_Init_FreeType(&ft);
  FT_Face face;
  FT_New_Face(ft, std::string(test::kDejaVu).c_str(), 0, &face);
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  std::vector<cairo_glyph_t> glyphs;
  for (const auto& l : comp->frames[0].lines)
    for (const auto& g : l.glyphs) glyphs.push_back({g.glyph, g.x, l.baseline + g.y});
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_font_face(cr, cf);
    cairo_set_font_size(cr, 10);
    cairo_set_font_options(cr, fo);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.counters["glyphs"] = double(glyphs.size());
  cairo_font_options_destroy(fo);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(cf);
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
}
BENCHMARK(BM_CairoShowGlyphs)->Unit(benchmark::kMillisecond);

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

}  // namespace
}  // namespace vt::render
