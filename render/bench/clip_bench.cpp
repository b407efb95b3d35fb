// Clips and opacity layers on pages of 500, 1,000 and 2,000 px square: 400 small clipped frames
// (and, apart, 400 small opacity layers) in the page's top-left corner, the same device pixels at
// every size, drawn by the raster context on one band. Each run also draws the blank page of the
// same size, so that the cost a clip (or a layer) adds is reported net of the page itself; beside
// them `mutool draw` of the same pages as PDF (written through Cairo's PDF surface, one point a
// pixel; each layer a transparency group of its content's size), run as a command. Times are CPU
// time (the render runs on the calling thread, mutool on one thread), so that a loaded machine
// does not blur the ratios; wall-clock times are reported beside them.

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "render/raster.h"
#include "render/tests/cairo_path.h"

namespace vt::render {
namespace {

constexpr int kGrid = 20;  // 20 × 20 frames
constexpr double kCell = 12, kOrigin = 4;
constexpr int kFrames = kGrid * kGrid;

struct Frame {
  geom::BezPath clip, content;
  Rgba color;
};

// A clip a little smaller than its cell, and content that overflows it (a square and a curved
// wedge), so that the clip's edge decides what shows.
const std::vector<Frame>& frames() {
  static const std::vector<Frame> out = [] {
    std::vector<Frame> f;
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i) {
        const double x = kOrigin + i * kCell, y = kOrigin + j * kCell;
        Frame fr;
        fr.clip = geom::ellipse({x + 0.5, y + 1, x + kCell - 1, y + kCell - 0.5}, 0.01);
        fr.content = geom::rect_path({x - 2, y - 2, x + kCell + 2, y + 0.6 * kCell});
        fr.content.move_to({x - 1, y + kCell + 1});
        fr.content.curve_to({x + 3, y + 2}, {x + 9, y + 4}, {x + kCell + 1, y + 3});
        fr.content.line_to({x + kCell + 1, y + kCell + 1});
        fr.content.close_path();
        fr.color = {(i % 7) / 6.0, (j % 5) / 4.0, ((i + j) % 3) / 2.0, 0.9};
        f.push_back(std::move(fr));
      }
    return f;
  }();
  return out;
}

enum class Scene { clips, layers, blank };

void record(RasterContext& cx, Scene scene) {
  for (const auto& f : frames()) {
    if (scene == Scene::blank) break;
    if (scene == Scene::clips) cx.push_clip(f.clip, geom::FillRule::non_zero);
    else cx.push_layer(Composite::source_over, Mix::normal, 0.6);
    cx.set_paint(SolidPaint{f.color});
    cx.fill_path(f.content, geom::FillRule::non_zero);
    cx.pop();
  }
}

constexpr Rgba kWhite{1, 1, 1, 1};

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Cost {
  double cpu_ms = 0, wall_ms = 0;
};

// To record and render the scene on a page of `side` pixels, one band, on this thread.
Cost render(std::uint32_t side, Scene scene, std::uint8_t* px) {
  const double c0 = thread_cpu_ms(), w0 = wall_ms();
  auto cx = RasterContext::make(side, side, 1);
  record(*cx, scene);
  cx->render_into({px, std::size_t{side} * side * 4}, kWhite);
  benchmark::DoNotOptimize(px);
  return {thread_cpu_ms() - c0, wall_ms() - w0};
}

void BM_Raster(benchmark::State& state, Scene scene) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  auto px = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{side} * side * 4);
  Cost blank, page;
  for (auto _ : state) {
    const Cost s = render(side, scene, px.get());
    state.SetIterationTime(s.cpu_ms / 1000);
    page.cpu_ms += s.cpu_ms, page.wall_ms += s.wall_ms;
    blank.cpu_ms += render(side, Scene::blank, px.get()).cpu_ms;
  }
  const double n = double(state.iterations());
  state.counters["page_ms"] = page.cpu_ms / n;
  state.counters["page_wall_ms"] = page.wall_ms / n;
  state.counters["blank_page_ms"] = blank.cpu_ms / n;
  state.counters["ms_each"] = (page.cpu_ms - blank.cpu_ms) / n / kFrames;
}
BENCHMARK_CAPTURE(BM_Raster, clips, Scene::clips)
    ->Arg(500)->Arg(1000)->Arg(2000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raster, layers, Scene::layers)
    ->Arg(500)->Arg(1000)->Arg(2000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void append(cairo_t* cr, const geom::BezPath& path) {
  if (!test::append_cairo_path(cr, path)) std::abort();  // the scene has no quadratic segments
}

std::filesystem::path write_pdf(std::uint32_t side, Scene scene) {
  auto p = std::filesystem::temp_directory_path() /
           ("vt-clip-bench-" + std::to_string(side) + (scene == Scene::clips ? "-clips.pdf" : "-layers.pdf"));
  auto* surface = cairo_pdf_surface_create(p.c_str(), side, side);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (const auto& f : frames()) {
    cairo_save(cr);
    if (scene == Scene::clips) {
      append(cr, f.clip);
      cairo_clip(cr);
    } else {
      // A box around the content, which it leaves as it is: without it Cairo makes every group as
      // large as the page.
      const auto b = *f.content.bounding_box();
      cairo_rectangle(cr, std::floor(b.x0), std::floor(b.y0), std::ceil(b.x1) - std::floor(b.x0),
                      std::ceil(b.y1) - std::floor(b.y0));
      cairo_clip(cr);
      cairo_push_group(cr);
    }
    append(cr, f.content);
    cairo_set_source_rgba(cr, f.color.r, f.color.g, f.color.b, f.color.a);
    cairo_fill(cr);
    if (scene == Scene::layers) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, 0.6);
    }
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return p;
}

void BM_Mutool(benchmark::State& state, Scene scene) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  const auto pdf = write_pdf(side, scene);
  const std::string line = "mutool draw -q -r 72 -F pnm -o /dev/null '" + pdf.string() + "' >/dev/null 2>&1";
  // The children's CPU time: mutool's, and the shell's around it.
  auto children_cpu_ms = [] {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
  };
  double wall = 0;
  for (auto _ : state) {
    const double c0 = children_cpu_ms(), w0 = wall_ms();
    if (std::system(line.c_str()) != 0) {
      state.SkipWithError("mutool draw failed");
      break;
    }
    wall += wall_ms() - w0;
    state.SetIterationTime((children_cpu_ms() - c0) / 1000);
  }
  state.counters["wall_ms"] = wall / double(state.iterations());
  std::filesystem::remove(pdf);
}
BENCHMARK_CAPTURE(BM_Mutool, clips, Scene::clips)
    ->Arg(500)->Arg(1000)->Arg(2000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mutool, layers, Scene::layers)
    ->Arg(500)->Arg(1000)->Arg(2000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::render
