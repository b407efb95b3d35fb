// Reading and writing the docking layout JSON: the typical layout (40 panels: a dock of three
// columns, the canvas beside tab groups and a stack, three floating windows in the three stored
// forms), one at the limits (4,096 panels, 8,192 nodes, a leaf at depth 64), and layouts of 256 to
// 4,096 panels to show the cost growing with the nodes. The layouts start as text, as ui.json
// gives them.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/docking/json.h"

namespace vt::ui::docking {
namespace {

void fail(const std::string& what) {
  std::fprintf(stderr, "docking_json_bench: %s\n", what.c_str());
  std::abort();
}

constexpr const char* k_typical = R"({
  "root": {"Split": {"axis": "Horizontal", "size": {"FixedFirst": 508},
    "first": {"Dock": {"side": "Start", "columns": [
      {"groups": [{"panels": ["p0", "p1", "p2"], "active": 1, "height": 220}, {"panels": ["p3", "p4"], "active": 0}],
       "width": 260},
      {"groups": [{"panels": ["p5"], "active": 0}], "width": 48, "iconic": true, "iconic_width": 37},
      {"groups": [{"panels": ["p6"], "active": 0, "minimized": true}], "width": 200}]}},
    "second": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 320},
      "first": {"Split": {"axis": "Vertical", "size": {"FixedSecond": 240},
        "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
        "second": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5},
          "first": {"Stack": {"entries": [{"panel": "p7", "open": true, "height": 120},
                                          {"panel": "p8", "open": false}, {"panel": "p9", "open": true}]}},
          "second": {"Tabs": {"panels": ["p10", "p11", "p12", "p13"], "active": 2}}}}}},
      "second": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.6},
        "first": {"Tabs": {"panels": ["p14", "p15", "p16", "p17", "p18", "p19"], "active": 3}},
        "second": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5},
          "first": {"Tabs": {"panels": ["p20", "p21", "p22"], "active": 0}},
          "second": {"Tabs": {"panels": ["p23", "p24", "p25"], "active": 0}}}}}}}}}},
  "floating": [
    {"id": 12345678901234567891, "panels": ["p26", "p27", "p28", "p29", "p30"], "active": 0, "rect": [100, 80, 320, 400]},
    {"id": 12345678901234567892, "root": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.5},
       "first": {"Tabs": {"panels": ["p31", "p32", "p33"], "active": 0}},
       "second": {"Tabs": {"panels": ["p34", "p35"], "active": 0}}}},
     "rect": [500, 80, 280, 300], "native": [1500, 80, 280, 300],
     "monitor": {"name": "DP-1", "rect": [0, 0, 2560, 1440], "scale": 2}, "monitor_size": [2560, 1440]},
    {"id": 12345678901234567893, "groups": [{"panels": ["p36", "p37"], "active": 1, "height": 100},
                                            {"panels": ["p38"], "active": 0}],
     "rect": [800, 400, 240, 200]}]
})";

/// A balanced tree of `leaves` one-panel tab leaves as text, alternating axes: 2 × leaves − 1 nodes.
void balanced(std::string& out, int& next, std::size_t leaves, bool across) {
  if (leaves == 1) {
    out += fmt::format(R"({{"Tabs":{{"panels":["panel.{}"],"active":0}}}})", next++);
    return;
  }
  out += fmt::format(R"({{"Split":{{"axis":"{}","size":{{"Ratio":0.5}},"first":)", across ? "Horizontal" : "Vertical");
  balanced(out, next, leaves / 2, !across);
  out += R"(,"second":)";
  balanced(out, next, leaves - leaves / 2, !across);
  out += "}}";
}

/// A start dock of two one-panel groups beside `chain` vertical splits (each with a one-panel tab
/// group) ending in a balanced tree of the other panels.
std::string grown(std::size_t panels, int chain) {
  int next = 0;
  std::string out = R"({"root":{"Split":{"axis":"Horizontal","size":{"FixedFirst":240},"first":)"
                    R"({"Dock":{"side":"Start","columns":[{"groups":[{"panels":["dock.0"],"active":0},)"
                    R"({"panels":["dock.1"],"active":0}],"width":240}]}},"second":)";
  for (int i = 0; i < chain; ++i)
    out += fmt::format(R"({{"Split":{{"axis":"Vertical","size":{{"Ratio":0.25}},"first":{{"Tabs":{{"panels":["chain.{}"],"active":0}}}},"second":)", i);
  balanced(out, next, panels - 2 - std::size_t(chain), true);
  for (int i = 0; i < chain; ++i) out += "}}";
  out += R"(}},"floating":[]})";
  return out;
}

Layout read_or_fail(const std::string& text) {
  auto l = read_layout(text);
  if (!l) fail("a benchmark layout does not read: " + l.error().message);
  if (!l->validate()) fail("a benchmark layout is not valid");
  return std::move(*l);
}

/// 0: typical; 1: at the limits (the chain of 51 splits puts the deepest leaf at depth 64).
const std::string& text_for(std::int64_t which) {
  static const std::string typical = [] {
    std::string t = k_typical;
    if (read_or_fail(t).panels().size() != 40) fail("the typical layout should hold 40 panels");
    return t;
  }();
  static const std::string limits = [] {
    std::string t = grown(k_max_panels, 51);
    const Layout l = read_or_fail(t);
    std::size_t deepest = 0;
    for (const auto& leaf : leaves(*l.root)) deepest = std::max(deepest, leaf.second.size());
    if (l.panels().size() != k_max_panels || deepest != k_max_depth) fail("the limit layout is not at the limits");
    return t;
  }();
  return which == 0 ? typical : limits;
}

const char* label(std::int64_t which) { return which == 0 ? "typical" : "limits"; }

void BM_Read(benchmark::State& state) {
  const std::string& text = text_for(state.range(0));
  state.SetLabel(label(state.range(0)));
  for (auto _ : state) {
    auto l = read_layout(text);
    benchmark::DoNotOptimize(l);
  }
}
BENCHMARK(BM_Read)->Arg(0)->Arg(1);

void BM_Write(benchmark::State& state) {
  const Layout l = read_or_fail(text_for(state.range(0)));
  state.SetLabel(label(state.range(0)));
  for (auto _ : state) {
    auto t = layout_text(l);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_Write)->Arg(0)->Arg(1);

void BM_ReadAndWrite(benchmark::State& state) {
  const std::string& text = text_for(state.range(0));
  state.SetLabel(label(state.range(0)));
  for (auto _ : state) {
    auto t = layout_text(read_layout(text).value());
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_ReadAndWrite)->Arg(0)->Arg(1);

void BM_ReadAndWriteScaled(benchmark::State& state) {
  const std::string text = grown(std::size_t(state.range(0)), 0);
  (void)read_or_fail(text);
  for (auto _ : state) {
    auto t = layout_text(read_layout(text).value());
    benchmark::DoNotOptimize(t);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadAndWriteScaled)->RangeMultiplier(2)->Range(256, 4096)->Complexity(benchmark::oN);

}  // namespace
}  // namespace vt::ui::docking
