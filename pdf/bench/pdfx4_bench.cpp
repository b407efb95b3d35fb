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

constexpr int kOperatorsPerPage = 10'000;

/// One page's content of about kOperatorsPerPage operators.
std::string page_content(int page) {
  std::string s;
  int ops = 0;
  while (ops + 12 < kOperatorsPerPage) {
    s += fmt::format("q 0.1 0.2 0.3 0.4 k {} 10 20 30 re f Q\n", page % 50);  // 4 operators
    s += "q 1 0 0 rg 5 5 10 10 re f Q\n";                                      // 4
    s += "BT /F1 9 Tf 20 40 Td (Bench) Tj ET\n";                                // 5
    ops += 13;
    if (ops % 1300 == 0) {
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
  const std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "</rdf:RDF></x:xmpmeta>";
  add("<</Type/Catalog/Pages 2 0 R/Metadata 3 0 R/OutputIntents[<</Type/OutputIntent/S/GTS_PDFX"
      "/DestOutputProfile 4 0 R>>]>>");
  add("");
  add(fmt::format("<</Type/Metadata/Subtype/XML/Length {}>>\nstream\n{}\nendstream", xmp.size(), xmp));
  add("<</N 4/Length 1>>\nstream\nx\nendstream");
  add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  const std::string form = "0 0 1 rg 0 0 5 5 re f 0.5 g 1 1 3 3 re f";
  add(fmt::format("<</Type/XObject/Subtype/Form/BBox[0 0 100 100]/Length {}>>\nstream\n{}\nendstream", form.size(),
                  form));
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    const std::string content = page_content(p);
    const int c = add(fmt::format("<</Length {}>>\nstream\n{}\nendstream", content.size(), content));
    const int page = add(fmt::format("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/TrimBox[0 0 200 200]"
                                     "/Contents {} 0 R/Resources<</Font<</F1 5 0 R>>/XObject<</X0 6 0 R>>>>>>",
                                     c));
    kids += fmt::format(" {} 0 R", page);
  }
  objects[1] = fmt::format("<</Type/Pages/Kids[{}]/Count {}>>", kids, pages);
  return vt::pdf::bench::serialised(objects, "%PDF-1.6");
}

const vt::pdf::bench::ScanFile& fixture(int pages) {
  static vt::pdf::bench::ScanFiles files("pdfx4", file_of);
  return files.get(pages);
}

void set_counters(benchmark::State& state, int pages) {
  state.counters["pages"] = pages;
  state.counters["operators"] = double(pages) * kOperatorsPerPage;
}

void BM_CheckPdfx4(benchmark::State& state) {
  const auto& f = fixture(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vt::pdf::pdfx::check_pdfx4(f.bytes));
  set_counters(state, int(state.range(0)));
}

void BM_DeviceRgb(benchmark::State& state) {
  const auto& f = fixture(int(state.range(0)));
  for (auto _ : state) {
    auto file = vt::pdf::content::File::open(f.bytes);
    benchmark::DoNotOptimize(vt::pdf::pdfx::device_rgb(*file));
  }
  set_counters(state, int(state.range(0)));
}

void BM_FontScan(benchmark::State& state) {
  const auto& f = fixture(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vt::pdf::pdfx::fonts::unembedded_fonts(f.bytes));
  set_counters(state, int(state.range(0)));
}

void run_tool(benchmark::State& state, const char* command) {
  const auto& f = fixture(int(state.range(0)));
  const std::string line = fmt::format(fmt::runtime(command), f.path);
  for (auto _ : state)
    if (std::system(line.c_str()) != 0) state.SkipWithError("the tool failed");
  set_counters(state, int(state.range(0)));
}

void BM_MutoolTrace(benchmark::State& state) { run_tool(state, "mutool trace {} >/dev/null 2>&1"); }
void BM_GsNullpage(benchmark::State& state) {
  run_tool(state, "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage {} >/dev/null 2>&1");
}

#define SIZES ->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
BENCHMARK(BM_CheckPdfx4) SIZES;
BENCHMARK(BM_DeviceRgb) SIZES;
BENCHMARK(BM_FontScan) SIZES;
BENCHMARK(BM_MutoolTrace) SIZES;
BENCHMARK(BM_GsNullpage) SIZES;

}  // namespace
