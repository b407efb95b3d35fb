// A full-page complex region at 300 ppi with four process and two spot inks (2550 × 3300 pixels,
// six tiles), rasterised into its ink image, beside Ghostscript's separation device on the same
// region's page at the same resolution (its process start included). The renders counter is the
// tile pages separated: one render a tile gives every ink's plane.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "prepress/conversion.h"
#include "prepress/flatten/raster/raster.h"
#include "prepress/flatten/write/painter.h"

namespace {

namespace fs = std::filesystem;
using namespace vt::prepress;
using namespace vt::prepress::flatten;

// Converts no colour at all. That is enough here because the page's paints are all given as ink
// tints, so nothing has to come from a device-independent colour.
struct NoConversion final : CmykConversion {
  std::optional<std::array<float, 4>> from_pcs_xyz(const std::array<float, 3>&) const override { return std::nullopt; }
};

/// 600 overlapping fills in the six inks and a gold ramp over the whole page.
const DisplayList& page() {
  static const DisplayList list = [] {
    DisplayList l;
    // The order of the two calls fixes the ink numbers the paints use: after the four process
    // inks, 0 to 3, Gold is 4 and Teal is 5.
    l.inks.add(Spot{"Gold", CmykSpot{{0, 0.3f, 0.9f, 0.1f}}});
    l.inks.add(Spot{"Teal", CmykSpot{{0.9f, 0, 0.4f, 0}}});
    l.page = {0, 0, 612, 792};
    // The ramp covers the page, so no part of the region is left without a paint.
    l.items.push_back(FillItem{vt::geom::rect_path({0, 0, 612, 792}),
                               Gradient{{{0, Tints{{{4, 0.0f}}}}, {1, Tints{{{4, 1.0f}}}}}, LinearShape{0, 0, 612, 792, {}}, {true, true}},
                               FillRule::non_zero, {}});
    std::mt19937 rng(7);
    // The upper limits leave room for a 60 × 50 rectangle: 552 + 60 = 612 and 742 + 50 = 792, the
    // page's edges.
    std::uniform_real_distribution<double> x(0, 552), y(0, 742), t(0, 1);
    for (int i = 0; i < 600; ++i) {
      const double x0 = x(rng), y0 = y(rng);
      // The ink number cycles through 0 to 5, so each of the six inks gets 100 of the 600 fills.
      l.items.push_back(FillItem{vt::geom::rect_path({x0, y0, x0 + 60, y0 + 50}), Solid{Tints{{{InkId(i % 6), float(t(rng))}}}},
                                 FillRule::non_zero, {}});
    }
    return l;
  }();
  return list;
}

compose::ComplexRegion region() {
  compose::ComplexRegion r{{}, vt::geom::rect_path({0, 0, 612, 792}), {}, 0};
  // The region names its items by their index in the page's list, here all 601 of them, the ramp
  // first. It is only meaningful together with that same list.
  for (std::size_t i = 0; i < page().items.size(); ++i) r.items.push_back(i);
  return r;
}

void BM_RegionRaster300(benchmark::State& state) {
  const NoConversion conv;
  std::size_t renders = 0, runs = 0;
  for (auto _ : state) {
    // A new rasterizer for each pass, so nothing held by an earlier one can shorten the work and
    // its count of renders covers this pass alone.
    raster::Rasterizer r(page(), {}, {}, conv, 300);
    auto image = r.region(region());
    // Two failures are told apart by the types but treated alike: the call itself failing, and a
    // call that succeeds without an image.
    if (!image || !*image) state.SkipWithError("the region gave no image");
    renders += r.renders;
    ++runs;
    benchmark::DoNotOptimize(image);
  }
  // The mean per pass: 18 renders over 3 passes show as 6. The test covers a run without passes.
  state.counters["renders"] = runs ? double(renders) / double(runs) : 0;
}

void BM_RegionTiffsep300(benchmark::State& state) {
  const NoConversion conv;
  // The same display list is written as a PDF, outside the timed loop, so Ghostscript separates
  // the same content as the rasterizer.
  const auto pdf = write::page_pdf(page(), {}, conv);
  if (!pdf) {
    state.SkipWithError(pdf.error().text().c_str());
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("vt_raster_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream closes at the end of the statement, so the page is on disk before the command runs.
  std::ofstream(dir / "in.pdf", std::ios::binary).write(reinterpret_cast<const char*>(pdf->data()), std::streamsize(pdf->size()));
  {
    const auto icc = CmsConversion::fogra39_bytes();
    std::ofstream(dir / "out.icc", std::ios::binary).write(reinterpret_cast<const char*>(icc.data()), std::streamsize(icc.size()));
  }
  // The resolution is written into the command and has to stay equal to the 300 given to the
  // rasterizer above.
  const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffsep -r300 -dMaxSpots=40 -dGraphicsAlphaBits=1 "
                          "-dTextAlphaBits=1 --permit-file-read=" + dir.string() + "/ -sOutputICCProfile=" +
                          (dir / "out.icc").string() + " -sOutputFile=" + (dir / "out.tif").string() + " " +
                          (dir / "in.pdf").string() + " > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("gs failed");
  fs::remove_all(dir);
}

BENCHMARK(BM_RegionRaster300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionTiffsep300)->Unit(benchmark::kMillisecond);

}  // namespace
