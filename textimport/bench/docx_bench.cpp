// The Word importer on generated documents of about 300 pages (6,000 paragraphs, 18,000 runs, 150
// footnotes, 30 tables) and their doubling and quadrupling, made by testdata/make_docx.py; beside
// LibreOffice converting the same files to text in the same run, through the shell. The import's
// peak resident memory above what the process held before is a counter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/tests/peak_rss.h"
#include "textimport/word/import.h"

namespace {

namespace fs = std::filesystem;

/// The generated file of `scale` times 300 pages.
const fs::path& file_of(int scale) {
  static std::map<int, fs::path> made;
  auto [at, fresh] = made.try_emplace(scale);
  if (fresh) {
    at->second = fs::temp_directory_path() / ("vt-docx-bench-" + std::to_string(scale) + ".docx");
    const std::string cmd = "/usr/bin/python3 " VT_TEXTIMPORT_TESTDATA "/make_docx.py '" +
                            at->second.string() + "' 7 " + std::to_string(6000 * scale) + " " +
                            std::to_string(30 * scale) + " " + std::to_string(150 * scale);
    if (std::system(cmd.c_str()) != 0) at->second.clear();
  }
  return at->second;
}

std::vector<std::uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_WordImport(benchmark::State& state) {
  const fs::path& file = file_of(static_cast<int>(state.range(0)));
  if (file.empty()) {
    state.SkipWithError("the generator failed");
    return;
  }
  const std::vector<std::uint8_t> bytes = bytes_of(file);
  const long base = vt::test_tools::reset_peak_rss();
  for (auto _ : state) {
    auto got = vt::textimport::word::import(bytes);
    if (!got) {
      state.SkipWithError(got.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(got);
  }
  state.counters["peak_rss_mb"] = vt::test_tools::peak_rss_mb_above(base);
  state.counters["file_mb"] = static_cast<double>(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_WordImport)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_SofficeToText(benchmark::State& state) {
  const fs::path& file = file_of(static_cast<int>(state.range(0)));
  if (file.empty() || std::system("command -v soffice > /dev/null") != 0) {
    state.SkipWithError("no file or soffice is not installed");
    return;
  }
  const fs::path out = fs::temp_directory_path() / "vt-docx-bench-out";
  const std::string line = "HOME='" + out.string() + "' soffice --headless --convert-to txt --outdir '" +
                           out.string() + "' '" + file.string() + "' > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(line.c_str()) != 0) state.SkipWithError("soffice failed");
}
BENCHMARK(BM_SofficeToText)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
