#pragma once
// The bounded leaf walk every query of the docking tree shares: depth first, `first` before
// `second`, at most `k_max_nodes` nodes taken, whatever the tree holds.

#include <cstdint>
#include <utility>
#include <vector>

#include "ui/docking/model.h"

namespace vt::ui::docking {

/// Calls `visit(leaf, path)` for every node that is not a split, in leaf order, until it returns
/// false; the path is the walk's own and changes after the call.
template <class Visit>
void walk_leaves(const Node& root, Visit&& visit) {
  struct Item {
    const Node* node;
    std::uint32_t depth;
    bool step;
  };
  std::vector<Item> work{{&root, 0, false}};
  SplitPath path;
  std::size_t taken = 0;
  while (!work.empty() && taken < k_max_nodes) {
    const Item item = work.back();
    work.pop_back();
    ++taken;
    // Items leave the list in depth-first order, so the path is the one up to the parent.
    if (item.depth > 0) {
      path.resize(item.depth - 1);
      path.push_back(item.step);
    }
    if (const auto* split = std::get_if<Split>(&item.node->kind)) {
      if (split->second) work.push_back({split->second.get(), item.depth + 1, true});
      if (split->first) work.push_back({split->first.get(), item.depth + 1, false});
      continue;
    }
    if (!visit(*item.node, std::as_const(path))) return;
  }
}

/// The node at the end of `path` from `root`; null when the path runs into a leaf first.
inline const Node* follow(const Node& root, const SplitPath& path) {
  const Node* node = &root;
  for (const bool step : path) {
    const auto* split = std::get_if<Split>(&node->kind);
    if (!split) return nullptr;
    node = step ? split->second.get() : split->first.get();
    if (!node) return nullptr;
  }
  return node;
}

/// Calls `each(id)` for every panel of a leaf in order (tab panels, stack entries, a dock's
/// columns' groups' panels) until it returns false; gives whether it ran to the end.
template <class Each>
bool for_each_leaf_panel(const Node& leaf, Each&& each) {
  switch (leaf.kind.index()) {
    case 1:
      for (const PanelId& p : std::get<Tabs>(leaf.kind).panels)
        if (!each(p)) return false;
      return true;
    case 2:
      for (const StackEntry& e : std::get<Stack>(leaf.kind).entries)
        if (!each(e.panel)) return false;
      return true;
    case 3:
      for (const Column& c : std::get<Dock>(leaf.kind).columns)
        for (const Group& g : c.groups)
          for (const PanelId& p : g.panels)
            if (!each(p)) return false;
      return true;
    default: return true;
  }
}

/// Appends the tree's panel ids in leaf order while `out` holds fewer than `cap`.
inline void append_tree_panels(const Node& root, std::vector<std::string_view>& out, std::size_t cap) {
  if (out.size() >= cap) return;
  walk_leaves(root, [&](const Node& leaf, const SplitPath&) {
    return for_each_leaf_panel(leaf, [&](std::string_view p) {
      out.push_back(p);
      return out.size() < cap;
    });
  });
}

}  // namespace vt::ui::docking
