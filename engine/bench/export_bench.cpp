// "file.exportPdf" of the composer benchmarks' threaded book (compose/bench/book.h, 300 pages) with
// a drop-shadowed square on every page, with "flatten" "high" and without; and the effects pass
// on one page of 200 shadowed squares at 300 ppi beside one render of the whole page at 300 ppi,
// the floor a pass that renders every item's region cannot go below. The heap's peak during the
// pass (operator new, base/tests/alloc_counts.h) is reported beside the bytes of one region's
// raster and of the whole page's.

#include <benchmark/benchmark.h>

#include <memory>

#include <fmt/format.h>

#include "base/json.h"
#include "base/tests/alloc_counts.h"
#include "color/swatch.h"
#include "compose/bench/book.h"
#include "compose/cache.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "engine/cmd/export/flatten.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/session.h"
#include "geom/shapes.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

using base::json::Value;

doc::Item shadowed_square(doc::Document& d, geom::Rect r) {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, compose::bench::k_book_layer, doc::Shape::rectangle,
                                   geom::shapes::rectangle(r));
  item.fill.make_mut().swatch = "[Black]";
  item.effects.make_mut().drop_shadow.on = true;
  return item;
}

/// The book with a 72 pt shadowed square in the top margin of every page.
doc::Document shadowed_book() {
  doc::Document d = compose::bench::book();
  for (std::size_t s = 0; s < d.spreads->size(); ++s) {
    const double x = (*d.spreads)[s]->pages.front().x;
    (void)d.insert_item(doc::SpreadRef::doc_spread(s), shadowed_square(d, {x + 270, 4, x + 342, 64}));
  }
  return d;
}

struct Book {
  Session session{command_registry(), program_seams()};
  Book() {
    session.add_document(DocState(shadowed_book()));
    // The text composed once, as in a session that has shown the pages.
    (void)session.execute("file.exportPdf", Value{{"created", 0}, {"pages", "1"}});
  }
};

void export_book(benchmark::State& state, const Value& params) {
  static Book book;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto r = book.session.execute("file.exportPdf", params);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    bytes = (*r)["bytes"].get<std::size_t>();
  }
  state.counters["pdf_bytes"] = double(bytes);
}

void BM_ExportBookFlattenHigh(benchmark::State& state) {
  export_book(state, Value{{"flatten", "high"}, {"created", 0}});
}
BENCHMARK(BM_ExportBookFlattenHigh)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportBookPlain(benchmark::State& state) { export_book(state, Value{{"created", 0}}); }
BENCHMARK(BM_ExportBookPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One page of 612 × 792 pt with 200 shadowed 20 pt squares, 10 by 20.
struct ShadowPage {
  Session session{command_registry(), program_seams()};
  ShadowPage() {
    (void)session.execute("file.new", Value{{"width", 612}, {"height", 792}, {"pages", 1}, {"units", "points"}});
    doc::Document d = *session.active()->doc;
    for (int row = 0; row < 20; ++row)
      for (int col = 0; col < 10; ++col) {
        const double x = 36 + col * 56, y = 36 + row * 36;
        (void)d.insert_item(doc::SpreadRef::doc_spread(0), [&] {
          doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                           geom::shapes::rectangle({x, y, x + 20, y + 20}));
          item.fill.make_mut().swatch = "[Black]";
          item.effects.make_mut().drop_shadow.on = true;
          return item;
        }());
      }
    session.active()->doc = base::Shared<doc::Document>(std::move(d));
  }
  [[nodiscard]] compose::cache::Cache& cache() { return *composer_cache(*session.cache); }
};

void BM_RasterizeEffects200At300(benchmark::State& state) {
  static ShadowPage page;
  const doc::Document& d = *page.session.active()->doc;
  std::uint64_t count = 0;
  std::size_t peak = 0;
  for (auto _ : state) {
    const test_tools::AllocPeak heap;
    auto pass = cmd::export_::flatten::rasterize_effects(d, page.cache(), {});
    peak = std::max(peak, heap.peak());
    count = pass.count;
    benchmark::DoNotOptimize(pass);
  }
  state.counters["rasterised"] = double(count);
  state.counters["peak_heap_bytes"] = double(peak);
  // One square's region: 20 pt plus the shadow's reach and 2 pt on each side, at 300 ppi.
  const doc::Item& first = *(*d.spreads)[0]->items[0];
  const double side = 20 + 2 * (render::effect_outset(first) + first.stroke->extent() + 2);
  const double px = std::ceil(side * 300 / 72);
  state.counters["region_raster_bytes"] = px * px * 4;
}
BENCHMARK(BM_RasterizeEffects200At300)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same squares for print, in inks: four process plates each, and with spot swatches in the
// document one more render that finds the squares carry none of them.
void BM_InkRasters200At300(benchmark::State& state) {
  static ShadowPage page;
  doc::Document d = *page.session.active()->doc;
  for (std::int64_t k = 0; k < state.range(0); ++k) {
    color::Swatch spot = color::Swatch::color(fmt::format("Spot {}", k), color::Color::cmyk(0, 0.5f, 1, 0));
    std::get<color::SwatchColor>(spot.value).color_type = color::ColorType::spot;
    d.swatches_mut().push_back(std::move(spot));
  }
  std::uint64_t count = 0;
  std::size_t peak = 0;
  for (auto _ : state) {
    const test_tools::AllocPeak heap;
    auto pass = cmd::export_::flatten::ink_rasters(d, page.cache(), {});
    peak = std::max(peak, heap.peak());
    count = pass.rasters.size();
    benchmark::DoNotOptimize(pass);
  }
  state.counters["rasterised"] = double(count);
  state.counters["peak_heap_bytes"] = double(peak);
}
BENCHMARK(BM_InkRasters200At300)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RenderPageAt300(benchmark::State& state) {
  static ShadowPage page;
  const doc::Document& d = *page.session.active()->doc;
  render::Renderer renderer;
  render::RenderOptions options;
  options.preview = true;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = renderer.render_page(d, page.cache(), 0, false, options, 300.0 / 72);
    bytes = r ? r->pixels.size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["page_raster_bytes"] = double(bytes);
}
BENCHMARK(BM_RenderPageAt300)->Unit(benchmark::kMillisecond)->Iterations(5);

/// One A4 page crowded with `frames` small text frames, each its own story, none wrapping.
doc::Document crowded_page(std::size_t frames) {
  doc::Document d = doc::make_document(doc::NewDocument{.width = 595.0, .height = 842.0, .facing_pages = false});
  for (std::size_t k = 0; k < frames; ++k) {
    const double x = 20.0 + 45.0 * static_cast<double>(k % 12), y = 20.0 + 8.0 * static_cast<double>(k / 12 % 100);
    (void)d.add_text_frame(doc::SpreadRef::doc_spread(0), {x, y}, {x + 44, y + 40}, d.default_layer(),
                           "frame " + std::to_string(k), {});
  }
  return d;
}

/// A session that has composed nothing yet, on the crowded page; `exported` exports it once first.
std::unique_ptr<Session> crowded_session(std::size_t frames, bool exported) {
  auto session = std::make_unique<Session>(command_registry(), program_seams());
  session->add_document(DocState(crowded_page(frames)));
  if (exported) (void)session->execute("file.exportPdf", Value{{"created", 0}});
  return session;
}

// The first export of the page, its first save (the package with its preview), and an export of
// the unchanged page once it was exported: doubling the frames should cost about double.
void crowded(benchmark::State& state, const char* command, bool exported) {
  const auto frames = static_cast<std::size_t>(state.range(0));
  const Value params = std::string_view(command) == "file.exportPdf" ? Value{{"created", 0}} : Value::object();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Session> session = crowded_session(frames, exported);
    state.ResumeTiming();
    const auto r = session->execute(command, params);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
}
void BM_CrowdedPageFirstExport(benchmark::State& state) { crowded(state, "file.exportPdf", false); }
void BM_CrowdedPageFirstSave(benchmark::State& state) { crowded(state, "file.serialize", false); }
void BM_CrowdedPageSecondExport(benchmark::State& state) { crowded(state, "file.exportPdf", true); }
BENCHMARK(BM_CrowdedPageFirstExport)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CrowdedPageFirstSave)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CrowdedPageSecondExport)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vt::engine

