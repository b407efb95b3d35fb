/*
 * Carries out layout edits as transactions: the layout is checked, the action is permitted, a copy
 * is edited and checked again, and the copy replaces the original only if every step succeeded.
 * Two visitors handle the same action variant, one that only reads and answers whether the edit is
 * allowed, and one that changes the copy. Edits of one panel mostly take it out of its tree and
 * insert it at an anchor, while groups, columns and windows travel as whole units. Because a
 * failed copy is thrown away, the editing helpers may stop halfway with an error and do not roll
 * anything back.
 */
#include "ui/docking/apply.h"

#include <algorithm>

#include "ui/docking/edits_internal.h"
#include "ui/docking/places.h"
#include "ui/docking/walk_internal.h"

namespace vt::ui::docking {

namespace detail {

namespace {

using Result = std::expected<void, DockError>;

Result fail(DockError e) { return std::unexpected(e); }

// The tab leaf or stack holding `panel`, main tree first, then the windows in order.
Node* leaf_with(Layout& layout, std::string_view panel) {
  // The walk hands out const nodes, but `root` is mutable here, so casting the constness away from
  // the result is valid.
  const auto in = [&](Node& root) -> Node* {
    const Node* out = nullptr;
    walk_leaves(root, [&](const Node& leaf, const SplitPath&) {
      if (leaf_holds(leaf, panel)) out = &leaf;
      return !out;
    });
    return const_cast<Node*>(out);
  };
  if (layout.root)
    if (Node* n = in(*layout.root)) return n;
  for (Floating& w : layout.floating)
    if (Node* n = in(w.root)) return n;
  return nullptr;
}

// Null covers two cases: the panel is nowhere in the layout, or its leaf is not a stack. Callers
// choose the error that fits them.
StackEntry* entry_in(Layout& layout, std::string_view panel) {
  Node* leaf = leaf_with(layout, panel);
  return leaf ? stack_entry_mut(*leaf, panel) : nullptr;
}

Floating* window_with(Layout& layout, std::string_view panel) {
  for (Floating& w : layout.floating)
    if (w.contains(panel)) return &w;
  return nullptr;
}

// Shared by both split resizes, so an overlong path or a bad size is rejected before any node is
// looked up.
Result check_path(const SplitPath& path, SplitSize size) {
  if (path.size() >= k_max_depth) return fail(DockError::limit_exceeded);
  if (!valid_size(size)) return fail(DockError::invalid_geometry);
  return {};
}

// A path that leads nowhere and a path that ends at something other than a split give the same
// error.
Result resize_split(Node& root, const SplitPath& path, SplitSize size) {
  Node* node = follow_mut(root, path);
  auto* s = node ? std::get_if<Split>(&node->kind) : nullptr;
  if (!s) return fail(DockError::missing_destination);
  s->size = size;
  return {};
}

Result move(Layout& layout, const PanelId& panel, const PanelId& anchor, const Placement& placement,
            const PanelTest& fixed) {
  // Taking the panel out would remove its own anchor, so this has to be refused before anything is
  // edited.
  if (anchor == panel) return fail(DockError::unsupported_placement);
  if (!layout.place(anchor)) return fail(DockError::missing_destination);
  if (const auto* tab = std::get_if<Placement::Tab>(&placement.kind); tab && tab->before) {
    // A panel asked to go before itself already stands there if it shares the anchor's group, so
    // this succeeds without an edit. Going on would take out the very tab that marks the position.
    if (*tab->before == panel) {
      if (layout.same_group(panel, anchor)) return {};
      return fail(DockError::unsupported_placement);
    }
    if (!layout.same_group(*tab->before, anchor)) return fail(DockError::missing_destination);
  }
  // Removal can collapse splits and shift paths, so no place found before this line may be used
  // after it. `insert` looks the anchor up again for that reason.
  auto entry = take(layout, panel);
  if (!entry) return fail(DockError::missing_panel);
  return insert(layout, std::move(*entry), anchor, placement, fixed);
}

Result activate_panel(Layout& layout, std::string_view panel) {
  const auto at = layout.place(panel);
  if (!at) return fail(DockError::missing_panel);
  // Docked panels are handled through their group: the panel becomes the active tab and a
  // minimized group is restored, so the panel really shows.
  if (std::holds_alternative<Place::Dock>(at->kind)) {
    if (Group* g = layout.group_mut(*at)) {
      const auto i = std::find(g->panels.begin(), g->panels.end(), panel);
      g->active = std::size_t(i - g->panels.begin());
      g->minimized = false;
      return {};
    }
  }
  // A minimized window would keep the activated panel hidden, so it is restored before the leaf
  // inside it is changed.
  if (const auto* f = std::get_if<Place::Floating>(&at->kind); f && f->window < layout.floating.size())
    layout.floating[f->window].minimized = false;
  Node* leaf = leaf_with(layout, panel);
  if (!leaf || !activate(*leaf, panel)) return fail(DockError::missing_panel);
  return {};
}

Result move_unit(Layout& layout, const PanelId& panel, Unit unit, const Target& to, const PanelTest& fixed) {
  // Dropping a unit on one of its own members changes nothing and counts as success. The test must
  // come before `take_unit`, which would carry the anchor away together with the unit.
  if (const auto* at = std::get_if<Target::At>(&to.kind)) {
    auto members = layout.members(panel, unit);
    if (!members) return fail(members.error());
    if (std::find(members->begin(), members->end(), at->anchor) != members->end()) return {};
  }
  auto moving = take_unit(layout, panel, unit);
  if (!moving) return fail(moving.error());
  return insert_moving(layout, std::move(*moving), to, fixed);
}

Result set_minimized(Layout& layout, std::string_view panel, bool minimized) {
  const auto at = layout.place(panel);
  if (!at) return fail(DockError::missing_panel);
  // What gets minimized depends on the place: the group in a dock, the whole window when floating,
  // otherwise the single stack entry. A floating panel returns before the stack case, so a stack
  // inside a window minimizes the window and not the entry.
  if (std::holds_alternative<Place::Dock>(at->kind))
    if (Group* g = layout.group_mut(*at)) {
      g->minimized = minimized;
      return {};
    }
  if (const auto* f = std::get_if<Place::Floating>(&at->kind)) {
    if (f->window >= layout.floating.size()) return fail(DockError::missing_panel);
    layout.floating[f->window].minimized = minimized;
    return {};
  }
  // Stack entries have no minimized flag; being closed plays that part, hence the inverted value.
  // Plain tabs in the main tree have no entry and are reported as unsupported.
  StackEntry* e = entry_in(layout, panel);
  if (!e) return fail(DockError::unsupported_placement);
  e->open = !minimized;
  return {};
}

Column* dock_column(Layout& layout, const Place& at) {
  return std::holds_alternative<Place::Dock>(at.kind) ? layout.column_mut(at) : nullptr;
}

// One function per action kind; `P` is the action's panel.
struct Inner {
  // The working copy, not the caller's layout, so an operator may return an error after a partial
  // change.
  Layout& l;
  // Only passed on to the insert and move helpers; nothing in this struct asks it directly.
  const PanelTest& fixed;

  Result operator()(Action::Move& a) { return move(l, a.panel, a.anchor, a.placement, fixed); }

  Result operator()(Action::Float& a) {
    if (!valid_rect(a.rect)) return fail(DockError::invalid_geometry);
    // If the panel is alone in its window, taking it out erases that window, so the id is read
    // first and given to the new one. From a window with two or more panels the old window lives
    // on and keeps its id.
    std::optional<WindowId> keep;
    if (const auto at = l.place(a.panel))
      if (const auto* f = std::get_if<Place::Floating>(&at->kind); f && f->window < l.floating.size()) {
        const auto ids = l.floating[f->window].panels();
        if (ids.size() == 1) keep = l.floating[f->window].id;
      }
    if (!take(l, a.panel)) return fail(DockError::missing_panel);
    Floating w = Floating::single({a.panel}, 0, a.rect);
    if (keep) w.id = *keep;
    // The new window goes to the end of the list, also when it took over an old id, so window
    // indices found earlier no longer hold.
    l.floating.push_back(std::move(w));
    return {};
  }

  Result operator()(Action::Close& a) {
    if (!take(l, a.panel)) return fail(DockError::missing_panel);
    return {};
  }

  Result operator()(Action::Activate& a) { return activate_panel(l, a.panel); }

  Result operator()(Action::Open& a) {
    // Opening a panel that is already present only activates it, and the given anchor is then
    // ignored.
    if (l.contains(a.panel)) return activate_panel(l, a.panel);
    StackEntry entry{a.panel, true, std::nullopt};
    if (a.anchor) return insert(l, std::move(entry), *a.anchor, Placement::Tab{}, fixed);
    // Without an anchor only an empty main tree can be filled here. When there is a tree,
    // `default_open` has already turned the action into an `OpenAt`.
    if (l.root) return fail(DockError::missing_destination);
    l.root = tabs({a.panel});
    return {};
  }

  Result operator()(Action::OpenAt& a) {
    if (l.contains(a.panel)) return move(l, a.panel, a.anchor, a.placement, fixed);
    // `insert_node` does not report an unknown `before`: its search ends at the list's size and
    // the tab would be appended. The check here turns that into an error.
    if (const auto* tab = std::get_if<Placement::Tab>(&a.placement.kind); tab && tab->before)
      if (!l.same_group(*tab->before, a.anchor)) return fail(DockError::missing_destination);
    return insert(l, StackEntry{a.panel, true, std::nullopt}, a.anchor, a.placement, fixed);
  }

  Result operator()(Action::MoveFloating& a) {
    if (!valid_rect(a.rect)) return fail(DockError::invalid_geometry);
    // Any panel of the window identifies it; the rectangle belongs to the window as a whole.
    Floating* w = window_with(l, a.panel);
    if (!w) return fail(DockError::missing_panel);
    w->rect = a.rect;
    return {};
  }

  Result operator()(Action::ResizeSplit& a) {
    if (auto r = check_path(a.path, a.size); !r) return r;
    // The path is followed in the main tree only. Splits inside floating windows go through
    // `ResizeWindowSplit`, which picks the tree by panel.
    if (!l.root) return fail(DockError::missing_destination);
    return resize_split(*l.root, a.path, a.size);
  }

  Result operator()(Action::ResizeWindowSplit& a) {
    if (auto r = check_path(a.path, a.size); !r) return r;
    Floating* w = window_with(l, a.panel);
    if (!w) return fail(DockError::missing_panel);
    return resize_split(w->root, a.path, a.size);
  }

  Result operator()(Action::SetStackOpen& a) {
    StackEntry* e = entry_in(l, a.panel);
    if (!e) return fail(DockError::missing_panel);
    e->open = a.open;
    return {};
  }

  Result operator()(Action::ResizeStack& a) {
    if (!valid_height(a.height)) return fail(DockError::invalid_geometry);
    StackEntry* e = entry_in(l, a.panel);
    if (!e) return fail(DockError::missing_panel);
    e->height = a.height;
    return {};
  }

  Result operator()(Action::MoveGroup& a) { return move_unit(l, a.panel, Unit::group, a.to, fixed); }
  Result operator()(Action::MoveColumn& a) { return move_unit(l, a.panel, Unit::column, a.to, fixed); }
  Result operator()(Action::MoveWindow& a) { return move_unit(l, a.panel, Unit::window, a.to, fixed); }

  Result operator()(Action::CloseGroup& a) { return close_unit(a.panel, Unit::group); }
  Result operator()(Action::CloseWindow& a) { return close_unit(a.panel, Unit::window); }

  // The removed unit is simply dropped. The ids to report as closed were collected by `closed_by`
  // before the edit started.
  Result close_unit(std::string_view panel, Unit unit) {
    auto taken = take_unit(l, panel, unit);
    if (!taken) return fail(taken.error());
    return {};
  }

  Result operator()(Action::CloseOthers& a) {
    // The member list is fetched once, up front, because each `take` reshapes the groups that a
    // fresh query would read.
    auto members = l.members(a.panel, Unit::group);
    if (!members) return fail(members.error());
    for (const PanelId& p : *members)
      if (p != a.panel && !take(l, p)) return fail(DockError::missing_panel);
    return {};
  }

  Result operator()(Action::SetMinimized& a) { return set_minimized(l, a.panel, a.minimized); }

  Result operator()(Action::SetIconic& a) {
    const auto at = l.place(a.panel);
    if (!at) return fail(DockError::missing_panel);
    // Only columns of a dock can be iconic, so a panel anywhere else is an unsupported placement
    // and not a missing panel.
    Column* c = dock_column(l, *at);
    if (!c) return fail(DockError::unsupported_placement);
    c->iconic = a.iconic;
    return {};
  }

  Result operator()(Action::ResizeColumn& a) {
    if (!valid_column_width(a.width)) return fail(DockError::invalid_geometry);
    auto c = l.column_of(a.panel);
    if (!c) return fail(c.error());
    (*c)->width = a.width;
    return {};
  }

  Result operator()(Action::ResizeGroup& a) {
    if (!valid_height(a.height)) return fail(DockError::invalid_geometry);
    const auto at = l.place(a.panel);
    if (!at) return fail(DockError::missing_panel);
    // Height lives on the group for docked panels and on the entry for stacked ones. A panel that
    // is in neither has no height to set.
    if (std::holds_alternative<Place::Dock>(at->kind))
      if (Group* g = l.group_mut(*at)) {
        g->height = a.height;
        return {};
      }
    StackEntry* e = entry_in(l, a.panel);
    if (!e) return fail(DockError::unsupported_placement);
    e->height = a.height;
    return {};
  }

  Result operator()(Action::ResizeIconic& a) {
    // An absent width is valid and clears the stored iconic width; only a given one is range
    // checked.
    if (a.width && !valid_column_width(*a.width)) return fail(DockError::invalid_geometry);
    const auto at = l.place(a.panel);
    if (!at) return fail(DockError::missing_panel);
    Column* c = dock_column(l, *at);
    if (!c) return fail(DockError::unsupported_placement);
    c->iconic_width = a.width;
    return {};
  }

  Result operator()(Action::SetNative& a) {
    if (a.rect && !valid_rect(*a.rect)) return fail(DockError::invalid_geometry);
    Floating* w = window_with(l, a.panel);
    if (!w) return fail(DockError::unsupported_placement);
    w->native = a.rect;
    // The monitor describes where the native window was, so it is cleared together with the native
    // rectangle.
    if (!a.rect) {
      w->monitor.reset();
      w->monitor_size.reset();
    }
    return {};
  }

  Result operator()(Action::SetMonitor& a) {
    if (!valid_monitor(a.monitor, a.monitor_size)) return fail(DockError::invalid_geometry);
    Floating* w = window_with(l, a.panel);
    if (!w) return fail(DockError::unsupported_placement);
    w->monitor = std::move(a.monitor);
    w->monitor_size = a.monitor_size;
    return {};
  }

  Result operator()(Action::MovePanel& a) {
    // With an anchor this is an ordinary move. For the other targets the panel is wrapped in a new
    // group of one, which starts not minimized and without a height, whatever it had before.
    if (auto* at = std::get_if<Target::At>(&a.to.kind)) return move(l, a.panel, at->anchor, at->placement, fixed);
    if (!take(l, a.panel)) return fail(DockError::missing_panel);
    return insert_moving(l, Moving::group(Group{{a.panel}, 0, false, std::nullopt}), a.to, fixed);
  }
};

}  // namespace

// `action` is owned here, which lets the visitor take its alternatives by mutable reference and
// move data out of them. `Inner` has no catch-all, so a new action kind does not compile until it
// gets an operator.
Result apply_inner(Layout& layout, Action action, const PanelTest& fixed) {
  return std::visit(Inner{layout, fixed}, action.kind);
}

// [SECTION] Single panels

std::optional<PanelId> remove_tab(std::vector<PanelId>& list, std::size_t& active, std::string_view panel) {
  const auto at = std::find(list.begin(), list.end(), panel);
  if (at == list.end()) return std::nullopt;
  const std::size_t i = std::size_t(at - list.begin());
  // If another tab is active, the same tab stays active: with active 2, removing index 0 gives
  // active 1. If the active tab goes, its right neighbour takes over, or the new last tab:
  // removing index 2 of 3 gives min(2, 1) = 1. An emptied list ends with 0.
  const bool kept = active < list.size() && active != i;
  PanelId out = std::move(*at);
  list.erase(at);
  if (kept)
    active = active > i ? active - 1 : active;
  else
    active = std::min(i, sat_dec(list.size()));
  return out;
}

// The result says whether the node still has content, not whether the panel was found; `removed`
// tells that. On false the caller has to drop the node, since it cannot delete itself.
bool remove_node(Node& node, std::string_view panel, std::optional<StackEntry>& removed) {
  switch (node.kind.index()) {
    case 1: {
      auto& t = std::get<Tabs>(node.kind);
      // Tabs carry no open state or height, so the entry gets the defaults of an open one. A stack
      // entry is moved out whole and keeps both.
      if (auto id = remove_tab(t.panels, t.active, panel)) removed = StackEntry{std::move(*id), true, std::nullopt};
      return !t.panels.empty();
    }
    case 2: {
      auto& entries = std::get<Stack>(node.kind).entries;
      const auto e = std::find_if(entries.begin(), entries.end(), [&](const StackEntry& x) { return x.panel == panel; });
      if (e != entries.end()) {
        removed = std::move(*e);
        entries.erase(e);
      }
      return !entries.empty();
    }
    case 3: {
      auto& columns = std::get<Dock>(node.kind).columns;
      // A dock that had no columns to begin with is kept, while one that loses its last column
      // below is reported as empty.
      if (columns.empty()) return true;
      for (Column& c : columns) {
        for (Group& g : c.groups)
          if (auto id = remove_tab(g.panels, g.active, panel)) removed = StackEntry{std::move(*id), true, std::nullopt};
        // Pruning runs from the inside out: empty groups go first, so that a column left without
        // groups can be dropped after the loop.
        std::erase_if(c.groups, [](const Group& g) { return g.panels.empty(); });
      }
      std::erase_if(columns, [](const Column& c) { return c.groups.empty(); });
      return !columns.empty();
    }
    default: break;
  }
  auto& s = std::get<Split>(node.kind);
  // Both sides are always visited, even after the panel was found, because each side's result
  // decides whether the split survives. An absent child counts as empty.
  const bool first = s.first && remove_node(*s.first, panel, removed);
  const bool second = s.second && remove_node(*s.second, panel, removed);
  if (first && second) return true;
  if (!first && !second) return false;
  // The remaining side replaces the split; the assignment is safe from inside the node's tree.
  node = std::move(first ? *s.first : *s.second);
  return true;
}

std::optional<StackEntry> take(Layout& layout, std::string_view panel) {
  std::optional<StackEntry> removed;
  // The tree may become empty through the removal; the main tree is then reset, whereas a window
  // is erased from the list.
  if (layout.root && !remove_node(*layout.root, panel, removed)) layout.root.reset();
  if (removed) return removed;
  for (auto w = layout.floating.begin(); w != layout.floating.end(); ++w) {
    if (!w->contains(panel)) continue;
    // Erasing invalidates the iterator, which is harmless only because the function returns right
    // after it.
    if (!remove_node(w->root, panel, removed)) layout.floating.erase(w);
    return removed;
  }
  return std::nullopt;
}

// Places one entry that is not in the layout at the moment. Callers check a `before` tab
// themselves, as it is not verified here.
std::expected<void, DockError> insert(Layout& layout, StackEntry entry, std::string_view anchor,
                                      const Placement& placement, const PanelTest& fixed) {
  // 1.
  const auto at = layout.place(anchor);
  if (!at) return fail(DockError::missing_destination);
  // 2.
  const bool unit_placement = std::holds_alternative<Placement::Group>(placement.kind) ||
                              std::holds_alternative<Placement::Column>(placement.kind) ||
                              std::holds_alternative<Placement::Edge>(placement.kind);
  // Docks are made of groups, so the entry enters as a group of one and only its id is kept; its
  // open state and height are lost. Group, column and edge placements take this way from any
  // anchor.
  if (std::holds_alternative<Place::Dock>(at->kind) || unit_placement)
    return insert_moving(layout, Moving::group(Group{{std::move(entry.panel)}, 0, false, std::nullopt}),
                         Target::At{PanelId(anchor), placement}, fixed);
  // 3.
  Node* root = tree_holding(layout, *at);
  if (!root) return fail(DockError::missing_destination);
  const SplitPath& path = place_path(*at);
  // A split onto the centre creates no split: it falls through to `insert_node`, which puts the
  // entry beside the anchor in the same leaf.
  if (const auto* s = std::get_if<Placement::Split>(&placement.kind); s && s->zone != Zone::center) {
    if (!split_frame(*root, path, tabs({std::move(entry.panel)}), s->zone)) return fail(DockError::missing_destination);
    return {};
  }
  if (const auto* s = std::get_if<Placement::SplitSized>(&placement.kind)) {
    if (!split_frame_sized(*root, path, tabs({std::move(entry.panel)}), s->zone, s->size, s->outer))
      return fail(DockError::unsupported_placement);
    return {};
  }
  if (!insert_node(*root, std::move(entry), anchor, placement)) return fail(DockError::missing_destination);
  return {};
}

bool insert_node(Node& root, StackEntry entry, std::string_view anchor, const Placement& placement) {
  const Node* found = nullptr;
  walk_leaves(root, [&](const Node& leaf, const SplitPath&) {
    if (leaf_holds(leaf, anchor)) found = &leaf;
    return !found;
  });
  if (!found) return false;
  Node& leaf = const_cast<Node&>(*found);
  const auto* tab = std::get_if<Placement::Tab>(&placement.kind);
  // Anything other than a tab placement goes directly after the anchor. With tabs A, B, C and
  // anchor A, a centre drop gives A, X, B, C, a plain tab gives A, B, C, X, and a tab before C
  // gives A, B, X, C.
  const bool after_anchor = !tab;
  const auto position = [&](auto ids_begin, auto ids_end, auto id_of) {
    const std::size_t n = std::size_t(ids_end - ids_begin);
    const auto find = [&](std::string_view id) {
      return std::size_t(std::find_if(ids_begin, ids_end, [&](const auto& x) { return id_of(x) == id; }) - ids_begin);
    };
    if (after_anchor) return std::min(find(anchor) + 1, n);
    if (tab->before) return find(*tab->before);
    return n;
  };
  if (auto* t = std::get_if<Tabs>(&leaf.kind)) {
    const std::size_t pos = position(t->panels.begin(), t->panels.end(), [](const PanelId& p) -> std::string_view { return p; });
    t->panels.insert(t->panels.begin() + std::ptrdiff_t(pos), std::move(entry.panel));
    // The inserted tab becomes the active one. A stack has no active index, so there the entry's
    // own `open` flag decides.
    t->active = pos;
    return true;
  }
  auto& entries = std::get<Stack>(leaf.kind).entries;
  const std::size_t pos =
      position(entries.begin(), entries.end(), [](const StackEntry& e) -> std::string_view { return e.panel; });
  entries.insert(entries.begin() + std::ptrdiff_t(pos), std::move(entry));
  return true;
}

bool activate(Node& root, std::string_view panel) {
  const Node* found = nullptr;
  walk_leaves(root, [&](const Node& leaf, const SplitPath&) {
    if (leaf_holds(leaf, panel)) found = &leaf;
    return !found;
  });
  if (!found) return false;
  Node& leaf = const_cast<Node&>(*found);
  // In tabs, activating selects one panel and hides the others; in a stack it opens the entry and
  // leaves its neighbours as they are.
  if (auto* t = std::get_if<Tabs>(&leaf.kind)) {
    t->active = std::size_t(std::find(t->panels.begin(), t->panels.end(), panel) - t->panels.begin());
    return true;
  }
  stack_entry_mut(leaf, panel)->open = true;
  return true;
}

StackEntry* stack_entry_mut(Node& root, std::string_view panel) {
  StackEntry* out = nullptr;
  walk_leaves(root, [&](const Node& leaf, const SplitPath&) {
    if (const auto* s = std::get_if<Stack>(&leaf.kind))
      for (const StackEntry& e : s->entries)
        if (e.panel == panel) out = const_cast<StackEntry*>(&e);
    return !out;
  });
  return out;
}

}  // namespace detail

// [SECTION] Entry points

namespace {

using Checked = std::expected<void, DockError>;

// True for an empty list, which is what lets `CloseOthers` pass when the panel has no neighbours.
bool all_of(const std::vector<PanelId>& panels, const PermissionFn& f, bool Permissions::* flag) {
  return std::all_of(panels.begin(), panels.end(), [&](const PanelId& p) { return f(p).*flag; });
}

// What the placement asks of its anchor: tabs need `tab_target`, side splits `split_target`.
bool anchor_allows(std::string_view anchor, const Placement& placement, const PermissionFn& f) {
  if (std::holds_alternative<Placement::Tab>(placement.kind)) return f(anchor).tab_target;
  // The zone decides which right is needed: a drop on the centre joins the anchor's tabs, every
  // other zone splits its frame. Group, column and edge placements ask nothing of the anchor.
  if (const auto* s = std::get_if<Placement::Split>(&placement.kind))
    return s->zone == Zone::center ? f(anchor).tab_target : f(anchor).split_target;
  if (std::holds_alternative<Placement::SplitSized>(placement.kind)) return f(anchor).split_target;
  return true;
}

Checked refuse() { return std::unexpected(DockError::not_permitted); }
Checked allow_if(bool ok) { return ok ? Checked{} : refuse(); }

// Holds the untouched layout by const reference, so permissions are judged on the state before the
// edit.
struct Permitted {
  const Layout& l;
  const PermissionFn& f;

  Checked unit(const PanelId& panel, Unit u, const Target& to) {
    auto members = l.members(panel, u);
    if (!members) return std::unexpected(members.error());
    // One member that may not move holds back the whole unit, whatever the target is.
    if (!all_of(*members, f, &Permissions::movable)) return refuse();
    if (const auto* at = std::get_if<Target::At>(&to.kind)) {
      // An anchor inside the moving unit needs no right of its own, because `move_unit` treats
      // that case as no change.
      if (std::find(members->begin(), members->end(), at->anchor) == members->end())
        return allow_if(anchor_allows(at->anchor, at->placement, f));
      return {};
    }
    if (std::holds_alternative<Target::Float>(to.kind)) return allow_if(all_of(*members, f, &Permissions::floatable));
    return {};
  }

  Checked all(const PanelId& panel, Unit u, bool Permissions::* flag) {
    auto members = l.members(panel, u);
    if (!members) return std::unexpected(members.error());
    return allow_if(all_of(*members, f, flag));
  }

  Checked operator()(const Action::Move& a) {
    return allow_if(f(a.panel).movable && anchor_allows(a.anchor, a.placement, f));
  }
  Checked operator()(const Action::OpenAt& a) {
    // `movable` is asked only if the panel is already present, since the action is then a move. A
    // new panel needs just the anchor's consent.
    return allow_if((!l.contains(a.panel) || f(a.panel).movable) && anchor_allows(a.anchor, a.placement, f));
  }
  Checked operator()(const Action::Open& a) { return allow_if(!a.anchor || f(*a.anchor).tab_target); }
  Checked operator()(const Action::Float& a) {
    const Permissions p = f(a.panel);
    return allow_if(p.floatable && p.movable);
  }
  Checked operator()(const Action::Close& a) { return allow_if(f(a.panel).closable); }
  Checked operator()(const Action::MoveFloating& a) {
    if (!f(a.panel).movable) return refuse();
    for (const Floating& w : l.floating)
      if (w.contains(a.panel)) {
        // The whole window moves with the panel, so a fixed panel anywhere in it refuses the move.
        // If no window holds the panel this passes, and the edit itself reports the error.
        for (const std::string_view p : w.panels())
          if (f(p).fixed()) return refuse();
        break;
      }
    return {};
  }
  Checked operator()(const Action::MoveGroup& a) { return unit(a.panel, Unit::group, a.to); }
  Checked operator()(const Action::MoveColumn& a) { return unit(a.panel, Unit::column, a.to); }
  Checked operator()(const Action::MoveWindow& a) { return unit(a.panel, Unit::window, a.to); }
  Checked operator()(const Action::MovePanel& a) {
    if (!f(a.panel).movable) return refuse();
    if (const auto* at = std::get_if<Target::At>(&a.to.kind)) return allow_if(anchor_allows(at->anchor, at->placement, f));
    if (std::holds_alternative<Target::Float>(a.to.kind)) return allow_if(f(a.panel).floatable);
    return {};
  }
  Checked operator()(const Action::CloseGroup& a) { return all(a.panel, Unit::group, &Permissions::closable); }
  Checked operator()(const Action::CloseWindow& a) { return all(a.panel, Unit::window, &Permissions::closable); }
  Checked operator()(const Action::CloseOthers& a) {
    auto members = l.members(a.panel, Unit::group);
    if (!members) return std::unexpected(members.error());
    // The named panel stays open, so its own `closable` flag must not count.
    std::erase(*members, a.panel);
    return allow_if(all_of(*members, f, &Permissions::closable));
  }
  Checked operator()(const Action::SetNative& a) {
    // Giving up the native rectangle is free; setting one needs every panel of the window to be
    // floatable.
    if (!a.rect) return {};
    return all(a.panel, Unit::window, &Permissions::floatable);
  }
  // Kinds without an overload above, such as resizing, activating or minimizing, need no
  // permission. A new action kind also lands here silently, so one that needs a right must get its
  // own overload.
  template <class A>
  Checked operator()(const A&) {
    return {};
  }
};

// 2. The anchor an `Open` without one takes, as an `OpenAt`.
std::expected<std::optional<Action>, DockError> default_open(const Layout& l, const Action::Open& open,
                                                             const PermissionFn& f) {
  // An empty result leaves the action as it is: it has an anchor, the main tree is empty, or the
  // panel is already open and will only be activated.
  if (open.anchor || !l.root || l.contains(open.panel)) return std::nullopt;
  const auto all = l.panels();
  const auto map = l.places();
  const auto open_in_dock = [&](std::string_view p, bool end_only) {
    const auto at = map.find(p);
    if (at == map.end() || !std::holds_alternative<Place::Dock>(at->second.kind)) return false;
    const auto& d = std::get<Place::Dock>(at->second.kind);
    const Node* node = follow(*l.root, d.path);
    const auto* dock = node ? std::get_if<Dock>(&node->kind) : nullptr;
    if (!dock || (end_only && dock->side != Side::end)) return false;
    const Column* c = l.column(at->second);
    const Group* g = l.group(at->second);
    // The new tab should be visible at once, so iconic columns and minimized groups are passed
    // over. The anchor's `tab_target` is tested here because the chosen action skips the later
    // permission check.
    return c && g && !c->iconic && !g->minimized && f(p).tab_target;
  };
  const auto at = [&](std::string_view anchor, Placement placement) -> std::optional<Action> {
    return Action(Action::OpenAt{open.panel, PanelId(anchor), std::move(placement)});
  };
  // Docks on the end side are tried first, then docks on any side; within a pass the first panel
  // in layout order wins.
  for (const bool end_only : {true, false})
    for (const std::string_view p : all)
      if (open_in_dock(p, end_only)) return at(p, Placement::Tab{});
  // With no suitable dock the panel goes to the right edge, anchored at the first panel that is
  // not fixed, or at the very first if all are fixed.
  for (const std::string_view p : all)
    if (!f(p).fixed()) return at(p, Placement::Edge{Zone::right});
  if (!all.empty()) return at(all.front(), Placement::Edge{Zone::right});
  return std::unexpected(DockError::missing_destination);
}

}  // namespace

namespace {

// The edited copy travels with the ids its action closes, so a commit can return the ids and a
// trial can ignore them.
struct Applied {
  Layout layout;
  std::vector<PanelId> closed;
};

// Steps 1 to 6 on one copy of `l`, which step 7 commits (or a trial hands back).
std::expected<Applied, DockError> applied(const Layout& l, Action action, const PermissionFn& permissions) {
  // 1.
  if (auto valid = l.validate(); !valid) return std::unexpected(valid.error());
  // 2.
  bool checked = false;
  if (const auto* open = std::get_if<Action::Open>(&action.kind)) {
    auto chosen = default_open(l, *open, permissions);
    if (!chosen) return std::unexpected(chosen.error());
    if (*chosen) {
      action = std::move(**chosen);
      // The anchor was picked with the permissions in view, so the check in step 3 is not repeated
      // for it.
      checked = true;
    }
  }
  // 3.
  if (!checked)
    if (auto ok = std::visit(Permitted{l, permissions}, action.kind); !ok) return std::unexpected(ok.error());
  // 4.
  auto closed = l.closed_by(action);
  // The closed ids have to be worked out before step 5, which moves the action away and removes
  // the panels from the copy.
  if (!closed) return std::unexpected(closed.error());
  // 5.
  Applied out{l, std::move(*closed)};
  // Captures `permissions` by reference, which is enough because the predicate is used only during
  // the call below.
  const PanelTest fixed = [&](std::string_view p) { return permissions(p).fixed(); };
  if (auto r = detail::apply_inner(out.layout, std::move(action), fixed); !r) return std::unexpected(r.error());
  // 6.
  if (auto valid = out.layout.validate(); !valid) return std::unexpected(valid.error());
  return out;
}

}  // namespace

// Nothing is assigned to the layout until every step has succeeded, so after an error it is
// unchanged.
std::expected<std::vector<PanelId>, DockError> Layout::apply_with_permissions(Action action,
                                                                              const PermissionFn& permissions) {
  auto r = applied(*this, std::move(action), permissions);
  if (!r) return std::unexpected(r.error());
  // 7.
  *this = std::move(r->layout);
  return std::move(r->closed);
}

// Runs the same steps as a real apply, so a preview is accepted or refused exactly as the commit
// would be.
std::expected<Layout, DockError> trial_apply(const Layout& layout, Action action, const PermissionFn& permissions) {
  auto r = applied(layout, std::move(action), permissions);
  if (!r) return std::unexpected(r.error());
  return std::move(r->layout);
}

// Every panel gets default-constructed `Permissions`, so the checks still run and their outcome
// follows from those defaults.
std::expected<std::vector<PanelId>, DockError> Layout::apply(Action action) {
  return apply_with_permissions(std::move(action), [](std::string_view) { return Permissions{}; });
}

}  // namespace vt::ui::docking
