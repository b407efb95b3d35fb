// Opening, inflating, parsing and gathering the kit's 200-page package (200 spreads, 1,000 text
// frames, 20,000 paragraphs), beside `unzip` of the same file and one `xmllint --stream --noout`
// over its parts, in the same run. The peak resident size of the gathering is reported against the package's
// XML bytes (counter "rss_per_xml"), measured as the growth of VmHWM in a child process whose
// free heap was returned and whose peak was reset first.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "idml/bench/peak.h"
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

/// The package written to a temporary file, removed with its unzipped folder when the run ends.
std::string package_file() {
  struct File {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("idml-bench-" + std::to_string(::getpid()) + ".idml");
    File() {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bench_package().data()), static_cast<std::streamsize>(bench_package().size()));
    }
    ~File() {
      std::error_code ignored;
      std::filesystem::remove_all(path.string() + ".d", ignored);
      std::filesystem::remove(path, ignored);
    }
  };
  static const File file;
  return file.path.string();
}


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

}  // namespace
}  // namespace vt::idml
