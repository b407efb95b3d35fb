/*
 * Builds the docking trees that the benchmarks measure, from small helpers that wrap splits,
 * groups and columns. The layout builders create a fresh name counter per call and pass it by
 * reference through every helper, so panel ids stay unique within a layout and repeat from call to
 * call. Before returning, each of them checks its panel count or limits and aborts on a mismatch,
 * so a changed builder can't quietly alter what is timed. The plain split tree at the end numbers
 * its leaves separately and has no such check.
 */
#include "ui/bench/docking_layouts.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/docking/places.h"

namespace vt::ui::docking::bench {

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
  // The halves are built in separate statements because both advance `names`: as arguments of one
  // call their order would be unspecified, and so would the numbering. An odd count gives the
  // extra leaf to the second half, so 5 leaves split into 2 and 3.
  Node a = balanced(names, half, !across);
  Node b = balanced(names, leaves - half, !across);
  return across ? hsplit(std::move(a), std::move(b)) : vsplit(std::move(a), std::move(b));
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
      // Columns and their groups count as nodes although they are not `Node` objects: a dock of
      // one column with two groups adds 3 to the 1 already counted for the dock.
      for (const Column& c : d->columns) n += 1 + c.groups.size();
    }
  }
  return n;
}

}  // namespace

// Unlike an assert, this check stays active in builds that define NDEBUG.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "docking bench: %s\n", what);
  std::abort();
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
  // Each turn puts the chain so far under a new split, so the last split made is the outermost and
  // holds panel.4093. The balanced tree is 12 splits deep, so with these 51 and the root its
  // deepest leaf is at 64.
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
  // The dock takes 6 panels and the floating windows 9, so 256 panels leave 241 leaves here.
  // `panels` must be at least 16, since `balanced` has no base case for zero leaves.
  l.root = hsplit(std::move(dock), balanced(names, panels - 6 - 9));
  l.floating.push_back(Floating::single(names.take(5), 0, {100, 80, 320, 400}));
  l.floating.push_back(Floating::make(vsplit(tabs(names.take(2)), tabs(names.take(2))), {500, 80, 280, 300}));
  if (l.panels().size() != panels || !l.validate()) fail("a scaled layout is malformed");
  return l;
}

namespace {
Node balanced_from(std::size_t splits, std::size_t& leaf) {
  if (splits == 0) return Node{Tabs{{"p" + std::to_string(leaf++)}, 0}};
  // This node uses one split and the rest are shared out, any odd one going right: 4 splits give 1
  // and 2. Zero splits give a lone leaf, so n splits have n + 1 leaves.
  const std::size_t left = (splits - 1) / 2;
  Node first = balanced_from(left, leaf);
  Node second = balanced_from(splits - 1 - left, leaf);
  return Node{Split(SplitAxis::horizontal, SplitSize::ratio(0.5f), std::move(first), std::move(second))};
}
}  // namespace

Node balanced_splits(std::size_t splits) {
  std::size_t leaf = 0;
  return balanced_from(splits, leaf);
}

}  // namespace vt::ui::docking::bench
