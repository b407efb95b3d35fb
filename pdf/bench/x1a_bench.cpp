// The PDF/X-1a checks over flattened files of 75 to 300 pages of 10,000 operators each (0.75 to 3
// million), beside `mutool trace > /dev/null` on the same file. Each page fills rectangles in
// CMYK and in a spot ink over CMYK, selects a font and draws a form holding more of the same;
// content streams are uncompressed, as a flattener without compression writes them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pdf/bench/scan_files.h"

#include "pdf/x1a_checks.h"

namespace {

namespace bench = vt::pdf::bench;

bench::ScanFileShape shape() {
  return bench::ScanFileShape{
      .header = "%PDF-1.3",
      .catalog = "<</Type/Catalog/Pages 2 0 R/OutputIntents[<</Type/OutputIntent/S/GTS_PDFX"
                 "/OutputConditionIdentifier(FOGRA39)/RegistryName(http://www.color.org)>>]>>",
      .shared = {"<</Producer(Pellam Layout)/GTS_PDFXVersion(PDF/X-1:2003)/GTS_PDFXConformance(PDF/X-1a:2003)"
                 "/Trapped/False>>",
                 "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
                 bench::form_object("0 0 1 0 k 0 0 5 5 re f 0.5 g 1 1 3 3 re f")},
      .resources = "<</Font<</F1 4 0 R>>/XObject<</X0 5 0 R>>/ColorSpace<</S0[/Separation/Gold/DeviceCMYK"
                   "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>]>>>>",
      .lines = {"q 0.1 0.2 0.3 0.4 k {} 10 20 30 re f Q\n", "q /S0 cs 0.5 scn 5 5 10 10 re f Q\n",
                "BT /F1 9 Tf 20 40 Td (Bench) Tj ET\n"},
      .operators = 14,
      .trailer_extra = "/Info 3 0 R",
  };
}

const bench::ScanFile& fixture(int pages) {
  static bench::ScanFiles files("x1a", [](int pages) { return bench::scan_file(shape(), pages); });
  return files.get(pages);
}

void BM_ChecksX1a(benchmark::State& state) {
  const auto& f = fixture(int(state.range(0)));
  for (auto _ : state) {
    auto found = vt::pdf::pdfx1a::checks(f.bytes);
    if (!found.errors.empty()) state.SkipWithError(found.errors.front().c_str());
    benchmark::DoNotOptimize(found);
  }
  bench::set_counters(state, int(state.range(0)));
}

void BM_MutoolTrace(benchmark::State& state) { bench::run_tool(state, fixture(int(state.range(0))), bench::kMutoolTrace); }

#define SIZES ->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
BENCHMARK(BM_ChecksX1a) SIZES;
BENCHMARK(BM_MutoolTrace) SIZES;

}  // namespace
