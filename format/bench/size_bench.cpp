// Saving and opening documents by their number of items, doubling from 500 text frames to 4,000
// and from 12,500 items up to 100,000: rectangles (5,000 to a page) and text frames (eight to a
// page, each with a story of one line). Doubling the items should cost at most 2.2 times the time;
// the largest rows need a document.json of about 290 MB (rectangles) and 430 MB (text frames).

#include <benchmark/benchmark.h>

#include <string>

#include "doc/new_document.h"
#include "doc/pagination.h"
#include "format/package.h"
#include "geom/shapes.h"

namespace vt::format {
namespace {

doc::Document rectangles(std::size_t items) {
  doc::Document d = doc::make_document(doc::NewDocument{});
  (void)doc::insert_pages(d, 0, items / 5000, std::nullopt);
  for (std::size_t k = 0; k < items; ++k) {
    const auto loc = *d.page_loc(k / 5000);
    const double x = d.spreads->at(loc.spread)->pages[loc.page].x + static_cast<double>(k % 500);
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({x, 10, x + 5, 15}));
    (void)d.insert_item(doc::SpreadRef::doc_spread(loc.spread), std::move(item));
  }
  return d;
}

doc::Document text_frames(std::size_t frames) {
  doc::Document d = doc::make_document(doc::NewDocument{});
  (void)doc::insert_pages(d, 0, (frames + 7) / 8, std::nullopt);
  for (std::size_t k = 0; k < frames; ++k) {
    const auto loc = *d.page_loc(k / 8 + 1);
    const double x = d.spreads->at(loc.spread)->pages[loc.page].x;
    const double y = 36.0 + 90.0 * static_cast<double>(k % 8);
    (void)d.add_text_frame(doc::SpreadRef::doc_spread(loc.spread), {x + 36, y}, {x + 300, y + 80}, d.default_layer(),
                           "The quick brown fox jumps over the lazy dog " + std::to_string(k), {});
  }
  return d;
}

// First argument the items, second 0 for rectangles and 1 for text frames.
doc::Document document_of(const benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  return state.range(1) == 0 ? rectangles(n) : text_frames(n);
}

void BM_SaveItems(benchmark::State& state) {
  const doc::Document d = document_of(state);
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = save(d);
    if (!bytes) {
      state.SkipWithError(bytes.error().detail.c_str());
      break;
    }
    size = bytes->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["package_MB"] = static_cast<double>(size) / 1e6;
}

void BM_OpenItems(benchmark::State& state) {
  const auto bytes = save(document_of(state));
  if (!bytes) {
    state.SkipWithError(bytes.error().detail.c_str());
    return;
  }
  for (auto _ : state) {
    auto loaded = load(*bytes);
    if (!loaded) {
      state.SkipWithError(loaded.error().detail.c_str());
      break;
    }
    benchmark::DoNotOptimize(loaded);
  }
}

// The small documents of text frames, each doubling measured over as many rounds as it takes.
BENCHMARK(BM_SaveItems)->ArgsProduct({{500, 1000, 2000, 4000}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenItems)->ArgsProduct({{500, 1000, 2000, 4000}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveItems)->ArgsProduct({{12500, 25000, 50000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenItems)->ArgsProduct({{12500, 25000, 50000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace vt::format
