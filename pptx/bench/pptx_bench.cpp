// The presentation export of slides of plain shapes (rectangles, ellipses and dashed outlines, no
// text): 100 slides of 50 shapes, and the halves and doubles around it, show whether the work
// stays linear in the shapes written. LibreOffice's conversion of the 100-slide package to PDF
// runs beside it for scale, when installed, once per iteration through the shell.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "compose/cache.h"
#include "compose/entry.h"
#include "pptx/export.h"
#include "pptx/tests/deck.h"

namespace {

namespace fs = std::filesystem;
using namespace vt;

doc::Document slides(std::size_t count) {
  doc::Document d = pptx::deck::pages(count);
  for (std::size_t s = 0; s < count; ++s)
    for (int k = 0; k < 50; ++k) {
      const double x = 20 + (k % 10) * 55, y = 20 + (k / 10) * 140;
      if (k % 3 == 0) {
        pptx::deck::rect(d, s, {x, y, x + 40, y + 100});
      } else {
        pptx::deck::put(d, s, k % 3 == 1 ? doc::Shape::oval : doc::Shape::rectangle,
                        k % 3 == 1 ? geom::shapes::ellipse({x, y, x + 40, y + 100}) : geom::shapes::rectangle({x, y, x + 40, y + 100}),
                        "Blue", [&](doc::Item& i) {
                          i.stroke.make_mut() = doc::Stroke{};
                          i.stroke.make_mut().kind.kind = doc::StrokeType::Dashed{{4, 2}};
                          i.opacity = 0.5f;
                          i.xf = geom::Affine::rotate_about(0.3, {x + 20, y + 50});
                        });
      }
    }
  return d;
}

void BM_PptxExport(benchmark::State& state) {
  const doc::Document d = slides(static_cast<std::size_t>(state.range(0)));
  compose::cache::Cache cache(compose::cache_seams());
  for (auto _ : state) {
    auto out = pptx::export_pptx(d, cache, {});
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0) * 50));
}
BENCHMARK(BM_PptxExport)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LibreOfficePdfOfTheSamePackage(benchmark::State& state) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) {
    state.SkipWithError("soffice is not installed");
    return;
  }
  const fs::path work = fs::temp_directory_path() / ("vt-pptx-bench-" + std::to_string(::getpid()));
  fs::create_directories(work / "home");
  compose::cache::Cache cache(compose::cache_seams());
  const auto out = pptx::export_pptx(slides(100), cache, {});
  std::ofstream(work / "deck.pptx", std::ios::binary)
      .write(reinterpret_cast<const char*>(out->bytes.data()), static_cast<std::streamsize>(out->bytes.size()));
  const std::string cmd = "HOME='" + (work / "home").string() + "' soffice --headless --convert-to pdf --outdir '" +
                          work.string() + "' '" + (work / "deck.pptx").string() + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  fs::remove_all(work);
}
BENCHMARK(BM_LibreOfficePdfOfTheSamePackage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
