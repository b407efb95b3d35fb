// The table pass over T tables of 50 × 10 cells, each cell holding a line of text, under a table
// style with a body cell style and alternating fills, at 25, 50 and 100 tables: the time per cell
// should stay flat as the cells double, since each table's cells are made once and filled in place.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "idml/import/importer.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml {
namespace {

constexpr int k_rows = 50;
constexpr int k_cols = 10;

void BM_TableImport(benchmark::State& state) {
  std::vector<xml::El> tables;
  for (std::int64_t i = 0; i < state.range(0); ++i) tables.push_back(kit::grid_table(static_cast<std::size_t>(i)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<xml::El> list = kit::grid_styles();
    auto importer = std::make_unique<import::Importer>(import::LinkReader{}, import::Previews{});
    if (!importer->run(list)) state.SkipWithError("the run failed");
    state.ResumeTiming();
    for (const xml::El& t : tables) {
      auto read = importer->table(t, "story st");
      if (!read) state.SkipWithError("a table was not read");
      benchmark::DoNotOptimize(read);
    }
    state.PauseTiming();
    importer.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * k_rows * k_cols);
}
BENCHMARK(BM_TableImport)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::idml
