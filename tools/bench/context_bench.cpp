// One pointer event through the session to a tool that does nothing: the cost of the tool context
// and the canvas layout every tool call pays, on documents of 25 to 200 single-page spreads of 300
// items each. With the program's seams the layout comes from the kept one (the same document value
// each time); "Afresh" lays the document out on every call, as the seam would without the cache.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "doc/pagination.h"
#include "doc/tests/page_kit.h"
#include "engine/session.h"
#include "engine/tooling.h"
#include "geom/shapes.h"
#include "tools/create.h"
#include "tools/layout.h"

namespace vt::tools {
namespace {

constexpr std::size_t k_items_per_spread = 300;

doc::Document document(std::size_t spreads) {
  doc::Document d = doc::page_kit::pages(spreads, doc::page_kit::k_single);
  for (std::size_t s = 0; s < spreads; ++s) {
    doc::Spread& spread = d.spread_mut(s);
    for (std::size_t k = 0; k < k_items_per_spread; ++k) {
      const double x = static_cast<double>(k % 20) * 5.0, y = static_cast<double>(k / 20) * 12.0;
      spread.items.emplace_back(doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                                geom::shapes::rectangle({x, y, x + 4.0, y + 10.0})));
    }
  }
  d.forget_item_index();
  return d;
}

void run(benchmark::State& state, bool afresh) {
  const auto spreads = static_cast<std::size_t>(state.range(0));
  engine::Seams seams = engine::default_seams();
  fill_tool_seams(seams);
  if (afresh)
    seams.canvas_layout = [](const base::Shared<doc::Document>& d, bool parents) {
      return std::make_shared<const CanvasLayout>(CanvasLayout::make(*d, parents));
    };
  engine::Session session(engine::core_registry(), std::move(seams));
  engine::DocState doc_state(document(spreads));
  doc_state.selection = doc::Selection::of_items({(*doc_state.doc->spreads)[0]->items[0]->id});
  session.add_document(std::move(doc_state));
  session.set_tool("measure");  // a catalogue tool without behaviour
  engine::PointerEvent hover;
  hover.phase = engine::PointerPhase::hover;
  hover.pos = {10.0, 400.0};
  const engine::ViewInfo view = engine::ViewInfo::at_zoom(1.0);
  for (auto _ : state) {
    engine::Outcome r = session.pointer(hover, view);
    benchmark::DoNotOptimize(r);
  }
  state.counters["spreads"] = static_cast<double>(spreads);
  state.counters["items"] = static_cast<double>(spreads * k_items_per_spread);
}

void BM_PointerWithKeptLayout(benchmark::State& state) { run(state, false); }
void BM_PointerLayoutAfresh(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_PointerWithKeptLayout)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerLayoutAfresh)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::tools
