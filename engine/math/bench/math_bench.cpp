// The typesetter per expression on the tests' corpus (parse, layout and SVG) beside KaTeX's MathML
// conversion of the same corpus, timed inside node so that its start-up is left out, and beside
// blahtexml, which takes one expression per run (its process start is in its time); a 1 MB
// expression and a 100,000-deep \frac chain, each typeset on a thread with a 256 KiB stack (no
// stack growth), with the peak resident memory above the start of the run; SVG bytes per input character.

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "base/tests/peak_rss.h"
#include "base/tests/tool_run.h"
#include "engine/math/tests/corpus.h"
#include "engine/math/typeset.h"

namespace {

using namespace vt::engine::math;

using vt::test_tools::command_output;

const std::vector<std::string>& corpus() {
  static const std::vector<std::string> c = fixtures::corpus();
  return c;
}

void BM_OursPerExpression(benchmark::State& state) {
  std::size_t in = 0, out = 0;
  for (auto _ : state)
    for (const std::string& e : corpus()) {
      const Picture p = to_svg(e, 12);
      in += e.size();
      out += p.svg.size();
      benchmark::DoNotOptimize(p);
    }
  state.SetItemsProcessed(std::int64_t(state.iterations() * corpus().size()));
  state.counters["svg_bytes_per_char"] = double(out) / double(in);
}
BENCHMARK(BM_OursPerExpression)->Unit(benchmark::kMicrosecond);

// KaTeX's MathML output for the whole corpus, n times, inside one node process.
void BM_KatexPerExpression(benchmark::State& state) {
  const std::string file = fmt::format("/tmp/math-bench-{}.json", ::getpid());
  {
    vt::base::json::Value list = vt::base::json::Value::array();
    for (const std::string& e : corpus()) list.push_back(e);
    std::ofstream(file) << list.dump();
  }
  const int rounds = 20;
  const std::string script = fmt::format(
      "const k = require('/usr/share/nodejs/katex'); const xs = JSON.parse(require('fs').readFileSync('{}', 'utf8'));"
      "for (const x of xs) k.renderToString(x, {{output: 'mathml', throwOnError: false}});"
      "const t = process.hrtime.bigint(); for (let i = 0; i < {}; ++i) for (const x of xs)"
      " k.renderToString(x, {{output: 'mathml', throwOnError: false}});"
      "console.log(Number(process.hrtime.bigint() - t) / 1e3 / {} / xs.length);",
      file, rounds, rounds);
  const std::string program = fmt::format("/tmp/math-bench-{}.js", ::getpid());
  std::ofstream(program) << script;
  for (auto _ : state) {
    const std::string out = command_output("node " + program + " 2>/dev/null");
    if (out.empty()) {
      state.SkipWithError("katex is not installed");
      break;
    }
    state.SetIterationTime(std::stod(out) * 1e-6);
  }
  std::remove(file.c_str());
  std::remove(program.c_str());
}
BENCHMARK(BM_KatexPerExpression)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// blahtexml converts one expression per process: its start-up is part of each.
void BM_BlahtexPerExpressionWithStartup(benchmark::State& state) {
  if (command_output("command -v blahtexml").empty()) {
    state.SkipWithError("blahtexml is not installed");
    return;
  }
  const std::string file = fmt::format("/tmp/math-bench-{}.tex", ::getpid());
  for (auto _ : state) {
    for (const std::string& e : corpus()) {
      state.PauseTiming();
      std::ofstream(file) << e;
      state.ResumeTiming();
      benchmark::DoNotOptimize(command_output("blahtexml --mathml < " + file + " 2>/dev/null"));
    }
  }
  std::remove(file.c_str());
  state.SetItemsProcessed(std::int64_t(state.iterations() * corpus().size()));
}
BENCHMARK(BM_BlahtexPerExpressionWithStartup)->Iterations(1)->Unit(benchmark::kMillisecond);

/// Runs `f` on a thread with a 256 KiB stack.
template <class F>
void on_small_stack(F f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t t;
  auto run = [](void* p) -> void* {
    (*static_cast<F*>(p))();
    return nullptr;
  };
  pthread_create(&t, &attr, run, &f);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

void typeset_large(benchmark::State& state, const std::string& text) {
  std::size_t bytes = 0;
  const long base_kb = vt::test_tools::reset_peak_rss();
  for (auto _ : state) {
    on_small_stack([&] {
      const Picture p = to_svg(text, 12);
      bytes = p.svg.size();
    });
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
  state.counters["svg_bytes_per_char"] = double(bytes) / double(text.size());
  state.counters["peak_rss_mb_above_start"] = vt::test_tools::peak_rss_mb_above(base_kb);
}

void BM_OneMegabyte(benchmark::State& state) {
  std::string text;
  for (std::size_t i = 0; text.size() < (1u << 20); i = (i + 1) % corpus().size()) text += corpus()[i] + " ";
  typeset_large(state, text);
}
BENCHMARK(BM_OneMegabyte)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DeepFractionChain(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100'000; ++i) text += "\\frac";
  text += " x";
  typeset_large(state, text);
}
BENCHMARK(BM_DeepFractionChain)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
