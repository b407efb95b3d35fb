// What a keymap costs: building one from a catalogue with the reserved chords and a full set of
// overrides, reloading it, copying it (sharing the catalogue, and as a deep copy) and looking up a
// press. The catalogue is shaped like the application's: dotted command ids, a menu path each,
// most commands in "Application", some in panels and the text context, tools in families, one or
// two defaults each; the overrides hold 4,096 entries, one per command (a fifth with two texts)
// and the rest for commands the catalogue does not have, as an imported set brings.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "keymap/keymap.h"
#include "keymap/limits.h"
#include "keymap/reserved.h"

namespace {

using namespace vt::keymap;

// Every chord once, in an order that spreads neighbouring commands over keys and modifiers.
std::vector<Chord> all_chords() {
  std::vector<Chord> out;
  for (unsigned m = 0; m < 16; ++m)
    for (std::size_t k = 0; k < k_key_count; ++k) out.push_back(Chord{Mods::from_bits((m * 7) % 16), key::at((k * 31) % k_key_count)});
  return out;
}

const char* const k_scopes[] = {"Application", "Application", "Application", "Pages", "Text", "Swatches"};

Scopes scopes() {
  Scopes s;
  s.locals = {*Scope::make("Pages"), *Scope::make("Layers"), *Scope::make("Swatches")};
  s.shared = {{*Scope::make("Pages"), *Scope::make("Layers")}};
  return std::move(s).with_context("Text");
}

std::vector<Bindable> catalogue(std::size_t n) {
  static const std::vector<Chord> chords = all_chords();
  std::vector<Bindable> out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string id = fmt::format("menu.group{:02}.command{:04}", i % 40, i);
    Bindable b(CommandRef(id), fmt::format("Command {}", i), *Scope::make(k_scopes[i % 6]));
    b = std::move(b).with_menu({fmt::format("Menu {}", i % 12), fmt::format("Submenu {}", i % 5), b.label});
    if (i % 25 == 0) b = std::move(b).with_kind(Kind::of_family(fmt::format("tools{}", i % 4)));
    b = std::move(b).with_default(Binding(Trigger(chords[next++ % chords.size()])));
    if (i % 2 == 0) b = std::move(b).with_default(Binding(Trigger(chords[next++ % chords.size()])));
    out.push_back(std::move(b));
  }
  return out;
}

Overrides overrides(std::size_t catalogue_size) {
  static const std::vector<Chord> chords = all_chords();
  Overrides o;
  for (std::size_t i = 0; i < k_max_commands; ++i) {
    const std::string key = i < catalogue_size ? fmt::format("menu.group{:02}.command{:04}", i % 40, i)
                                               : fmt::format("imported.command{:04}", i);
    std::vector<std::string> texts{chords[(i * 5 + 3) % chords.size()].canonical()};
    if (i % 5 == 0) texts.push_back("Text: " + chords[(i * 11 + 1) % chords.size()].canonical());
    o.insert(key, std::move(texts));
  }
  return o;
}

Keymap build(std::vector<Bindable> entries, Overrides o) {
  return Keymap(std::move(entries), scopes(), Platform::Mac)
      .with_reserved(reserved::system(Platform::Mac))
      .with_overrides(std::move(o));
}

void BM_Build(benchmark::State& state) {
  const auto entries = catalogue(1000);
  const Overrides o = overrides(1000);
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = entries;
    Overrides o_copy = o;
    state.ResumeTiming();
    Keymap km = build(std::move(copy), std::move(o_copy));
    benchmark::DoNotOptimize(km);
  }
}
BENCHMARK(BM_Build)->Unit(benchmark::kMicrosecond);

void BM_Reload(benchmark::State& state) {
  Keymap km = build(catalogue(1000), overrides(1000));
  for (auto _ : state) {
    km.reload();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMicrosecond);

void BM_CopyShared(benchmark::State& state) {
  const Keymap km = build(catalogue(1000), overrides(1000));
  for (auto _ : state) {
    Keymap copy = km;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyShared)->Unit(benchmark::kMicrosecond);

void BM_CopyDeep(benchmark::State& state) {
  const Keymap km = build(catalogue(1000), overrides(1000));
  for (auto _ : state) {
    Keymap copy = km.deep_copy();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyDeep)->Unit(benchmark::kMicrosecond);

// The same presses at every catalogue size: the first bindings of the first 100 commands whose
// trigger holds that one binding even in the 1,000-command keymap, so that only the size of the
// catalogue differs. The text context is active and a panel focused.
const std::vector<Chord>& presses() {
  static const std::vector<Chord> out = [] {
    const Keymap big = build(catalogue(1000), overrides(1000));
    std::vector<Chord> chords;
    for (std::size_t i = 0; i < 100; ++i) {
      if (big.current(i).empty()) continue;
      const Trigger t = big.current(i).front().trigger;
      if (!t.twice() && big.by_trigger().find(t.folded(big.platform())).size() == 1) chords.push_back(t.chord());
    }
    return chords;
  }();
  return out;
}

void BM_Lookup(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Keymap km = build(catalogue(n), overrides(n));
  const std::vector<Chord>& chords = presses();
  const std::vector<std::string_view> contexts{"Text"};
  const ActiveScopes active{contexts, std::string_view("Pages"), false};
  std::size_t i = 0;
  for (auto _ : state) {
    auto hit = km.lookup(chords[i++ % chords.size()], false, active);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["presses"] = static_cast<double>(chords.size());
}
BENCHMARK(BM_Lookup)->Arg(100)->Arg(1000);

}  // namespace
