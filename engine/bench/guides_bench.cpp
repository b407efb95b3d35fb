// Ruler guide costs: "layer.set" edits of another layer's flags in a 300-page document with 10,000
// guides selected on one, two or ten pages, beside the same run with none selected (the
// after-command guide check should add under 1 ms per command), and "layout.createGuides" of 3,996 guides on one page
// (under 50 ms).

#include "base/json.h"

#include <benchmark/benchmark.h>

#include "engine/session.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

// Argument: the pages the 10,000 selected guides are spread over (0: none selected). Two pages are
// one spread's; ten lie on five spreads. The check's table must not slow down with more pages.
void BM_LayerSetWithGuidesSelected(benchmark::State& state) {
  const auto pages = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t k_guides = 10'000;
  doc::Document d = layout_kit::pages(300, true);
  d.layers.push_back(doc::Layer{.id = doc::LayerId{d.alloc()}, .name = "Other"});
  const std::uint64_t other = d.next_id;
  std::vector<doc::GuideSel> selected;
  doc::Guide g;
  for (std::size_t k = 0; k < (pages ? k_guides : 0); ++k) {
    // Pages 1 and 2 (spread 1), then 3 and 4 (spread 2), …
    const std::size_t page = 1 + k % pages;
    const std::size_t spread = (page + 1) / 2;
    const std::size_t on_spread = (page + 1) % 2;
    auto& list = d.spread_mut(spread).pages[on_spread].guides;
    g.position = static_cast<double>(k % 100);
    selected.push_back({doc::SpreadRef::doc_spread(spread), on_spread, list.size()});
    list.push_back(g);
  }
  if (pages == 0) {
    for (int k = 0; k < 10'000; ++k) d.spread_mut(1).pages[0].guides.push_back(g);
  }
  Session session;
  session.add_document(DocState(std::move(d)));
  session.active()->selection.guides = selected;
  bool flag = false;
  for (auto _ : state) {
    flag = !flag;
    auto r = session.execute("layer.set", Value{{"id", other}, {"visible", flag}});
    if (!r) state.SkipWithError(r.error().text().c_str());
  }
  if (session.active()->selection.guides.size() != selected.size()) state.SkipWithError("the selection changed");
}
BENCHMARK(BM_LayerSetWithGuidesSelected)->Arg(0)->Arg(1)->Arg(2)->Arg(10)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_CreateGuidesOnOnePage(benchmark::State& state) {
  Session session;
  session.add_document(DocState(layout_kit::pages(1)));
  const Value params{{"rows", 1000}, {"columns", 1000}, {"removeExisting", true}};
  for (auto _ : state) {
    auto r = session.execute("layout.createGuides", params);
    if (!r || (*r)["guides"] != 3996) state.SkipWithError("not 3,996 guides");
  }
}
BENCHMARK(BM_CreateGuidesOnOnePage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
