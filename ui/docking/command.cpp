// Docking commands into docking actions.
#include "ui/docking/command.h"

#include <algorithm>

#include "ui/docking/apply.h"
#include "ui/docking/edits.h"
#include "ui/docking/places.h"
#include "ui/docking/walk_internal.h"

namespace vt::ui::docking::command {
namespace {

using Actions = std::expected<std::vector<Action>, DockError>;

// The panel predicate handed to `edge_narrows` and `edge_anchor` when docking at an edge: it
// matches no panel.
bool never(std::string_view) { return false; }

Actions one(Action a) { return std::vector<Action>{std::move(a)}; }

std::unexpected<DockError> fail(DockError e) { return std::unexpected(e); }

// The result points into `l.floating`, so it is valid only while that layout lives and its window
// list is unchanged.
const Floating* window_of(const docking::Layout& l, std::string_view panel) {
  for (const Floating& w : l.floating)
    if (w.contains(panel)) return &w;
  return nullptr;
}

// When both flags are set, column wins over group.
Unit unit_of(bool group, bool column) { return column ? Unit::column : group ? Unit::group : Unit::panel; }

bool contains(const std::vector<PanelId>& list, std::string_view p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

// Only the four sides have an edge; tab, center, above and below give none, just as an absent zone
// does.
std::optional<Zone> edge(std::optional<ZoneName> z) {
  if (!z) return std::nullopt;
  switch (*z) {
    case ZoneName::left: return Zone::left;
    case ZoneName::right: return Zone::right;
    case ZoneName::top: return Zone::top;
    case ZoneName::bottom: return Zone::bottom;
    default: return std::nullopt;
  }
}

std::optional<Extent> recorded(const FloatSpace& s, std::string_view panel, Unit unit) {
  const auto& sizes = unit == Unit::panel ? s.panel_sizes : unit == Unit::group ? s.group_sizes : s.column_sizes;
  for (const auto& [p, e] : sizes)
    if (p == panel) return e;
  return std::nullopt;
}

// A leaf of the main tree: a collapsed stack entry; a dock group or window: its own flag.
bool minimized_now(const docking::Layout& l, std::string_view panel) {
  const auto at = l.place(panel);
  if (!at) return false;
  if (std::holds_alternative<Place::Dock>(at->kind)) {
    const Group* g = l.group(*at);
    return g && g->minimized;
  }
  // For a floating panel the window's flag decides, even if the panel sits in a stack inside that
  // window.
  if (const auto* f = std::get_if<Place::Floating>(&at->kind)) return l.floating[f->window].minimized;
  const Node* n = l.node_of(*at);
  if (const auto* s = n ? std::get_if<Stack>(&n->kind) : nullptr)
    for (const StackEntry& e : s->entries)
      if (e.panel == panel) return !e.open;
  return false;
}

// The visitor behind `to_actions`, with one overload for each command kind; `std::visit` does not
// compile if a kind has none. It holds references, so it must not outlive the layout and float
// space it was built from. Overloads that check `missing` do so before building an action; others
// pass the panel on unchecked.
struct ToActions {
  const docking::Layout& layout;
  bool rtl;
  const FloatSpace& space;

  bool missing(std::string_view p) const { return !layout.contains(p); }

  Actions operator()(const DockCommand::Layout& c) const { return one(c.action); }

  Actions operator()(const DockCommand::Move& c) const {
    if (missing(c.panel)) return fail(DockError::missing_panel);
    Placement placement;
    // An explicit placement wins, and `zone` and `before` are then not looked at.
    if (c.placement) {
      placement = *c.placement;
    } else {
      auto p = zoned_placement(layout, rtl, c.anchor, c.zone, c.before, ZoneName::tab);
      if (!p) return fail(p.error());
      placement = std::move(*p);
    }
    return one(unit_to(c.group ? Unit::group : Unit::panel, layout, c.panel, Target::At{c.anchor, placement}));
  }

  Actions operator()(const DockCommand::Float& c) const {
    if (missing(c.panel)) return fail(DockError::missing_panel);
    const Unit unit = unit_of(c.group, c.column);
    const Floating* w = window_of(layout, c.panel);
    // Called only in the branches that need a new rectangle; a unit that already has its own
    // window starts from that window's rectangle instead.
    const auto fresh = [&] { return default_rect(layout, space, c.panel, unit, c.rect); };
    switch (unit) {
      case Unit::panel:
        // A panel alone in its window already floats, so the window is moved. Values not given
        // stay: x 50 over {10, 20, 300, 200} gives {50, 20, 300, 200}.
        if (w && w->panels().size() == 1) return one(Action::MoveFloating{c.panel, c.rect.over(w->rect)});
        return one(Action::Float{c.panel, fresh()});
      case Unit::group:
        // When the window's root is neither a split nor a dock, the given values go over the
        // window's current rectangle. With none given, the target carries no rectangle at all,
        // rather than a copy of the current one.
        if (w && !std::holds_alternative<Split>(w->root.kind) && !std::holds_alternative<Dock>(w->root.kind))
          return one(Action::MoveGroup{
              c.panel, Target::Float{c.rect.any() ? std::optional(c.rect.over(w->rect)) : std::nullopt}});
        return one(Action::MoveGroup{c.panel, Target::Float{fresh()}});
      case Unit::column:
        if (w) return one(Action::MoveFloating{c.panel, c.rect.over(w->rect)});
        return one(Action::MoveColumn{c.panel, Target::Float{fresh()}});
    }
    // Reached only if `unit` holds a value outside the enumeration.
    return fail(DockError::unsupported_placement);
  }

  // The destination is chosen in a fixed order: the anchor, then the side, then an edge zone, and
  // last a fallback that brings a floating panel back into the main layout. The first one present
  // decides, so a side given together with an anchor has no effect.
  Actions operator()(const DockCommand::Dock& c) const {
    if (missing(c.panel)) return fail(DockError::missing_panel);
    Unit unit = unit_of(c.group, c.column);
    if (c.anchor) {
      auto p = zoned_placement(layout, rtl, *c.anchor, c.zone, c.before, ZoneName::tab);
      if (!p) return fail(p.error());
      return one(unit_to(unit, layout, c.panel, Target::At{*c.anchor, std::move(*p)}));
    }
    // The panels that travel along; none of them may serve as the anchor in the branches below,
    // since the unit cannot be placed beside itself.
    const auto moving = members(layout, c.panel, unit);
    if (c.side) {
      const auto last = last_column(layout, *c.side);
      if (!last.empty()) {
        // The anchor is the first panel of the last column that stays behind. With a column {A, B}
        // and A moving, it is B; with both moving, the unit already is that column, and the empty
        // list reports success with nothing to do.
        const auto at = std::find_if(last.begin(), last.end(), [&](const PanelId& p) { return !contains(moving, p); });
        if (at == last.end()) return std::vector<Action>{};
        return one(unit_to(unit, layout, c.panel, Target::At{*at, Placement::Column{true}}));
      }
      // A panel alone in its group moves as that group. If the group cannot be told, the empty
      // optional compares unequal to 1 and the unit stays a panel.
      if (unit == Unit::panel && group_len(layout, c.panel) == 1) unit = Unit::group;
      return one(unit_to(unit, layout, c.panel, Target::NewDock{*c.side}));
    }
    if (const auto zone = edge(c.zone)) {
      // `before` names a position among tabs, which an edge placement does not have.
      if (c.before) return fail(DockError::unsupported_placement);
      const bool narrows = !space.skip_narrowing && edge_narrows(layout, *zone, never);
      const auto anchor =
          edge_anchor(layout, narrows, never, [&](std::string_view p) { return contains(moving, p); });
      if (!anchor) return fail(DockError::missing_destination);
      return one(unit_to(unit, layout, c.panel, Target::At{*anchor, Placement::Edge{*zone}}));
    }
    // No anchor, side or edge was given, so a panel that is not floating stays where it is. Zones
    // such as tab or above without an anchor also get here.
    if (!window_of(layout, c.panel)) return std::vector<Action>{};
    const auto places = layout.places();
    const auto first_in = [&](auto is_kind) -> std::optional<PanelId> {
      for (const std::string_view p : layout.panels()) {
        if (contains(moving, p)) continue;
        const auto at = places.find(p);
        if (at != places.end() && is_kind(at->second)) return PanelId(p);
      }
      return std::nullopt;
    };
    // A panel in a dock is preferred as the anchor, and one elsewhere in the main tree is the
    // second choice. If both are lacking, for example when the remaining panels all float, there
    // is nowhere to go.
    auto anchor = first_in([](const Place& p) { return std::holds_alternative<Place::Dock>(p.kind); });
    if (!anchor) anchor = first_in([](const Place& p) { return std::holds_alternative<Place::Main>(p.kind); });
    if (!anchor) return fail(DockError::missing_destination);
    return one(unit_to(unit, layout, c.panel, Target::At{*anchor, Placement::Tab{}}));
  }

  Actions operator()(const DockCommand::Activate& c) const {
    if (missing(c.panel)) return fail(DockError::missing_panel);
    return one(Action::Activate{c.panel});
  }
  Actions operator()(const DockCommand::Close& c) const { return one(Action::Close{c.panel}); }
  Actions operator()(const DockCommand::CloseGroup& c) const { return one(Action::CloseGroup{c.panel}); }
  Actions operator()(const DockCommand::CloseOthers& c) const { return one(Action::CloseOthers{c.panel}); }

  Actions operator()(const DockCommand::Minimize& c) const {
    if (missing(c.panel)) return fail(DockError::missing_panel);
    // Without an explicit value the command toggles: a panel that is minimized now gets false, any
    // other gets true.
    return one(Action::SetMinimized{c.panel, c.minimized.value_or(!minimized_now(layout, c.panel))});
  }

  Actions operator()(const DockCommand::Iconic& c) const {
    const auto at = layout.location(c.panel);
    if (!at) return fail(at.error());
    // Only a panel in a column has a state to toggle; for any other, an absent value means true.
    const bool known = at->group && at->group->column;
    const bool value = c.iconic.value_or(known ? !at->group->column->iconic : true);
    return one(Action::SetIconic{c.panel, value});
  }

  Actions operator()(const DockCommand::Window& c) const {
    if (missing(c.panel)) return fail(DockError::missing_panel);
    // An absent optional is not equal to false, so leaving out `native` asks for a native window
    // just as true does.
    if (c.native == false) return one(Action::SetNative{c.panel, std::nullopt});
    std::vector<Action> out;
    const Floating* w = window_of(layout, c.panel);
    // Declared outside the branch because `w` may point into it until the last action is built.
    docking::Layout copy;
    if (!w) {
      out.push_back(Action::MoveGroup{c.panel, Target::Float{std::nullopt}});
      copy = layout;
      // `SetNative` needs the window's rectangle, which for a docked panel exists only once the
      // float has been carried out. The float is therefore tried on the copy and the rectangle
      // read there. The caller's layout stays as it was and receives both actions, which must be
      // applied in this order.
      if (auto r = copy.apply(out.back()); !r) return fail(r.error());
      w = window_of(copy, c.panel);
      if (!w) return fail(DockError::missing_panel);
    }
    out.push_back(Action::SetNative{c.panel, w->rect});
    return out;
  }

  // Workspace and lock commands have no docking action to stand for them, so this and the next
  // four refuse.
  Actions operator()(const DockCommand::Workspace&) const { return fail(DockError::not_permitted); }
  Actions operator()(const DockCommand::NewWorkspace&) const { return fail(DockError::not_permitted); }
  Actions operator()(const DockCommand::DeleteWorkspace&) const { return fail(DockError::not_permitted); }
  Actions operator()(const DockCommand::ResetWorkspace&) const { return fail(DockError::not_permitted); }
  Actions operator()(const DockCommand::Lock&) const { return fail(DockError::not_permitted); }

  Actions operator()(const UiDock& u) const {
    if (const auto* a = std::get_if<Action>(&u.kind)) return one(*a);
    return std::visit([&](const auto& o) { return operation(o); }, std::get<DockOperation>(u.kind).kind);
  }

  // Shared by `Open` and `Activate`: in the short form, opening only shows a panel the layout
  // already holds and fails for any other.
  Actions activate(const PanelId& p) const {
    if (missing(p)) return fail(DockError::missing_panel);
    return one(Action::Activate{p});
  }
  Actions operation(const DockOperation::Open& o) const { return activate(o.panel); }
  Actions operation(const DockOperation::Activate& o) const { return activate(o.panel); }
  Actions operation(const DockOperation::Close& o) const { return one(Action::Close{o.panel}); }
  // The short form carries a complete rectangle, so no recorded size, default or current window is
  // consulted.
  Actions operation(const DockOperation::Float& o) const { return one(Action::Float{o.panel, o.rect}); }
  Actions operation(const DockOperation::MoveFloating& o) const { return one(Action::MoveFloating{o.panel, o.rect}); }
  Actions operation(const DockOperation::Move& o) const {
    // No zone means center here, whereas `DockCommand::Move` and `DockCommand::Dock` fall back to
    // tab.
    auto p = zoned_placement(layout, rtl, o.target, o.zone, o.before, ZoneName::center);
    if (!p) return fail(p.error());
    return one(Action::Move{o.panel, o.target, std::move(*p)});
  }
  Actions operation(const DockOperation::SetStackOpen& o) const { return one(Action::SetStackOpen{o.panel, o.open}); }
  Actions operation(const DockOperation::ResizeStack& o) const { return one(Action::ResizeStack{o.panel, o.height}); }
  Actions operation(const DockOperation::ResizeSplit& o) const { return one(Action::ResizeSplit{o.path, o.size}); }
};

}  // namespace

Bounds GivenRect::over(Bounds r) const {
  return {x.value_or(r.x), y.value_or(r.y), width.value_or(r.width), height.value_or(r.height)};
}

std::expected<Placement, DockError> zoned_placement(const docking::Layout& layout, bool rtl, std::string_view anchor,
                                                    std::optional<ZoneName> zone, const Before& before,
                                                    ZoneName fallback) {
  const ZoneName z = zone.value_or(fallback);
  // This tests the outer optional only: an explicit null counts as given and yields a `Tab` with
  // no panel to go before. An absent `before` goes on to the zone.
  if (before) {
    if (z != ZoneName::tab && z != ZoneName::center) return std::unexpected(DockError::unsupported_placement);
    return Placement::Tab{*before};
  }
  switch (z) {
    case ZoneName::tab: return Placement::Tab{};
    case ZoneName::center: return Placement::Split{Zone::center};
    case ZoneName::above: return Placement::Group{false, std::nullopt};
    case ZoneName::below: return Placement::Group{true, std::nullopt};
    default: break;
  }
  // Only the four sides are left at this point, so `edge` has a value to dereference.
  auto p = placement_for_zone(layout, anchor, *edge(z), rtl);
  if (!p) return std::unexpected(DockError::missing_destination);
  return std::move(*p);
}

Action unit_to(Unit unit, const docking::Layout& layout, const PanelId& panel, Target to) {
  switch (unit) {
    case Unit::panel:
      // A panel going to an anchor has its own action, `Move`; any other target goes through
      // `MovePanel`.
      if (auto* at = std::get_if<Target::At>(&to.kind)) return Action::Move{panel, at->anchor, at->placement};
      return Action::MovePanel{panel, std::move(to)};
    case Unit::group: return Action::MoveGroup{panel, std::move(to)};
    case Unit::column:
      // A floating panel's column is its whole window, which takes a different action from a dock
      // column.
      if (window_of(layout, panel)) return Action::MoveWindow{panel, std::move(to)};
      return Action::MoveColumn{panel, std::move(to)};
  }
  return Action::MovePanel{panel, std::move(to)};
}

std::vector<PanelId> members(const docking::Layout& layout, std::string_view panel, Unit unit) {
  if (unit == Unit::panel) return {PanelId(panel)};
  if (unit == Unit::group) return layout.members(panel, docking::Unit::group).value_or(std::vector<PanelId>{});
  const auto at = layout.place(panel);
  if (!at) return {};
  // A panel in the main tree outside a dock has no column, so it counts alone.
  if (std::holds_alternative<Place::Main>(at->kind)) return {PanelId(panel)};
  return layout.members(panel, std::holds_alternative<Place::Floating>(at->kind) ? docking::Unit::window
                                                                                  : docking::Unit::column)
      .value_or(std::vector<PanelId>{});
}

// Gives an empty list when the side has no dock, the path leads to something else or the dock has
// no columns; `Dock` reads that as a need for a new dock. Otherwise the panels of all the column's
// groups are joined in group order.
std::vector<PanelId> last_column(const docking::Layout& layout, Side side) {
  const auto path = dock_path(layout, side);
  if (!path || !layout.root) return {};
  const Node* n = follow(*layout.root, *path);
  const auto* d = n ? std::get_if<Dock>(&n->kind) : nullptr;
  if (!d || d->columns.empty()) return {};
  std::vector<PanelId> out;
  for (const Group& g : d->columns.back().groups) out.insert(out.end(), g.panels.begin(), g.panels.end());
  return out;
}

std::optional<std::size_t> group_len(const docking::Layout& layout, std::string_view panel) {
  const auto m = layout.members(panel, docking::Unit::group);
  if (!m) return std::nullopt;
  return m->size();
}

Bounds default_rect(const docking::Layout& layout, const FloatSpace& space, std::string_view panel, Unit unit,
                    const GivenRect& given) {
  Extent size{260.0f, 320.0f};
  // A recorded size wins. Without one, a group or column takes the width of the column it is in,
  // if any, and keeps the default height.
  if (const auto r = recorded(space, panel, unit)) {
    size = *r;
  } else if (unit != Unit::panel) {
    if (const auto l = layout.location(panel); l && l->group && l->group->column) size.width = l->group->column->width;
  }
  size.width = std::min(size.width, std::max(0.0f, space.right - space.left));
  size.height = std::min(size.height, std::max(0.0f, space.bottom - space.top));
  // The inset shrinks when room is short: in an area from 0 to 270, a width of 260 starts at 10
  // instead of 24. The outer `max` keeps the start from falling left of the area.
  const float x = std::max(space.left, std::min(space.left + 24.0f, space.right - size.width));
  const float y = std::max(space.top, std::min(space.top + 24.0f, space.bottom - size.height));
  // Given values go in last and are not limited to the float area.
  return given.over(Bounds{x, y, size.width, size.height});
}

std::expected<std::vector<Action>, DockError> DockCommand::to_actions(const docking::Layout& layout, bool rtl,
                                                                      const FloatSpace& space) const {
  // The visitor is a temporary that lives through the visit, and the returned actions do not refer
  // to it.
  return std::visit(ToActions{layout, rtl, space}, kind);
}

}  // namespace vt::ui::docking::command
