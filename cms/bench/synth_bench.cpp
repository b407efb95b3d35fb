// One-time builds that must stay off the interface thread: the synthetic coated CMYK profile and the
// fitted FOGRA39 member read from its stored bytes; and the build-time fit of that profile.

#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "cms/fit.h"
#include "cms/fogra39_data.h"
#include "cms/synth.h"

namespace {

// Builds the whole profile anew in each iteration; DoNotOptimize keeps the compiler from dropping
// a result that nothing reads.
void coated_cmyk(benchmark::State& state) {
  for (auto _ : state) {
    auto p = vt::cms::synth::coated_cmyk();
    benchmark::DoNotOptimize(p);
  }
}
// Goes by wall time, the wait a caller sees, where the library's default is the CPU time of the
// main thread.
BENCHMARK(coated_cmyk)->Unit(benchmark::kMillisecond)->UseRealTime();

void gamut_boundary(benchmark::State& state) {
  // Built before the loop, so only the boundary computation is timed.
  const auto model = vt::cms::synth::CmykModel::coated(vt::cms::synth::CmykParams{}.dot_gain);
  for (auto _ : state) {
    auto g = vt::cms::synth::Gbd::of(model, 3.0);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(gamut_boundary)->Unit(benchmark::kMillisecond);

void fogra39_member(benchmark::State& state) {
  for (auto _ : state) {
    // Fetching the stored bytes is inside the loop and so is part of the measured time.
    auto p = vt::cms::Profile::parse(vt::cms::internal::fogra39_icc());
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(fogra39_member)->Unit(benchmark::kMillisecond);

const vt::cms::fit::Characterisation& fogra39_data() {
  // A function-local static: the file is read and parsed on the first call, and later calls return
  // the same object.
  static const auto data = [] {
    std::ifstream in("/usr/share/color/icc/FOGRA39L.ti3", std::ios::binary);
    // A file that cannot be opened reads as an empty string, which read_ti3 then receives.
    return vt::cms::fit::read_ti3(std::string((std::istreambuf_iterator<char>(in)), {})).value();
  }();
  return data;
}

void fogra39_grid_fit(benchmark::State& state) {
  const auto prior = vt::cms::synth::CmykModel::coated(vt::cms::synth::CmykParams{}.dot_gain);
  for (auto _ : state) {
    auto g = vt::cms::fit::fit_grid(fogra39_data(), 11, vt::cms::fit::fogra39_smoothness, prior);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(fogra39_grid_fit)->Unit(benchmark::kMillisecond);

void fogra39_whole_fit(benchmark::State& state) {
  for (auto _ : state) {
    auto p = vt::cms::fit::fogra39_profile(fogra39_data());
    benchmark::DoNotOptimize(p);
  }
}
// Fixes the count at two iterations in place of letting the library choose one.
BENCHMARK(fogra39_whole_fit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
