// Reading a data source: a generated CSV of 200 columns with quoted cells that hold line breaks and
// doubled quotes, 32 to 256 MiB (the cap; 100,000 rows at most), read from its file and split into
// a table, beside Python's csv module (Debian's python3) reading the same file in the same run.
// Counters: the input's MB/s, the peak resident memory above the start of the read, the table's
// own size (its heap blocks as the allocator sizes them) and the peak less the table in inputs (the
// goal: at most 1.2);
// the time per doubling of rows is the ratio of neighbouring sizes.

#include <malloc.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "base/tests/peak_rss.h"
#include "base/tests/tool_run.h"
#include "engine/cmd/datamerge/parse.h"

namespace vt::engine {
namespace {

namespace parse = cmd::datamerge::parse;

constexpr std::size_t k_columns = 200;

/// The generated files, removed when the run ends.
struct Scratch {
  std::map<std::size_t, std::filesystem::path> files;
  ~Scratch() {
    for (const auto& [mib, path] : files) std::filesystem::remove(path);
  }
};

/// The file of about `mib` MiB, written once per size.
const std::filesystem::path& csv_file(std::size_t mib) {
  static Scratch made;
  auto& path = made.files[mib];
  if (!path.empty()) return path;
  path = std::filesystem::temp_directory_path() / ("vt-datamerge-bench-" + std::to_string(::getpid()) + "-" +
                                                   std::to_string(mib) + ".csv");
  std::mt19937 rng(mib);
  std::ofstream out(path, std::ios::binary);
  const std::size_t target = (mib << 20) - 4096;
  std::size_t written = 0;
  std::string line;
  for (std::size_t c = 0; c < k_columns; ++c) line += (c ? ",f" : "f") + std::to_string(c);
  line += "\r\n";
  while (written + line.size() <= target) {
    out << line;
    written += line.size();
    line.clear();
    for (std::size_t c = 0; c < k_columns; ++c) {
      if (c) line.push_back(',');
      // Every eighth cell quoted, across a line break and with a doubled quote; the rest plain.
      const std::size_t len = 6 + rng() % 16;
      std::string cell;
      for (std::size_t k = 0; k < len; ++k) cell.push_back(static_cast<char>('a' + rng() % 26));
      if (rng() % 8 == 0) {
        line += "\"" + cell.substr(0, len / 2) + "\n\"\"" + cell.substr(len / 2) + "\"";
      } else {
        line += cell;
      }
    }
    line += "\r\n";
  }
  return path;
}

/// What a heap block takes from the allocator: its usable size and the chunk header.
std::size_t block(const void* p) { return p ? ::malloc_usable_size(const_cast<void*>(p)) + sizeof(std::size_t) : 0; }

/// The memory the table holds: its vectors' and long cells' heap blocks, as the allocator sizes them.
double table_mb(const parse::Table& t) {
  std::size_t bytes = sizeof t + block(t.records.data());
  for (const auto& r : t.records) {
    bytes += block(r.data());
    for (const auto& c : r)
      if (c.capacity() > 15) bytes += block(c.data());
  }
  return static_cast<double>(bytes) / (1 << 20);
}

void BM_DataMergeReadCsv(benchmark::State& state) {
  const auto& path = csv_file(static_cast<std::size_t>(state.range(0)));
  const double input_mb = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  double peak = 0, table = 0;
  std::size_t records = 0;
  for (auto _ : state) {
    // The last run's cells go back to the system, so that the base does not hold them.
    state.PauseTiming();
    ::malloc_trim(0);
    const long base = test_tools::reset_peak_rss();
    state.ResumeTiming();
    auto file = parse::read_source(path);
    if (!file) {
      state.SkipWithError(file.error().c_str());
      return;
    }
    auto t = parse::table_from_bytes(file->bytes, path.filename().string(), std::nullopt);
    if (!t) {
      state.SkipWithError(t.error().c_str());
      return;
    }
    state.PauseTiming();
    peak = std::max(peak, test_tools::peak_rss_mb_above(base));
    table = table_mb(*t);
    records = t->records.size();
    benchmark::DoNotOptimize(t);
    *t = parse::Table{};  // freed outside the timing, as Python's list is
    file->bytes = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  state.counters["records"] = static_cast<double>(records);
  state.counters["peak_mb"] = peak;
  state.counters["table_mb"] = table;
  // What the peak holds beyond the table, in inputs: the goal is at most 1.2.
  state.counters["peak_less_table_per_input"] = (peak - table) / input_mb;
}

// Python times its own reading (file opened to the last row listed) and reports its peak memory.
constexpr const char* k_python = R"PY(
import csv, resource, sys, time
start = time.perf_counter()
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
took = time.perf_counter() - start
print(took, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, len(rows) - 1)
)PY";

void BM_DataMergePythonCsv(benchmark::State& state) {
  const auto& path = csv_file(static_cast<std::size_t>(state.range(0)));
  double peak = 0, records = 0;
  for (auto _ : state) {
    std::istringstream out(test_tools::command_output("/usr/bin/python3 -c " + test_tools::shell_quote(k_python) +
                                                      " " + test_tools::shell_quote(path.string())));
    double seconds = 0, kb = 0;
    if (!(out >> seconds >> kb >> records)) {
      state.SkipWithError("/usr/bin/python3 did not run");
      return;
    }
    state.SetIterationTime(seconds);
    peak = kb / 1024;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  state.counters["records"] = records;
  // The whole interpreter's peak, its start included (about 10 MiB).
  state.counters["peak_mb"] = peak;
}

BENCHMARK(BM_DataMergeReadCsv)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DataMergePythonCsv)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace
}  // namespace vt::engine
