// The PDF/X-4 checks' scans over files of 75 to 300 pages of 10,000 operators each (0.75 to 3
// million), beside `mutool trace > /dev/null` and Ghostscript's nullpage device on the same file.
// Each page fills rectangles in CMYK and RGB, shows text in an unembedded font and draws a form
// holding more of the same; content streams are uncompressed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pdf/bench/scan_files.h"

#include "pdf/font_scan.h"
#include "pdf/pdfx4.h"

namespace {

namespace bench = vt::pdf::bench;

bench::ScanFileShape shape() {
  const std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "</rdf:RDF></x:xmpmeta>";
  return bench::ScanFileShape{
      .header = "%PDF-1.6",
      .catalog = "<</Type/Catalog/Pages 2 0 R/Metadata 3 0 R/OutputIntents[<</Type/OutputIntent/S/GTS_PDFX"
                 "/DestOutputProfile 4 0 R>>]>>",
      .shared = {fmt::format("<</Type/Metadata/Subtype/XML/Length {}>>\nstream\n{}\nendstream", xmp.size(), xmp),
                 "<</N 4/Length 1>>\nstream\nx\nendstream", "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
                 bench::form_object("0 0 1 rg 0 0 5 5 re f 0.5 g 1 1 3 3 re f")},
      .resources = "<</Font<</F1 5 0 R>>/XObject<</X0 6 0 R>>>>",
      .lines = {"q 0.1 0.2 0.3 0.4 k {} 10 20 30 re f Q\n", "q 1 0 0 rg 5 5 10 10 re f Q\n",
                "BT /F1 9 Tf 20 40 Td (Bench) Tj ET\n"},
      .operators = 13,
  };
}

const bench::ScanFile& fixture(int pages) {
  static bench::ScanFiles files("pdfx4", [](int pages) { return bench::scan_file(shape(), pages); });
  return files.get(pages);
}

void BM_CheckPdfx4(benchmark::State& state) {
  const auto& f = fixture(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vt::pdf::pdfx::check_pdfx4(f.bytes));
  bench::set_counters(state, int(state.range(0)));
}

void BM_DeviceRgb(benchmark::State& state) {
  const auto& f = fixture(int(state.range(0)));
  for (auto _ : state) {
    auto file = vt::pdf::content::File::open(f.bytes);
    benchmark::DoNotOptimize(vt::pdf::pdfx::device_rgb(*file));
  }
  bench::set_counters(state, int(state.range(0)));
}

void BM_FontScan(benchmark::State& state) {
  const auto& f = fixture(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vt::pdf::pdfx::fonts::unembedded_fonts(f.bytes));
  bench::set_counters(state, int(state.range(0)));
}

void BM_MutoolTrace(benchmark::State& state) { bench::run_tool(state, fixture(int(state.range(0))), bench::kMutoolTrace); }
void BM_GsNullpage(benchmark::State& state) { bench::run_tool(state, fixture(int(state.range(0))), bench::kGsNullpage); }

#define SIZES ->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
BENCHMARK(BM_CheckPdfx4) SIZES;
BENCHMARK(BM_DeviceRgb) SIZES;
BENCHMARK(BM_FontScan) SIZES;
BENCHMARK(BM_MutoolTrace) SIZES;
BENCHMARK(BM_GsNullpage) SIZES;

}  // namespace
