// The flattener's raster side beside the renderers it stands in for: 100 curved paths filled on a
// 4096² ink canvas against cairo's A8 fills of the same paths, and a Coons mesh of 10,000
// triangles rasterised at 2^24 pixels against `mutool draw` of the same shading (its process start
// and file writing included).

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "prepress/flatten/shade/canvas.h"
#include "prepress/flatten/shade/mesh.h"
#include "prepress/flatten/shade/tests/cairo_oracle.h"
#include "prepress/flatten/shade/tests/shading_fixtures.h"

namespace vt::prepress::flatten::shade {
namespace {

using ::vt::geom::BezPath;
using ::vt::geom::Point;

constexpr double k_side = 4096;

// The seed is fixed, so the canvas and cairo benchmarks fill identical shapes. Centres lie
// anywhere on the canvas and radii reach 600, so some shapes run past its edges and clipping is
// part of the work.
std::vector<BezPath> curved_paths() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> at(0, k_side), size(40, 600);
  std::vector<BezPath> out;
  for (int i = 0; i < 100; ++i) {
    const Point c{at(rng), at(rng)};
    const double r = size(rng);
    BezPath p;
    p.move_to({c.x - r, c.y});
    // Three curves return to the starting point. For centre (1000, 1000) and r = 100 they go from
    // (900, 1000) to (1100, 1000), then to (980, 1040) and back, leaving a hollow on the lower
    // side.
    p.curve_to({c.x - r, c.y - r * 1.3}, {c.x + r * 0.7, c.y - r}, {c.x + r, c.y});
    p.curve_to({c.x + r * 1.2, c.y + r}, {c.x - r * 0.3, c.y + r * 1.4}, {c.x - r * 0.2, c.y + r * 0.4});
    p.curve_to({c.x - r * 0.6, c.y + r * 0.2}, {c.x - r * 1.1, c.y + r * 0.5}, {c.x - r, c.y});
    p.close_path();
    out.push_back(std::move(p));
  }
  return out;
}

void BM_CanvasFill100Paths(benchmark::State& state) {
  const InkSet inks;
  const auto paths = curved_paths();
  // Created outside the loop, so allocation is not timed. The canvas is not cleared between
  // iterations; later passes paint over earlier ones, as on the cairo surface below.
  auto canvas = Canvas::create({0, 0, k_side, k_side}, inks, 1);
  const Paint paint = Solid{Tints{{{0, 0.4f}, {3, 0.7f}}}};
  for (auto _ : state) {
    for (const auto& p : paths) canvas->fill(p, false, paint, {}, {}, 0.8f);
    benchmark::DoNotOptimize(canvas->alpha().data());
  }
}
BENCHMARK(BM_CanvasFill100Paths)->Unit(benchmark::kMillisecond);

void BM_CairoA8Fill100Paths(benchmark::State& state) {
  const auto paths = curved_paths();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, int(k_side), int(k_side));
  cairo_t* cr = cairo_create(s);
  // The alpha equals the 0.8 given to the canvas fill above.
  cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
  for (auto _ : state) {
    for (const auto& p : paths) {
      // cairo_fill consumes the current path, so the path has to be laid down again before each
      // fill, and that cost is part of the measured time.
      testing::cairo_path_of(cr, p);
      cairo_fill(cr);
    }
    // cairo requires a flush before the surface's pixels are read directly.
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoA8Fill100Paths)->Unit(benchmark::kMillisecond);

/// 50 Coons patches of 10 × 10 grid cells, two triangles a cell: 10,000 triangles over 512² units.
testing::MeshFixture coons_mesh() {
  std::vector<testing::Patch> list;
  for (int py = 0; py < 5; ++py)
    for (int px = 0; px < 10; ++px) {
      testing::Patch pa;
      const double x0 = px * 51.2, y0 = py * 102.4;
      // The steps are rounded thirds of the 51.2 by 102.4 patch, so three of them end within 0.02
      // units of the next patch. The offsets depend only on j for x and only on i for y, so
      // opposite sides bend alike and neighbours still meet.
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          pa.p[std::size_t(i)][std::size_t(j)] = {x0 + i * 17.06 + (j == 1 ? 4 : 0), y0 + j * 34.13 + (i == 2 ? -5 : 0)};
      // Both run from 0 to 1 across the grid, so the corner colours change from patch to patch.
      const float f = float(px) / 9, g = float(py) / 4;
      pa.c = {std::vector<float>{f, g, 0, 0.1f}, std::vector<float>{1 - f, g, 0.5f, 0}, std::vector<float>{f, 1 - g, 1, 0.2f},
              std::vector<float>{0.5f, 0.5f, f, g}};
      list.push_back(pa);
    }
  return testing::patches(std::move(list), false, testing::Space{true}, 512, 512, 10);
}

void BM_CoonsMesh10kTrianglesAt2e24(benchmark::State& state) {
  const auto mesh = coons_mesh();
  for (auto _ : state) {
    // 512 units at 8 pixels a unit give 4096 a side, which is 2^24 pixels.
    const auto a = rasterize_shading(mesh.paint, {0, 0, 512, 512}, nullptr, 8);
    // A raster of any other size would make the time incomparable with mutool's, so it is reported
    // as an error.
    if (!a || std::size_t(a->width) * a->height != k_max_shading_pixels) state.SkipWithError("not 2^24 pixels");
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_CoonsMesh10kTrianglesAt2e24)->Unit(benchmark::kMillisecond);

void BM_MutoolDrawCoonsMeshAt2e24(benchmark::State& state) {
  const auto mesh = coons_mesh();
  // The directory carries the process id, so parallel runs do not share files, and removing it
  // clears input and output together.
  const auto dir = std::filesystem::temp_directory_path() / ("vt_shade_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "in.pdf", std::ios::binary).write(mesh.pdf.data(), std::streamsize(mesh.pdf.size()));
  // 576 dpi is 8 pixels a point, the scale of the benchmark above: 512 points become 4096 pixels.
  // -A 0 turns antialiasing off.
  const std::string cmd = fmt::format("mutool draw -q -r 576 -c cmyk -A 0 -o {} {} > /dev/null 2>&1",
                                      (dir / "out.pam").string(), (dir / "in.pdf").string());
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("mutool draw failed");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MutoolDrawCoonsMeshAt2e24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::prepress::flatten::shade
