// Opening, inflating, parsing and gathering the kit's 200-page package (200 spreads, 1,000 text
// frames, 20,000 paragraphs), beside `unzip` of the same file and one `xmllint --stream --noout`
// over its parts, in the same run; the whole import of the kit's packages of 100, 200 and 400
// spreads, plain, with ten character attributes on every range and with a table of 500 cells ending
// every tenth story, with its peak resident size (counter "peak_MB"), beside Scribus opening the
// 200-spread packages, plain and with the tables, headless, less Scribus starting and ending
// without a file. The peak resident size of the gathering is reported against the package's XML
// bytes (counter "rss_per_xml"), measured as the growth of VmHWM in a child process whose free heap
// was returned and whose peak was reset first.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "idml/bench/peak.h"
#include "idml/bench/scribus_run.h"
#include "idml/import/entry.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml {
namespace {

const kit::Bytes& bench_package() {
  static const kit::Bytes bytes = kit::large_package(200, 5, 20);
  return bytes;
}

std::uint64_t xml_bytes() {
  static const std::uint64_t total = [] {
    auto package = Package::open(bench_package());
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < package->archive().entry_count(); ++i)
      if (auto part = package->part(*package->archive().entry_name(i)); part && *part) sum += (*part)->size();
    return sum;
  }();
  return total;
}

std::string package_file() { return bench::package_file(bench_package(), ""); }

bool gather_once(const kit::Bytes& bytes) {
  auto package = Package::open(bytes);
  if (!package) return false;
  xml::NodeBudget nodes;
  import::Report report;
  auto gathered = import::gather(*package, nodes, report);
  benchmark::DoNotOptimize(gathered);
  return gathered.has_value();
}

void BM_OpenInflateParseGather(benchmark::State& state) {
  const kit::Bytes& bytes = bench_package();
  for (auto _ : state)
    if (!gather_once(bytes)) state.SkipWithError("the package did not gather");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml_bytes()));
  state.counters["xml_MB"] = static_cast<double>(xml_bytes()) / 1e6;
  state.counters["package_MB"] = static_cast<double>(bytes.size()) / 1e6;
  // A child starts from the parent's pages: its high-water mark grows by what one gathering holds.
  const std::uint64_t grown = bench::peak_growth_kib([&] { gather_once(bytes); });
  state.counters["rss_per_xml"] = static_cast<double>(grown) * 1024.0 / static_cast<double>(xml_bytes());
}
BENCHMARK(BM_OpenInflateParseGather)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UnzipXmllintStream(benchmark::State& state) {
  // One xmllint over every part: unzip -p would join the documents into one that is not well-formed.
  const std::string dir = package_file() + ".d";
  const std::string command = "rm -rf " + dir + " && unzip -q -o " + package_file() + " -d " + dir +
                              " && xmllint --stream --noout " + dir + "/designmap.xml " + dir + "/Spreads/*.xml " + dir +
                              "/Stories/*.xml";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the tools failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml_bytes()));
}
BENCHMARK(BM_UnzipXmllintStream)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

/// Imports the package once per iteration; the peak is measured on one more import in a child.
void import_end_to_end(benchmark::State& state, const kit::Bytes& bytes) {
  for (auto _ : state) {
    auto imported = import::import_idml_report_with_previews(bytes, {}, {});
    if (!imported) state.SkipWithError("the package did not import");
    benchmark::DoNotOptimize(imported);
  }
  const std::uint64_t grown = bench::peak_growth_kib([&] {
    auto imported = import::import_idml_report_with_previews(bytes, {}, {});
    benchmark::DoNotOptimize(imported);
  });
  state.counters["peak_MB"] = static_cast<double>(grown) * 1024.0 / 1e6;
  state.counters["package_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_ImportEndToEnd(benchmark::State& state) {
  const auto spreads = static_cast<std::size_t>(state.range(0));
  import_end_to_end(state, spreads == 200 ? bench_package() : kit::large_package(spreads, 5, 20));
}
BENCHMARK(BM_ImportEndToEnd)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same packages with a table of 50 × 10 cells with text under a table style ending every tenth
// story: 50, 100 and 200 tables, so the cells double with the spreads.
const kit::Bytes& tables_package(std::size_t spreads) {
  static std::map<std::size_t, kit::Bytes> made;
  auto at = made.find(spreads);
  if (at == made.end()) at = made.emplace(spreads, kit::large_package_with_tables(spreads, 5, 20, 10)).first;
  return at->second;
}

void BM_ImportEndToEndWithTables(benchmark::State& state) {
  import_end_to_end(state, tables_package(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ImportEndToEndWithTables)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same packages with every paragraph range carrying its settings, nested and GREP styles and
// tab lists included.
void BM_ImportFormattedEndToEnd(benchmark::State& state) {
  import_end_to_end(state, kit::large_package(static_cast<std::size_t>(state.range(0)), 5, 20, true));
}
BENCHMARK(BM_ImportFormattedEndToEnd)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(5);
// The same packages with ten character attributes on every range.
void BM_ImportEndToEndWithAttributes(benchmark::State& state) {
  import_end_to_end(state, kit::large_package(static_cast<std::size_t>(state.range(0)), 5, 20, false, true));
}
BENCHMARK(BM_ImportEndToEndWithAttributes)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScribusOpen(benchmark::State& state) { bench::run_scribus(state, package_file(), package_file() + ".scribus"); }
BENCHMARK(BM_ScribusOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ScribusOpenWithTables(benchmark::State& state) { bench::run_scribus(state, bench::package_file(tables_package(200), "-tables"), package_file() + ".scribus"); }
BENCHMARK(BM_ScribusOpenWithTables)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ScribusEmptyStart(benchmark::State& state) { bench::run_scribus(state, "", package_file() + ".scribus"); }
BENCHMARK(BM_ScribusEmptyStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace vt::idml
