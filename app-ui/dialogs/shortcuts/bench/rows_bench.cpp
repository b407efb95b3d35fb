// What the shortcuts table costs per frame over a catalogue of 2,000 commands with scopes, menus
// and tools: the row cache answering an unchanged key, the rebuild each keystroke in the search
// field causes, and, beside them, a rebuild every frame without the cache.
#include <benchmark/benchmark.h>

#include <set>
#include <string>

#include "keymap/bench/catalogue.h"
#include "app-ui/dialogs/shortcuts/bench/english.h"
#include "app-ui/dialogs/shortcuts/rows.h"

namespace {

using namespace vt::keymap;
using namespace vt::keymap::ui;

using bench::English;

struct Table {
  Keymap keymap = bench::build(bench::catalogue(2000), bench::full_overrides(2000));
  Options options;
  English text;
  AreaId area = AreaId::all();
  std::set<std::string> collapsed{"Menu 3", "Menu 7"};
};

void BM_RowCacheHit(benchmark::State& state) {
  Table t;
  RowCache cache;
  (void)cache.get(t.keymap, t.options, t.text, RowKey{"command 1", t.area, t.collapsed, Filter::All});
  for (auto _ : state) {
    const Built& b = cache.get(t.keymap, t.options, t.text, RowKey{"command 1", t.area, t.collapsed, Filter::All});
    benchmark::DoNotOptimize(&b);
  }
  state.counters["rebuilds"] = static_cast<double>(cache.rebuilds());
}
BENCHMARK(BM_RowCacheHit)->Unit(benchmark::kMicrosecond);

// Each keystroke changes the search text: typing "command 12", then erasing it, one get a key.
void BM_RowRebuildPerKeystroke(benchmark::State& state) {
  Table t;
  RowCache cache;
  const std::string word = "command 12";
  std::size_t step = 0;
  for (auto _ : state) {
    const std::size_t i = step++ % (2 * word.size());
    const std::string typed = word.substr(0, i < word.size() ? i + 1 : 2 * word.size() - i);
    const Built& b = cache.get(t.keymap, t.options, t.text, RowKey{typed, t.area, t.collapsed, Filter::All});
    benchmark::DoNotOptimize(&b);
  }
  state.counters["rebuilds"] = static_cast<double>(cache.rebuilds());
}
BENCHMARK(BM_RowRebuildPerKeystroke)->Unit(benchmark::kMillisecond);

// Without the cache: the lines built every frame, with no search (the commonest frame).
void BM_NaiveRebuildEveryFrame(benchmark::State& state) {
  Table t;
  for (auto _ : state) {
    Built b = build(t.keymap, t.options, t.text, RowKey{"", t.area, t.collapsed, Filter::All});
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_NaiveRebuildEveryFrame)->Unit(benchmark::kMillisecond);

}  // namespace
