// Restoring a closed panel: the geometry checks, the restore unit and the six ways back.
#include "ui/docking/restore.h"

#include <unordered_set>
#include <utility>

#include "ui/docking/apply.h"
#include "ui/docking/edits.h"
#include "ui/docking/edits_internal.h"

namespace vt::ui::docking {
namespace detail {
namespace {

using IdSet = std::unordered_set<std::string_view>;

// Every tree of the layout in search order: the main tree, then each window's.
template <class F>
bool first_tree(Layout& layout, F&& f) {
  // The search ends at the first tree for which `f` returns true. An `f` that returns false
  // throughout visits them all.
  if (layout.root && f(*layout.root)) return true;
  for (Floating& w : layout.floating)
    if (f(w.root)) return true;
  return false;
}

// A `Stack` with one entry does not count, nor does a group that holds the panel together with
// others.
bool lone_tab(const Node& node, std::string_view panel) {
  const auto* t = std::get_if<Tabs>(&node.kind);
  return t && t->panels.size() == 1 && t->panels[0] == panel;
}

struct Count {
  std::size_t panels = 0;
  bool all_in = true;
};

// How many panels the subtree holds and whether all are in `set`; recursion is bounded by the
// depth of a validated layout.
Count count_in(const Node& node, const IdSet& set) {
  if (const auto* s = std::get_if<Split>(&node.kind)) {
    const Count a = count_in(*s->first, set);
    const Count b = count_in(*s->second, set);
    return {a.panels + b.panels, a.all_in && b.all_in};
  }
  std::vector<PanelId> members;
  // An empty leaf yields zero panels with `all_in` true, so it leaves the result of the split
  // above unchanged.
  node_members(node, members);
  Count c{members.size(), true};
  for (const PanelId& p : members) c.all_in = c.all_in && set.contains(p);
  return c;
}

// Pre-order: the node before its children, `first` before `second`.
Node* subtree_of(Node& node, const IdSet& set) {
  // Panel ids are distinct in a valid layout, so a subtree of set members only matches exactly
  // when it holds as many, and none of its parts can; one holding another panel may contain one.
  const Count c = count_in(node, set);
  // For a set of a, b and c, a split of just a and b stops here with 2 of 3. A split that also
  // holds x goes on into its halves.
  if (c.all_in) return c.panels == set.size() ? &node : nullptr;
  if (auto* s = std::get_if<Split>(&node.kind)) {
    if (Node* n = subtree_of(*s->first, set)) return n;
    return subtree_of(*s->second, set);
  }
  // A leaf that mixes members with other panels is not taken apart to make a match.
  return nullptr;
}

// Gives the size to the split right above the panel, provided the panel is alone in its group. If
// it shares a group, false comes back and no size changes.
bool parent_size(Node& node, std::string_view panel, SplitSize size) {
  auto* s = std::get_if<Split>(&node.kind);
  if (!s) return false;
  if (lone_tab(*s->first, panel) || lone_tab(*s->second, panel)) {
    s->size = size;
    return true;
  }
  return parent_size(*s->first, panel, size) || parent_size(*s->second, panel, size);
}

void stack_kind(Node& node, std::string_view panel) {
  if (auto* s = std::get_if<Split>(&node.kind)) {
    stack_kind(*s->first, panel);
    stack_kind(*s->second, panel);
  } else if (lone_tab(node, panel)) {
    // The entry starts open and without a height; `Layout::restore` writes the stored values into
    // it afterwards.
    node = Stack{{StackEntry{PanelId(panel), true, std::nullopt}}};
  }
}

}  // namespace

// Puts the panel beside a whole subtree instead of a single panel. If it stood left of b and c,
// and these two still form a subtree, a new split takes their place with the panel first and the
// old subtree second. False means no subtree holds exactly these panels, and the layout is
// untouched.
bool restore_around_subtree(Layout& layout, std::string_view panel, const std::vector<PanelId>& sibling, Zone zone,
                            std::optional<SplitSize> size) {
  const IdSet set(sibling.begin(), sibling.end());
  return first_tree(layout, [&](Node& root) {
    Node* t = subtree_of(root, set);
    if (!t) return false;
    Node leaf = tabs({PanelId(panel)});
    // Moved out first, because `*t` is about to become the parent of its own old content.
    Node old = std::move(*t);
    const bool leaf_first = zone == Zone::left || zone == Zone::top;
    *t = Split(zone_axis(zone), size.value_or(SplitSize::ratio(0.5f)), leaf_first ? std::move(leaf) : std::move(old),
               leaf_first ? std::move(old) : std::move(leaf));
    return true;
  });
}

bool restore_parent_size(Layout& layout, std::string_view panel, SplitSize size) {
  return first_tree(layout, [&](Node& root) { return parent_size(root, panel, size); });
}

void restore_stack_kind(Layout& layout, std::string_view panel) {
  // Returning false on purpose keeps the search going, so every tree is covered.
  first_tree(layout, [&](Node& root) {
    stack_kind(root, panel);
    return false;
  });
}

}  // namespace detail

namespace {

using Result = std::expected<void, DockError>;

bool never(std::string_view) { return false; }

bool valid_stored_width(const std::optional<float>& w) { return !w || valid_column_width(*w); }

// 3. The stored sizes, heights and widths.
bool valid_stored(const Location& l) {
  if (l.size && !valid_size(*l.size)) return false;
  if (l.stack && !valid_height(l.stack->height)) return false;
  if (l.group) {
    if (!valid_height(l.group->height)) return false;
    if (const auto& c = l.group->column; c && !(valid_column_width(c->width) && valid_stored_width(c->iconic_width)))
      return false;
  }
  return true;
}

// 5.
Moving restore_unit(std::string_view panel, const Location& l) {
  // The unit is a group of one panel. Without stored group data it keeps a height of 0 and is not
  // minimized; the column fields are filled only if the location has a column.
  Group g{{PanelId(panel)}, 0, false, std::nullopt};
  if (l.group) {
    g.height = l.group->height;
    g.minimized = l.group->minimized;
  }
  Moving m = Moving::group(std::move(g));
  if (l.group && l.group->column) {
    m.width = l.group->column->width;
    m.iconic = l.group->column->iconic;
    m.iconic_width = l.group->column->iconic_width;
  }
  return m;
}

bool in_a_window(const Layout& layout, std::string_view panel) {
  for (const Floating& w : layout.floating)
    if (w.contains(panel)) return true;
  return false;
}

// 6.5: beside the anchor.
Result beside_anchor(Layout& copy, std::string_view panel, const Location& l) {
  // Reading the anchor unchecked is fine because `way_back` has dealt with every case without one
  // before it calls this.
  const PanelId& anchor = *l.anchor;
  if (!copy.contains(anchor)) return std::unexpected(DockError::missing_destination);
  const auto* split = std::get_if<Placement::Split>(&l.placement.kind);
  // A recorded sibling list is tried first. A list that is too long, repeats a panel or leaves out
  // the anchor is an error, while a correct list whose subtree no longer exists falls through to
  // opening beside the anchor alone.
  if (split && split->zone != Zone::center && !l.sibling.empty()) {
    if (l.sibling.size() > k_max_sibling) return std::unexpected(DockError::limit_exceeded);
    const std::unordered_set<std::string_view> distinct(l.sibling.begin(), l.sibling.end());
    if (distinct.size() != l.sibling.size() || !distinct.contains(anchor))
      return std::unexpected(DockError::unsupported_placement);
    if (detail::restore_around_subtree(copy, panel, l.sibling, split->zone, l.size)) return {};
  }
  Placement placement = l.placement;
  // The tab it stood in front of may since have left the anchor's group. The position is then
  // dropped, and the panel can still join the group.
  if (auto* tab = std::get_if<Placement::Tab>(&placement.kind); tab && tab->before && !copy.same_group(*tab->before, anchor))
    tab->before.reset();
  if (auto r = detail::apply_inner(copy, Action::OpenAt{PanelId(panel), anchor, std::move(placement)}, never); !r)
    return r;
  // The result is ignored because a panel that joined a group has no split of its own to size. The
  // path through `restore_around_subtree` has already used the size.
  if (l.size) (void)detail::restore_parent_size(copy, panel, *l.size);
  return {};
}

// 6.
Result way_back(Layout& copy, std::string_view panel, const Location& l) {
  // The cases are tried in order, and this one is first. A stored window rectangle is used unless
  // the anchor is now in a window, in which case the panel goes back to the anchor instead.
  if (l.floating && (!l.anchor || !in_a_window(copy, *l.anchor)))
    return detail::insert_moving(copy, restore_unit(panel, l), Target::Float{l.floating}, never);
  const bool column = l.group && l.group->column;
  if (!l.anchor && !column) {
    // With neither anchor nor column there is no place to return to, except in a layout without a
    // main tree, where the panel becomes the root.
    if (copy.root) return std::unexpected(DockError::missing_destination);
    copy.root = tabs({PanelId(panel)});
    return {};
  }
  if (!l.anchor) {
    const ColumnLocation& c = *l.group->column;
    const auto path = dock_path(copy, c.side);
    // If that side has no dock any more, a new one is made; otherwise the panel returns as the
    // first column of the existing dock.
    if (!path) return detail::insert_moving(copy, restore_unit(panel, l), Target::NewDock{c.side}, never);
    auto* dock = std::get_if<Dock>(&detail::follow_mut(*copy.root, *path)->kind);
    if (!dock) return std::unexpected(DockError::missing_destination);
    Moving unit = restore_unit(panel, l);
    dock->columns.insert(dock->columns.begin(), Column{std::move(unit.groups), c.width, c.iconic, c.iconic_width});
    return {};
  }
  if (std::holds_alternative<Placement::Group>(l.placement.kind) ||
      std::holds_alternative<Placement::Column>(l.placement.kind)) {
    if (!copy.contains(*l.anchor)) return std::unexpected(DockError::missing_destination);
    return detail::insert_moving(copy, restore_unit(panel, l), Target::At{*l.anchor, l.placement}, never);
  }
  return beside_anchor(copy, panel, l);
}

}  // namespace

// All changes go to a copy, which replaces the layout only after it passes `validate`, so a
// failure at any step leaves the layout as it was. The check at the start also gives the recursive
// searches a tree of bounded depth.
std::expected<void, DockError> Layout::restore(std::string_view panel, const Location& location) {
  if (auto r = validate(); !r) return r;
  if (contains(panel)) return std::unexpected(DockError::duplicate_panel);
  if (!valid_stored(location)) return std::unexpected(DockError::invalid_geometry);
  Layout copy = *this;
  if (location.floating && !valid_rect(*location.floating)) return std::unexpected(DockError::invalid_geometry);
  if (auto r = way_back(copy, panel, location); !r) return r;
  if (const auto& s = location.stack) {
    detail::restore_stack_kind(copy, panel);
    // The panel may now be a stack of its own or an entry in an existing one, in the main tree or
    // in a window. If it came back in a shared tab group, no entry is found and the stored open
    // state and height are dropped.
    StackEntry* e = nullptr;
    if (copy.root) e = detail::stack_entry_mut(*copy.root, panel);
    for (std::size_t i = 0; !e && i < copy.floating.size(); ++i) e = detail::stack_entry_mut(copy.floating[i].root, panel);
    if (e) {
      e->open = s->open;
      e->height = s->height;
    }
  }
  if (auto r = copy.validate(); !r) return r;
  *this = std::move(copy);
  return {};
}

}  // namespace vt::ui::docking
