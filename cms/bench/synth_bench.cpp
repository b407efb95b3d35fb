// One-time builds that must stay off the interface thread: the synthetic coated CMYK profile.

#include <benchmark/benchmark.h>

#include "cms/synth.h"

namespace {

void coated_cmyk(benchmark::State& state) {
  for (auto _ : state) {
    auto p = vt::cms::synth::coated_cmyk();
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(coated_cmyk)->Unit(benchmark::kMillisecond)->UseRealTime();

void gamut_boundary(benchmark::State& state) {
  const auto model = vt::cms::synth::CmykModel::coated(vt::cms::synth::CmykParams{}.dot_gain);
  for (auto _ : state) {
    auto g = vt::cms::synth::Gbd::of(model, 3.0);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(gamut_boundary)->Unit(benchmark::kMillisecond);

}  // namespace
