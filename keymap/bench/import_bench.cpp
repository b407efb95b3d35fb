// Importing another application's set into the benchmark catalogue of 1,000 commands: planning
// 5,000 to 20,000 entries (each naming a command by its menu path with two shortcuts, every fifth
// naming nothing), 50 to 200 fuzzy proposals, and applying in the adversarial case, where the
// stored overrides are full so that every taker fails and each failure restarts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "keymap/bench/catalogue.h"
#include "keymap/import/plan.h"

namespace {

using namespace vt::keymap;
using namespace vt::keymap::import;
using namespace vt::keymap::bench;

constexpr std::size_t k_commands = 1000;

const Keymap& keymap_of_catalogue() {
  static const Keymap km = build(catalogue(k_commands), full_overrides(k_commands));
  return km;
}

/// The path by which the catalogue names command i: its menu, submenu and label.
ForeignEntry naming(std::size_t i) {
  const std::string menu = fmt::format("Menu {}", i % 12), sub = fmt::format("Submenu {}", i % 5),
                    label = fmt::format("Command {}", i);
  return ForeignEntry::make(std::string_view(menu), {std::string_view(sub), std::string_view(label)});
}

ForeignSet entries(std::size_t n) {
  static const std::vector<Chord> chords = all_chords();
  std::vector<ForeignEntry> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    ForeignEntry e = i % 5 == 4 ? ForeignEntry::make("Menu 1", {"Nothing", fmt::format("Unknown {}", i)}) : naming(i % k_commands);
    e.line = i + 1;
    for (std::size_t k = 0; k < 2; ++k)
      e.keys.push_back(ForeignKey::read("Default", chords[(i * 7 + k * 13) % chords.size()].canonical(), Flavor::Mac));
    out.push_back(std::move(e));
  }
  return ForeignSet(std::move(out));
}

void BM_Plan(benchmark::State& state) {
  const Keymap& km = keymap_of_catalogue();
  const ForeignSet set = entries(static_cast<std::size_t>(state.range(0)));
  ImportOptions options = ImportOptions::application();
  options.suggest = false;
  std::size_t planned = 0;
  for (auto _ : state) {
    ImportPlan p = plan(set, km, options);
    planned = p.planned.size();
    benchmark::DoNotOptimize(p);
  }
  state.counters["planned"] = static_cast<double>(planned);
}
BENCHMARK(BM_Plan)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

/// Entries with misspelt names: each waits for a proposal.
void BM_Suggestions(benchmark::State& state) {
  const Keymap& km = keymap_of_catalogue();
  std::vector<ForeignEntry> out;
  for (std::size_t i = 0; i < static_cast<std::size_t>(state.range(0)); ++i) {
    ForeignEntry e = ForeignEntry::make(std::nullopt, {fmt::format("Comand {}", i * 3)});
    e.keys.push_back(ForeignKey::read(std::nullopt, "Cmd+K", Flavor::Mac));
    out.push_back(std::move(e));
  }
  const ForeignSet set(std::move(out));
  std::size_t suggested = 0;
  for (auto _ : state) {
    ImportPlan p = plan(set, km, ImportOptions::application());
    suggested = p.report.suggestions.size();
    benchmark::DoNotOptimize(p);
  }
  state.counters["suggestions"] = static_cast<double>(suggested);
}
BENCHMARK(BM_Suggestions)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

/// Pairs of entries give one chord to two commands, the later a taker; the overrides hold 4,096
/// entries of other commands, so no command can be changed and every taker's failure restarts.
void BM_ApplyAdversarial(benchmark::State& state) {
  static const std::vector<Chord> chords = all_chords();
  const auto n = static_cast<std::size_t>(state.range(0));
  Overrides full;
  for (std::size_t i = 0; i < k_max_commands; ++i) full.insert(fmt::format("imported.command{:04}", i), Overrides::Texts{"F1"});
  const Keymap km = build(catalogue(k_commands), std::move(full));
  std::vector<ForeignEntry> out;
  for (std::size_t i = 0; i < n; ++i) {
    ForeignEntry e = naming(i);
    e.keys.push_back(ForeignKey::read(std::nullopt, Trigger(chords[(i / 2 * 37 + 5) % chords.size()]).canonical(), Flavor::Mac));
    out.push_back(std::move(e));
  }
  const ImportPlan p = plan(ForeignSet(std::move(out)), km, {});
  std::size_t attempts = 0, failed = 0;
  for (auto _ : state) {
    Keymap copy = km;
    ImportReport r = p.apply(copy);
    attempts = p.last_attempts();
    failed = r.failed.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["planned"] = static_cast<double>(p.planned.size());
  state.counters["attempts"] = static_cast<double>(attempts);
  state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_ApplyAdversarial)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
