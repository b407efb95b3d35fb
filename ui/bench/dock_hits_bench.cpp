// The named hit regions over balanced trees of 1,024 to 8,192 splits: the naming walk alone, all
// the names of a layout, and a frame's record of as many widgets. Each doubling should cost about
// twice as much (the walk reports every split's ancestors, one more a doubling); a walk that
// scanned every earlier path for prefixes would cost four times as much.

#include <benchmark/benchmark.h>

#include <string>

#include "ui/bench/docking_layouts.h"
#include "ui/docking/hits.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::ui::docking {
namespace {

void NameSplits(benchmark::State& state) {
  const Node root = bench::balanced_splits(std::size_t(state.range(0)));
  for (auto _ : state) {
    std::size_t n = 0;
    hits::name_splits(root, [&](const SplitPath& p, std::optional<std::size_t> outer) { n += p.size() + outer.has_value(); });
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(NameSplits)->RangeMultiplier(2)->Range(1024, 8192);

void Named(benchmark::State& state) {
  Layout layout;
  layout.root = bench::balanced_splits(std::size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(hits::named(0xD0C, layout).size());
}
BENCHMARK(Named)->RangeMultiplier(2)->Range(1024, 8192);

void Record(benchmark::State& state) {
  testing::Harness h;
  Layout layout;
  layout.root = bench::balanced_splits(std::size_t(state.range(0)));
  std::vector<WidgetId> ids;
  for (std::size_t i = 0; i < std::size_t(state.range(0)); ++i) ids.push_back(dock_id(0xD0C, "bench", i));
  for (auto _ : state) {
    h.frame({}, [&] {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const float x = float(i % 64) * 10, y = float(i / 64) * 4;
        (void)interact(h.tk, ids[i], {{x, y}, {x + 9, y + 3}}, Sense::hover());
      }
      hits::record(h.tk, 0xD0C, layout, ids);
    });
  }
}
BENCHMARK(Record)->RangeMultiplier(2)->Range(1024, 8192);

}  // namespace
}  // namespace vt::ui::docking

