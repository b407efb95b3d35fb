// The character overrides of a story's runs: reading them from a value tree, writing them as
// compact text, merging them and resolving runs onto a paragraph's record.

#include <benchmark/benchmark.h>

#include "base/json.h"
#include "doc/char_attrs.h"

namespace vt::doc {
namespace {

/// Overrides as formatted text has them: a few attributes per run, cycling through some kinds.
CharAttrs run_overrides(std::size_t i) {
  CharAttrs a;
  a.set_size(9.0 + static_cast<double>(i % 7));
  if (i % 2) a.set_font_style("Bold");
  if (i % 3 == 0) a.set_fill("Accent").set_fill_tint(0.8f);
  if (i % 5 == 0) a.set_otf_features({"onum", "-liga"});
  if (i % 11 == 0) a.set_underline(true).set_underline_weight(std::nullopt);
  return a;
}

base::json::Value runs_value(std::size_t n) {
  base::json::Value runs = base::json::Value::array();
  for (std::size_t i = 0; i < n; ++i) runs.push_back(run_overrides(i).to_value());
  return runs;
}

void BM_ReadRunOverrides(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const base::json::Value runs = runs_value(n);
  for (auto _ : state) {
    for (const auto& r : runs) {
      auto a = CharAttrs::deserialize(r, CharAttrsSource::run_content);
      benchmark::DoNotOptimize(a);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRunOverrides)->RangeMultiplier(10)->Range(10, 10000);

void BM_WriteRunOverridesCompact(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<CharAttrs> runs;
  for (std::size_t i = 0; i < n; ++i) runs.push_back(run_overrides(i));
  for (auto _ : state) {
    base::json::TextOut out(base::json::Style::compact);
    out.begin_array();
    for (const auto& r : runs) write_json(out, r);
    out.end_array();
    benchmark::DoNotOptimize(out.text().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteRunOverridesCompact)->RangeMultiplier(10)->Range(10, 10000);

void BM_MergeCharAttrs(benchmark::State& state) {
  const CharAttrs style = run_overrides(0);
  const CharAttrs run = run_overrides(33);
  for (auto _ : state) {
    CharAttrs merged = style;
    merged.merge(run);
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_MergeCharAttrs);

// A run resolved as the style sheets do it: the paragraph's record, a two-style chain, the run.
void BM_ResolveRun(benchmark::State& state) {
  CharProps paragraph;
  paragraph.apply(run_overrides(1));
  const CharAttrs chain[] = {run_overrides(5), run_overrides(6)};
  const CharAttrs run = run_overrides(33);
  for (auto _ : state) {
    CharProps p = paragraph;
    for (const auto& s : chain) p.apply(s);
    p.apply(run);
    benchmark::DoNotOptimize(p);
  }
  state.counters["sizeof CharAttrs"] = sizeof(CharAttrs);
  state.counters["sizeof CharProps"] = sizeof(CharProps);
}
BENCHMARK(BM_ResolveRun);

}  // namespace
}  // namespace vt::doc
