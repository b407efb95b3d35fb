// `check` as the Preflight panel calls it on every draw: a 500-page document with 500 stories (one
// frame of a paragraph each) and 2,000 placed images, once cold (every story composed) and then warm
// (nothing changed since the last call); and the separations preview of one spread: its print PDF,
// `print_pdf` with the options `separate` uses, alone, and then with the plates at 72 dpi, the whole
// of what the preview waits for (goal: under 300 ms).
// The images are one real 600 × 600 JPEG, so the print PDF embeds and converts them as a user's
// would.

#include <benchmark/benchmark.h>

#include <chrono>

#include "base/json.h"
#include "compose/cache.h"
#include "doc/asset.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "engine/cmd/export/pdf.h"
#include "engine/cmd/preflight/preflight.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/separations/separations.h"
#include "engine/session.h"
#include "geom/shapes.h"
#include "images/tests/fixture.h"

namespace vt::engine {
namespace {

using base::json::Value;

constexpr std::size_t k_pages = 500, k_images_per_page = 4;

struct Big {
  Session session{command_registry(), program_seams()};
  Big() {
    (void)session.execute("file.new", Value{{"width", 612}, {"height", 792}, {"pages", k_pages}, {"facingPages", false},
                                            {"units", "points"}});
    doc::Document d = *session.active()->doc;
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = "photo.jpg";
    a.mime = "image/jpeg";
    a.pixels = std::array<std::uint32_t, 2>{600, 600};
    const std::vector<std::uint8_t> jpeg = images::test::write_rgb_jpeg_rows(
        [](std::uint32_t y, std::uint8_t* row) {
          for (std::uint32_t x = 0; x < 600; ++x, row += 3) {
            row[0] = static_cast<std::uint8_t>((x / 3 + y / 7) % 251);
            row[1] = static_cast<std::uint8_t>(y / 2 % 251);
            row[2] = static_cast<std::uint8_t>((x + y) / 5 % 251);
          }
        },
        600, 600, 90);
    a.bytes = base::Shared<doc::Bytes>(doc::Bytes(jpeg.begin(), jpeg.end()));
    const doc::AssetId asset = d.add_asset(std::move(a));
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    for (std::size_t s = 0; s < d.spreads->size(); ++s) {
      (void)d.add_text_frame(doc::SpreadRef::doc_spread(s), {54, 72}, {558, 300}, d.default_layer(),
                             "A paragraph of body text set in a frame of its own on every page of the document.", format);
      for (std::size_t i = 0; i < k_images_per_page; ++i) {
        const double x = 54 + 126.0 * static_cast<double>(i);
        doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                         geom::shapes::rectangle({x, 400, x + 120, 520}));
        doc::Graphic g;
        g.asset = asset;
        g.size = {120, 120};
        item.content.kind = g;
        (void)d.insert_item(doc::SpreadRef::doc_spread(s), std::move(item));
      }
    }
    session.active()->doc = base::Shared<doc::Document>(std::move(d));
  }
};

Big& big() {
  static Big b;
  return b;
}

void BM_PreflightCold(benchmark::State& state) {
  for (auto _ : state) {
    Big b;
    const auto start = std::chrono::steady_clock::now();
    auto issues = cmd::preflight::check(b.session, 150);
    benchmark::DoNotOptimize(issues);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_PreflightCold)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PreflightWarm(benchmark::State& state) {
  Big& b = big();
  (void)cmd::preflight::check(b.session, 150);
  std::size_t found = 0;
  for (auto _ : state) found = cmd::preflight::check(b.session, 150).size();
  state.counters["issues"] = static_cast<double>(found);
}
BENCHMARK(BM_PreflightWarm)->Unit(benchmark::kMillisecond);

void BM_SeparationsPrintPdf(benchmark::State& state) {
  Big& b = big();
  vt::pdf::PdfOptions options;
  options.pages = std::vector<std::uint32_t>{0};
  options.spreads = true;
  options.bleed = true;
  compose::cache::Cache& cache = *composer_cache(*b.session.cache);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto report = cmd::export_::pdf::print_pdf(*b.session.active()->doc, cache, options, std::nullopt);
    bytes = report ? report->pdf.size() : 0;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SeparationsPrintPdf)->Unit(benchmark::kMillisecond);

void BM_SeparationsSpread(benchmark::State& state) {
  Big& b = big();
  compose::cache::Cache& cache = *composer_cache(*b.session.cache);
  std::size_t inks = 0;
  for (auto _ : state) {
    const auto sheet = separations::separate(*b.session.active()->doc, cache, 0, {}, 72);
    if (!sheet) {
      state.SkipWithError(sheet.error().text().c_str());
      return;
    }
    inks = sheet->plates.rasters.size();
  }
  state.counters["plates"] = static_cast<double>(inks);
}
BENCHMARK(BM_SeparationsSpread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
