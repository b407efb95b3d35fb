// The table pass over T tables of 50 × 10 cells, each cell holding a line of text, under a table
// style with a body cell style and alternating fills, at 25, 50 and 100 tables: the time per cell
// should stay flat as the cells double, since each table's cells are made once and filled in place.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "idml/import/importer.h"

namespace vt::idml {
namespace {

constexpr int k_rows = 50;
constexpr int k_cols = 10;

std::vector<xml::El> styles() {
  std::vector<xml::El> out;
  out.push_back(xml::El::make("RootCellStyleGroup").attr("Self", "cg").child(
      xml::El::make("CellStyle").attr("Self", "CellStyle/Body").attr("Name", "Body").attr("TopInset", "2").attr("FillTint", "40")));
  out.push_back(xml::El::make("RootTableStyleGroup").attr("Self", "tg").child(
      xml::El::make("TableStyle").attr("Self", "TableStyle/Grid").attr("Name", "Grid").attr("BodyRegionCellStyle", "CellStyle/Body")
          .attr("StartRowFillCount", "2").attr("EndRowFillCount", "3").attr("StartRowFillColor", "Color/Black")));
  return out;
}

xml::El table_el(int n) {
  xml::El t = xml::El::make("Table").attr("Self", fmt::format("t{}", n)).attr("AppliedTableStyle", "TableStyle/Grid")
                  .attr("HeaderRowCount", "1");
  for (int r = 0; r < k_rows; ++r) t.push(xml::El::make("Row").attr("Name", fmt::format("{}", r)).attr("MinimumHeight", "14"));
  for (int c = 0; c < k_cols; ++c) t.push(xml::El::make("Column").attr("Name", fmt::format("{}", c)).attr("SingleColumnWidth", "50"));
  for (int r = 0; r < k_rows; ++r)
    for (int c = 0; c < k_cols; ++c)
      t.push(xml::El::make("Cell").attr("Name", fmt::format("{}:{}", c, r)).child(xml::El::make("ParagraphStyleRange").child(
          xml::El::make("CharacterStyleRange").child(xml::El::make("Content").text(fmt::format("Cell {} of row {}", c, r))))));
  return t;
}

void BM_TableImport(benchmark::State& state) {
  std::vector<xml::El> tables;
  for (std::int64_t i = 0; i < state.range(0); ++i) tables.push_back(table_el(int(i)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<xml::El> list = styles();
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
