// The docking model's per-frame and per-command work: validate, copy, the place map and one
// remembered location, on a typical layout (40 panels: a dock of three columns, three floating
// windows), on one at every limit (4,096 panels, 8,192 nodes, depth 64), and on layouts of 256 to
// 4,096 panels to show the cost growing with the nodes.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "ui/docking/places.h"

namespace vt::ui::docking {
namespace {

Node hsplit(Node a, Node b, SplitSize s = SplitSize::ratio(0.5f)) {
  return Node(Split(SplitAxis::horizontal, s, std::move(a), std::move(b)));
}
Node vsplit(Node a, Node b, SplitSize s = SplitSize::ratio(0.5f)) {
  return Node(Split(SplitAxis::vertical, s, std::move(a), std::move(b)));
}

class Names {
 public:
  PanelId next() { return fmt::format("panel.{}", n_++); }
  std::vector<PanelId> take(int k) {
    std::vector<PanelId> out;
    for (int i = 0; i < k; ++i) out.push_back(next());
    return out;
  }

 private:
  int n_ = 0;
};

Group group(std::vector<PanelId> panels, std::size_t active = 0) {
  Group g;
  g.panels = std::move(panels);
  g.active = active;
  g.height = 220;
  return g;
}

Column column(std::vector<Group> groups, float width) {
  Column c;
  c.groups = std::move(groups);
  c.width = width;
  return c;
}

// Alternating axes, one-panel tab leaves: 2 × leaves − 1 nodes.
Node balanced(Names& names, std::size_t leaves, bool across = true) {
  if (leaves == 1) return tabs({names.next()});
  const std::size_t half = leaves / 2;
  Node a = balanced(names, half, !across);
  Node b = balanced(names, leaves - half, !across);
  return across ? hsplit(std::move(a), std::move(b)) : vsplit(std::move(a), std::move(b));
}

void fail(const char* what) {
  std::fprintf(stderr, "docking_model_bench: %s\n", what);
  std::abort();
}

std::size_t count_nodes(const Node& root) {
  std::size_t n = 0;
  std::vector<const Node*> work{&root};
  while (!work.empty()) {
    const Node* node = work.back();
    work.pop_back();
    ++n;
    if (const auto* s = std::get_if<Split>(&node->kind)) {
      work.push_back(s->first.get());
      work.push_back(s->second.get());
    } else if (const auto* d = std::get_if<Dock>(&node->kind)) {
      for (const Column& c : d->columns) n += 1 + c.groups.size();
    }
  }
  return n;
}

// A start dock of three columns (7 panels), the canvas over a stack of three beside a tab group
// and a split pair (20 panels with the canvas), three floating windows (13 panels).
Layout typical() {
  Names names;
  Layout l;
  Node dock = Node(Dock{Side::start,
                        {column({group(names.take(3), 1), group(names.take(2))}, 260),
                         column({group(names.take(1))}, 48), column({group(names.take(1))}, 200)}});
  Node centre = vsplit(tabs({"canvas"}),
                       hsplit(Node(Stack{{{names.next(), true, 120.0f}, {names.next(), false, {}}, {names.next(), true, {}}}}),
                              tabs(names.take(4), 2)),
                       SplitSize::fixed_second(240));
  Node right = vsplit(tabs(names.take(6), 3), hsplit(tabs(names.take(3)), tabs(names.take(3))));
  l.root = hsplit(std::move(dock), hsplit(std::move(centre), std::move(right), SplitSize::fixed_second(320)),
                  SplitSize::fixed_first(508));
  l.floating.push_back(Floating::single(names.take(5), 0, {100, 80, 320, 400}));
  l.floating.push_back(Floating::make(vsplit(tabs(names.take(3)), tabs(names.take(2))), {500, 80, 280, 300}));
  l.floating.push_back(Floating::single(names.take(3), 1, {800, 400, 240, 200}));
  if (l.panels().size() != 40) fail("the typical layout should hold 40 panels");
  return l;
}

// 1 root + 1 dock + 3 for its column, then a chain of 51 vertical splits ending in a balanced tree
// of 4,043 leaves whose deepest leaf sits at depth 64: 8,192 nodes and 4,096 panels.
Layout at_the_limits() {
  Names names;
  Node chain = balanced(names, 4043);
  for (int i = 0; i < 51; ++i) chain = vsplit(tabs({names.next()}), std::move(chain));
  Layout l;
  l.root = hsplit(Node(Dock{Side::start, {column({group(names.take(1)), group(names.take(1))}, 240)}}), std::move(chain));
  std::size_t deepest = 0;
  for (const auto& leaf : leaves(*l.root)) deepest = std::max(deepest, leaf.second.size());
  if (count_nodes(*l.root) != k_max_nodes || l.panels().size() != k_max_panels || deepest != k_max_depth)
    fail("the limit layout should hold 8,192 nodes and 4,096 panels at depth 64");
  return l;
}

// The typical layout's shape with its centre grown to `panels` in all.
Layout scaled(std::size_t panels) {
  Names names;
  Layout l;
  Node dock = Node(Dock{Side::start, {column({group(names.take(3)), group(names.take(2))}, 260),
                                      column({group(names.take(1))}, 48)}});
  l.root = hsplit(std::move(dock), balanced(names, panels - 6 - 9));
  l.floating.push_back(Floating::single(names.take(5), 0, {100, 80, 320, 400}));
  l.floating.push_back(Floating::make(vsplit(tabs(names.take(2)), tabs(names.take(2))), {500, 80, 280, 300}));
  if (l.panels().size() != panels || !l.validate()) fail("a scaled layout is malformed");
  return l;
}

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
