// The IDML export of a 200-page document by its number of page items (2,500 to 10,000 rectangles;
// the cost per doubling of items is the ratio of neighbouring rows), and of the 10,000-item
// document with 200 placed graphics of 1 MB each, embedded, beside the same document without them
// and beside a plain Base64 encoding of the same bytes, all in one run. The images' share is the
// difference of the two exports (and of the two part builds, for the share before Deflate); the counters give the process's peak resident size after the run
// beside the images' bytes (run the images alone, with --benchmark_filter, for a peak of its own).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/base64.h"
#include "doc/new_document.h"
#include "geom/shapes.h"
#include "idml/bench/export_run.h"
#include "idml/export/entry.h"

namespace vt::idml::exporter {
namespace {

constexpr std::uint64_t k_pages = 200;
constexpr std::size_t k_image_bytes = 1 << 20;

/// Bytes that do not compress, as a photograph's do not.
doc::Bytes noise(std::uint64_t seed) {
  doc::Bytes out(k_image_bytes);
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::uint8_t& b : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

/// `items` rectangles spread evenly over the spreads, the first `images` of them graphic frames
/// each showing a file of its own.
doc::Document document_of(std::size_t items, std::size_t images) {
  doc::NewDocument setup;
  setup.pages = k_pages;
  doc::Document d = doc::make_document(setup);
  const std::size_t spreads = d.spreads->size();
  for (std::size_t i = 0; i < items; ++i) {
    doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.layers.front().id, doc::Shape::rectangle,
                                   geom::shapes::rectangle({0, 0, 40, 30}));
    it.xf = geom::Affine::translate({36.0 + static_cast<double>(i % 10) * 50, 36.0 + static_cast<double>(i % 20) * 35});
    it.fill.make_mut() = doc::Fill::of_swatch("[Black]");
    if (i < images) {
      doc::Asset a;
      a.id = doc::AssetId{d.alloc()};
      a.name = "photo.jpg";
      a.mime = "image/jpeg";
      a.bytes = base::Shared<doc::Bytes>(noise(i));
      doc::Graphic g;
      g.asset = d.assets.make_mut().insert(std::move(a));
      g.size = {40, 30};
      it.content.kind = doc::Block<doc::Graphic>(std::move(g));
    }
    d.spreads.make_mut()[i % spreads].make_mut().items.push_back(base::Shared<doc::Item>(std::move(it)));
  }
  return d;
}

void BM_ExportItems(benchmark::State& state) {
  run_export(state, document_of(static_cast<std::size_t>(state.range(0)), 0));
}
BENCHMARK(BM_ExportItems)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ExportImages(benchmark::State& state) {
  const doc::Document d = document_of(10000, static_cast<std::size_t>(state.range(0)));
  state.counters["image_MB"] = static_cast<double>(state.range(0) * k_image_bytes) / 1e6;
  run_export(state, d);
}
BENCHMARK(BM_ExportImages)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The parts alone, before the archive: the share of the images' cost that is not Deflate's.
void BM_BuildImages(benchmark::State& state) {
  const doc::Document d = document_of(10000, static_cast<std::size_t>(state.range(0)));
  const ExportOptions options;
  for (auto _ : state) {
    Ex ex(d, options);
    benchmark::DoNotOptimize(build(ex));
  }
}
BENCHMARK(BM_BuildImages)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Base64Plain(benchmark::State& state) {
  std::vector<doc::Bytes> images;
  for (std::int64_t i = 0; i < state.range(0); ++i) images.push_back(noise(static_cast<std::uint64_t>(i)));
  for (auto _ : state)
    for (const doc::Bytes& image : images) benchmark::DoNotOptimize(base::base64::encode(image));
}
BENCHMARK(BM_Base64Plain)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vt::idml::exporter
