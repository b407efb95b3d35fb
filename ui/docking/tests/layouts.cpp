/*
 * Builds docking layouts for tests, either by hand through small free functions or at random
 * through `valid_layout`, and turns both into indented text. The random path creates one `Maker`
 * per layout and draws the main tree and then the floating windows from it, so they share a single
 * panel counter. Draws come from rapidcheck, which ties them to the running test case. `dump`
 * walks the finished tree recursively, and the `showValue` overloads pass that text to rapidcheck.
 */
#include "ui/docking/tests/layouts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace vt::ui::docking::kit {

Node hsplit(Node first, Node second, SplitSize size) {
  return Node(Split(SplitAxis::horizontal, size, std::move(first), std::move(second)));
}

Node vsplit(Node first, Node second, SplitSize size) {
  return Node(Split(SplitAxis::vertical, size, std::move(first), std::move(second)));
}

Node stack(std::vector<StackEntry> entries) { return Node(Stack{std::move(entries)}); }

Node dock(Side side, std::vector<Column> columns) { return Node(Dock{side, std::move(columns)}); }

// The active index is stored unchecked, so an out-of-range one reaches the layout as given.
Group group(std::vector<PanelId> panels, std::size_t active) {
  Group g;
  g.panels = std::move(panels);
  g.active = active;
  return g;
}

// Iconic state and iconic width keep the defaults of `Column`; a test that needs them sets them on
// the result.
Column column(std::vector<Group> groups, float width) {
  Column c;
  c.groups = std::move(groups);
  c.width = width;
  return c;
}

Floating window(Node root, Bounds rect) { return Floating::make(std::move(root), rect); }

namespace {

// An unset value prints as "-", which keeps it apart from a real 0.
std::string opt(const std::optional<float>& v) { return v ? fmt::format("{}", *v) : "-"; }

std::string ids(const std::vector<PanelId>& panels) { return fmt::format("[{}]", fmt::join(panels, " ")); }

void dump_node(const Node& node, int depth, std::string& out) {
  out.append(std::size_t(depth) * 2, ' ');
  // The main root starts at depth 0 and a window's root at 1. The cut-off bounds the recursion, so
  // a tree nested too deeply still prints, ending in "...".
  if (depth > int(k_max_depth) + 1) {
    out += "...\n";
    return;
  }
  if (const auto* s = std::get_if<Split>(&node.kind)) {
    // Indexed by the numeric value of the size kind, so the order must match that enum, and a new
    // kind needs a name here.
    static constexpr const char* k_kinds[] = {"Ratio", "FixedFirst", "FixedSecond"};
    out += fmt::format("Split {} {} {}\n", s->axis == SplitAxis::horizontal ? "H" : "V", k_kinds[int(s->size.kind)],
                       s->size.value);
    // A null half is printed as "(none)" instead of being followed, so an incomplete split can
    // still be dumped.
    for (const auto* child : {s->first.get(), s->second.get()}) {
      if (child)
        dump_node(*child, depth + 1, out);
      else
        out += std::string(std::size_t(depth + 1) * 2, ' ') + "(none)\n";
    }
  } else if (const auto* t = std::get_if<Tabs>(&node.kind)) {
    out += fmt::format("Tabs {} {}\n", ids(t->panels), t->active);
  } else if (const auto* st = std::get_if<Stack>(&node.kind)) {
    out += "Stack";
    // A closed entry "p0" without a height prints as " p0(closed):-".
    for (const StackEntry& e : st->entries) out += fmt::format(" {}{}:{}", e.panel, e.open ? "" : "(closed)", opt(e.height));
    out += "\n";
  } else {
    const Dock& d = std::get<Dock>(node.kind);
    out += fmt::format("Dock {}\n", base::name_of(d.side));
    for (const Column& c : d.columns) {
      out += std::string(std::size_t(depth + 1) * 2, ' ') +
             fmt::format("Column {}{} icon {}:", c.width, c.iconic ? " iconic" : "", opt(c.iconic_width));
      for (const Group& g : c.groups)
        out += fmt::format(" {} {}{} h {};", ids(g.panels), g.active, g.minimized ? " min" : "", opt(g.height));
      out += "\n";
    }
  }
}

// A choice among `n` at full size: rapidcheck scales `inRange` by the test's size, which would
// make every early case the first choice.
int pick(int n) { return *rc::gen::resize(100, rc::gen::inRange(0, n)); }
bool coin() { return pick(2) == 0; }
// Both ends are included: `count(1, 4)` is 1 + `pick(4)`, so 1 to 4.
int count(int least, int most) { return least + pick(most - least + 1); }

// A bound now and then, else anything between; the values grow with the test's size.
float between(int low, int high) {
  // Each bound gets a quarter of the draws outright, since the sized range in the default case
  // seldom reaches the far end while sizes are small.
  switch (pick(4)) {
    case 0: return float(low);
    case 1: return float(high);
    default: return float(*rc::gen::inRange(low, high + 1));
  }
}

// Builds the parts of one valid layout; panel ids come from one counter, so they never repeat.
class Maker {
 public:
  PanelId name() {
    // The number is taken before the prefix is chosen, so ids differ by number whichever form they
    // get.
    const int n = next_++;
    switch (pick(4)) {
      case 0: return fmt::format("p{}", n);
      case 1: return fmt::format("P{}", n);  // differs from "p{}" only by case
      case 2: return fmt::format("Panel {}", n);
      default: return fmt::format("Str\xC3\xB6m{}", n);
    }
  }

  SplitSize split_size() {
    switch (pick(3)) {
      // Whole thousandths from 0 to 1, both ends included: a draw of 250 gives 0.25.
      case 0: return SplitSize::ratio(between(0, 1000) / 1000.0f);
      case 1: return SplitSize::fixed_first(between(0, 1'000'000));
      default: return SplitSize::fixed_second(between(0, 1'000'000));
    }
  }

  std::optional<float> height() {
    if (pick(3) == 0) return std::nullopt;
    return between(0, 1'000'000);
  }

  // Starts at 1, so widths, and the rectangles built from them, are never empty.
  float width() { return between(1, 1'000'000); }

  Bounds rect() {
    const auto at = [] { return between(-1'000'000, 1'000'000); };
    // Braces evaluate left to right, which fixes the order of the four draws; call arguments would
    // not.
    return {at(), at(), width(), width()};
  }

  std::vector<PanelId> names(int least, int most) {
    std::vector<PanelId> out(std::size_t(count(least, most)));
    for (PanelId& p : out) p = name();
    return out;
  }

  Node leaf() {
    if (pick(3) == 0) {
      std::vector<StackEntry> entries(std::size_t(count(1, 4)));
      for (StackEntry& e : entries) e = {name(), coin(), height()};
      return kit::stack(std::move(entries));
    }
    auto panels = names(1, 5);
    // At least one panel exists, so the range is not empty and the index is valid. It must be
    // drawn before `panels` is moved from.
    const std::size_t active = std::size_t(pick(int(panels.size())));
    return tabs(std::move(panels), active);
  }

  Node tree(int depth) {
    // Depth 0 forces a leaf, so `tree(4)` has at most four splits above any leaf.
    if (depth == 0 || pick(3) == 0) return leaf();
    const auto axis = coin() ? SplitAxis::horizontal : SplitAxis::vertical;
    const SplitSize size = split_size();
    // Drawn in its own statement because two `tree` calls as arguments of one call could run in
    // either order.
    Node first = tree(depth - 1);
    return Node(Split(axis, size, std::move(first), tree(depth - 1)));
  }

  Node dock(Side side) {
    // A dock may have no columns, but a column has at least one group and a group at least one
    // panel, which keeps `active` in range.
    std::vector<Column> columns(std::size_t(count(0, 3)));
    for (Column& c : columns) {
      c.groups.resize(std::size_t(count(1, 3)));
      for (Group& g : c.groups) {
        g.panels = names(1, 3);
        g.active = std::size_t(pick(int(g.panels.size())));
        g.minimized = pick(4) == 0;
        g.height = height();
      }
      c.width = width();
      c.iconic = pick(4) == 0;
      if (coin()) c.iconic_width = width();
    }
    // Qualified because the member `dock` hides the free function.
    return kit::dock(side, std::move(columns));
  }

  // Down horizontal splits on the dock's side, then beside the node reached.
  void insert_dock(Node& root, Side side) {
    // With root H(A, B) and the start side, the result is H(dock, H(A, B)) when the walk stops at
    // once, or H(H(dock, A), B) when it stops at A. Either way the dock is the outermost first
    // child, and no path grows by more than one level.
    Node* at = &root;
    while (true) {
      auto* s = std::get_if<Split>(&at->kind);
      if (!s || s->axis != SplitAxis::horizontal || coin()) break;
      at = side == Side::start ? s->first.get() : s->second.get();
    }
    // The old node is moved out first because it becomes a child of the split that then overwrites
    // the same slot.
    Node old = std::move(*at);
    Node d = dock(side);
    const SplitSize size = split_size();
    *at = side == Side::start ? hsplit(std::move(d), std::move(old), size) : hsplit(std::move(old), std::move(d), size);
  }

  std::optional<Node> main_tree() {
    if (pick(6) == 0) return std::nullopt;
    const bool start = coin();
    const bool end = coin();
    // Applies only if a side was drawn; with neither, an ordinary tree is built.
    if (pick(6) == 0 && (start || end)) {
      // Docks alone: the root itself, or both halves of one split.
      if (start && end) return hsplit(dock(Side::start), dock(Side::end), split_size());
      return dock(start ? Side::start : Side::end);
    }
    Node root = tree(4);
    // A chain of vertical splits towards the depth limit: tree 4, chain 58, docks 2 at most.
    if (pick(6) == 0) {
      const int chain = coin() ? count(50, 58) : count(1, 49);
      // Each turn wraps the whole root in a new split and so adds exactly one level: 4 + 58 + 2
      // gives 64 at most. Docks go in after this, because a vertical root stops the walk in
      // `insert_dock` and keeps them outside the chain.
      for (int i = 0; i < chain; ++i) {
        Node side = leaf();
        const SplitSize size = split_size();
        root = coin() ? vsplit(std::move(root), std::move(side), size)
                                            : vsplit(std::move(side), std::move(root), size);
      }
    }
    if (start) insert_dock(root, Side::start);
    if (end) insert_dock(root, Side::end);
    return root;
  }

  Floating floating() {
    Floating w;
    w.id = *rc::gen::arbitrary<std::uint64_t>();
    // Small draws would otherwise give only small ids. With bit 60 set, 5 becomes 2^60 + 5, which
    // a double cannot hold exactly.
    if (coin()) w.id |= std::uint64_t(1) << 60;
    w.root = tree(3);
    w.rect = rect();
    if (pick(3) == 0) w.native = rect();
    if (pick(3) == 0) {
      Monitor m;
      if (coin()) m.name = fmt::format("DP-{}", pick(4));
      m.rect = rect();
      // From 0.001 to 4, so the scale is never zero.
      m.scale = between(1, 4000) / 1000.0f;
      w.monitor = m;
    }
    if (pick(3) == 0) w.monitor_size = Extent{width(), width()};
    w.minimized = pick(4) == 0;
    return w;
  }

 private:
  int next_ = 0;
};

}  // namespace

std::string dump(const Node& node) {
  std::string out;
  dump_node(node, 0, out);
  return out;
}

std::string dump(const Layout& layout) {
  std::string out = layout.root ? dump(*layout.root) : "(no main tree)\n";
  for (const Floating& w : layout.floating) {
    out += fmt::format("Window {} at {} {} {} {}{}{}{}{}\n", w.id, w.rect.x, w.rect.y, w.rect.width, w.rect.height,
                       w.native ? " native" : "", w.monitor ? " monitor" : "", w.monitor_size ? " sized" : "",
                       w.minimized ? " minimised" : "");
    // Depth 1 indents the window's tree under its header line.
    dump_node(w.root, 1, out);
  }
  return out;
}

rc::Gen<Layout> valid_layout() {
  return rc::gen::exec([] {
    // Created inside the lambda so that numbering restarts at 0 for each run, and a replay of the
    // same draws yields the same ids.
    Maker make;
    Layout out;
    out.root = make.main_tree();
    out.floating.resize(std::size_t(count(0, 3)));
    for (std::size_t i = 0; i < out.floating.size(); ++i) {
      out.floating[i] = make.floating();
      // Window ids are distinct in a layout the app keeps (the reader repairs repeats), and small
      // draws often repeat.
      const auto taken = [&](WindowId id) {
        // Only windows before `i` are compared, as later ones are not filled in yet. Draws of 0,
        // 0, 1 end as 0, 1, 2: the second moves up to 1, which then pushes the third to 2.
        return std::any_of(out.floating.begin(), out.floating.begin() + std::ptrdiff_t(i),
                           [&](const Floating& w) { return w.id == id; });
      };
      while (taken(out.floating[i].id)) ++out.floating[i].id;
    }
    return out;
  });
}

}  // namespace vt::ui::docking::kit

namespace vt::ui::docking {
// rapidcheck finds `showValue` by argument-dependent lookup, so the overloads sit in this
// namespace and not in `kit`.
void showValue(const Node& node, std::ostream& os) { os << kit::dump(node); }
void showValue(const Layout& layout, std::ostream& os) { os << kit::dump(layout); }
}  // namespace vt::ui::docking
