#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geom/pathfinder.h"
#include "geom/shapes.h"

namespace vt::geom {
namespace {

// The pathfinder's "add" over n overlapping circles on a spiral: a union fold of n − 1 steps.
void BM_UnionFoldCircles(benchmark::State& state) {
  std::vector<PathData> circles;
  for (int i = 0; i < state.range(0); ++i) {
    double a = i * 0.35, r = 3.0 * std::sqrt(i + 1.0);
    Point c{300 + r * std::cos(a) * 4, 300 + r * std::sin(a) * 4};
    circles.push_back(shapes::ellipse({c.x - 12, c.y - 12, c.x + 12, c.y + 12}));
  }
  for (auto _ : state) benchmark::DoNotOptimize(pathfinder::combine(pathfinder::Op::add, circles));
}
BENCHMARK(BM_UnionFoldCircles)->Arg(20)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The pathfinder's "add" over n circles that do not touch, on a grid: the result keeps every one.
void BM_UnionSeparateCircles(benchmark::State& state) {
  std::vector<PathData> circles;
  for (int i = 0; i < state.range(0); ++i) {
    const double x = 30.0 * (i % 20), y = 30.0 * (i / 20);
    circles.push_back(shapes::ellipse({x, y, x + 24, y + 24}));
  }
  for (auto _ : state) benchmark::DoNotOptimize(pathfinder::combine(pathfinder::Op::add, circles));
}
BENCHMARK(BM_UnionSeparateCircles)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::geom
