// The export road over many pages of black-filled shapes beside the same save, transform, fill and
// restore per shape through cairo's PDF surface (the shapes' curves made beforehand). Counters: the
// output's bytes, the process's peak resident set, and that peak once the document is built (run
// one size per process to read them per size; their difference is what the drawing held beyond the
// build's own peak), and the exports' peak above the resident document, read after setting the
// kernel's peak back once the document is built.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "compose/entry.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "geom/shapes.h"
#include "pdf/bench/cairo_sink.h"
#include "pdf/bench/resident.h"
#include "pdf/export/exporter.h"
#include "render/tests/cairo_path.h"

namespace {

using namespace vt;
using pdf::bench::peak_rss_bytes;

constexpr int kShapes = 200;

doc::Document pages_of_shapes(std::int64_t pages) {
  doc::NewDocument nd;
  nd.pages = std::uint64_t(pages);
  nd.facing_pages = false;
  auto d = doc::make_document(nd);
  std::uint64_t id = 1'000'000;
  for (auto& spread : d.spreads.make_mut()) {
    auto& s = spread.make_mut();
    for (int i = 0; i < kShapes; ++i) {
      const double x = 10 + (i % 20) * 29, y = 10 + (i / 20) * 75;
      auto it = doc::Item::make(doc::ItemId{id++}, d.layers.front().id, doc::Shape::rectangle,
                                geom::shapes::rectangle({x, y, x + 20, y + 60}));
      it.fill = doc::Fill::of_swatch("[Black]");
      s.items.emplace_back(std::move(it));
    }
  }
  return d;
}

void BM_ExportShapes(benchmark::State& state) {
  const auto d = pages_of_shapes(state.range(0));
  const double document_rss = peak_rss_bytes();
  const bool reset = pdf::bench::reset_peak();
  const double resident = pdf::bench::status_bytes("VmRSS");
  std::size_t bytes = 0;
  for (auto _ : state) {
    compose::cache::Cache cache(compose::cache_seams());
    auto pdf = pdf::export_pdf(d, cache, pdf::PdfOptions{});
    if (!pdf) {
      state.SkipWithError("export failed");
      return;
    }
    bytes = pdf->size();
    benchmark::DoNotOptimize(pdf->data());
  }
  state.counters["pdf_bytes"] = double(bytes);
  state.counters["peak_rss"] = peak_rss_bytes();
  state.counters["document_rss"] = document_rss;
  // What the exports held at most above the resident document (the file they return included).
  if (reset) state.counters["export_peak_over_resident"] = pdf::bench::status_bytes("VmHWM") - resident;
}
BENCHMARK(BM_ExportShapes)->RangeMultiplier(2)->Range(125, 1000)->Unit(benchmark::kMillisecond);

void BM_CairoShapes(benchmark::State& state) {
  const auto d = pages_of_shapes(state.range(0));
  std::vector<geom::BezPath> curves;
  for (const auto& spread : *d.spreads) {
    for (const auto& shared : spread->items) curves.push_back(shared->path.to_bezpath());
  }
  const double document_rss = peak_rss_bytes();
  std::size_t bytes = 0;
  for (auto _ : state) {
    pdf::bench::CairoPdf out;
    cairo_t* cr = out.cr();
    std::size_t next = 0;
    for (const auto& spread : *d.spreads) {
      for (const auto& shared : spread->items) {
        const auto& it = *shared;
        cairo_save(cr);
        cairo_matrix_t m{it.xf.a, it.xf.b, it.xf.c, it.xf.d, it.xf.e, it.xf.f};
        cairo_transform(cr, &m);
        cairo_new_path(cr);
        (void)render::test::append_cairo_path(cr, curves[next++]);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
        cairo_restore(cr);
      }
      cairo_show_page(cr);
    }
    out.finish();
    bytes = out.bytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pdf_bytes"] = double(bytes);
  state.counters["peak_rss"] = peak_rss_bytes();
  state.counters["document_rss"] = document_rss;
}
BENCHMARK(BM_CairoShapes)->RangeMultiplier(2)->Range(125, 1000)->Unit(benchmark::kMillisecond);

}  // namespace
