// "table.sortRows" on tables of 2,500 to 10,000 body rows (the most a table holds) keyed by
// numbers, by texts and by a mixture, and "style.cell.edit" re-applying its style to every cell of
// 100 tables of 62,500 to 250,000 cells in all. Both run through the registry as a user's command
// does, on the default face; the time per row and per cell must not grow with the size.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include <fmt/format.h>

#include "doc/table_grid.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

void per_item(benchmark::State& state, std::size_t items, const char* name) {
  state.counters[name] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

enum class Keys { numbers, texts, mixed };

std::string key(Keys kind, std::mt19937& gen) {
  std::uniform_int_distribution<int> n(-1000000, 1000000), pick(0, 2);
  const auto number = [&] { return fmt::format("{},{:03}.{}", n(gen) / 1000, std::abs(n(gen)) % 1000, std::abs(n(gen)) % 100); };
  const auto text = [&] {
    std::string s;
    for (int k = 0; k < 8; ++k) s.push_back(static_cast<char>((k == 0 ? 'A' : 'a') + std::abs(n(gen)) % 26));
    return s;
  };
  switch (kind) {
    case Keys::numbers:
      return number();
    case Keys::texts:
      return text();
    case Keys::mixed:
      break;
  }
  return pick(gen) == 0 ? text() : pick(gen) == 1 ? std::string() : number();
}

void BM_TableSortRows(benchmark::State& state, Keys kind) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  table_kit::Desk desk("ab\ncd");
  desk.caret(3);
  const CmdResult made = desk.session.execute("table.insert", Value{{"rows", 1}, {"cols", 3}});
  if (!made) {
    state.SkipWithError(made.error().text().c_str());
    return;
  }
  const std::uint64_t table_key = made->at("table").get<std::uint64_t>();
  desk.state().history.limit = 2;
  std::mt19937 gen(1);
  // "table.insert" makes at most 500 rows; the rest of the table is made as the command makes it.
  doc::Table& t = *desk.story_mut().table_mut(table_key);
  t = doc::Table::make(table_key, rows, 3, 0, 0, 300);
  for (std::size_t r = 0; r < rows; ++r) {
    t.cell_mut(r, 0)->text.insert(0, key(kind, gen));
    t.cell_mut(r, 1)->text.insert(0, std::to_string(r));
  }
  const auto start = desk.state().doc;
  const Value params{{"table", table_key}, {"column", 0}};
  for (auto _ : state) {
    state.PauseTiming();
    desk.state().doc = start;
    state.ResumeTiming();
    auto r = desk.session.execute("table.sortRows", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  per_item(state, rows, "per_row");
}

/// 100 tables of `rows` × 25 cells, every cell in the style "S".
void BM_CellStyleEdit(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  table_kit::Desk desk("x");
  desk.state().history.limit = 2;
  if (!desk.session.execute("style.cell.create", Value{{"name", "S"}})) state.SkipWithError("no style");
  std::vector<std::uint64_t> keys;
  for (int k = 0; k < 100; ++k) {
    desk.caret(0);
    keys.push_back((*desk.session.execute("table.insert", Value{{"rows", rows}, {"cols", 25}}))["table"].get<std::uint64_t>());
  }
  for (const std::uint64_t key : keys)
    if (!desk.session.execute("style.cell.apply", Value{{"name", "S"}, {"table", key}})) state.SkipWithError("not applied");
  const auto start = desk.state().doc;
  bool black = false;
  for (auto _ : state) {
    state.PauseTiming();
    desk.state().doc = start;
    black = !black;
    const Value params{{"name", "S"}, {"fill", black ? "[Black]" : "[Paper]"}};
    state.ResumeTiming();
    auto r = desk.session.execute("style.cell.edit", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  per_item(state, rows * 25 * 100, "per_cell");
}

BENCHMARK_CAPTURE(BM_TableSortRows, numbers, Keys::numbers)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableSortRows, texts, Keys::texts)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableSortRows, mixed, Keys::mixed)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellStyleEdit)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
