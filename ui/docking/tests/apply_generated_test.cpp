// Arbitrary actions over the panels of generated valid layouts: an applied action leaves a valid
// layout, a refused one leaves the layout exactly as it was, each kind keeps, adds or removes just
// the panels it says, and the permissions refuse exactly what their table names.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "ui/docking/apply.h"
#include "ui/docking/edits.h"
#include "ui/docking/json.h"
#include "ui/docking/places.h"
#include "ui/docking/tests/layouts.h"

namespace vt::ui::docking {
namespace {

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();

int pick(int n) { return *rc::gen::inRange(0, n); }
bool chance(int percent) { return pick(100) < percent; }

PanelId panel_of(const std::vector<PanelId>& ids) {
  if (ids.empty() || chance(8)) return chance(50) ? "absent" : "";
  return ids[std::size_t(pick(int(ids.size())))];
}

Bounds rect() {
  switch (pick(8)) {
    case 0: return {0, 0, 0, 10};
    case 1: return {k_nan, 0, 10, 10};
    case 2: return {0, 0, 2e6f, 10};
    default: return {float(pick(500)), float(pick(500)), float(1 + pick(800)), float(1 + pick(600))};
  }
}

std::optional<float> height() {
  switch (pick(6)) {
    case 0: return std::nullopt;
    case 1: return k_nan;
    case 2: return -1.0f;
    default: return float(pick(1000));
  }
}

SplitSize size() {
  switch (pick(8)) {
    case 0: return SplitSize::ratio(k_nan);
    case 1: return SplitSize::ratio(1.5f);
    case 2: return SplitSize::fixed_first(-3.0f);
    case 3: return SplitSize::fixed_second(float(pick(400)));
    case 4: return SplitSize::fixed_first(float(pick(400)));
    default: return SplitSize::ratio(float(pick(101)) / 100.0f);
  }
}

Zone zone() { return Zone(pick(5)); }

Placement placement(const std::vector<PanelId>& ids) {
  switch (pick(6)) {
    case 0: {
      Placement::Tab t;
      if (chance(50)) t.before = panel_of(ids);
      return t;
    }
    case 1: return Placement::Split{zone()};
    case 2: return Placement::SplitSized{zone(), size(), size()};
    case 3: return Placement::Group{chance(50), height()};
    case 4: return Placement::Column{chance(50)};
    default: return Placement::Edge{zone()};
  }
}

Target target(const std::vector<PanelId>& ids) {
  switch (pick(3)) {
    case 0: return Target::At{panel_of(ids), placement(ids)};
    case 1: return Target::NewDock{chance(50) ? Side::start : Side::end};
    default: return Target::Float{chance(50) ? std::optional(rect()) : std::nullopt};
  }
}

SplitPath path() {
  SplitPath out(std::size_t(chance(5) ? 64 : pick(5)));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = chance(50);
  return out;
}

Action action(const std::vector<PanelId>& ids) {
  const PanelId p = panel_of(ids);
  switch (pick(int(k_action_kinds))) {
    case 0: return Action::Move{p, panel_of(ids), placement(ids)};
    case 1: return Action::Float{p, rect()};
    case 2: return Action::Close{p};
    case 3: return Action::Activate{p};
    case 4: return Action::Open{chance(50) ? p : "new", chance(50) ? std::optional(panel_of(ids)) : std::nullopt};
    case 5: return Action::OpenAt{chance(50) ? p : "new", panel_of(ids), placement(ids)};
    case 6: return Action::MoveFloating{p, rect()};
    case 7: return Action::ResizeSplit{path(), size()};
    case 8: return Action::ResizeWindowSplit{p, path(), size()};
    case 9: return Action::SetStackOpen{p, chance(50)};
    case 10: return Action::ResizeStack{p, height()};
    case 11: return Action::MoveGroup{p, target(ids)};
    case 12: return Action::MoveColumn{p, target(ids)};
    case 13: return Action::MoveWindow{p, target(ids)};
    case 14: return Action::CloseGroup{p};
    case 15: return Action::CloseWindow{p};
    case 16: return Action::CloseOthers{p};
    case 17: return Action::SetMinimized{p, chance(50)};
    case 18: return Action::SetIconic{p, chance(50)};
    case 19: return Action::ResizeColumn{p, chance(20) ? 0.0f : float(1 + pick(500))};
    case 20: return Action::ResizeGroup{p, height()};
    case 21: return Action::ResizeIconic{p, chance(30) ? std::nullopt : std::optional(float(pick(100)))};
    case 22: return Action::SetNative{p, chance(50) ? std::optional(rect()) : std::nullopt};
    case 23: {
      std::optional<Monitor> m;
      if (chance(60)) m = Monitor{std::nullopt, rect(), chance(10) ? 0.0f : 1.5f};
      return Action::SetMonitor{p, m, chance(50) ? std::optional(Extent{1920, 1080}) : std::nullopt};
    }
    default: return Action::MovePanel{p, target(ids)};
  }
}

std::vector<PanelId> ids_of(const Layout& l) {
  const auto views = l.panels();
  return {views.begin(), views.end()};
}

std::multiset<PanelId> bag(const Layout& l) {
  const auto ids = ids_of(l);
  return {ids.begin(), ids.end()};
}

std::vector<WindowId> window_ids(const Layout& l) {
  std::vector<WindowId> out;
  for (const Floating& w : l.floating) out.push_back(w.id);
  return out;
}

// Model equality ignores window ids; a refusal must leave those too, and the written JSON byte for
// byte.
void assert_unchanged(const Layout& before, const Layout& after) {
  RC_ASSERT(after == before);
  RC_ASSERT(window_ids(after) == window_ids(before));
  const bool same_text = layout_text(after) == layout_text(before);
  RC_ASSERT(same_text);
}

const std::string& panel_named(const Action& a) {
  static const std::string none;
  return std::visit(
      [](const auto& x) -> const std::string& {
        if constexpr (requires { x.panel; })
          return x.panel;
        else
          return none;
      },
      a.kind);
}

// The kinds that rearrange, show, hide or resize but neither add nor remove a panel.
bool keeps_panels(const Action& a) {
  switch (a.kind.index()) {
    case 2:   // Close
    case 4:   // Open
    case 5:   // OpenAt
    case 14:  // CloseGroup
    case 15:  // CloseWindow
    case 16:  // CloseOthers
      return false;
    default: return true;
  }
}

Permissions arbitrary_permissions() {
  return Permissions{chance(80), chance(80), chance(80), chance(80), chance(80)};
}

RC_GTEST_PROP(ApplyGenerated, SucceedsValidOrRefusesUnchanged, ()) {
  const Layout before = *kit::valid_layout();
  const auto ids = ids_of(before);
  const Action a = action(ids);
  std::map<PanelId, Permissions> table;
  for (const PanelId& id : ids) table[id] = chance(70) ? Permissions{} : arbitrary_permissions();
  const PermissionFn f = [&](std::string_view p) {
    const auto at = table.find(PanelId(p));
    return at == table.end() ? Permissions{} : at->second;
  };
  RC_LOG() << kit::dump(before) << "action kind " << a.kind.index() << " on '" << panel_named(a) << "'\n";
  Layout after = before;
  const auto r = after.apply_with_permissions(a, f);
  RC_CLASSIFY(r.has_value(), "applied");
  // A trial on the unchanged layout makes the same layout, or the same refusal.
  const auto tried = trial_apply(before, a, f);
  RC_ASSERT(tried.has_value() == r.has_value());
  if (tried) RC_ASSERT(*tried == after);
  else RC_ASSERT(tried.error() == r.error());
  if (!r) {
    RC_LOG() << "refused: " << message(r.error()) << "\n";
    assert_unchanged(before, after);
    return;
  }
  RC_ASSERT(after.validate().has_value());
  const auto was = bag(before);
  const auto now = bag(after);
  if (keeps_panels(a)) {
    RC_ASSERT(now == was);
    return;
  }
  if (a.kind.index() == 4 || a.kind.index() == 5) {
    auto grown = was;
    if (!was.contains(panel_named(a))) grown.insert(panel_named(a));
    RC_ASSERT(now == grown);
    RC_ASSERT(r->empty());
    return;
  }
  // A close removes exactly what it reports.
  auto shrunk = was;
  for (const PanelId& p : *r) {
    RC_ASSERT(shrunk.count(p) == 1u);
    shrunk.erase(p);
  }
  RC_ASSERT(now == shrunk);
}

// Applying never needs more than the stated permissions: under a grant of everything an action
// is never refused as not permitted, and a layout's edits agree with the unchecked edit.
RC_GTEST_PROP(ApplyGenerated, GrantingEverythingMatchesTheUncheckedEdit, ()) {
  const Layout before = *kit::valid_layout();
  const Action a = action(ids_of(before));
  RC_PRE(!std::holds_alternative<Action::Open>(a.kind));
  Layout checked = before;
  const auto r = checked.apply(a);
  Layout raw = before;
  auto inner = detail::apply_inner(raw, a, [](std::string_view) { return false; });
  if (inner) {
    if (auto v = raw.validate(); !v) inner = std::unexpected(v.error());
  }
  RC_ASSERT(r.has_value() == inner.has_value());
  // The two may name different errors: the checked road asks for the unit's members first.
  if (!r) {
    RC_ASSERT(r.error() != DockError::not_permitted);
  } else {
    RC_ASSERT(checked == raw);
  }
}

// What each kind requires of which panels, written from the table the action machinery follows:
// the pairs (panel, flag) that must hold.
using Need = std::pair<PanelId, bool Permissions::*>;

void anchor_needs(const PanelId& anchor, const Placement& p, std::vector<Need>& out) {
  if (std::holds_alternative<Placement::Tab>(p.kind)) out.push_back({anchor, &Permissions::tab_target});
  if (const auto* s = std::get_if<Placement::Split>(&p.kind))
    out.push_back({anchor, s->zone == Zone::center ? &Permissions::tab_target : &Permissions::split_target});
  if (std::holds_alternative<Placement::SplitSized>(p.kind)) out.push_back({anchor, &Permissions::split_target});
}

void every(const std::vector<PanelId>& panels, bool Permissions::* flag, std::vector<Need>& out) {
  for (const PanelId& p : panels) out.push_back({p, flag});
}

std::vector<Need> needs(const Layout& l, const Action& action) {
  std::vector<Need> out;
  const auto members = [&](const PanelId& p, Unit u) { return l.members(p, u).value_or(std::vector<PanelId>{}); };
  const auto unit_needs = [&](const PanelId& p, Unit u, const Target& to) {
    // A unit that is not there is refused for that before any permission is asked.
    const auto found = l.members(p, u);
    if (!found) return;
    const auto& m = *found;
    every(m, &Permissions::movable, out);
    if (const auto* at = std::get_if<Target::At>(&to.kind); at && std::find(m.begin(), m.end(), at->anchor) == m.end())
      anchor_needs(at->anchor, at->placement, out);
    if (std::holds_alternative<Target::Float>(to.kind)) every(m, &Permissions::floatable, out);
  };
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, Action::Move>) {
          out.push_back({a.panel, &Permissions::movable});
          anchor_needs(a.anchor, a.placement, out);
        } else if constexpr (std::is_same_v<A, Action::OpenAt>) {
          if (l.contains(a.panel)) out.push_back({a.panel, &Permissions::movable});
          anchor_needs(a.anchor, a.placement, out);
        } else if constexpr (std::is_same_v<A, Action::Open>) {
          if (a.anchor) out.push_back({*a.anchor, &Permissions::tab_target});
        } else if constexpr (std::is_same_v<A, Action::Float>) {
          out.push_back({a.panel, &Permissions::floatable});
          out.push_back({a.panel, &Permissions::movable});
        } else if constexpr (std::is_same_v<A, Action::Close>) {
          out.push_back({a.panel, &Permissions::closable});
        } else if constexpr (std::is_same_v<A, Action::MoveFloating>) {
          out.push_back({a.panel, &Permissions::movable});
        } else if constexpr (std::is_same_v<A, Action::MoveGroup>) {
          unit_needs(a.panel, Unit::group, a.to);
        } else if constexpr (std::is_same_v<A, Action::MoveColumn>) {
          unit_needs(a.panel, Unit::column, a.to);
        } else if constexpr (std::is_same_v<A, Action::MoveWindow>) {
          unit_needs(a.panel, Unit::window, a.to);
        } else if constexpr (std::is_same_v<A, Action::MovePanel>) {
          out.push_back({a.panel, &Permissions::movable});
          if (const auto* at = std::get_if<Target::At>(&a.to.kind)) anchor_needs(at->anchor, at->placement, out);
          if (std::holds_alternative<Target::Float>(a.to.kind)) out.push_back({a.panel, &Permissions::floatable});
        } else if constexpr (std::is_same_v<A, Action::CloseGroup>) {
          every(members(a.panel, Unit::group), &Permissions::closable, out);
        } else if constexpr (std::is_same_v<A, Action::CloseWindow>) {
          every(members(a.panel, Unit::window), &Permissions::closable, out);
        } else if constexpr (std::is_same_v<A, Action::CloseOthers>) {
          for (const PanelId& p : members(a.panel, Unit::group))
            if (p != a.panel) out.push_back({p, &Permissions::closable});
        } else if constexpr (std::is_same_v<A, Action::SetNative>) {
          if (a.rect) every(members(a.panel, Unit::window), &Permissions::floatable, out);
        }
      },
      action.kind);
  return out;
}

// One flag of one panel withdrawn: the action is refused as not permitted exactly when the table
// needs that flag of that panel, and otherwise does what it does with everything granted. (With
// one flag off no panel is fixed, so both runs see the same edges.)
RC_GTEST_PROP(ApplyGenerated, PermissionsRefuseExactlyWhatTheySay, ()) {
  const Layout before = *kit::valid_layout();
  const auto ids = ids_of(before);
  RC_PRE(!ids.empty());
  const Action a = action(ids);
  // An `Open` that picks its own anchor asks no permissions, and its anchor depends on them.
  const auto* open = std::get_if<Action::Open>(&a.kind);
  const bool picks_anchor = open && !open->anchor && !before.contains(open->panel) && before.root;
  RC_PRE(!picks_anchor);
  const PanelId denied = panel_of(ids);
  static constexpr bool Permissions::* k_flags[] = {&Permissions::movable, &Permissions::floatable,
                                                     &Permissions::closable, &Permissions::tab_target,
                                                     &Permissions::split_target};
  bool Permissions::* flag = k_flags[pick(5)];
  const PermissionFn f = [&](std::string_view p) {
    Permissions out;
    if (p == denied) out.*flag = false;
    return out;
  };
  const auto required = needs(before, a);
  const bool refused_by_table =
      std::find(required.begin(), required.end(), Need{denied, flag}) != required.end();
  RC_LOG() << kit::dump(before) << "action kind " << a.kind.index() << ", '" << denied << "' denied flag "
           << (std::find(std::begin(k_flags), std::end(k_flags), flag) - std::begin(k_flags)) << "\n";
  Layout limited = before;
  const auto r = limited.apply_with_permissions(a, f);
  if (refused_by_table) {
    RC_ASSERT(!r.has_value());
    RC_ASSERT(r.error() == DockError::not_permitted);
    return;
  }
  Layout granted = before;
  const auto g = granted.apply(a);
  RC_ASSERT(r.has_value() == g.has_value());
  if (r) {
    RC_ASSERT(limited == granted);
    RC_ASSERT(*r == *g);
  } else {
    RC_ASSERT(r.error() == g.error());
  }
}

std::size_t depth_of(const Layout& l) {
  std::size_t out = 0;
  const auto deepest = [&](const Node& root) {
    for (const auto& [leaf, path] : leaves(root)) out = std::max(out, path.size());
  };
  if (l.root) deepest(*l.root);
  for (const Floating& w : l.floating) deepest(w.root);
  return out;
}

// The comparison that walks the chains agrees with comparing the reduced layouts themselves (with
// the window ids, which layout equality leaves out), before and after an arbitrary action.
RC_GTEST_PROP(SameArrangement, AgreesWithComparingShapes, ()) {
  const Layout before = *kit::valid_layout();
  Layout after = before;
  (void)after.apply(action(ids_of(before)));
  const Layout a = shape(before);
  const Layout b = shape(after);
  RC_PRE(depth_of(a) <= k_max_depth && depth_of(b) <= k_max_depth);
  const bool shapes_equal = a == b && window_ids(a) == window_ids(b);
  RC_CLASSIFY(shapes_equal, "same arrangement");
  RC_ASSERT(same_arrangement(before, after) == shapes_equal);
}

// The node the plain right edge splits: past the side docks.
const Node* right_edge(const Layout& l) {
  const Node* n = &*l.root;
  for (const bool step : edge_path(l, Zone::right, [](std::string_view) { return false; })) {
    const auto& s = std::get<Split>(n->kind);
    n = step ? s.second.get() : s.first.get();
  }
  return n;
}

bool holds_end_dock(const Node& root) {
  for (const auto& [leaf, path] : leaves(root))
    if (const auto* d = std::get_if<Dock>(&leaf->kind); d && d->side == Side::end) return true;
  return false;
}

// Opening a new panel without an anchor under the host's permissions places it showing. Along the
// right edge it is refused when that edge is a dock, or when the end dock lies inside the edge
// node (the walk steps past a dock only where it is a split's own child), as the end dock would
// no longer stand on the edge.
RC_GTEST_PROP(ApplyGenerated, OpenWithoutAnAnchorShowsThePanel, ()) {
  Layout l = *kit::valid_layout();
  const PermissionFn host = [](std::string_view p) { return model_permissions(p); };
  const bool main_panels = l.root && !tree_panels(*l.root).empty();
  const Node* x = l.root ? right_edge(l) : nullptr;
  const bool edge = x && !std::holds_alternative<Dock>(x->kind) && !holds_end_dock(*x);
  const auto r = l.apply_with_permissions(Action::Open{"opened", std::nullopt}, host);
  RC_CLASSIFY(r.has_value(), "opened");
  RC_CLASSIFY(l.root && !edge, "no edge to open along");
  if (!l.root || (main_panels && edge)) RC_ASSERT(r.has_value());
  if (r) RC_ASSERT(l.panel_state("opened") == PanelState::showing);
}

// The floating window a unit leaves and re-enters as a whole keeps its id; floating one panel
// out of a window of its own keeps that window's id.
RC_GTEST_PROP(ApplyGenerated, AWholeWindowKeepsItsId, ()) {
  Layout l = *kit::valid_layout();
  RC_PRE(!l.floating.empty());
  const std::size_t w = std::size_t(pick(int(l.floating.size())));
  const WindowId id = l.floating[w].id;
  const auto panels = l.floating[w].panels();
  RC_PRE(!panels.empty());
  const PanelId p(panels.front());
  const bool alone = panels.size() == 1;
  const auto r = alone ? l.apply(Action::Float{p, {10, 10, 200, 100}}) : l.apply(Action::MoveWindow{p, Target::Float{}});
  RC_ASSERT(r.has_value());
  RC_ASSERT(l.floating.back().id == id);
  RC_ASSERT(l.floating.back().contains(p));
}

RC_GTEST_PROP(SameArrangement, IsReflexiveAndIgnoresSizesAndRectangles, ()) {
  const Layout l = *kit::valid_layout();
  RC_ASSERT(same_arrangement(l, l));
  Layout resized = l;
  const auto change = [&](Node& root) {
    std::vector<Node*> work{&root};
    while (!work.empty()) {
      Node* n = work.back();
      work.pop_back();
      if (auto* s = std::get_if<Split>(&n->kind)) {
        s->size = chance(50) ? SplitSize::ratio(0.3f) : SplitSize::fixed_first(17.0f);
        work.push_back(s->first.get());
        work.push_back(s->second.get());
      } else if (auto* st = std::get_if<Stack>(&n->kind)) {
        for (StackEntry& e : st->entries) e.height = 55.0f;
      } else if (auto* d = std::get_if<Dock>(&n->kind)) {
        for (Column& c : d->columns) {
          c.width = 99.0f;
          c.iconic_width = 20.0f;
          for (Group& g : c.groups) g.height.reset();
        }
      }
    }
  };
  if (resized.root) change(*resized.root);
  for (Floating& w : resized.floating) {
    change(w.root);
    w.rect = {1, 2, 3, 4};
    w.native.reset();
    w.monitor.reset();
  }
  RC_ASSERT(same_arrangement(l, resized));
  RC_ASSERT(same_arrangement(resized, l));
  // A window's id counts.
  if (!resized.floating.empty()) {
    resized.floating.front().id ^= 1;
    RC_ASSERT(!same_arrangement(l, resized));
  }
}

}  // namespace
}  // namespace vt::ui::docking
