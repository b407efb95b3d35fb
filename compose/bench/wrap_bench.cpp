// Free slots of one line (`wrap_slot`) in a plain column, inside an oval of 4,096 segments and
// beside 50 contour obstacles, lines 12 pt apart down a 3,600 pt column; and building the outline
// of a 4,096-segment path.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "compose/frame_record.h"
#include "compose/outline.h"
#include "compose/wrap.h"

namespace vt::compose {
namespace {

constexpr geom::Rect k_column{0, 0, 300, 3600};

// Vertex i sits at angle 2*pi*i/n, so the first point is not repeated at the end: n - 1 lines and
// the closing one give n segments. With n = 4096, vertex 1024 lies at a quarter turn, at (cx, cy +
// ry).
geom::BezPath polygon(std::size_t n, double cx, double cy, double rx, double ry) {
  geom::BezPath p;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const geom::Point pt{cx + rx * std::cos(a), cy + ry * std::sin(a)};
    if (i == 0) p.move_to(pt);
    else p.line_to(pt);
  }
  p.close_path();
  return p;
}

void run_lines(benchmark::State& state, const FrameSpec& spec) {
  wrap::LineQuery q;
  q.above = 9;
  q.below = 3;
  q.min_unit = 10;
  const auto accept = [](double s, double e) { return e - s >= 30; };
  double y = 12;
  for (auto _ : state) {
    q.y = y;
    benchmark::DoNotOptimize(wrap::wrap_slot(spec, k_column, q, accept));
    // The baseline steps through 12, 24, ... 3600 and then returns to 12, as 3612 is past the
    // column. A reported time is therefore a mean over up to 300 heights, not the cost of one
    // line.
    y = y + 12 > k_column.y1 ? 12 : y + 12;
  }
}

void BM_SlotPlain(benchmark::State& state) { run_lines(state, FrameSpec{}); }

void BM_SlotOval(benchmark::State& state) {
  FrameSpec spec;
  // The radii 150 and 1800 around (150, 1800) make the oval touch all four sides of the column, so
  // slot widths vary with the line's height.
  spec.outline = std::make_shared<const outline::FrameOutline>(
      *outline::FrameOutline::make(polygon(4096, 150, 1800, 150, 1800), 2));
  if (spec.outline->segments.size() != 4096) state.SkipWithError("the oval is not 4,096 segments");
  run_lines(state, spec);
}

void BM_SlotContours(benchmark::State& state) {
  FrameSpec spec;
  // The fixed seed gives a build the same obstacles on each run, which keeps its timings
  // comparable.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 50; ++i) {
    wrap::Exclusion e;
    e.mode = doc::WrapMode::contour;
    e.contour = wrap::Contour::of(polygon(64, 300 * u(rng), 3600 * u(rng), 20 + 40 * u(rng), 20 + 60 * u(rng)), {}, 4);
    // The bounds are copied from the finished contour and must be set before the exclusion is
    // moved into the spec.
    e.bounds = e.contour->bounds();
    spec.exclusions.push_back(std::move(e));
  }
  run_lines(state, spec);
}

void BM_OutlineNew(benchmark::State& state) {
  const geom::BezPath path = polygon(4096, 0, 0, 200, 300);
  for (auto _ : state) benchmark::DoNotOptimize(outline::FrameOutline::make(path, 3));
}

BENCHMARK(BM_SlotPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlotOval)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlotContours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineNew)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::compose
