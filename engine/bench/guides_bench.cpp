// Ruler guide costs: "layer.set" edits of another layer's flags in a 300-page document with 10,000
// guides selected on one spread, beside the same run with none selected (the after-command guide
// check should add under 1 ms per command), and "layout.createGuides" of 3,996 guides on one page
// (under 50 ms).

#include "base/json.h"

#include <benchmark/benchmark.h>

#include "engine/session.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

void BM_LayerSetWithGuidesSelected(benchmark::State& state) {
  const bool selected = state.range(0) != 0;
  doc::Document d = layout_kit::pages(300, true);
  d.layers.push_back(doc::Layer{.id = doc::LayerId{d.alloc()}, .name = "Other"});
  const std::uint64_t other = d.next_id;
  auto& guides = d.spread_mut(1).pages[0].guides;
  doc::Guide g;
  for (int k = 0; k < 10'000; ++k) {
    g.position = static_cast<double>(k % 100);
    guides.push_back(g);
  }
  Session session;
  session.add_document(DocState(std::move(d)));
  if (selected) {
    auto r = session.execute("guide.selectAll", Value{{"spread", 1}});
    if (!r || (*r)["selected"] != 10'000) state.SkipWithError("the guides were not selected");
  }
  bool flag = false;
  for (auto _ : state) {
    flag = !flag;
    auto r = session.execute("layer.set", Value{{"id", other}, {"visible", flag}});
    if (!r) state.SkipWithError(r.error().text().c_str());
  }
  if (session.active()->selection.guides.size() != (selected ? 10'000u : 0u))
    state.SkipWithError("the selection changed");
}
BENCHMARK(BM_LayerSetWithGuidesSelected)->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMicrosecond);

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
