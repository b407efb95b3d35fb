// The docking model's per-frame and per-command work: validate, copy, the place map and one
// remembered location, on a typical layout (40 panels: a dock of three columns, three floating
// windows), on one at every limit (4,096 panels, 8,192 nodes, depth 64), and on layouts of 256 to
// 4,096 panels to show the cost growing with the nodes.

#include <benchmark/benchmark.h>

#include <map>

#include "ui/bench/docking_layouts.h"
#include "ui/docking/places.h"

namespace vt::ui::docking {
namespace {

using namespace bench;

// The last panel of the main tree: `node_location` looks through every subtree before it.
std::string last_main_panel(const Layout& l) { return std::string(tree_panels(*l.root).back()); }

const Layout& layout_for(std::int64_t which) {
  static const Layout k_typical = typical();
  static const Layout k_limits = at_the_limits();
  return which == 0 ? k_typical : k_limits;
}

const char* name_of_layout(std::int64_t which) { return which == 0 ? "typical" : "limits"; }

void BM_Validate(benchmark::State& state) {
  const Layout& l = layout_for(state.range(0));
  state.SetLabel(name_of_layout(state.range(0)));
  for (auto _ : state) {
    auto r = l.validate();
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Validate)->Arg(0)->Arg(1);

void BM_Copy(benchmark::State& state) {
  const Layout& l = layout_for(state.range(0));
  state.SetLabel(name_of_layout(state.range(0)));
  for (auto _ : state) {
    Layout copy = l;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Copy)->Arg(0)->Arg(1);

// What every docking edit pays before it changes anything.
void BM_ValidateAndCopy(benchmark::State& state) {
  const Layout& l = layout_for(state.range(0));
  state.SetLabel(name_of_layout(state.range(0)));
  for (auto _ : state) {
    auto r = l.validate();
    Layout copy = l;
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ValidateAndCopy)->Arg(0)->Arg(1);

void BM_Places(benchmark::State& state) {
  const Layout& l = layout_for(state.range(0));
  state.SetLabel(name_of_layout(state.range(0)));
  for (auto _ : state) {
    auto map = l.places();
    benchmark::DoNotOptimize(map);
  }
}
BENCHMARK(BM_Places)->Arg(0)->Arg(1);

void BM_Location(benchmark::State& state) {
  const Layout& l = layout_for(state.range(0));
  state.SetLabel(name_of_layout(state.range(0)));
  const std::string panel = last_main_panel(l);
  if (!l.location(panel)) fail("the location of the last main panel failed");
  for (auto _ : state) {
    auto r = l.location(panel);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Location)->Arg(0)->Arg(1);

// The sweep: one layout per size, kept for the runs of that size.
const Layout& scaled_for(std::int64_t panels) {
  static std::map<std::int64_t, Layout> made;
  auto it = made.find(panels);
  if (it == made.end()) it = made.emplace(panels, scaled(std::size_t(panels))).first;
  return it->second;
}

void BM_ValidateScaled(benchmark::State& state) {
  const Layout& l = scaled_for(state.range(0));
  for (auto _ : state) {
    auto r = l.validate();
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ValidateScaled)->RangeMultiplier(2)->Range(256, 4096)->Complexity(benchmark::oN);

void BM_CopyScaled(benchmark::State& state) {
  const Layout& l = scaled_for(state.range(0));
  for (auto _ : state) {
    Layout copy = l;
    benchmark::DoNotOptimize(copy);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyScaled)->RangeMultiplier(2)->Range(256, 4096)->Complexity(benchmark::oN);

void BM_PlacesScaled(benchmark::State& state) {
  const Layout& l = scaled_for(state.range(0));
  for (auto _ : state) {
    auto map = l.places();
    benchmark::DoNotOptimize(map);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlacesScaled)->RangeMultiplier(2)->Range(256, 4096)->Complexity(benchmark::oN);

void BM_LocationScaled(benchmark::State& state) {
  const Layout& l = scaled_for(state.range(0));
  const std::string panel = last_main_panel(l);
  for (auto _ : state) {
    auto r = l.location(panel);
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LocationScaled)->RangeMultiplier(2)->Range(256, 4096)->Complexity(benchmark::oN);

}  // namespace
}  // namespace vt::ui::docking
