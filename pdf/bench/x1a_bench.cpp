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

constexpr int kOperatorsPerPage = 10'000;

std::string page_content(int page) {
  std::string s;
  int ops = 0;
  while (ops + 14 < kOperatorsPerPage) {
    s += fmt::format("q 0.1 0.2 0.3 0.4 k {} 10 20 30 re f Q\n", page % 50);  // 4 operators
    s += "q /S0 cs 0.5 scn 5 5 10 10 re f Q\n";                                // 5
    s += "BT /F1 9 Tf 20 40 Td (Bench) Tj ET\n";                                // 5
    ops += 14;
    if (ops % 1400 == 0) {
      s += "/X0 Do\n";
      ++ops;
    }
  }
  return s;
}

std::string file_of(int pages) {
  std::vector<std::string> objects;
  auto add = [&](std::string body) {
    objects.push_back(std::move(body));
    return int(objects.size());
  };
  add("<</Type/Catalog/Pages 2 0 R/OutputIntents[<</Type/OutputIntent/S/GTS_PDFX/OutputConditionIdentifier(FOGRA39)"
      "/RegistryName(http://www.color.org)>>]>>");
  add("");
  add("<</Producer(Pellam Layout)/GTS_PDFXVersion(PDF/X-1:2003)/GTS_PDFXConformance(PDF/X-1a:2003)/Trapped/False>>");
  add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  const std::string form = "0 0 1 0 k 0 0 5 5 re f 0.5 g 1 1 3 3 re f";
  add(fmt::format("<</Type/XObject/Subtype/Form/BBox[0 0 100 100]/Length {}>>\nstream\n{}\nendstream", form.size(),
                  form));
  const std::string resources =
      "<</Font<</F1 4 0 R>>/XObject<</X0 5 0 R>>/ColorSpace<</S0[/Separation/Gold/DeviceCMYK"
      "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>]>>>>";
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    const std::string content = page_content(p);
    const int c = add(fmt::format("<</Length {}>>\nstream\n{}\nendstream", content.size(), content));
    const int page = add(fmt::format("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/TrimBox[0 0 200 200]"
                                     "/Contents {} 0 R/Resources{}>>",
                                     c, resources));
    kids += fmt::format(" {} 0 R", page);
  }
  objects[1] = fmt::format("<</Type/Pages/Kids[{}]/Count {}>>", kids, pages);
  return vt::pdf::bench::serialised(objects, "%PDF-1.3", "/Info 3 0 R");
}

const vt::pdf::bench::ScanFile& fixture(int pages) {
  static vt::pdf::bench::ScanFiles files("x1a", file_of);
  return files.get(pages);
}

void set_counters(benchmark::State& state, int pages) {
  state.counters["pages"] = pages;
  state.counters["operators"] = double(pages) * kOperatorsPerPage;
}

void BM_ChecksX1a(benchmark::State& state) {
  const auto& f = fixture(int(state.range(0)));
  for (auto _ : state) {
    auto found = vt::pdf::pdfx1a::checks(f.bytes);
    if (!found.errors.empty()) state.SkipWithError(found.errors.front().c_str());
    benchmark::DoNotOptimize(found);
  }
  set_counters(state, int(state.range(0)));
}

void BM_MutoolTrace(benchmark::State& state) {
  const auto& f = fixture(int(state.range(0)));
  const std::string line = fmt::format("mutool trace {} >/dev/null 2>&1", f.path);
  for (auto _ : state)
    if (std::system(line.c_str()) != 0) state.SkipWithError("the tool failed");
  set_counters(state, int(state.range(0)));
}

#define SIZES ->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
BENCHMARK(BM_ChecksX1a) SIZES;
BENCHMARK(BM_MutoolTrace) SIZES;

}  // namespace
