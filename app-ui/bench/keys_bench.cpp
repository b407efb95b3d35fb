// The shortcut catalogue's build (once per run), a keymap from it with 4,096 overrides, and one
// idle frame's `sync_keymap` with 4,096 overrides in the interface state and the active set: the
// identity path it takes beside the two deep compares of 4,096 entries it replaces.
#include <string>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/commands/keys/catalog.h"
#include "app-ui/commands/keys/keys.h"
#include "engine/families.h"

namespace {

namespace app_ui = vt::app_ui;
namespace keys = vt::app_ui::keys;
using vt::keymap::Overrides;

/// 4,096 entries, a fifth of them with two texts.
Overrides many_overrides() {
  Overrides o;
  for (int i = 0; i < 4096; ++i) {
    std::vector<std::string> texts{fmt::format("Cmd+Alt+F{}", 1 + i % 12)};
    if (i % 5 == 0) texts.emplace_back("Shift+F2");
    o.insert(fmt::format("bench.command{:04}", i), std::move(texts));
  }
  return o;
}

void BM_build_catalog(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(keys::build_catalog());
  state.counters["entries"] = static_cast<double>(keys::built().entries.size());
}
BENCHMARK(BM_build_catalog)->Unit(benchmark::kMicrosecond);

void BM_new_keymap(benchmark::State& state) {
  const Overrides o = many_overrides();
  (void)keys::new_keymap({});  // the per-platform keymap is built once per run, outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(keys::new_keymap(o));
}
BENCHMARK(BM_new_keymap)->Unit(benchmark::kMicrosecond);

void BM_sync_idle(benchmark::State& state) {
  app_ui::VellumtroveApp app(vt::engine::command_registry(), vt::engine::program_seams(), app_ui::Services{});
  app.state.shortcuts = many_overrides();
  app.sync_keymap();  // stores the copy in "Custom" and gives the keymap its copy
  for (auto _ : state) app.sync_keymap();
}
BENCHMARK(BM_sync_idle)->Unit(benchmark::kNanosecond);

/// What an idle frame compared before: the active set with the copy, and the keymap with the copy,
/// entry by entry (equal values that do not share their entries).
void BM_sync_deep_compare(benchmark::State& state) {
  const Overrides copy = many_overrides(), active = many_overrides(), in_keymap = many_overrides();
  for (auto _ : state) {
    benchmark::DoNotOptimize(active == copy);
    benchmark::DoNotOptimize(in_keymap == copy);
  }
}
BENCHMARK(BM_sync_deep_compare)->Unit(benchmark::kNanosecond);

}  // namespace
