/*
 * Answers where a panel sits in a layout, which panels share that spot, and how to describe the
 * spot so the panel can be put back. `place` searches the floating windows and then the main tree,
 * and yields a `Place` made of paths and indices. `node_of`, `column` and `group` turn a `Place`
 * back into a pointer, and the member, state and location queries build on them. A `Place`, and
 * the pointers and string views handed out, describe the layout as it is now, so they have to be
 * fetched again after a change.
 */
#include "ui/docking/places.h"

#include <algorithm>

#include "base/fault.h"
#include "ui/docking/walk_internal.h"

namespace vt::ui::docking {

namespace {

// Describes a panel's spot among its tab or stack neighbours. The anchor is the first other panel
// of the list, and `before` is the one that follows, left unset for the last. In [a, b, c], b gets
// anchor a and before c; a gets b for both. A panel alone in its list gets no anchor, which tells
// the callers to look further out.
template <class List, class Id>
std::optional<Location> group_location_by(const List& list, Id id_of, std::string_view panel) {
  const auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return id_of(e) == panel; });
  if (at == list.end()) return std::nullopt;
  Location out;
  for (const auto& e : list)
    if (id_of(e) != panel) {
      out.anchor = PanelId(id_of(e));
      break;
    }
  Placement::Tab tab;
  if (const auto next = std::next(at); next != list.end()) tab.before = PanelId(id_of(*next));
  out.placement = std::move(tab);
  return out;
}

std::string_view id_of_entry(const StackEntry& e) { return e.panel; }
std::string_view id_of_panel(const PanelId& p) { return p; }

Zone zone_of(SplitAxis axis, bool in_first) {
  if (axis == SplitAxis::horizontal) return in_first ? Zone::left : Zone::right;
  return in_first ? Zone::top : Zone::bottom;
}

// Finds the panel's leaf, then fills in what the leaf could not say on the way back up. A panel
// with leaf neighbours already has its anchor; one that is alone takes it from the nearest
// enclosing split whose other side has a panel. With Tabs[a] on the left and Tabs[b, c] on the
// right, a gets anchor b, zone left and sibling [b, c].
std::optional<Location> node_location_at(const Node& node, std::string_view panel, std::size_t depth) {
  VT_CHECK(depth <= k_max_depth, "docking tree deeper than the limit: it was not validated");
  // The case numbers are positions in the node's variant, so reordering its alternatives breaks
  // this switch. Anything but 1 to 3 goes on to `std::get<Split>`, which throws for another type.
  switch (node.kind.index()) {
    case 1: return group_location_by(std::get<Tabs>(node.kind).panels, id_of_panel, panel);
    case 2: {
      // 1.
      const auto& entries = std::get<Stack>(node.kind).entries;
      auto out = group_location_by(entries, id_of_entry, panel);
      if (!out) return out;
      // This search cannot fail: `group_location_by` has just found the panel in the same entries,
      // so `e` is dereferenced without a check.
      const auto e = std::find_if(entries.begin(), entries.end(), [&](const StackEntry& s) { return s.panel == panel; });
      out->stack = StackLocation{e->open, e->height};
      return out;
    }
    case 3: return std::nullopt;
    default: break;
  }
  // 4.
  const Split& split = std::get<Split>(node.kind);
  bool in_first = true;
  std::optional<Location> out;
  if (split.first) out = node_location_at(*split.first, panel, depth + 1);
  if (!out && split.second) {
    out = node_location_at(*split.second, panel, depth + 1);
    in_first = false;
  }
  // An anchor set deeper in the tree is the closer one, so outer splits leave it alone.
  if (!out || out->anchor) return out;
  const Node* other = in_first ? split.second.get() : split.first.get();
  if (!other) return out;
  const auto first = first_panel(*other);
  // A sibling without panels offers no anchor. The result goes up unchanged, and the next split
  // out tries its own other side.
  if (!first) return out;
  out->anchor = PanelId(*first);
  out->placement = Placement::Split{zone_of(split.axis, in_first)};
  out->size = split.size;
  out->sibling.clear();
  node_members(*other, out->sibling);
  return out;
}

const Dock* dock_at(const std::optional<Node>& root, const SplitPath& path) {
  if (!root) return nullptr;
  const Node* node = follow(*root, path);
  return node ? std::get_if<Dock>(&node->kind) : nullptr;
}

// Checks the index as well as the contents, so callers can pass a neighbour's index that may lie
// past the end.
bool has_panels(const std::vector<Group>& groups, std::size_t i) { return i < groups.size() && !groups[i].panels.empty(); }

std::vector<PanelId> owned(std::span<const std::string_view> ids) { return {ids.begin(), ids.end()}; }

}  // namespace

// [SECTION] Tree walks

std::vector<std::pair<const Node*, SplitPath>> leaves(const Node& root) {
  // The node pointers refer into `root` and hold only while that tree is neither changed nor
  // destroyed.
  std::vector<std::pair<const Node*, SplitPath>> out;
  walk_leaves(root, [&](const Node& leaf, const SplitPath& path) {
    out.emplace_back(&leaf, path);
    return true;
  });
  return out;
}

// A `Dock` leaf answers false even when it holds the panel; `Layout::place` searches its columns
// itself.
bool leaf_holds(const Node& node, std::string_view panel) {
  if (const auto* t = std::get_if<Tabs>(&node.kind))
    return std::find(t->panels.begin(), t->panels.end(), panel) != t->panels.end();
  if (const auto* s = std::get_if<Stack>(&node.kind))
    return std::any_of(s->entries.begin(), s->entries.end(), [&](const StackEntry& e) { return e.panel == panel; });
  return false;
}

std::vector<std::string_view> tree_panels(const Node& root) {
  std::vector<std::string_view> out;
  append_tree_panels(root, out, k_max_panels);
  return out;
}

// Only the first leaf is looked at, since the callback stops the walk at once. The result is empty
// when that leaf is a `Dock`, an empty stack, or tabs whose active index is out of range. For a
// stack it is the first entry, open or not.
std::optional<std::string_view> first_active(const Node& root) {
  std::optional<std::string_view> out;
  walk_leaves(root, [&](const Node& leaf, const SplitPath&) {
    if (const auto* t = std::get_if<Tabs>(&leaf.kind); t && t->active < t->panels.size())
      out = t->panels[t->active];
    else if (const auto* s = std::get_if<Stack>(&leaf.kind); s && !s->entries.empty())
      out = s->entries.front().panel;
    return false;
  });
  return out;
}

// [SECTION] Location building blocks

std::optional<Location> group_location(std::span<const PanelId> list, std::string_view panel) {
  return group_location_by(list, id_of_panel, panel);
}

std::optional<Location> node_location(const Node& root, std::string_view panel) {
  return node_location_at(root, panel, 0);
}

// Leaves that yield no panel are passed over, because the outer callback stops only once `out` is
// set.
std::optional<std::string_view> first_panel(const Node& root) {
  std::optional<std::string_view> out;
  walk_leaves(root, [&](const Node& leaf, const SplitPath&) {
    for_each_leaf_panel(leaf, [&](std::string_view p) {
      out = p;
      return false;
    });
    return !out;
  });
  return out;
}

// Appends to `out` without clearing it, so a caller that wants only this subtree empties it first.
// The ids are copies and outlive the tree.
void node_members(const Node& root, std::vector<PanelId>& out) {
  walk_leaves(root, [&](const Node& leaf, const SplitPath&) {
    return for_each_leaf_panel(leaf, [&](std::string_view p) {
      out.emplace_back(p);
      return true;
    });
  });
}

// [SECTION] Places

std::optional<Place> Layout::place(std::string_view panel) const {
  std::optional<Place> out;
  // 1.
  const std::size_t windows = std::min(floating.size(), k_max_floating);
  for (std::size_t w = 0; w < windows && !out; ++w)
    walk_leaves(floating[w].root, [&](const Node& leaf, const SplitPath& path) {
      if (leaf_holds(leaf, panel)) out = Place::Floating{w, path};
      return !out;
    });
  // A panel found in a floating window is never looked up in the main tree, so the floating place
  // wins if an id occurs in both.
  if (out || !root) return out;
  // 2.
  walk_leaves(*root, [&](const Node& leaf, const SplitPath& path) {
    if (const auto* dock = std::get_if<Dock>(&leaf.kind)) {
      for (std::size_t c = 0; c < dock->columns.size() && !out; ++c) {
        const auto& groups = dock->columns[c].groups;
        for (std::size_t g = 0; g < groups.size() && !out; ++g)
          if (std::find(groups[g].panels.begin(), groups[g].panels.end(), panel) != groups[g].panels.end())
            out = Place::Dock{path, c, g};
      }
    } else if (leaf_holds(leaf, panel)) {
      out = Place::Main{path};
    }
    return !out;
  });
  return out;
}

// Does in one pass what `place` does for a single panel. Both visit windows before the main tree,
// and `try_emplace` keeps the first entry for a repeated id, so both give the same answer. The
// keys are views of ids stored in the layout and dangle once those are changed or removed.
std::unordered_map<std::string_view, Place> Layout::places() const {
  std::unordered_map<std::string_view, Place> out;
  const auto add_leaf = [&](const Node& leaf, const Place& at) {
    for_each_leaf_panel(leaf, [&](std::string_view p) {
      out.try_emplace(p, at);
      return true;
    });
  };
  const std::size_t windows = std::min(floating.size(), k_max_floating);
  for (std::size_t w = 0; w < windows; ++w)
    walk_leaves(floating[w].root, [&](const Node& leaf, const SplitPath& path) {
      if (!std::holds_alternative<Dock>(leaf.kind)) add_leaf(leaf, Place::Floating{w, path});
      return true;
    });
  if (!root) return out;
  walk_leaves(*root, [&](const Node& leaf, const SplitPath& path) {
    const auto* dock = std::get_if<Dock>(&leaf.kind);
    if (!dock) {
      add_leaf(leaf, Place::Main{path});
      return true;
    }
    for (std::size_t c = 0; c < dock->columns.size(); ++c) {
      const auto& groups = dock->columns[c].groups;
      for (std::size_t g = 0; g < groups.size(); ++g) {
        // All panels of a group get an equal `Place`; `move_targets` relies on that to recognise
        // panels that already sit together.
        const Place at = Place::Dock{path, c, g};
        for (const PanelId& p : groups[g].panels) out.try_emplace(p, at);
      }
    }
    return true;
  });
  return out;
}

// A docked place gives null here, because its path leads to the whole dock; use `column` or
// `group` for those.
const Node* Layout::node_of(const Place& place) const {
  if (const auto* m = std::get_if<Place::Main>(&place.kind)) return root ? follow(*root, m->path) : nullptr;
  if (const auto* f = std::get_if<Place::Floating>(&place.kind))
    return f->window < floating.size() ? follow(floating[f->window].root, f->path) : nullptr;
  return nullptr;
}

// Position within the panel's own group, tab list or stack. Empty when the place leads nowhere or
// the panel is not there, as can happen with a place taken before a change.
std::optional<std::size_t> Layout::index_in(const Place& place, std::string_view panel) const {
  const auto position = [&](const std::vector<PanelId>& list) -> std::optional<std::size_t> {
    const auto at = std::find(list.begin(), list.end(), panel);
    if (at == list.end()) return std::nullopt;
    return std::size_t(at - list.begin());
  };
  if (std::holds_alternative<Place::Dock>(place.kind)) {
    const Group* g = group(place);
    return g ? position(g->panels) : std::nullopt;
  }
  const Node* node = node_of(place);
  if (!node) return std::nullopt;
  if (const auto* t = std::get_if<Tabs>(&node->kind)) return position(t->panels);
  if (const auto* s = std::get_if<Stack>(&node->kind)) {
    const auto at = std::find_if(s->entries.begin(), s->entries.end(), [&](const StackEntry& e) { return e.panel == panel; });
    if (at != s->entries.end()) return std::size_t(at - s->entries.begin());
  }
  return std::nullopt;
}

// Each step is checked, so a place that no longer fits gives null. One whose indices still fit
// after a change may name a different column.
const Column* Layout::column(const Place& place) const {
  const auto* d = std::get_if<Place::Dock>(&place.kind);
  if (!d) return nullptr;
  const Dock* dock = dock_at(root, d->path);
  if (!dock || d->column >= dock->columns.size()) return nullptr;
  return &dock->columns[d->column];
}

const Group* Layout::group(const Place& place) const {
  const Column* c = column(place);
  if (!c) return nullptr;
  // `std::get` cannot throw here: `column` returns a pointer only for a docked place.
  const std::size_t g = std::get<Place::Dock>(place.kind).group;
  return g < c->groups.size() ? &c->groups[g] : nullptr;
}

// Casting const away is allowed because this method is itself not const, so the group is reached
// through a modifiable layout. It spares a second copy of the lookup.
Group* Layout::group_mut(const Place& place) { return const_cast<Group*>(std::as_const(*this).group(place)); }

Column* Layout::column_mut(const Place& place) { return const_cast<Column*>(std::as_const(*this).column(place)); }

// Compares whole places, so two panels of one stack count as together, although `members` treats
// each stack entry as a group of its own. An absent panel gives false, even when compared with
// itself.
bool Layout::same_group(std::string_view a, std::string_view b) const {
  const auto pa = place(a);
  if (!pa) return false;
  const auto pb = place(b);
  return pb && *pa == *pb;
}

// Tells a panel that is nowhere (`missing_panel`) from one that exists outside a dock
// (`unsupported_placement`). The pointer refers into the layout and does not survive a change to
// the column list.
std::expected<Column*, DockError> Layout::column_of(std::string_view panel) {
  const auto at = place(panel);
  if (!at) return std::unexpected(DockError::missing_panel);
  Column* c = column_mut(*at);
  if (!c) return std::unexpected(DockError::unsupported_placement);
  return c;
}

// [SECTION] Members and state

std::expected<std::vector<PanelId>, DockError> Layout::members(std::string_view panel, Unit unit) const {
  // 1.
  const auto at = place(panel);
  if (!at) return std::unexpected(DockError::missing_panel);
  const bool in_dock = std::holds_alternative<Place::Dock>(at->kind);
  switch (unit) {
    case Unit::column: {
      // 2.
      if (!in_dock) return std::unexpected(DockError::unsupported_placement);
      const Column* c = column(*at);
      if (!c) return std::unexpected(DockError::missing_panel);
      std::vector<PanelId> out;
      // Joins the groups in column order, with the tabs of each in their own order, minimised
      // groups included.
      for (const Group& g : c->groups) out.insert(out.end(), g.panels.begin(), g.panels.end());
      return out;
    }
    case Unit::window: {
      // 3.
      const auto* f = std::get_if<Place::Floating>(&at->kind);
      if (!f) return std::unexpected(DockError::unsupported_placement);
      if (f->window >= floating.size()) return std::unexpected(DockError::missing_panel);
      return owned(tree_panels(floating[f->window].root));
    }
    case Unit::group: break;
  }
  // 4.
  if (in_dock) {
    const Group* g = group(*at);
    if (!g) return std::unexpected(DockError::missing_panel);
    return g->panels;
  }
  const Node* node = node_of(*at);
  if (!node) return std::unexpected(DockError::missing_panel);
  if (const auto* t = std::get_if<Tabs>(&node->kind)) return t->panels;
  // A stack entry forms a group by itself, so closing the group of one entry leaves the others in
  // place.
  if (std::holds_alternative<Stack>(node->kind)) return std::vector<PanelId>{PanelId(panel)};
  return std::unexpected(DockError::missing_panel);
}

PanelState Layout::panel_state(std::string_view panel) const {
  // 1.
  const auto at = place(panel);
  if (!at) return PanelState::absent;
  if (const auto* d = std::get_if<Place::Dock>(&at->kind)) {
    // 4.
    const Column* c = column(*at);
    if (!c || d->group >= c->groups.size()) return PanelState::hidden;
    const Group& g = c->groups[d->group];
    // The index is compared with the size before it is used, so an active index out of range hides
    // every panel of the group instead of reading past the end.
    if (g.minimized || g.active >= g.panels.size() || g.panels[g.active] != panel) return PanelState::hidden;
    return c->iconic ? PanelState::hidden : PanelState::showing;
  }
  // 2.
  if (const auto* f = std::get_if<Place::Floating>(&at->kind); f && f->window < floating.size() && floating[f->window].minimized)
    return PanelState::hidden;
  // 3.
  const Node* node = node_of(*at);
  if (!node) return PanelState::hidden;
  if (const auto* s = std::get_if<Stack>(&node->kind)) {
    const auto e = std::find_if(s->entries.begin(), s->entries.end(), [&](const StackEntry& x) { return x.panel == panel; });
    // Stack entries open independently, so several can be showing at once; in tabs only the active
    // one can.
    return e != s->entries.end() && e->open ? PanelState::showing : PanelState::hidden;
  }
  if (const auto* t = std::get_if<Tabs>(&node->kind))
    return t->active < t->panels.size() && t->panels[t->active] == panel ? PanelState::showing : PanelState::hidden;
  return PanelState::hidden;
}

std::vector<std::string_view> Layout::move_targets(std::string_view panel,
                                                   const std::function<bool(std::string_view)>& accept) const {
  std::vector<std::string_view> out;
  const auto all = panels();
  const auto map = places();
  const auto own = map.find(panel);
  for (const std::string_view q : all) {
    if (q == panel) continue;
    // Panels in the same place as `panel` are left out, since it is already there. When `panel` is
    // not in the layout, every other panel is put to `accept`.
    if (own != map.end()) {
      const auto theirs = map.find(q);
      if (theirs != map.end() && theirs->second == own->second) continue;
    }
    if (accept(q)) out.push_back(q);
  }
  return out;
}

// [SECTION] Locations

std::expected<Location, DockError> Layout::location(std::string_view panel) const {
  // 1.
  if (auto valid = validate(); !valid) return std::unexpected(valid.error());
  // 2.
  const auto at = place(panel);
  if (!at) return std::unexpected(DockError::missing_panel);
  // 3.
  if (std::holds_alternative<Place::Main>(at->kind)) {
    // `root` can be dereferenced because `place` returns a `Place::Main` only after walking it.
    auto out = node_location(*root, panel);
    if (!out) return std::unexpected(DockError::missing_panel);
    return std::move(*out);
  }
  // 4.
  if (const auto* f = std::get_if<Place::Floating>(&at->kind)) {
    if (f->window >= floating.size()) return std::unexpected(DockError::missing_panel);
    auto out = node_location(floating[f->window].root, panel);
    if (!out) return std::unexpected(DockError::missing_panel);
    // Recorded even when the panel is alone in its window; it then has no anchor, and the
    // rectangle is what tells where it was.
    out->floating = floating[f->window].rect;
    return std::move(*out);
  }
  // 5.
  const auto& d = std::get<Place::Dock>(at->kind);
  const Dock* dock = dock_at(root, d.path);
  if (!dock || d.column >= dock->columns.size() || d.group >= dock->columns[d.column].groups.size())
    return std::unexpected(DockError::missing_panel);
  const Column& c = dock->columns[d.column];
  const Group& g = c.groups[d.group];
  auto out = group_location(g.panels, panel);
  if (!out) return std::unexpected(DockError::missing_panel);
  // Set before the search for an anchor, so the sizes and the minimised and iconic states are kept
  // whichever branch below applies, or none.
  out->group = GroupLocation{g.minimized, g.height, ColumnLocation{dock->side, c.width, c.iconic, c.iconic_width}};
  if (out->anchor) return std::move(*out);
  const auto& columns = dock->columns;
  // `front` needs a group with panels, so each use below comes after a `has_panels` test.
  const auto first_of = [](const Group& group) { return group.panels.front(); };
  // The panel is alone in its group, so a neighbour serves as anchor: the next group, else the
  // previous one. The flag is false when the anchor follows the panel and true when it precedes
  // it.
  if (has_panels(c.groups, d.group + 1)) {
    // 5.1
    out->anchor = first_of(c.groups[d.group + 1]);
    out->placement = Placement::Group{false, std::nullopt};
  } else if (d.group > 0 && has_panels(c.groups, d.group - 1)) {
    // 5.2
    out->anchor = first_of(c.groups[d.group - 1]);
    out->placement = Placement::Group{true, std::nullopt};
  } else if (c.groups.size() == 1) {
    // 5.3
    if (d.column + 1 < columns.size() && has_panels(columns[d.column + 1].groups, 0)) {
      out->anchor = first_of(columns[d.column + 1].groups[0]);
      out->placement = Placement::Column{false};
    } else if (d.column > 0 && has_panels(columns[d.column - 1].groups, 0)) {
      out->anchor = first_of(columns[d.column - 1].groups[0]);
      out->placement = Placement::Column{true};
    }
  }
  return std::move(*out);
}

std::expected<std::vector<PanelId>, DockError> Layout::closed_by(const Action& action) const {
  return std::visit(
      [&](const auto& a) -> std::expected<std::vector<PanelId>, DockError> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, Action::Close>) {
          // Not looked up, so the panel is listed even if it is absent; the group and window cases
          // report `missing_panel` instead.
          return std::vector<PanelId>{a.panel};
        } else if constexpr (std::is_same_v<A, Action::CloseGroup>) {
          return members(a.panel, Unit::group);
        } else if constexpr (std::is_same_v<A, Action::CloseWindow>) {
          return members(a.panel, Unit::window);
        } else if constexpr (std::is_same_v<A, Action::CloseOthers>) {
          auto out = members(a.panel, Unit::group);
          // Only a successful result is trimmed; an error passes through. A stack entry or a lone
          // tab leaves an empty list.
          if (out) std::erase(*out, a.panel);
          return out;
        } else {
          return std::vector<PanelId>{};
        }
      },
      action.kind);
}

}  // namespace vt::ui::docking
