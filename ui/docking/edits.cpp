/*
 * Answers questions about a docking layout and edits it in place by moving a unit of panels from
 * one spot to another. take_unit cuts a group, column or floating window out into a Moving, which
 * carries its panels along with sizes, flags and window identity, and insert_moving consumes that
 * Moving at an anchor, in a new dock or as a floating window. Taking may collapse splits or erase
 * a window, so a Place or path found earlier may no longer hold, and the insertion looks its
 * anchor up again. The shape functions reduce or compare arrangements while leaving sizes out.
 */
#include "ui/docking/edits.h"

#include <algorithm>
#include <cmath>

#include "base/fault.h"
#include "ui/docking/edits_internal.h"
#include "ui/docking/walk_internal.h"

namespace vt::ui::docking {

namespace {

// Last resort for a new column: the width carried by the moving unit comes first, then that of the
// column it is placed beside.
constexpr float k_default_column_width = 240.0f;
constexpr float k_default_window_width = 260.0f;
constexpr float k_default_window_height = 320.0f;
constexpr float k_default_window_corner = 48.0f;
/// The share of the edge node an `Edge` placement gives the new leaf.
constexpr float k_edge_share = 0.25f;

bool any_panel(const Node& root, const PanelTest& counts) {
  bool found = false;
  walk_leaves(root, [&](const Node& leaf, const SplitPath&) {
    for_each_leaf_panel(leaf, [&](std::string_view p) {
      // `found` is overwritten for each panel, so both walks must stop at the first match; going
      // on would let a later panel reset it to false.
      found = counts(p);
      return !found;
    });
    return !found;
  });
  return found;
}

// With this test edge_path steps past docks and nothing else, since no panel counts.
bool never(std::string_view) { return false; }

// [SECTION] Shapes

// The operands of the chain of `axis` splits rooted at `node`, left to right.
void chain_operands(const Node& node, SplitAxis axis, std::vector<const Node*>& out) {
  // An explicit stack replaces recursion. The second child is pushed before the first, so the
  // first is popped earlier and operands come out left to right: a|(b|c) and (a|b)|c both give a,
  // b, c. A split along the other axis is an operand itself.
  std::vector<const Node*> work{&node};
  while (!work.empty() && out.size() < k_max_nodes) {
    const Node* n = work.back();
    work.pop_back();
    const auto* s = std::get_if<Split>(&n->kind);
    if (s && s->axis == axis && s->first && s->second) {
      work.push_back(s->second.get());
      work.push_back(s->first.get());
    } else {
      out.push_back(n);
    }
  }
}

Stack shape_of(const Stack& s) {
  Stack out = s;
  for (StackEntry& e : out.entries) e.height.reset();
  return out;
}

// Clears the widths and heights but keeps side, iconic state, panels, active tab and minimized
// flags. same_shape() compares these same fields for a dock, so the two must change together.
Dock shape_of(const Dock& d) {
  Dock out = d;
  for (Column& c : out.columns) {
    c.width = 0.0f;
    c.iconic_width.reset();
    for (Group& g : c.groups) g.height.reset();
  }
  return out;
}

constexpr std::string_view k_not_validated = "docking tree deeper than the limit: it was not validated";

// Recursion follows the operands' nesting, which is never deeper than the tree.
Node shape_node(const Node& node, std::size_t depth) {
  VT_CHECK(depth <= k_max_depth, k_not_validated);
  // The numbers are positions in the node's variant: 1 is Tabs, 2 Stack, 3 Dock, and what is left
  // is Split. Reordering the alternatives would break this switch and the one in same_shape().
  switch (node.kind.index()) {
    case 1: return node;
    case 2: return Node(shape_of(std::get<Stack>(node.kind)));
    case 3: return Node(shape_of(std::get<Dock>(node.kind)));
    default: break;
  }
  const SplitAxis axis = std::get<Split>(node.kind).axis;
  std::vector<const Node*> operands;
  chain_operands(node, axis, operands);
  // Built from the last operand up, so that a long chain costs no recursion.
  Node out = shape_node(*operands.back(), depth + 1);
  // For operands a, b, c `out` starts as c, becomes b|c at i = 1 and a|(b|c) at i = 0. However the
  // chain was nested before, the result leans right with equal ratios, so neither nesting nor
  // sizes show in it.
  for (std::size_t i = operands.size() - 1; i-- > 0;)
    out = Node(Split(axis, SplitSize::ratio(0.5f), shape_node(*operands[i], depth + 1), std::move(out)));
  return out;
}

bool same_columns(const std::vector<Column>& a, const std::vector<Column>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t c = 0; c < a.size(); ++c) {
    if (a[c].iconic != b[c].iconic || a[c].groups.size() != b[c].groups.size()) return false;
    for (std::size_t g = 0; g < a[c].groups.size(); ++g) {
      const Group& x = a[c].groups[g];
      const Group& y = b[c].groups[g];
      if (x.panels != y.panels || x.active != y.active || x.minimized != y.minimized) return false;
    }
  }
  return true;
}

bool same_stacks(const Stack& a, const Stack& b) {
  return std::equal(a.entries.begin(), a.entries.end(), b.entries.begin(), b.entries.end(),
                    [](const StackEntry& x, const StackEntry& y) { return x.panel == y.panel && x.open == y.open; });
}

// Compares the reduced trees without building them; recursion follows the trees' own depth.
bool same_shape(const Node& a, const Node& b, std::size_t depth) {
  if (a.kind.index() != b.kind.index()) return false;
  switch (a.kind.index()) {
    case 1: return std::get<Tabs>(a.kind) == std::get<Tabs>(b.kind);
    case 2: return same_stacks(std::get<Stack>(a.kind), std::get<Stack>(b.kind));
    case 3: {
      const Dock& x = std::get<Dock>(a.kind);
      const Dock& y = std::get<Dock>(b.kind);
      return x.side == y.side && same_columns(x.columns, y.columns);
    }
    default: break;
  }
  const SplitAxis axis = std::get<Split>(a.kind).axis;
  VT_CHECK(depth <= k_max_depth, k_not_validated);
  if (axis != std::get<Split>(b.kind).axis) return false;
  // Both chains are flattened before comparing, so trees that differ only in how splits of one
  // axis are nested count as the same.
  std::vector<const Node*> xs, ys;
  chain_operands(a, axis, xs);
  chain_operands(b, axis, ys);
  if (xs.size() != ys.size()) return false;
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (!same_shape(*xs[i], *ys[i], depth + 1)) return false;
  return true;
}

}  // namespace

Moving Moving::group(Group g) {
  Moving out;
  out.groups.push_back(std::move(g));
  return out;
}

// [SECTION] Read-only queries

std::vector<Group> tree_groups(const Node& root) {
  std::vector<Group> out;
  walk_leaves(root, [&](const Node& leaf, const SplitPath&) {
    if (const auto* t = std::get_if<Tabs>(&leaf.kind)) {
      out.push_back(Group{t->panels, t->active, false, std::nullopt});
    } else if (const auto* s = std::get_if<Stack>(&leaf.kind)) {
      // A stack becomes one group with its panels in order; which entries were open and how tall
      // they were is not kept.
      Group g;
      for (const StackEntry& e : s->entries) g.panels.push_back(e.panel);
      out.push_back(std::move(g));
    } else if (const auto* d = std::get_if<Dock>(&leaf.kind)) {
      // Dock groups are copied whole, heights and minimized flags included, but the column
      // boundaries are lost.
      for (const Column& c : d->columns) out.insert(out.end(), c.groups.begin(), c.groups.end());
    }
    return true;
  });
  return out;
}

std::optional<SplitPath> dock_path(const Layout& layout, Side side) {
  if (!layout.root) return std::nullopt;
  std::optional<SplitPath> out;
  // Docks are leaves, so the leaf walk meets them in the order a node-before-children search does.
  walk_leaves(*layout.root, [&](const Node& leaf, const SplitPath& path) {
    // The callback returns false once a path is stored, so the first dock of that side wins.
    // Floating windows are not searched.
    if (const auto* d = std::get_if<Dock>(&leaf.kind); d && d->side == side) out = path;
    return !out;
  });
  return out;
}

// Finds the node that an edge placement splits, as steps from the root where true means the second
// child; an empty path means the whole tree. A horizontal split with a dock is entered on the
// other side, which keeps the dock outermost. Panels accepted by `counts` can narrow the path
// further.
SplitPath edge_path(const Layout& layout, Zone zone, const PanelTest& counts) {
  SplitPath path;
  if (!layout.root) return path;
  const Node* node = &*layout.root;
  while (path.size() <= k_max_depth) {
    const auto* s = std::get_if<Split>(&node->kind);
    if (!s || !s->first || !s->second) break;
    std::optional<bool> step;
    if (s->axis == SplitAxis::vertical) {
      if (zone == Zone::bottom || zone == Zone::top) {
        const bool q1 = any_panel(*s->first, counts);
        const bool q2 = any_panel(*s->second, counts);
        // Takes the lower half only if counted panels lie there and none above. With a counted
        // panel in both halves no step is set and the descent ends, so the new leaf will run along
        // both.
        if (zone == Zone::bottom && q2 && !q1) step = true;
        if (zone == Zone::top && q1 && !q2) step = false;
      }
    } else if (std::holds_alternative<Dock>(s->first->kind)) {
      step = true;
    } else if (std::holds_alternative<Dock>(s->second->kind)) {
      step = false;
    } else {
      const bool q1 = any_panel(*s->first, counts);
      const bool q2 = any_panel(*s->second, counts);
      // If just one side holds counted panels, q2 is itself the step: q1 false and q2 true goes to
      // the second child. The zone plays no part here, unlike in a vertical split.
      if (q1 != q2) step = q2;
    }
    if (!step) break;
    path.push_back(*step);
    node = *step ? s->second.get() : s->first.get();
  }
  return path;
}

bool edge_narrows(const Layout& layout, Zone zone, const PanelTest& counts) {
  // Compares with the path that only passes docks, so true means that the counted panels changed
  // the result.
  return edge_path(layout, zone, counts) != edge_path(layout, zone, never);
}

std::optional<PanelId> edge_anchor(const Layout& layout, bool wanted, const PanelTest& test,
                                   const PanelTest& excluded) {
  if (!layout.root) return std::nullopt;
  std::optional<std::string_view> first;
  // One pass serves both answers: the first panel for which `test` gives `wanted`, or failing that
  // the first one not excluded. Nothing comes back if the tree has no panels or they are all
  // excluded.
  for (const std::string_view p : tree_panels(*layout.root)) {
    if (excluded(p)) continue;
    if (test(p) == wanted) return PanelId(p);
    if (!first) first = p;
  }
  if (first) return PanelId(*first);
  return std::nullopt;
}

std::optional<Placement> placement_for_zone(const Layout& layout, std::string_view anchor, Zone zone, bool mirror) {
  const auto at = layout.place(anchor);
  if (!at) return std::nullopt;
  const auto* d = std::get_if<Place::Dock>(&at->kind);
  // Outside a dock the zone maps straight to a split, `center` too, which insert_at turns into a
  // tab insertion.
  if (!d) return Placement::Split{zone};
  switch (zone) {
    case Zone::top:
    case Zone::bottom: return Placement::Group{zone == Zone::bottom, std::nullopt};
    case Zone::center: return Placement::Split{Zone::center};
    case Zone::left:
    case Zone::right: break;
  }
  const Node* node = layout.root ? follow(*layout.root, d->path) : nullptr;
  const auto* dock = node ? std::get_if<Dock>(&node->kind) : nullptr;
  if (!dock) return std::nullopt;
  // The inequalities act as exclusive or. Zone::right in a start dock gives (true != false), so
  // the column goes after; in an end dock (true != true) puts it before. `mirror` flips either
  // result.
  return Placement::Column{((zone == Zone::right) != (dock->side == Side::end)) != mirror};
}

// nodes[d] must be the node reached after d steps of `path`, so it is the split in which path[d]
// was chosen. The search goes from the innermost split outwards for one on `axis` entered by the
// zone's branch, and otherwise settles for the innermost on that axis.
std::optional<std::size_t> sized_split_depth(const SplitPath& path, Zone zone, std::span<const Node* const> nodes,
                                             SplitAxis axis) {
  if (zone == Zone::center || nodes.size() < path.size()) return std::nullopt;
  const bool branch = detail::zone_branch(zone);
  std::optional<std::size_t> other;
  // With three splits on the axis, path true, false, true and branch false, d = 2 is remembered in
  // `other`, then d = 1 matches and is returned.
  for (std::size_t d = path.size(); d-- > 0;) {
    const auto* s = nodes[d] ? std::get_if<Split>(&nodes[d]->kind) : nullptr;
    if (!s || s->axis != axis) continue;
    if (path[d] == branch) return d;
    if (!other) other = d;
  }
  return other;
}

Layout shape(const Layout& layout) {
  Layout out;
  if (layout.root) out.root = shape_node(*layout.root, 0);
  out.floating.reserve(layout.floating.size());
  for (const Floating& w : layout.floating) {
    Floating f;
    // Only id, tree and minimized flag are copied; the rectangle and native setting keep their
    // initial values, so moving or resizing a window does not alter the shape.
    f.id = w.id;
    f.root = shape_node(w.root, 0);
    f.minimized = w.minimized;
    out.floating.push_back(std::move(f));
  }
  return out;
}

bool same_arrangement(const Layout& a, const Layout& b) {
  if (a.root.has_value() != b.root.has_value()) return false;
  if (a.root && !same_shape(*a.root, *b.root, 0)) return false;
  if (a.floating.size() != b.floating.size()) return false;
  // Windows are compared by position, so the same windows in another order count as a different
  // arrangement.
  for (std::size_t i = 0; i < a.floating.size(); ++i) {
    const Floating& x = a.floating[i];
    const Floating& y = b.floating[i];
    if (x.id != y.id || x.minimized != y.minimized || !same_shape(x.root, y.root, 0)) return false;
  }
  return true;
}

namespace detail {

// [SECTION] Tree edits

std::pair<std::vector<PanelId>, std::size_t> flatten(const std::vector<Group>& groups) {
  // Joins the groups in order and keeps the front group's active panel: {a, b} with active 1 and
  // {c} give a, b, c and offset 1. The active indexes of later groups are dropped.
  std::vector<PanelId> ids;
  for (const Group& g : groups) ids.insert(ids.end(), g.panels.begin(), g.panels.end());
  const std::size_t offset = groups.empty() ? 0 : std::min(groups.front().active, sat_dec(groups.front().panels.size()));
  return {std::move(ids), offset};
}

// Inserts `ids` and makes one of them the active tab. With list a, b, at = 1, ids c, d and offset
// 1, `pos` is 1 and `shown` 2, so the list becomes a, c, d, b with d active. A missing or too
// large `at` appends.
void splice(std::vector<PanelId>& list, std::size_t& active, std::optional<std::size_t> at, std::vector<PanelId> ids,
            std::size_t offset) {
  const std::size_t pos = at ? std::min(*at, list.size()) : list.size();
  const std::size_t shown = pos + std::min(sat_dec(ids.size()), offset);
  list.insert(list.begin() + std::ptrdiff_t(pos), std::make_move_iterator(ids.begin()),
              std::make_move_iterator(ids.end()));
  active = shown;
}

bool split_frame(Node& root, const SplitPath& path, Node node, Zone zone) {
  Node* x = follow_mut(root, path);
  if (!x) return false;
  const SplitAxis axis = zone_axis(zone);
  // The old content is moved out first, because the new split takes its place in *x and owns it as
  // a child.
  Node old = std::move(*x);
  if (zone == Zone::left || zone == Zone::top)
    *x = Node(Split(axis, SplitSize::ratio(0.5f), std::move(node), std::move(old)));
  else
    *x = Node(Split(axis, SplitSize::ratio(0.5f), std::move(old), std::move(node)));
  return true;
}

bool split_frame_sized(Node& root, const SplitPath& path, Node node, Zone zone, SplitSize size, SplitSize outer) {
  // 1.
  if (path.empty() || zone == Zone::center) return false;
  // 2. and 3.
  std::vector<const Node*> nodes;
  nodes.reserve(path.size());
  const Node* at = &root;
  // Collects the node before each step, which gives nodes[d] the meaning that sized_split_depth
  // expects. Nothing has been changed yet, so these early returns leave the tree as it was.
  for (const bool step : path) {
    const auto* s = std::get_if<Split>(&at->kind);
    if (!s || !s->first || !s->second) return false;
    nodes.push_back(at);
    at = step ? s->second.get() : s->first.get();
  }
  const auto depth = sized_split_depth(path, zone, nodes, zone_axis(zone));
  if (!depth) return false;
  // 4.
  auto& enclosing = const_cast<Split&>(std::get<Split>(nodes[*depth]->kind));
  // A split next to a dock holds the dock's width, as insert_new_dock sets it up, so writing
  // `outer` into it would resize the dock.
  if (std::holds_alternative<Dock>(enclosing.first->kind) || std::holds_alternative<Dock>(enclosing.second->kind))
    return false;
  // 5.
  enclosing.size = outer;
  if (!split_frame(root, path, std::move(node), zone)) return false;
  // split_frame has put a new split with ratio 0.5 at `path`; following the path again reaches
  // that split, and its size is replaced.
  std::get<Split>(follow_mut(root, path)->kind).size = size;
  return true;
}

// Turns group heights into nested ratios. Heights 100, unset, 300 give a fallback of 200; from the
// bottom the total runs 300, 500, 600, so the shares are 200/500 = 0.4 and then 100/600, about
// 0.17. The parts keep the proportion 100:200:300.
std::optional<Node> stack_tree(const std::vector<Group>& groups) {
  if (groups.empty()) return std::nullopt;
  const auto counts = [](const std::optional<float>& h) { return h && std::isfinite(*h) && *h > 0.0f; };
  double sum = 0.0;
  std::size_t counted = 0;
  for (const Group& g : groups)
    if (counts(g.height)) {
      sum += *g.height;
      ++counted;
    }
  // Groups without a usable height get the average of the others, or 1 if there is none, which
  // then splits the space evenly.
  const double fallback = counted ? sum / double(counted) : 1.0;
  const auto height_of = [&](const Group& g) { return counts(g.height) ? double(*g.height) : fallback; };
  Node tree = tabs(groups.back().panels, groups.back().active);
  double total = height_of(groups.back());
  for (std::size_t i = groups.size() - 1; i-- > 0;) {
    const double h = height_of(groups[i]);
    total += h;
    const float share = unit_clamp(float(h / total));
    tree = Node(Split(SplitAxis::vertical, SplitSize::ratio(share), tabs(groups[i].panels, groups[i].active),
                      std::move(tree)));
  }
  return tree;
}

// [SECTION] Taking units

std::optional<Node> take_node_in(Layout& layout, TreeRef tree, const SplitPath& path) {
  Node* root = tree_of(layout, tree);
  if (!root) return std::nullopt;
  // An empty path takes the whole tree: its window goes with it and later windows move down one
  // index, or the main root becomes empty.
  if (path.empty()) {
    Node out = std::move(*root);
    if (tree.window)
      layout.floating.erase(layout.floating.begin() + std::ptrdiff_t(*tree.window));
    else
      layout.root.reset();
    return out;
  }
  Node* parent = follow_mut(*root, SplitPath(path.begin(), path.end() - 1));
  auto* s = parent ? std::get_if<Split>(&parent->kind) : nullptr;
  if (!s || !s->first || !s->second) return std::nullopt;
  Node out = std::move(path.back() ? *s->second : *s->first);
  // The other child takes the parent's place; the assignment is safe from inside the node's tree.
  *parent = std::move(path.back() ? *s->first : *s->second);
  return out;
}

namespace {

// Removes a dock's column (and the dock when it empties), for the group and column units.
void drop_column(Layout& layout, const Place::Dock& at, Dock& dock) {
  // If this was the last column the dock node is removed as well, which destroys `dock`. Callers
  // must have moved out or copied what they need before, and must not touch the dock afterwards.
  dock.columns.erase(dock.columns.begin() + std::ptrdiff_t(at.column));
  if (dock.columns.empty()) (void)take_node_in(layout, TreeRef{}, at.path);
}

Dock* dock_mut(Layout& layout, const SplitPath& path) {
  Node* node = layout.root ? follow_mut(*layout.root, path) : nullptr;
  return node ? std::get_if<Dock>(&node->kind) : nullptr;
}

// Takes the whole group around `panel`, not the panel alone: a dock group or tab leaf goes with
// its other tabs. The exception is a stack of several entries, which gives up just one.
std::expected<Moving, DockError> take_group(Layout& layout, std::string_view panel) {
  const auto at = layout.place(panel);
  if (!at) return std::unexpected(DockError::missing_panel);
  if (const auto* d = std::get_if<Place::Dock>(&at->kind)) {
    Dock* dock = dock_mut(layout, d->path);
    if (!dock || d->column >= dock->columns.size() || d->group >= dock->columns[d->column].groups.size())
      return std::unexpected(DockError::missing_panel);
    Column& column = dock->columns[d->column];
    Moving out = Moving::group(std::move(column.groups[d->group]));
    out.width = column.width;
    column.groups.erase(column.groups.begin() + std::ptrdiff_t(d->group));
    if (column.groups.empty()) drop_column(layout, *d, *dock);
    return out;
  }
  const auto* f = std::get_if<Place::Floating>(&at->kind);
  const SplitPath& path = f ? f->path : std::get<Place::Main>(at->kind).path;
  const TreeRef tree{f ? std::optional(f->window) : std::nullopt};
  Node* root = tree_of(layout, tree);
  Node* leaf = root ? follow_mut(*root, path) : nullptr;
  if (!leaf) return std::unexpected(DockError::missing_panel);
  std::optional<Floating> window;
  // Copied beforehand, because taking the root of the window's tree erases the window from the
  // layout.
  if (f) {
    const Floating& w = layout.floating[f->window];
    window = Floating{w.id, Node(), w.rect, w.native, std::nullopt, std::nullopt, w.minimized};
  }
  Moving out;
  if (auto* s = std::get_if<Stack>(&leaf->kind); s && s->entries.size() > 1) {
    const auto e = std::find_if(s->entries.begin(), s->entries.end(), [&](const StackEntry& x) { return x.panel == panel; });
    if (e == s->entries.end()) return std::unexpected(DockError::missing_panel);
    out = Moving::group(Group{{e->panel}, 0, !e->open, e->height});
    s->entries.erase(e);
    // A stack entry taken from a window whose whole tree is the stack keeps the window's flag.
    if (window && path.empty()) out.minimized = window->minimized;
  } else {
    auto node = take_node_in(layout, tree, path);
    if (!node) return std::unexpected(DockError::missing_panel);
    if (auto* t = std::get_if<Tabs>(&node->kind)) {
      out = Moving::group(Group{std::move(t->panels), t->active, false, std::nullopt});
    } else if (auto* s1 = std::get_if<Stack>(&node->kind); s1 && s1->entries.size() == 1) {
      const StackEntry& e = s1->entries.front();
      out = Moving::group(Group{{e.panel}, 0, !e.open, e.height});
    } else {
      return std::unexpected(DockError::missing_panel);
    }
    // An empty path means that this leaf was the entire window, which is now gone, so the unit
    // inherits its id, rectangle and flags. A leaf out of a larger window gets only the width, and
    // the window stays.
    if (window && path.empty()) {
      out.window = window->id;
      out.rect = window->rect;
      out.native = window->native;
      out.minimized = window->minimized;
    }
  }
  if (window) out.width = window->rect.width;
  return out;
}

}  // namespace

std::expected<Moving, DockError> take_unit(Layout& layout, std::string_view panel, Unit unit) {
  if (unit == Unit::group) return take_group(layout, panel);
  const auto at = layout.place(panel);
  if (unit == Unit::column) {
    const auto* d = at ? std::get_if<Place::Dock>(&at->kind) : nullptr;
    if (!d) return std::unexpected(DockError::unsupported_placement);
    Dock* dock = dock_mut(layout, d->path);
    if (!dock || d->column >= dock->columns.size()) return std::unexpected(DockError::missing_panel);
    Column column = std::move(dock->columns[d->column]);
    drop_column(layout, *d, *dock);
    Moving out;
    out.groups = std::move(column.groups);
    out.width = column.width;
    out.iconic = column.iconic;
    out.iconic_width = column.iconic_width;
    return out;
  }
  const auto* f = at ? std::get_if<Place::Floating>(&at->kind) : nullptr;
  if (!f) return std::unexpected(DockError::unsupported_placement);
  if (f->window >= layout.floating.size()) return std::unexpected(DockError::missing_panel);
  Floating w = std::move(layout.floating[f->window]);
  layout.floating.erase(layout.floating.begin() + std::ptrdiff_t(f->window));
  Moving out;
  out.window = w.id;
  // Groups are copied from the tree before the next line moves the tree out. The unit thus holds
  // its panels twice: insert_beside and insert_float use `tree`, the other insertions use
  // `groups`.
  out.groups = tree_groups(w.root);
  out.tree = std::move(w.root);
  out.rect = w.rect;
  out.native = w.native;
  out.minimized = w.minimized;
  out.width = w.rect.width;
  return out;
}

// [SECTION] Inserting units

std::expected<void, DockError> merge(Layout& layout, const Place& place, std::optional<std::size_t> index,
                                     Moving moving) {
  // 1.
  auto [ids, offset] = flatten(moving.groups);
  // 3.
  if (std::holds_alternative<Place::Dock>(place.kind)) {
    Group* g = layout.group_mut(place);
    if (!g) return std::unexpected(DockError::missing_destination);
    splice(g->panels, g->active, index, std::move(ids), offset);
    return {};
  }
  // 2.
  Node* node = node_of_mut(layout, place);
  if (!node) return std::unexpected(DockError::missing_destination);
  if (auto* t = std::get_if<Tabs>(&node->kind)) {
    splice(t->panels, t->active, index, std::move(ids), offset);
    return {};
  }
  if (auto* s = std::get_if<Stack>(&node->kind)) {
    // An index past the end appends. New entries start open and without a height, and the offset
    // is not used because stack entries carry their own open flags.
    const std::size_t pos = index && *index <= s->entries.size() ? *index : s->entries.size();
    std::vector<StackEntry> entries;
    entries.reserve(ids.size());
    for (PanelId& id : ids) entries.push_back(StackEntry{std::move(id), true, std::nullopt});
    s->entries.insert(s->entries.begin() + std::ptrdiff_t(pos), std::make_move_iterator(entries.begin()),
                      std::make_move_iterator(entries.end()));
    return {};
  }
  return std::unexpected(DockError::missing_destination);
}

namespace {

Column column_of_moving(Moving& m, float width) {
  Column c;
  c.groups = std::move(m.groups);
  c.width = m.width.value_or(width);
  c.iconic = m.iconic;
  c.iconic_width = m.iconic_width;
  return c;
}

// Folds the groups into one tab leaf, so their heights, minimized flags and boundaries are lost.
Node leaf_of_moving(Moving& m) {
  auto [ids, offset] = flatten(m.groups);
  return tabs(std::move(ids), offset);
}

// Declared early because insert_group calls back into insert_at, which itself calls insert_group.
std::expected<void, DockError> insert_at(Layout& layout, Moving moving, const Target::At& at, const PanelTest& fixed);

std::expected<void, DockError> insert_beside(Layout& layout, Moving moving, const Place& place, const Placement& placement) {
  const bool sized = std::holds_alternative<Placement::SplitSized>(placement.kind);
  if (std::holds_alternative<Place::Dock>(place.kind)) return std::unexpected(DockError::unsupported_placement);
  // A unit that was a whole window brings its tree and keeps its inner splits; others become one
  // tab leaf.
  Node node = moving.tree ? std::move(*moving.tree) : leaf_of_moving(moving);
  Node* root = tree_holding(layout, place);
  if (!root) return std::unexpected(DockError::missing_destination);
  const SplitPath& path = place_path(place);
  if (sized) {
    const auto& s = std::get<Placement::SplitSized>(placement.kind);
    if (!split_frame_sized(*root, path, std::move(node), s.zone, s.size, s.outer))
      return std::unexpected(DockError::unsupported_placement);
    return {};
  }
  if (!split_frame(*root, path, std::move(node), std::get<Placement::Split>(placement.kind).zone))
    return std::unexpected(DockError::missing_destination);
  return {};
}

std::expected<void, DockError> insert_group(Layout& layout, Moving moving, const Target::At& at,
                                            const Placement::Group& g, const Place& place, const PanelTest& fixed) {
  // A floating place has no dock groups to insert between, so the request becomes a split above or
  // below the anchor. The second insert_at takes the Split branch and so does not come back here.
  if (std::holds_alternative<Place::Floating>(place.kind))
    return insert_at(layout, std::move(moving),
                     Target::At{at.anchor, Placement::Split{g.below ? Zone::bottom : Zone::top}}, fixed);
  if (!valid_height(g.height)) return std::unexpected(DockError::invalid_geometry);
  const auto* d = std::get_if<Place::Dock>(&place.kind);
  if (!d) return std::unexpected(DockError::unsupported_placement);
  // The one height applies to all moved groups; without it they keep the heights they came with.
  if (g.height)
    for (Group& mg : moving.groups) mg.height = g.height;
  Column* column = layout.column_mut(place);
  if (!column) return std::unexpected(DockError::missing_destination);
  const std::size_t pos = std::min(column->groups.size(), d->group + (g.below ? 1 : 0));
  column->groups.insert(column->groups.begin() + std::ptrdiff_t(pos), std::make_move_iterator(moving.groups.begin()),
                        std::make_move_iterator(moving.groups.end()));
  return {};
}

std::expected<void, DockError> insert_column(Layout& layout, Moving moving, const Placement::Column& c,
                                             const Place& place) {
  const auto* d = std::get_if<Place::Dock>(&place.kind);
  if (!d) return std::unexpected(DockError::unsupported_placement);
  Dock* dock = dock_mut(layout, d->path);
  if (!dock) return std::unexpected(DockError::missing_destination);
  const float width = d->column < dock->columns.size() ? dock->columns[d->column].width : k_default_column_width;
  const std::size_t pos = std::min(dock->columns.size(), d->column + (c.after ? 1 : 0));
  dock->columns.insert(dock->columns.begin() + std::ptrdiff_t(pos), column_of_moving(moving, width));
  return {};
}

std::expected<void, DockError> insert_edge(Layout& layout, Moving moving, const Target::At& at, Zone zone,
                                           const Place& place, const PanelTest& fixed) {
  if (zone == Zone::center || std::holds_alternative<Place::Floating>(place.kind))
    return std::unexpected(DockError::unsupported_placement);
  // Panels accepted by `fixed` narrow the path only when the anchor is one of them; for another
  // anchor the path just passes the docks.
  const SplitPath path = edge_path(layout, zone, fixed(at.anchor) ? fixed : PanelTest(never));
  Node* x = layout.root ? follow_mut(*layout.root, path) : nullptr;
  if (!x) return std::unexpected(DockError::missing_destination);
  // The path ends at a dock when there is nothing else to step to, for example if the dock is the
  // root, and a dock is not split.
  if (std::holds_alternative<Dock>(x->kind)) return std::unexpected(DockError::unsupported_placement);
  Node leaf = leaf_of_moving(moving);
  const SplitAxis axis = zone_axis(zone);
  Node old = std::move(*x);
  // The ratio belongs to the first child, so the new leaf gets 0.25 directly on the left or top,
  // while on the right or bottom the old content gets 0.75.
  if (zone == Zone::left || zone == Zone::top)
    *x = Node(Split(axis, SplitSize::ratio(k_edge_share), std::move(leaf), std::move(old)));
  else
    *x = Node(Split(axis, SplitSize::ratio(1.0f - k_edge_share), std::move(old), std::move(leaf)));
  return {};
}

std::expected<void, DockError> insert_at(Layout& layout, Moving moving, const Target::At& at, const PanelTest& fixed) {
  // Looked up at this point, since taking the unit may have moved the anchor to another path or
  // window index.
  const auto place = layout.place(at.anchor);
  if (!place) return std::unexpected(DockError::missing_destination);
  return std::visit(
      [&](const auto& p) -> std::expected<void, DockError> {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Placement::Tab>) {
          std::optional<std::size_t> index;
          if (p.before) {
            const auto theirs = layout.place(*p.before);
            // `before` must sit in the same place as the anchor; otherwise its index would refer
            // to another list.
            if (!theirs || !(*theirs == *place)) return std::unexpected(DockError::missing_destination);
            index = layout.index_in(*place, *p.before);
          }
          return merge(layout, *place, index, std::move(moving));
        } else if constexpr (std::is_same_v<P, Placement::Split>) {
          if (p.zone == Zone::center) {
            // The unit lands right behind the anchor: an anchor at index 1 gives 2. Without an
            // index merge appends.
            const auto own = layout.index_in(*place, at.anchor);
            return merge(layout, *place, own ? std::optional(*own + 1) : std::nullopt, std::move(moving));
          }
          return insert_beside(layout, std::move(moving), *place, p);
        } else if constexpr (std::is_same_v<P, Placement::SplitSized>) {
          return insert_beside(layout, std::move(moving), *place, p);
        } else if constexpr (std::is_same_v<P, Placement::Group>) {
          return insert_group(layout, std::move(moving), at, p, *place, fixed);
        } else if constexpr (std::is_same_v<P, Placement::Column>) {
          return insert_column(layout, std::move(moving), p, *place);
        } else {
          return insert_edge(layout, std::move(moving), at, p.zone, *place, fixed);
        }
      },
      at.placement.kind);
}

std::expected<void, DockError> insert_new_dock(Layout& layout, Moving moving, Side side) {
  Column column = column_of_moving(moving, k_default_column_width);
  const auto path = dock_path(layout, side);
  if (!path) {
    const float width = column.width;
    Node dock(Dock{side, {}});
    std::get<Dock>(dock.kind).columns.push_back(std::move(column));
    // Without a root the dock becomes the whole tree. Otherwise it goes to the outer edge and the
    // split's size is fixed on the dock's own side, so the size given to the dock is its column's
    // width.
    if (!layout.root)
      layout.root = std::move(dock);
    else if (side == Side::start)
      layout.root = Node(Split(SplitAxis::horizontal, SplitSize::fixed_first(width), std::move(dock), std::move(*layout.root)));
    else
      layout.root = Node(Split(SplitAxis::horizontal, SplitSize::fixed_second(width), std::move(*layout.root), std::move(dock)));
    return {};
  }
  Dock* dock = dock_mut(layout, *path);
  if (!dock) return std::unexpected(DockError::missing_destination);
  // A dock already on this side is reused only while it has no columns.
  if (!dock->columns.empty()) return std::unexpected(DockError::unsupported_placement);
  dock->columns.push_back(std::move(column));
  return {};
}

std::expected<void, DockError> insert_float(Layout& layout, Moving moving, const Target::Float& to) {
  Floating w;
  // A rectangle in the target replaces the one carried by the unit, and then the carried native
  // setting is not taken over either.
  if (to.rect) {
    w.rect = *to.rect;
  } else {
    w.rect = moving.rect.value_or(Bounds{k_default_window_corner, k_default_window_corner,
                                         moving.width.value_or(k_default_window_width), k_default_window_height});
    w.native = moving.native;
  }
  if (!valid_rect(w.rect)) return std::unexpected(DockError::invalid_geometry);
  if (moving.tree) {
    w.root = std::move(*moving.tree);
  } else {
    auto tree = stack_tree(moving.groups);
    if (!tree) return std::unexpected(DockError::missing_panel);
    w.root = std::move(*tree);
  }
  // A unit that was a whole window keeps its id, so it can still be recognised after the move;
  // others get a new one.
  w.id = moving.window ? *moving.window : fresh_window_id();
  w.minimized = moving.minimized;
  layout.floating.push_back(std::move(w));
  return {};
}

}  // namespace

// Empty groups are refused before the layout is touched. `moving` is passed by value and not
// handed back on failure, so a caller that must be able to undo needs its own copy of the layout.
std::expected<void, DockError> insert_moving(Layout& layout, Moving moving, const Target& target,
                                             const PanelTest& fixed) {
  // 1.
  for (const Group& g : moving.groups)
    if (g.panels.empty()) return std::unexpected(DockError::missing_panel);
  // 2. to 4.
  if (const auto* at = std::get_if<Target::At>(&target.kind)) return insert_at(layout, std::move(moving), *at, fixed);
  if (const auto* nd = std::get_if<Target::NewDock>(&target.kind)) return insert_new_dock(layout, std::move(moving), nd->side);
  return insert_float(layout, std::move(moving), std::get<Target::Float>(target.kind));
}

}  // namespace detail

}  // namespace vt::ui::docking
