// The table family's costs by size, each in a 1 MB story: "table.insert" by rows (200 columns, the
// command's widest), "table.convertFromText" of tab-separated lines of 8 fields, each beside the
// same story edit without a table (`Story::replace` of the same bytes); "table.get" of a table of
// 250,000 cells, as a tree and as text; "table.setCell" with a stroke on a 100 × 100 range and
// "table.getCellStroke" over the whole table, on tables of 500 and 1,000 rows of 250 cells; the
// structure edits (a row inserted, a 10 × 10 merge, a column deleted, Tab adding a row) on tables
// of 500 × 250, 1,000 × 250 and 2,000 × 125 cells. The time per row must not grow with the rows.

#include "base/json.h"
#include "base/json_compact.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "doc/story_marks.h"
#include "doc/table_grid.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

constexpr std::size_t k_story_bytes = 1 << 20;

/// `lines` lines of 8 tab-separated words, then plain paragraphs up to 1 MB.
std::string story_text(std::size_t lines) {
  std::string text;
  text.reserve(k_story_bytes + 64);
  for (std::size_t i = 0; i < lines; ++i) {
    for (int c = 0; c < 8; ++c) text += c ? "\tcell" : "cell";
    text += '\n';
  }
  while (text.size() < k_story_bytes) text += "Plain text in a paragraph of its own, long enough to wrap.\n";
  text += "end";
  return text;
}

struct Bench {
  std::unique_ptr<table_kit::Desk> desk;
  explicit Bench(std::size_t lines) : desk(std::make_unique<table_kit::Desk>(story_text(lines))) {}
};

void per_row(benchmark::State& state, std::size_t rows) {
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                                                 benchmark::Counter::kInvert);
}

void BM_TableInsert(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  Bench b(0);
  b.desk->state().history.limit = 4;
  const Value params{{"rows", rows}, {"cols", 200}};
  const doc::Selection caret = doc::Selection::of_text(doc::TextSel::caret(b.desk->story, 0));
  const auto start = b.desk->state().doc;
  for (auto _ : state) {
    state.PauseTiming();
    b.desk->state().doc = start;
    b.desk->state().selection = caret;
    state.ResumeTiming();
    benchmark::DoNotOptimize(b.desk->session.execute("table.insert", params));
  }
  per_row(state, rows);
}

/// The insertion's story edit alone: the mark's bytes put in by `Story::replace`.
void BM_TableInsertStoryEdit(benchmark::State& state) {
  Bench b(0);
  const auto start = b.desk->state().doc;
  for (auto _ : state) {
    state.PauseTiming();
    b.desk->state().doc = start;
    state.ResumeTiming();
    auto r = b.desk->session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
      d.story_mut(b.desk->story)->replace(0, 0, doc::MarkedText{"x\n"});
      return Value();
    });
    benchmark::DoNotOptimize(r);
  }
}

void BM_ConvertFromText(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  Bench b(lines);
  b.desk->state().history.limit = 4;
  const std::size_t end = 40 * lines - 1;
  const auto start = b.desk->state().doc;
  for (auto _ : state) {
    state.PauseTiming();
    b.desk->state().doc = start;
    b.desk->select(0, end);
    state.ResumeTiming();
    benchmark::DoNotOptimize(b.desk->session.execute("table.convertFromText", Value::object()));
  }
  per_row(state, lines);
}

/// The same bytes replaced by a mark's worth of text, without a table.
void BM_ConvertStoryEdit(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  Bench b(lines);
  const std::size_t end = 40 * lines - 1;
  const auto start = b.desk->state().doc;
  for (auto _ : state) {
    state.PauseTiming();
    b.desk->state().doc = start;
    state.ResumeTiming();
    auto r = b.desk->session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
      d.story_mut(b.desk->story)->replace(0, end, "xyz");
      return Value();
    });
    benchmark::DoNotOptimize(r);
  }
  per_row(state, lines);
}

/// A table of `rows` × 250 default cells at the start of the story; its key.
std::uint64_t add_table(Bench& b, std::size_t rows) {
  doc::Document& d = b.desk->state().doc.make_mut();
  const std::uint64_t key = d.alloc();
  (void)d.story_mut(b.desk->story)->insert_table(0, doc::Table::make(key, rows, 250, 0, 0, 500));
  return key;
}

/// The answer as a tree, as `Session::execute` gives it.
void BM_TableGet(benchmark::State& state) {
  Bench b(0);
  const Value params{{"table", add_table(b, 1000)}};
  for (auto _ : state) benchmark::DoNotOptimize(b.desk->session.execute("table.get", params));
  state.counters["cells"] = 250000;
}

/// The answer as compact text, written as it is made (`Session::execute_to`), as the control
/// channel writes it.
void BM_TableGetText(benchmark::State& state) {
  Bench b(0);
  const Value params{{"table", add_table(b, 1000)}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    base::json::CompactOut out;
    benchmark::DoNotOptimize(b.desk->session.execute_to("table.get", params, out));
    bytes = out.text().size();
  }
  state.counters["cells"] = 250000;
  state.counters["bytes"] = static_cast<double>(bytes);
}

/// The same through the text writer item by item, as a writer without the compact path writes it.
void BM_TableGetTextItems(benchmark::State& state) {
  Bench b(0);
  const Value params{{"table", add_table(b, 1000)}};
  for (auto _ : state) {
    base::json::TextOut out(base::json::Style::compact);
    benchmark::DoNotOptimize(b.desk->session.execute_to("table.get", params, out));
  }
  state.counters["cells"] = 250000;
}

/// "table.setCell" with a stroke on every edge of a 100 × 100 range, by the table's rows.
void BM_SetCellStroke(benchmark::State& state) {
  Bench b(0);
  b.desk->state().history.limit = 4;
  const std::uint64_t key = add_table(b, static_cast<std::size_t>(state.range(0)));
  const Value params{{"table", key}, {"rows", {200, 299}}, {"cols", {100, 199}}, {"stroke", {{"weight", 2}, {"color", "[Black]"}}}};
  // The command runs with cells of the table selected, as from the panel.
  b.desk->select(0, 0, doc::CellAddr{key, 0, 0});
  const auto start = b.desk->state().doc;
  for (auto _ : state) {
    state.PauseTiming();
    b.desk->state().doc = start;
    state.ResumeTiming();
    auto r = b.desk->session.execute("table.setCell", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
}

/// "table.getCellStroke" over the whole table, by its rows.
void BM_GetCellStroke(benchmark::State& state) {
  Bench b(0);
  const auto rows = static_cast<std::size_t>(state.range(0));
  const Value params{{"table", add_table(b, rows)}, {"rows", {0, rows - 1}}, {"cols", {0, 249}}};
  for (auto _ : state) benchmark::DoNotOptimize(b.desk->session.execute("table.getCellStroke", params));
}

/// A table of `rows` × `cols` default cells at the start of the story; its key.
std::uint64_t add_grid(Bench& b, std::size_t rows, std::size_t cols) {
  doc::Document& d = b.desk->state().doc.make_mut();
  const std::uint64_t key = d.alloc();
  (void)d.story_mut(b.desk->story)->insert_table(0, doc::Table::make(key, rows, cols, 0, 0, 2.0 * static_cast<double>(cols)));
  return key;
}

constexpr const char* k_structure_ops[] = {"table.insertRow", "table.merge", "table.deleteColumn", "table.nextCell"};

/// One structure edit on a table of rows × cols (the first two arguments): a row inserted in the
/// middle, a 10 × 10 merge, the middle column deleted, or Tab in the last cell adding a row. The
/// caret is in the target cell, as from the keyboard. Each edit copies the table it changes, a
/// handle per cell (the cells themselves are shared), and writes the cells it touches.
void BM_StructureEdit(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const auto cols = static_cast<std::size_t>(state.range(1));
  const std::string_view id = k_structure_ops[state.range(2)];
  // A table of 250,000 cells has no room for a row: the growing edits get one row less.
  const bool grows = id == "table.insertRow" || id == "table.nextCell";
  const std::size_t made = grows ? rows - 1 : rows;
  Bench b(0);
  b.desk->state().history.limit = 4;
  const std::uint64_t key = add_grid(b, made, cols);
  Value params = Value::object();
  doc::CellAddr caret{key, made / 2, cols / 2};
  if (id == "table.merge") {
    params = Value{{"rows", {rows / 2, rows / 2 + 9}}, {"cols", {cols / 2, cols / 2 + 9}}};
  } else if (id == "table.nextCell") {
    caret = doc::CellAddr{key, made - 1, cols - 1};
  }
  const auto start = b.desk->state().doc;
  for (auto _ : state) {
    state.PauseTiming();
    b.desk->state().doc = start;
    b.desk->select(0, 0, caret);
    state.ResumeTiming();
    auto r = b.desk->session.execute(id, params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(std::string(id));
  state.counters["cells"] = static_cast<double>(made * cols);
}

/// Bytes the allocator hands out, the large blocks it maps on their own included.
double heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

/// The heap an undo history of `steps` edits keeps on a table of 1,000 × 250 cells, the edits
/// taking turns: a column deleted, a row inserted, a 10 × 10 merge, one cell's fill set. Run it
/// alone for "peak_rss_MB", the process's peak.
void BM_UndoHistoryMemory(benchmark::State& state) {
  const auto steps = static_cast<std::size_t>(state.range(0));
  double held = 0;
  for (auto _ : state) {
    Bench b(0);
    b.desk->state().history.limit = steps + 1;
    const std::uint64_t key = add_grid(b, 1000, 250);
    const double before = heap_in_use();
    for (std::size_t i = 0; i < steps; ++i) {
      const std::size_t at = 10 * i;
      b.desk->select(0, 0, doc::CellAddr{key, at, at});
      const auto r = [&] {
        switch (i % 4) {
          case 0: return b.desk->session.execute("table.deleteColumn", Value::object());
          case 1: return b.desk->session.execute("table.insertRow", Value::object());
          case 2: return b.desk->session.execute("table.merge", Value{{"rows", {at, at + 9}}, {"cols", {at, at + 9}}});
          default: return b.desk->session.execute("table.setCell", Value{{"fill", "[Black]"}});
        }
      }();
      if (!r) state.SkipWithError(r.error().text().c_str());
    }
    held = heap_in_use() - before;
  }
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  state.counters["history_MB"] = held / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(use.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_TableInsert)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableInsertStoryEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFromText)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertStoryEdit)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableGetText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableGetTextItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetCellStroke)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetCellStroke)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructureEdit)
    ->ArgsProduct({{500, 1000}, {250}, {0, 1, 2, 3}})
    ->Args({2000, 125, 0})->Args({2000, 125, 1})->Args({2000, 125, 2})->Args({2000, 125, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoHistoryMemory)->Arg(1)->Arg(5)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
