// The paragraph overrides of a story's paragraphs: setting them by key as the formatting commands
// do, merging them, and reading and writing their compact stored form.

#include <benchmark/benchmark.h>

#include "base/json.h"
#include "doc/para_attrs.h"

namespace vt::doc {
namespace {

/// Overrides as formatted text has them: a few attributes per paragraph, cycling through kinds.
ParaAttrs paragraph_overrides(std::size_t i) {
  ParaAttrs a;
  a.set_space_after(6.0 + static_cast<double>(i % 5));
  if (i % 2) a.set_first_line_indent(12.0).set_align(Align::left_justified);
  if (i % 3 == 0) a.set_keep_with_next(1).set_same_para_style_spacing(std::nullopt);
  if (i % 5 == 0) a.set_tabs({TabStop{.position = 36.0}, TabStop{.position = 144.0, .align = TabAlign::right}});
  if (i % 7 == 0) a.set_rule_above(Rule{.on = true, .weight = 0.5, .color = "Accent"});
  return a;
}

// One key of each kind: a number, a flag, a list of records and a partial rule.
void BM_SetByKey(benchmark::State& state) {
  const base::json::Value values[] = {
      base::json::Value(18.0),
      base::json::Value(true),
      base::json::Value::parse(R"([{"position": 72}, {"position": 36, "align": "char"}])"),
      base::json::Value::parse(R"({"on": true, "weight": 2})"),
  };
  const char* keys[] = {"spaceBefore", "keep_lines_together", "tabs", "ruleBelow"};
  const ParaProps base;
  for (auto _ : state) {
    ParaAttrs a;
    for (std::size_t k = 0; k < 4; ++k) {
      auto s = a.set_json_over(keys[k], values[k], base);
      benchmark::DoNotOptimize(s);
    }
    benchmark::DoNotOptimize(a);
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_SetByKey);

void BM_MergeParaAttrs(benchmark::State& state) {
  const ParaAttrs style = paragraph_overrides(0);
  const ParaAttrs paragraph = paragraph_overrides(35);
  for (auto _ : state) {
    ParaAttrs merged = style;
    merged.merge(paragraph);
    benchmark::DoNotOptimize(merged);
  }
  state.counters["sizeof ParaAttrs"] = sizeof(ParaAttrs);
  state.counters["sizeof ParaProps"] = sizeof(ParaProps);
}
BENCHMARK(BM_MergeParaAttrs);

void BM_ReadParagraphOverrides(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  base::json::Value paragraphs = base::json::Value::array();
  for (std::size_t i = 0; i < n; ++i) paragraphs.push_back(paragraph_overrides(i).to_value());
  for (auto _ : state) {
    for (const auto& p : paragraphs) {
      auto a = ParaAttrs::deserialize(p);
      benchmark::DoNotOptimize(a);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadParagraphOverrides)->RangeMultiplier(10)->Range(10, 10000);

void BM_WriteParagraphOverridesCompact(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<ParaAttrs> paragraphs;
  for (std::size_t i = 0; i < n; ++i) paragraphs.push_back(paragraph_overrides(i));
  for (auto _ : state) {
    base::json::TextOut out(base::json::Style::compact);
    out.begin_array();
    for (const auto& p : paragraphs) write_json(out, p);
    out.end_array();
    benchmark::DoNotOptimize(out.text().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteParagraphOverridesCompact)->RangeMultiplier(10)->Range(10, 10000);

}  // namespace
}  // namespace vt::doc
