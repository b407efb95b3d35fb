// A text-free 3000 × 3000 pixel page of 200,000 small Bézier shapes, each filled and stroked, drawn
// by the raster context on 1, 2, 4 and 8 bands (recording included), and the same page as a PDF
// (written through Cairo's PDF surface with the same shapes) rasterised by `mutool draw -T 8 -B 256`
// and `pdftoppm` at 72 dpi, one pixel a point. The peers run as commands, timed by wall clock.
// Also the same outlines stroked alone with dashes, on 1 and 8 bands. Each run reports the load.

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "render/raster.h"

namespace vt::render {
namespace {

constexpr std::uint32_t kSide = 3000;
constexpr int kShapes = 200000;

struct Shape {
  geom::BezPath path;
  Rgba fill, line;
  double width;
};

// A fixed pseudo-random page, the same on every run and machine.
const std::vector<Shape>& page() {
  static const std::vector<Shape> shapes = [] {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return double(state >> 11) / double(1ULL << 53);
    };
    std::vector<Shape> out;
    out.reserve(kShapes);
    for (int i = 0; i < kShapes; ++i) {
      double x = next() * kSide, y = next() * kSide, s = 4 + next() * 12;
      geom::BezPath p;
      p.move_to({x, y});
      p.curve_to({x + s * next(), y - s * next()}, {x + s, y - s * next()}, {x + s, y + s * 0.3});
      p.curve_to({x + s * (1 + next()), y + s}, {x + s * next(), y + s * (1 + next())}, {x, y + s});
      p.curve_to({x - s * next(), y + s * next()}, {x - s * next(), y}, {x, y});
      p.close_path();
      out.push_back({std::move(p), {next(), next(), next(), 0.3 + 0.7 * next()}, {next(), next(), next(), 1},
                     0.5 + 1.5 * next()});
    }
    return out;
  }();
  return shapes;
}

void record(RasterContext& cx) {
  for (const auto& s : page()) {
    cx.set_paint(SolidPaint{s.fill});
    cx.fill_path(s.path, geom::FillRule::non_zero);
    cx.set_paint(SolidPaint{s.line});
    cx.stroke_path(s.path, {.width = s.width, .join = Join::round, .cap = Cap::butt, .miter_limit = 4, .dashes = {},
                            .dash_offset = 0});
  }
}

constexpr std::size_t kBytes = std::size_t{kSide} * kSide * 4;
constexpr Rgba kWhite{1, 1, 1, 1};

// Bytes left as the allocator gives them: the bands lay the white page over their rows.
std::unique_ptr<std::uint8_t[]> page_buffer() { return std::make_unique_for_overwrite<std::uint8_t[]>(kBytes); }

std::vector<std::uint8_t> draw(std::uint16_t bands) {
  auto cx = RasterContext::make(kSide, kSide, bands);
  auto px = page_buffer();
  record(*cx);
  cx->render_into({px.get(), kBytes}, kWhite);
  return {px.get(), px.get() + kBytes};
}

// CPU seconds of every thread of the process so far: on a loaded machine wall time alone cannot
// tell waiting for a core from work added by splitting.
double process_cpu_s() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// CPU seconds of the calling thread: the serial part, whatever else the machine runs.
double thread_cpu_s() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void report_load(benchmark::State& state) {
  double load[1] = {0};
  state.counters["load_1min"] = getloadavg(load, 1) == 1 ? load[0] : -1;
}

void BM_RasterBands(benchmark::State& state) {
  const auto bands = static_cast<std::uint16_t>(state.range(0));
  static const auto one_band = draw(1);
  bool identical = true;
  double record_s = 0, replay_s = 0, cpu_s = 0, record_cpu_s = 0;
  for (auto _ : state) {
    const double cpu0 = process_cpu_s(), serial0 = thread_cpu_s();
    // The recording (paths moved to device space) runs on the caller's thread; the outlining of
    // strokes and the replay in bands.
    auto t0 = std::chrono::steady_clock::now();
    auto cx = RasterContext::make(kSide, kSide, bands);
    auto px = page_buffer();
    record(*cx);
    auto t1 = std::chrono::steady_clock::now();
    record_cpu_s += thread_cpu_s() - serial0;
    cx->render_into({px.get(), kBytes}, kWhite);
    auto t2 = std::chrono::steady_clock::now();
    record_s += std::chrono::duration<double>(t1 - t0).count();
    replay_s += std::chrono::duration<double>(t2 - t1).count();
    cpu_s += process_cpu_s() - cpu0;
    identical = identical && std::equal(one_band.begin(), one_band.end(), px.get());
    benchmark::DoNotOptimize(px.get());
  }
  state.counters["identical_to_one_band"] = identical ? 1 : 0;
  state.counters["record_s"] = benchmark::Counter(record_s, benchmark::Counter::kAvgIterations);
  state.counters["replay_s"] = benchmark::Counter(replay_s, benchmark::Counter::kAvgIterations);
  state.counters["process_cpu_s"] = benchmark::Counter(cpu_s, benchmark::Counter::kAvgIterations);
  state.counters["record_cpu_s"] = benchmark::Counter(record_cpu_s, benchmark::Counter::kAvgIterations);
  report_load(state);
}
BENCHMARK(BM_RasterBands)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same page's outlines stroked alone, dashed: every dash end cuts a curve.
void BM_DashedStrokes(benchmark::State& state) {
  const auto bands = static_cast<std::uint16_t>(state.range(0));
  double cpu_s = 0;
  for (auto _ : state) {
    const double cpu0 = process_cpu_s();
    auto cx = RasterContext::make(kSide, kSide, bands);
    auto px = page_buffer();
    for (const auto& s : page()) {
      cx->set_paint(SolidPaint{s.line});
      cx->stroke_path(s.path, {.width = s.width, .join = Join::round, .cap = Cap::butt, .miter_limit = 4,
                               .dashes = {3, 1.5}, .dash_offset = 0});
    }
    cx->render_into({px.get(), kBytes}, kWhite);
    cpu_s += process_cpu_s() - cpu0;
    benchmark::DoNotOptimize(px.get());
  }
  state.counters["process_cpu_s"] = benchmark::Counter(cpu_s, benchmark::Counter::kAvgIterations);
  report_load(state);
}
BENCHMARK(BM_DashedStrokes)->Arg(1)->Arg(8)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::filesystem::path& pdf() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() / "vt-raster-bench.pdf";
    auto* surface = cairo_pdf_surface_create(p.c_str(), kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const auto& s : page()) {
      for (const auto& el : s.path.elements()) {
        if (el.kind == geom::PathElKind::move_to) cairo_move_to(cr, el.p[0].x, el.p[0].y);
        else if (el.kind == geom::PathElKind::curve_to)
          cairo_curve_to(cr, el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y);
        else if (el.kind == geom::PathElKind::close_path) cairo_close_path(cr);
      }
      cairo_set_source_rgba(cr, s.fill.r, s.fill.g, s.fill.b, s.fill.a);
      cairo_fill_preserve(cr);
      cairo_set_source_rgba(cr, s.line.r, s.line.g, s.line.b, s.line.a);
      cairo_set_line_width(cr, s.width);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return p;
  }();
  return path;
}

void run_peer(benchmark::State& state, const std::string& command) {
  const std::string line = command + " '" + pdf().string() + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(line.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

void BM_MutoolDraw(benchmark::State& state) { run_peer(state, "mutool draw -q -T 8 -B 256 -r 72 -F pnm -o /dev/null"); }
BENCHMARK(BM_MutoolDraw)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pdftoppm(benchmark::State& state) { run_peer(state, "pdftoppm -r 72"); }
BENCHMARK(BM_Pdftoppm)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vt::render
