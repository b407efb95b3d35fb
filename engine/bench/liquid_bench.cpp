// Liquid layout costs: "layout.pageSize" resizing pages of a document of 500 objects a page whose
// pages follow a guide-based rule (a vertical and a horizontal liquid guide each): every page of
// documents of 25 to 200 pages, and the first 25 to 200 pages of one 200-page document (the
// document's size fixed, so only the work grows). Counter per_page: the time of one resize over the
// pages resized; it should stay flat, each doubling of the pages costing at most 2.1 times the time
// of the one before. Also "layout.createAlternate" of 25 to 400 pages (below).

#include "base/json.h"

#include <benchmark/benchmark.h>

#include "doc/pagination.h"
#include "doc/tests/page_kit.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

using base::json::Value;

constexpr std::size_t k_objects = 500;

doc::Document document(std::size_t pages) {
  constexpr doc::PageRules rules{.facing_pages = false, .right_to_left_binding = false, .page_width = 600.0,
                                 .page_height = 800.0};
  doc::Document d = doc::page_kit::pages(pages, rules);
  d.settings.facing_pages = false;
  d.settings.page_width = rules.page_width;
  d.settings.page_height = rules.page_height;
  for (std::size_t s = 0; s < d.spreads->size(); ++s) {
    doc::Spread& spread = d.spread_mut(s);
    for (doc::Page& page : spread.pages) {
      page.liquid = doc::LiquidRule::guide_based;
      doc::Guide across, down;
      across.position = 400.0;
      across.liquid = true;
      down.orientation = doc::Orientation::vertical;
      down.position = 300.0;
      down.liquid = true;
      page.guides = {across, down};
    }
    for (std::size_t k = 0; k < k_objects; ++k) {
      const double x = static_cast<double>(k % 25) * 24.0, y = static_cast<double>(k / 25) * 40.0;
      spread.items.emplace_back(doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                                geom::shapes::rectangle(geom::Rect{x, y, x + 20.0, y + 30.0})));
    }
  }
  return d;
}

void resize(benchmark::State& state, std::size_t document_pages) {
  const auto pages = static_cast<std::size_t>(state.range(0));
  Session session;
  session.add_document(DocState(document(document_pages == 0 ? pages : document_pages)));
  Value all = Value::array();
  for (std::size_t k = 1; k <= pages; ++k) all.push_back(k);
  const Value params{{"pages", all}, {"width", 900.0}, {"height", 1000.0}};
  for (auto _ : state) {
    auto r = session.execute("layout.pageSize", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    // Undone untimed, so that each resize starts from 600 × 800 and the history stays short.
    state.PauseTiming();
    (void)session.execute("edit.undo", Value::object());
    state.ResumeTiming();
  }
  state.counters["per_page"] = benchmark::Counter(
      static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_ResizeGuideBasedPages(benchmark::State& state) { resize(state, 0); }
void BM_ResizePagesOfA200PageDocument(benchmark::State& state) { resize(state, 200); }
/// The command alone, for a profile that collects it (callgrind's --toggle-collect).
[[gnu::noinline]] CmdResult timed_alternate(Session& session, const Value& params) {
  return session.execute("layout.createAlternate", params);
}

/// "layout.createAlternate" over documents of 25 to 400 pages of 9 objects each: every page and its
/// objects copied once. Goal: at most 2.2 times the time and the instructions per doubling of the
/// pages.
void BM_CreateAlternate(benchmark::State& state) {
  const auto pages = static_cast<std::size_t>(state.range(0));
  constexpr doc::PageRules rules{.facing_pages = false, .right_to_left_binding = false, .page_width = 600.0,
                                 .page_height = 800.0};
  doc::Document d = doc::page_kit::pages(pages, rules);
  for (std::size_t s = 0; s < d.spreads->size(); ++s) {
    doc::Spread& spread = d.spread_mut(s);
    for (std::size_t k = 0; k < 9; ++k) {
      const double x = static_cast<double>(k % 3) * 150.0, y = static_cast<double>(k / 3) * 200.0;
      spread.items.emplace_back(doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                                geom::shapes::rectangle(geom::Rect{x, y, x + 100.0, y + 150.0})));
    }
  }
  Session session;
  session.add_document(DocState(std::move(d)));
  const Value params{{"width", 400.0}, {"height", 600.0}};
  for (auto _ : state) {
    auto r = timed_alternate(session, params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    state.PauseTiming();
    (void)session.execute("edit.undo", Value::object());
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_CreateAlternate)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ResizePagesOfA200PageDocument)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeGuideBasedPages)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
