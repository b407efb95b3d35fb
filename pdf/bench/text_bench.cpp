// Text export: the threaded book of compose/bench/book.h (one two-column frame a page, the
// composition warm) exported to PDF, beside cairo's PDF surface showing the same glyph runs in the
// same faces (cairo_show_glyphs through FreeType); and HarfBuzz's subsetter on Noto Sans CJK with
// 3,000 glyphs. Counters: output bytes, the process's peak resident set and that peak once the
// document is composed (run one size per process to read them per size).

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <vector>

#include "color/swatch.h"
#include "compose/bench/book.h"
#include "compose/entry.h"
#include "fonts/face.h"
#include "pdf/bench/cairo_sink.h"
#include "pdf/bench/resident.h"
#include "pdf/export/exporter.h"
#include "pdf/write/font.h"
#include "render/tests/text_fixtures.h"

namespace {

using namespace vt;
using pdf::bench::peak_rss_bytes;

compose::bench::BookShape shape_of(std::int64_t pages) {
  compose::bench::BookShape shape;
  shape.pages = std::size_t(pages);
  // The same amount of text a page as the 300-page book.
  shape.bytes = std::size_t(pages) * (std::size_t{1} << 20) / 300;
  shape.paragraphs = std::size_t(pages) * 10;
  return shape;
}

/// The book with the default swatches, so that its [Black] text resolves.
doc::Document book_of(std::int64_t pages) {
  auto d = compose::bench::book(shape_of(pages));
  d.swatches = base::Shared<doc::SwatchList>(doc::SwatchList(color::default_swatches()));
  return d;
}

struct Book {
  doc::Document d;
  compose::cache::Cache cache{compose::cache_seams()};
  compose::SharedComposition composition;
  explicit Book(std::int64_t pages) : d(book_of(pages)) {
    composition = cache.get(d, compose::bench::k_book_story, compose::cache::ShownOn::none());
  }
};

void BM_ExportBook(benchmark::State& state) {
  Book book(state.range(0));
  const double document_rss = peak_rss_bytes();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto pdf = pdf::export_pdf(book.d, book.cache, pdf::PdfOptions{});
    if (!pdf) {
      state.SkipWithError(pdf.error().text().c_str());
      return;
    }
    bytes = pdf->size();
    benchmark::DoNotOptimize(pdf->data());
  }
  state.counters["pdf_bytes"] = double(bytes);
  state.counters["peak_rss"] = peak_rss_bytes();
  state.counters["document_rss"] = document_rss;
}
BENCHMARK(BM_ExportBook)->Arg(75)->Arg(150)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

/// Composition and export of the book from nothing, for the comparison with other programs that
/// build and export a book.
void BM_ComposeAndExportBook(benchmark::State& state) {
  const auto d = book_of(state.range(0));
  for (auto _ : state) {
    compose::cache::Cache cache(compose::cache_seams());
    auto pdf = pdf::export_pdf(d, cache, pdf::PdfOptions{});
    if (!pdf) {
      state.SkipWithError(pdf.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(pdf->data());
  }
  state.counters["peak_rss"] = peak_rss_bytes();
}
BENCHMARK(BM_ComposeAndExportBook)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

/// One page's glyph runs in page points: per run, its face, size and glyphs.
struct CairoRun {
  const fonts::FontFace* face = nullptr;
  double size = 0;
  std::vector<cairo_glyph_t> glyphs;
};

void BM_CairoBook(benchmark::State& state) {
  Book book(state.range(0));
  // The runs, made beforehand: the same glyphs at the same positions.
  std::vector<std::vector<CairoRun>> pages;
  for (const auto& spread : *book.d.spreads) {
    for (const auto& shared : spread->items) {
      const auto* frame = book.composition->frame(shared->id);
      auto& page = pages.emplace_back();
      if (!frame) continue;
      const geom::Affine m = book.d.text_local(*shared);
      for (const auto& line : frame->lines) {
        for (const auto& g : line.glyphs) {
          if (!g.inked) continue;
          const double size = g.scale_y * g.face->units_per_em();
          if (page.empty() || page.back().face != &g.face.get() || page.back().size != size)
            page.push_back({&g.face.get(), size, {}});
          geom::Point p = m.apply({g.x, line.baseline + g.y});
          // Facing pages: each page's own origin.
          p.x = std::fmod(p.x, compose::bench::k_page_width);
          page.back().glyphs.push_back({g.glyph, p.x, p.y});
        }
      }
    }
  }
  FT_Library ft = nullptr;
  FT_Init_FreeType(&ft);
  std::map<const fonts::FontFace*, std::pair<FT_Face, cairo_font_face_t*>> faces;
  for (const auto& page : pages) {
    for (const auto& run : page) {
      if (faces.contains(run.face)) continue;
      FT_Face face = nullptr;
      const auto data = run.face->data();
      FT_New_Memory_Face(ft, reinterpret_cast<const FT_Byte*>(data.data()), FT_Long(data.size()),
                         FT_Long(run.face->index()), &face);
      faces[run.face] = {face, cairo_ft_font_face_create_for_ft_face(face, 0)};
    }
  }
  const double document_rss = peak_rss_bytes();
  std::size_t bytes = 0;
  for (auto _ : state) {
    pdf::bench::CairoPdf out;
    cairo_t* cr = out.cr();
    for (const auto& page : pages) {
      for (const auto& run : page) {
        cairo_set_font_face(cr, faces[run.face].second);
        cairo_set_font_size(cr, run.size);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_show_glyphs(cr, run.glyphs.data(), int(run.glyphs.size()));
      }
      cairo_show_page(cr);
    }
    out.finish();
    bytes = out.bytes();
    benchmark::DoNotOptimize(bytes);
  }
  for (auto& [key, f] : faces) {
    cairo_font_face_destroy(f.second);
    FT_Done_Face(f.first);
  }
  FT_Done_FreeType(ft);
  state.counters["pdf_bytes"] = double(bytes);
  state.counters["peak_rss"] = peak_rss_bytes();
  state.counters["document_rss"] = document_rss;
}
BENCHMARK(BM_CairoBook)->Arg(75)->Arg(150)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_SubsetCjk(benchmark::State& state) {
  const auto bytes = render::test::file_bytes("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  std::vector<std::uint32_t> glyphs;
  for (std::uint32_t g = 0; g < 3000; ++g) glyphs.push_back(1000 + g * 7);
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string subset = pdf::write::subset_bytes(bytes, 0, glyphs, {});
    size = subset.size();
    benchmark::DoNotOptimize(subset.data());
  }
  state.counters["subset_bytes"] = double(size);
}
BENCHMARK(BM_SubsetCjk)->Unit(benchmark::kMillisecond);

}  // namespace
