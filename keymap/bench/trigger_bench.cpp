// What a key press and a stored binding cost per call: reading a trigger text, writing its
// canonical text, and hashing it for the keymap's trigger index.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "keymap/binding.h"
#include "keymap/chord.h"

namespace {

using vt::keymap::Trigger;

// Texts as shortcut sets store them, and a few as users type them.
const std::vector<std::string> k_texts = {
    "Cmd+S", "Cmd+Shift+S", "Cmd+Alt+Shift+K", "Alt+PageDown", "F5", "Cmd++", "Cmd+K Cmd+K",
    "shift + cmd + k", "\u21E7\u2318K", "Ctrl+Alt+Delete", "Cmd+`", "Escape", "Cmd+Backspace", "Alt+F4"};

void BM_TriggerParse(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    auto t = Trigger::parse(k_texts[i++ % k_texts.size()]);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_TriggerParse);

// The worst case of the key table: a name found only among the aliases.
void BM_TriggerParseAlias(benchmark::State& state) {
  for (auto _ : state) {
    auto t = Trigger::parse("Cmd+Alt+Shift+\u2212");
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_TriggerParseAlias);

void BM_BindingParseScoped(benchmark::State& state) {
  for (auto _ : state) {
    auto b = vt::keymap::Binding::parse("Text: Cmd+Shift+A");
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_BindingParseScoped);

std::vector<Trigger> parsed() {
  std::vector<Trigger> out;
  for (const auto& t : k_texts) out.push_back(*Trigger::parse(t));
  return out;
}

void BM_TriggerCanonical(benchmark::State& state) {
  const auto triggers = parsed();
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    triggers[i++ % triggers.size()].append_canonical(out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_TriggerCanonical);

void BM_TriggerHashLookup(benchmark::State& state) {
  const auto triggers = parsed();
  std::unordered_set<Trigger> index(triggers.begin(), triggers.end());
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.find(triggers[i++ % triggers.size()]));
  }
}
BENCHMARK(BM_TriggerHashLookup);

}  // namespace
