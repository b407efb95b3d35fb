/*
 * Takes a copy of the docking layout and remembered panel places, lets a command change it, and
 * writes it back with every dependent panel reference brought into line. `begin` sorts the
 * hidden-panel map into memories of closed panels and places of floating ones; `dock_back` and
 * `dock_group_back` use those places, and `apply` runs each model action. `commit` compares the
 * focused panel's place in the old and new layouts, stores the result, then settles the current,
 * raised and flyout panels. `set_iconic` works on its own layout copy without a transaction. The
 * order inside `commit` matters, because later steps read what earlier ones stored.
 */
#include "app-ui/panels/docking/transaction.h"

#include "base/json.h"

#include <algorithm>
#include <unordered_set>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/docking/content.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/kit/panel_registry.h"
#include "ui/docking/json.h"

namespace vt::app_ui::panel_docking {
namespace dk = ui::docking;
namespace {

using Ids = std::unordered_set<std::string_view>;

// The set holds views, not copies, so it is usable only while the layout's windows stay unchanged.
Ids floating_ids(const dk::Layout& layout) {
  Ids out;
  for (const dk::Floating& w : layout.floating)
    for (std::string_view p : w.panels()) out.insert(p);
  return out;
}

// Looks at the main tree alone: a panel in a floating window answers false, and so does a layout
// without a root.
bool main_tree_holds(const dk::Layout& layout, std::string_view panel) {
  if (!layout.root) return false;
  const std::vector<std::string_view> panels = dk::tree_panels(*layout.root);
  return std::ranges::find(panels, panel) != panels.end();
}

/// The registry's exact ids, hashed: `begin` looks up every entry of a hidden-panel map that may
/// hold thousands of foreign ids.
bool registry_id(std::string_view id) {
  // Built on the first call and kept. Its views refer to the registry's ids, so those must stay in
  // place as long as lookups are made.
  static const Ids ids = [] {
    Ids out;
    for (const Panel& p : registry()) out.insert(p.id);
    return out;
  }();
  return ids.contains(id);
}

std::optional<dk::Location> typed_location(const state::Location& stored) {
  dk::Location out;
  // A location that fails to read may be half filled, so it is dropped whole.
  if (!read_json(stored.json.value(), out)) return std::nullopt;
  return out;
}

state::Location stored_location(const dk::Location& location) {
  return state::Location{state::StoredJson(base::json::to_value(location))};
}

/// Every part a docked place is told by, its floating rectangle aside.
bool same_docked_place(const dk::Location& a, const dk::Location& b) {
  // `dock_group_back` compares the members of a group with this: one differing part is enough to
  // make two places of them.
  return a.anchor == b.anchor && a.placement == b.placement && a.size == b.size && a.stack == b.stack &&
         a.sibling == b.sibling && a.group == b.group;
}

void clear_if_closed(std::optional<std::string>& ref, const std::vector<dk::PanelId>& closed) {
  if (ref && std::ranges::find(closed, *ref) != closed.end()) ref.reset();
}

}  // namespace

// [SECTION] Places

bool in_collapsed_column(const dk::Layout& layout, std::string_view panel) {
  for (const dk::Column* c : dock_columns(layout))
    if (c->iconic)
      for (const dk::Group& g : c->groups)
        if (std::ranges::find(g.panels, panel) != g.panels.end()) return true;
  return false;
}

std::vector<WindowGroup> window_groups(const dk::Floating& window) {
  std::vector<WindowGroup> out;
  // An explicit stack instead of recursion, so a deeply nested saved tree cannot exhaust the call
  // stack. The root has depth 0.
  std::vector<std::pair<const dk::Node*, std::size_t>> stack{{&window.root, 0}};
  // A turn adds at most one group, so the count stops exactly at the limit: a tree of 4,097 leaves
  // yields 4,096 groups.
  while (!stack.empty() && out.size() < k_max_window_groups) {
    const auto [n, depth] = stack.back();
    stack.pop_back();
    if (const auto* s = std::get_if<dk::Split>(&n->kind)) {
      // A split at depth 64 is not entered, but a leaf at depth 64 is still listed. A chain of 64
      // splits gives 65 groups; with 65 splits the last one is skipped with both its children,
      // which leaves 64.
      if (depth >= k_window_group_depth) continue;
      // Second pushed first, so the first child is walked first.
      if (s->second) stack.emplace_back(s->second.get(), depth + 1);
      if (s->first) stack.emplace_back(s->first.get(), depth + 1);
    } else if (const auto* t = std::get_if<dk::Tabs>(&n->kind)) {
      out.push_back({{t->panels.begin(), t->panels.end()}, t->active});
    } else if (const auto* st = std::get_if<dk::Stack>(&n->kind)) {
      WindowGroup g;
      for (const dk::StackEntry& e : st->entries) g.panels.push_back(e.panel);
      out.push_back(std::move(g));
    }
  }
  return out;
}

std::optional<FocusPlace> place(const dk::Layout& layout, std::string_view panel) {
  const std::optional<dk::Place> p = layout.place(panel);
  if (!p) return std::nullopt;
  if (const auto* f = std::get_if<dk::Place::Floating>(&p->kind)) {
    if (f->window >= layout.floating.size()) return std::nullopt;
    const std::vector<WindowGroup> groups = window_groups(layout.floating[f->window]);
    for (std::size_t g = 0; g < groups.size(); ++g)
      if (std::ranges::find(groups[g].panels, panel) != groups[g].panels.end())
        return FocusPlace{FocusPlace::Window{f->window, g}};
    // The layout knows the panel, but the bounded walk ended before reaching its group.
    return std::nullopt;
  }
  if (const auto* d = std::get_if<dk::Place::Dock>(&p->kind)) return FocusPlace{FocusPlace::Main{d->path, d->column, d->group}};
  return FocusPlace{FocusPlace::Main{std::get<dk::Place::Main>(p->kind).path, 0, 0}};
}

std::expected<std::vector<dk::PanelId>, std::string> apply(dk::Layout& layout, dk::Action action) {
  auto r = layout.apply_with_permissions(std::move(action), model_permissions);
  if (!r) return std::unexpected(std::string(dk::message(r.error())));
  return std::move(*r);
}

std::vector<std::string> floating_panels(const dk::Layout& layout, const state::UiState& state) {
  std::vector<std::string> out;
  for (const dk::Floating& w : layout.floating)
    for (std::string_view p : w.panels()) out.emplace_back(p);
  // Float-only windows have their records in the interface state, not in the layout; other records
  // there are passed over.
  for (const state::FloatingPanel& f : state.floating)
    if (dock::float_only(f.panel)) out.push_back(f.panel);
  return out;
}

void release_flyout(state::UiState& state, const dk::Layout& layout) {
  if (state.flyout_panel && !in_collapsed_column(layout, *state.flyout_panel)) state.flyout_panel.reset();
}

void release_flyout(AppCore& app) {
  // The current layout is fetched only when a flyout is set.
  if (app.state.flyout_panel) release_flyout(app.state, *layout_of(app.state));
}

// [SECTION] Begin and commit

std::expected<Transaction, std::string> Transaction::begin(const AppCore& app) {
  const state::UiState& st = app.state;
  // 1.
  if (st.docking && !stored_layout_valid(st)) return std::unexpected(std::string(k_invalid_saved_layout));
  // 2.
  Transaction t;
  t.before_ = layout_of(st);
  t.workspace.layout = *t.before_;
  // 3. One walk of the layout for every entry; only closed panels' places are read.
  const auto places = t.workspace.layout.places();
  // Counts registry ids only, so foreign entries use up none of the limit. Docked panels and
  // unreadable places do count.
  std::size_t taken = 0;
  for (const auto& [id, stored] : st.docking_hidden.entries()) {
    if (taken == dk::k_max_memories) break;
    if (!registry_id(id)) continue;
    ++taken;
    // With `swatches` closed, `color` floating and `pages` docked, `swatches` becomes a memory,
    // `color` stays in `hidden` in its stored form, and the entry of `pages` is left out because
    // the panel already has a place.
    if (const auto at = places.find(id); at != places.end()) {
      if (std::holds_alternative<dk::Place::Floating>(at->second.kind)) t.hidden.insert(id, stored);
      continue;
    }
    std::optional<dk::Location> location = typed_location(stored);
    if (!location) continue;
    // The location is copied here and moved on the next line, so these two lines cannot change
    // places.
    t.workspace.closed.emplace_back(id, *location);
    t.read_.push_back({{id, std::move(*location)}, stored});
  }
  return t;
}

base::json::Value Transaction::commit(AppCore& app, const std::vector<dk::PanelId>& closed,
                                      const std::optional<dk::PanelId>& raised) && {
  state::UiState& st = app.state;
  const dk::Layout& layout = workspace.layout;
  // 1. The closed panels' memories, each kept in its stored form while unchanged, then the docked
  // places of panels still floating.
  state::HiddenPanels merged;
  Ids remembered;
  for (dk::Memory& m : workspace.closed) {
    // Id and place must both equal what `begin` read for the stored form to be reused; a new or
    // changed memory is serialised afresh.
    const auto same = std::ranges::find_if(read_, [&](const auto& r) { return r.first == m; });
    merged.insert(m.first, same != read_.end() ? same->second : stored_location(m.second));
    remembered.insert(m.first);
  }
  // A place in `hidden` survives only while its panel still floats, and a closed panel's memory
  // wins over it.
  const Ids floating = floating_ids(layout);
  for (const auto& [id, stored] : hidden.entries())
    if (floating.contains(id) && !remembered.contains(id)) merged.insert(id, stored);
  // 2.
  const bool raise = raised && layout.contains(*raised);
  const bool raise_collapsed = raise && in_collapsed_column(layout, *raised);
  // 3.
  if (st.focused_panel && *st.focused_panel != k_canvas &&
      place(*before_, *st.focused_panel) != place(layout, *st.focused_panel))
    st.focused_panel.reset();
  // 4.
  st.docking = stored(layout);
  // Replaces the whole map, so whatever `begin` left out disappears here.
  st.docking_hidden = std::move(merged);
  // 5.
  clear_if_closed(st.focused_panel, closed);
  clear_if_closed(st.current_panel, closed);
  clear_if_closed(st.raise_request, closed);
  clear_if_closed(st.flyout_panel, closed);
  // 6.
  std::erase_if(st.floating, [](const state::FloatingPanel& f) { return !dock::float_only(f.panel); });
  // 7.
  if (raise) {
    // Comes after the clearing of closed panels, so the raised panel's references are not wiped
    // again.
    st.current_panel = st.raise_request = *raised;
    // Raising a panel in a collapsed column opens it as the flyout; raising one elsewhere closes
    // an open flyout. `effects` under its icon sets the reference, `pages` after it resets it.
    st.flyout_panel = raise_collapsed ? raised : std::nullopt;
  } else if (st.current_panel && !layout.contains(*st.current_panel)) {
    st.current_panel.reset();
  }
  // 8.
  release_flyout(st, layout);
  st.open_panel.reset();
  // 9.
  base::json::Value answer = base::json::Value::object();
  answer["layout"] = st.docking->json.value();
  answer["closed"] = closed;
  // Runs after the float records were trimmed and lists the layout's windows first.
  answer["floating"] = floating_panels(layout, st);
  return answer;
}

void Transaction::remember(std::string_view panel, const dk::Location& location) {
  // The entry outlives `commit` only if the panel floats by then.
  hidden.insert(std::string(panel), stored_location(location));
}

// [SECTION] Back to the dock

DockBackOutcome Transaction::dock_back(std::string_view panel) {
  dk::Layout& layout = workspace.layout;
  // 1.
  if (std::ranges::none_of(layout.floating, [&](const dk::Floating& w) { return w.contains(panel); }))
    return DockBack::not_applicable;
  // 2.
  const state::Location* stored = hidden.get(panel);
  if (!stored) return DockBack::not_applicable;
  const std::optional<dk::Location> at = typed_location(*stored);
  // A place without an anchor is accepted here, unlike in `dock_group_back`. An anchor that has
  // itself left the main tree is refused.
  if (!at || at->floating || (at->anchor && !main_tree_holds(layout, *at->anchor))) return DockBack::not_applicable;
  // 3.
  dk::Layout copy = layout;
  // The panel is closed and restored on a copy, so a refusal at either step leaves the
  // transaction's layout as it was.
  if (auto r = apply(copy, dk::Action::Close{dk::PanelId(panel)}); !r) return std::unexpected(r.error());
  // 4.
  if (!copy.restore(panel, *at)) return DockBack::not_applicable;
  layout = std::move(copy);
  hidden.remove(panel);
  return DockBack::done;
}

DockBackOutcome Transaction::dock_group_back(std::string_view panel) {
  dk::Layout& layout = workspace.layout;
  // 1.
  std::vector<dk::PanelId> group;
  for (const dk::Floating& w : layout.floating) {
    for (const WindowGroup& g : window_groups(w))
      if (std::ranges::find(g.panels, panel) != g.panels.end()) {
        // The ids are copied out because the group's views refer to the layout, which is replaced
        // before the list is used for the last time.
        group.assign(g.panels.begin(), g.panels.end());
        break;
      }
    if (!group.empty()) break;
  }
  if (group.empty()) return DockBack::not_applicable;
  // 2.
  const state::Location* stored = hidden.get(panel);
  const std::optional<dk::Location> at = stored ? typed_location(*stored) : std::nullopt;
  if (!at) return DockBack::not_applicable;
  // 3.
  if (group.size() > 1)
    for (const dk::PanelId& p : group) {
      // Each member needs a readable place equal to the asked panel's. If `pages` and `stroke`
      // were floated from different groups, the result is `not_applicable` and each can still go
      // back alone.
      const state::Location* other = hidden.get(p);
      const std::optional<dk::Location> theirs = other ? typed_location(*other) : std::nullopt;
      if (!theirs || !same_docked_place(*theirs, *at)) return DockBack::not_applicable;
    }
  // 4.
  const bool to_group = std::holds_alternative<dk::Placement::Group>(at->placement.kind);
  const bool to_column = std::holds_alternative<dk::Placement::Column>(at->placement.kind);
  if (!at->anchor || !main_tree_holds(layout, *at->anchor) || !(to_group || to_column))
    return DockBack::not_applicable;
  // 5.
  dk::Layout copy = layout;
  const dk::PanelId id(panel);
  // A refused move only means the group cannot return as one; a refused setting further down is
  // reported as an error.
  if (!apply(copy, dk::Action::MoveGroup{id, dk::Target::At{*at->anchor, at->placement}}))
    return DockBack::not_applicable;
  // 6.
  if (const auto& g = at->group) {
    std::vector<dk::Action> settings{dk::Action::ResizeGroup{id, g->height}, dk::Action::SetMinimized{id, g->minimized}};
    // Width and icon state are applied only for a column placement; for a group placement the
    // column it joins is not resized or collapsed here.
    if (to_column && g->column) {
      settings.emplace_back(dk::Action::ResizeColumn{id, g->column->width});
      settings.emplace_back(dk::Action::SetIconic{id, g->column->iconic});
    }
    for (dk::Action& a : settings)
      if (auto r = apply(copy, std::move(a)); !r) return std::unexpected(r.error());
  }
  // 7.
  layout = std::move(copy);
  for (const dk::PanelId& p : group) hidden.remove(p);
  return DockBack::done;
}

// [SECTION] Icon columns

std::expected<void, std::string> set_iconic(AppCore& app, bool collapse) {
  state::UiState& st = app.state;
  // 1.
  if (st.docking && !stored_layout_valid(st)) return std::unexpected(std::string(k_invalid_saved_layout));
  // 2.
  dk::Layout layout = *layout_of(st);
  // 3.
  std::vector<dk::PanelId> targets;
  // `SetIconic` finds its column through a panel, so the first panel stands for the column and one
  // without panels is skipped.
  const auto first_panel = [](const dk::Column& c) -> std::optional<dk::PanelId> {
    if (c.groups.empty() || c.groups.front().panels.empty()) return std::nullopt;
    return c.groups.front().panels.front();
  };
  const std::vector<const dk::Column*> columns = dock_columns(layout);
  if (collapse) {
    // Columns already collapsed give no target: from expanded and collapsed, only the first is
    // acted on.
    for (const dk::Column* c : columns)
      if (!c->iconic)
        if (auto p = first_panel(*c)) targets.push_back(std::move(*p));
  } else if (!columns.empty() && columns.front()->iconic) {
    if (auto p = first_panel(*columns.front())) targets.push_back(std::move(*p));
  }
  // 4. `columns` points into the layout: the targets were copied out before it changes.
  for (dk::PanelId& p : targets)
    if (auto r = apply(layout, dk::Action::SetIconic{std::move(p), collapse}); !r) return std::unexpected(r.error());
  // 5.
  st.docking = stored(layout);
  // Reached with no targets too, so the layout and the flag are written even when nothing had to
  // change. A refused action returns earlier, before any state is touched.
  st.dock_expanded = !collapse;
  st.open_panel.reset();
  // Checked against the new layout, since a panel in a column just expanded can no longer be the
  // flyout.
  release_flyout(st, layout);
  return {};
}

}  // namespace vt::app_ui::panel_docking
