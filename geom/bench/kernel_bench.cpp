/*
 * Times nearest-point, arc-length and inverse arc-length queries on three fixed cubics, taken in
 * turn; a benchmark's argument is the reciprocal of its accuracy, so Arg(1000) asks for 0.001.
 */
#include <benchmark/benchmark.h>

#include "geom/segment.h"

namespace vt::geom {
namespace {

const CubicBez k_curves[] = {
    {{0, 0}, {30, 100}, {70, -50}, {100, 0}},
    {{0, 0}, {100, 100}, {0, 100}, {100, 0}},
    {{5, 5}, {5.5, 80}, {90, 95}, {100, 5}},
};

void BM_CubicNearest(benchmark::State& state) {
  double accuracy = 1.0 / static_cast<double>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    const CubicBez& c = k_curves[i % 3];
    // Periods 97, 61 and 3 share no factor, so curve and query repeat only after 17751 iterations.
    Point q{static_cast<double>(i % 97), static_cast<double>(i % 61) - 20.0};
    benchmark::DoNotOptimize(c.nearest(q, accuracy));
    ++i;
  }
}
BENCHMARK(BM_CubicNearest)->Arg(1000)->Arg(1'000'000'000'000);

void BM_CubicArclen(benchmark::State& state) {
  double accuracy = 1.0 / static_cast<double>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(k_curves[i++ % 3].arclen(accuracy));
}
BENCHMARK(BM_CubicArclen)->Arg(1000)->Arg(1'000'000)->Arg(1'000'000'000);

void BM_CubicInvArclen(benchmark::State& state) {
  double accuracy = 1.0 / static_cast<double>(state.range(0));
  std::size_t i = 0;
  // The chords are at least 95 long, so a length of 60 ends inside each curve.
  for (auto _ : state) benchmark::DoNotOptimize(k_curves[i++ % 3].inv_arclen(60.0, accuracy));
}
BENCHMARK(BM_CubicInvArclen)->Arg(1000)->Arg(1'000'000);

}  // namespace
}  // namespace vt::geom
