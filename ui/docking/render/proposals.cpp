// Where a dragged tab, group, column or window would land: dock drops (new columns, seams, group
// edges, new docks), drops on tab groups with the room check and the sized split, and the layout's
// outer edges. Every answer is tried on a copy of the layout under the panels' permissions, so a
// drop the model refuses is never proposed; the layout itself is only read.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/docking/render/draw.h"
#include "ui/docking/render/renderer.h"
#include "ui/interact.h"

namespace vt::ui::docking::render {

namespace {

bool in(std::span<const PanelId> list, std::string_view p) { return std::find(list.begin(), list.end(), p) != list.end(); }

// Takes the gap to the nearer side on each axis, or zero where the point lies between the sides,
// so a point inside the rectangle has distance 0. For a rectangle from (0, 0) to (10, 10), the
// point (13, 14) gives gaps 3 and 4 and the distance 5.
float distance_to(Rect r, Vec2 p) {
  const float dx = std::max({r.min.x - p.x, 0.0f, p.x - r.max.x});
  const float dy = std::max({r.min.y - p.y, 0.0f, p.y - r.max.y});
  return std::hypot(dx, dy);
}

// Later entries lie above earlier ones, so the walk starts at the back. The result points into the
// caller's list and is good only as long as that list.
const targets::DropTarget* topmost(std::span<const targets::DropTarget> list, Vec2 p) {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (usable_rect(it->rect) && vt::ui::contains(it->rect, p)) return &*it;
  return nullptr;
}

// Gives a zone for a plain split on a side. A centre split, a tab, an edge or an already sized
// split gives nullopt, which Roomy takes to mean that no room has to be found.
std::optional<Zone> side_zone(const Placement& pl) {
  if (const auto* s = std::get_if<Placement::Split>(&pl.kind); s && s->zone != Zone::center) return s->zone;
  return std::nullopt;
}

// Centre has no axis and would come out as vertical, so callers hand in a side zone, as side_zone
// returns it.
SplitAxis axis_of(Zone z) { return z == Zone::left || z == Zone::right ? SplitAxis::horizontal : SplitAxis::vertical; }

}  // namespace

// [SECTION] Shared pieces

Action dock::group_action(const GroupDrag& drag, Target target) {
  switch (drag.kind) {
    case GroupDrag::Kind::window_move: return Action::MoveWindow{drag.panel, std::move(target)};
    case GroupDrag::Kind::column_move: return Action::MoveColumn{drag.panel, std::move(target)};
    // Leaves the switch for the final return, which also serves as the answer for a kind outside
    // the listed cases.
    case GroupDrag::Kind::group_move: break;
  }
  return Action::MoveGroup{drag.panel, std::move(target)};
}

bool preview::float_only(Context& ctx) {
  // ImGui::GetIO needs a current ImGui context, so its presence is tested before the keys are
  // read.
  if (!ImGui::GetCurrentContext() || !ctx.imgui_context()) return false;
  const ImGuiIO& io = ImGui::GetIO();
  return io.KeyCtrl || io.KeySuper;
}

preview::DragInput preview::DragInput::of(Context& ctx) {
  DragInput in;
  const ImGuiContext* g = ctx.imgui_context();
  // Without an ImGui context the input keeps its default values.
  if (!g) return in;
  const ImGuiIO& io = g->IO;
  // ImGui marks an absent mouse with -FLT_MAX, which is a finite number, so isfinite alone would
  // let it through as a position. Both tests must pass before pointer is set; pointer_gone reports
  // the first one alone.
  const bool known = ImGui::IsMousePosValid(&io.MousePos);
  if (known && std::isfinite(io.MousePos.x) && std::isfinite(io.MousePos.y)) in.pointer = Vec2{io.MousePos.x, io.MousePos.y};
  in.primary_down = io.MouseDown[0];
  in.primary_released = io.MouseReleased[0];
  in.focused = !focus::lost(ctx);
  in.pointer_gone = !known;
  // Escape is taken from this context's own event list, not from ImGui's key state, so a press
  // counts even if the release arrives in the same batch.
  in.escape = std::any_of(ctx.input_events().begin(), ctx.input_events().end(), [](const InputEvent& e) {
    const auto* k = std::get_if<event::Key>(&e);
    return k && k->pressed && k->key == "Escape";
  });
  in.float_only = io.KeyCtrl || io.KeySuper;
  // The toolkit reports no touches.
  in.touch_ended = false;
  return in;
}

// A target beside an anchor becomes a Move, which carries anchor and placement directly. Other
// targets, such as a new dock, have no anchor and travel whole in a MovePanel.
Action preview::tab_action(const PanelId& panel, Target target) {
  if (auto* at = std::get_if<Target::At>(&target.kind)) return Action::Move{panel, at->anchor, at->placement};
  return Action::MovePanel{panel, std::move(target)};
}

// Looks at the node itself and does not descend: a split or a dock answers false even if the panel
// sits somewhere below it. It is meant for the leaves that drawn_groups returns.
bool preview::holds(const Node& node, std::string_view panel) {
  if (const auto* t = std::get_if<Tabs>(&node.kind)) return in(t->panels, panel);
  if (const auto* s = std::get_if<Stack>(&node.kind))
    return std::any_of(s->entries.begin(), s->entries.end(), [&](const StackEntry& e) { return e.panel == panel; });
  return false;
}

// A group drag counts as a window move when window_root holds for its panel. Callers then look
// through the dragged panels' own targets and window, which would otherwise sit under the pointer
// and hide what is beneath.
bool Renderer::moves_window(const GroupDrag& drag) const {
  return drag.kind == GroupDrag::Kind::window_move || (drag.kind == GroupDrag::Kind::group_move && window_root(drag.panel));
}

PermissionFn Renderer::permission_fn() const {
  // The function captures this, so it must not outlive the renderer.
  return [this](std::string_view p) { return permissions(p); };
}

// Runs an action once on a copy and keeps the outcome, refusals included, so repeated questions
// about the same drop cost a lookup. Entries are found by the action alone, so they hold only for
// the layout and permissions they were tried under and must be dropped when either changes.
// Callers here finish with the returned reference before trying another action.
Renderer::Trial& Renderer::trial_entry(const Action& action) {
  for (Trial& t : trials)
    if (t.action == action) return t;
  return trials.emplace_back(Trial{action, trial_apply(*layout, action, permission_fn()), std::nullopt, std::nullopt});
}

const std::expected<Layout, DockError>& Renderer::trial(const Action& action) { return trial_entry(action).result; }

bool Renderer::unchanged_by(Trial& t) {
  // Worked out on first demand and kept. A refused trial is stored as false, so false means either
  // changed or refused, and a caller that has to tell them apart must look at the result as well.
  if (!t.unchanged) t.unchanged = t.result && same_arrangement(*t.result, *layout);
  return *t.unchanged;
}

// The refusal is tested first because unchanged_by reports a refused trial as not unchanged. Only
// a real change carries the action; an unchanged arrangement comes back without one, so there is
// nothing to carry out on release.
Checked Renderer::checked(const Action& action) {
  Trial& t = trial_entry(action);
  if (!t.result) return {};
  if (unchanged_by(t)) return {Checked::Outcome::unchanged, std::nullopt};
  return {Checked::Outcome::changes, action};
}

// Lays out the main tree and then the floating windows that are not minimized, and collects the
// leaves with their rectangles, their root and the root's rectangle. The leaves point into the
// given layout, so it must outlive the result. A split for which the sizer gives no children is
// left out along with everything below it.
std::vector<DrawnLeaf> Renderer::drawn_groups(const Layout& l, Sizer& sizer, std::vector<DrawnLeaf>* docks) {
  std::vector<DrawnLeaf> out;
  const auto walk = [&](const Node& root, Rect rect) {
    std::vector<std::pair<const Node*, Rect>> todo{{&root, rect}};
    while (!todo.empty()) {
      const auto [n, r] = todo.back();
      todo.pop_back();
      if (std::holds_alternative<Tabs>(n->kind) || std::holds_alternative<Stack>(n->kind)) {
        out.push_back({n, r, &root, rect});
      } else if (std::holds_alternative<Dock>(n->kind)) {
        // Docks are not descended into, so their groups are absent from the leaves; a caller that
        // wants the docks passes a list for them.
        if (docks) docks->push_back({n, r, &root, rect});
      } else if (auto c = sizer.children(*n, r)) {
        // The list is used as a stack, so the second child goes in first and the first child is
        // visited first.
        todo.emplace_back(c->second, c->second_rect);
        todo.emplace_back(c->first, c->first_rect);
      }
    }
  };
  if (l.root && usable_rect(area_rect)) walk(*l.root, area_rect);
  for (const Floating& w : l.floating)
    if (!w.minimized) walk(w.root, mirrored(body_with(w, sizer)));
  return out;
}

// The layout is measured on first demand and kept. The leaves point into the current layout, so
// drawn_now has to be reset when that changes.
const std::vector<DrawnLeaf>& Renderer::drawn_frame() {
  if (!drawn_now) drawn_now = drawn_groups(*layout, sizes());
  return *drawn_now;
}

// [SECTION] Dock drops

bool Renderer::in_tab_strip_past(std::span<const PanelId> dragged, Vec2 p) const {
  // With simple drops this answers false, so neither the dock drops nor the outer edges are
  // narrowed to their lines over a tab strip.
  if (style->simple_drops) return false;
  // Searches from the top target down and looks through those that hold a dragged panel. The first
  // other target under the pointer decides alone: if it cannot be joined, or the pointer is
  // outside its strip, the answer is false even if another strip lies beneath.
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    if (!usable_rect(it->rect) || !vt::ui::contains(it->rect, p)) continue;
    if (std::any_of(it->tabs.begin(), it->tabs.end(), [&](const auto& t) { return in(dragged, t.first); })) continue;
    const std::optional<Rect> strip = targets::clipped_strip(*it);
    return it->joinable && strip && vt::ui::contains(*strip, p);
  }
  return false;
}

// Tries the prepared drops and the strips for new docks first, then the body of the dock group
// under the pointer. The drops are copied because strips are added and some are erased for this
// one pointer position.
std::optional<targets::DockDrop> Renderer::dock_drop(std::span<const PanelId> dragged, Vec2 p) {
  std::vector<targets::DockDrop> drops = dock_drops;
  if (style->free_zones && usable_rect(area_rect)) {
    const Rect a = area_rect;
    const float w = style->dock_edge_width, lw = style->drop_line_width;
    for (const bool left : {true, false}) {
      // Start and end follow the reading direction while the strips follow the screen. The left
      // strip means start when reading left to right (true == false gives start) and end when
      // reading right to left (true == true gives end).
      const Side side = left == style->right_to_left ? Side::end : Side::start;
      // A side that already has a dock gets no strip for a new one.
      if (dock_path(*layout, side)) continue;
      const Rect strip = left ? Rect{a.min, {a.min.x + w, a.max.y}} : Rect{{a.max.x - w, a.min.y}, a.max};
      const Rect line = left ? Rect{a.min, {a.min.x + lw, a.max.y}} : Rect{{a.max.x - lw, a.min.y}, a.max};
      drops.push_back({targets::DockTarget::NewDock{side}, strip, line, true});
    }
  }
  const bool past = in_tab_strip_past(dragged, p);
  // Over another group's tab strip, joining that group takes priority, so a dock drop survives
  // only when the pointer is close to its line. A line with a negative width or height is dropped
  // first, as no distance can be measured to it.
  if (past)
    std::erase_if(drops, [&](const targets::DockDrop& d) {
      return d.line.width() < 0 || d.line.height() < 0 || distance_to(d.line, p) > k_strip_line_reach;
    });
  if (const targets::DockDrop* hit = targets::resolve_dock(drops, p)) return *hit;
  // Still over a tab strip and near no line: the dock groups are not asked, which leaves the spot
  // to the tab drop.
  if (past) return std::nullopt;
  for (const DockGroup& g : dock_groups) {
    if (!usable_rect(g.body) || !vt::ui::contains(g.body, p)) continue;
    const std::optional<Zone> z = style->simple_drops ? targets::drop_zone(g.body, 0, k_simple_band, p)
                                                      : targets::body_zone(g.body, g.joinable, 0, style->zone_fraction, p);
    if (!z || *z == Zone::center) return std::nullopt;
    // The table has no slot for centre, so a side's index is its value less one. Centre must be
    // ruled out before this, or the subtraction would point outside the sides. An empty slot means
    // this side takes no drop, and no further group is tried.
    const auto& entry = g.zones[std::size_t(*z) - 1];
    if (!entry) return std::nullopt;
    return targets::DockDrop{entry->first, g.body, entry->second, false};
  }
  return std::nullopt;
}

// Blocked areas, the open flyout and floating windows hide the docks beneath them. A window that
// holds the given panel does not count, so a window being dragged does not cover the dock it is
// held over; with nullopt, every window counts.
bool Renderer::dock_covered(const std::optional<PanelId>& panel, Vec2 p) const {
  if (std::any_of(blocked.begin(), blocked.end(), [&](const Rect& r) { return vt::ui::contains(r, p); })) return true;
  if (iconic.flyout_rect && vt::ui::contains(*iconic.flyout_rect, p)) return true;
  return std::any_of(frame.window_hits.begin(), frame.window_hits.end(), [&](const WindowHit& w) {
    return vt::ui::contains(w.rect, p) && !(panel && in(w.panels, *panel));
  });
}

// Returns nullopt when no dock drop applies or the model refuses it. A proposal with an empty
// action is different: the pointer is on a real drop spot, but releasing there would leave the
// arrangement as it is.
std::optional<DockProposal> Renderer::dock_tab_proposal(const PanelId& panel, Vec2 p) {
  if (dock_covered(std::nullopt, p)) return std::nullopt;
  // The dragged list is left empty, so the strip of the tab's own group also holds dock drops back
  // to their lines.
  const std::optional<targets::DockDrop> d = dock_drop({}, p);
  if (!d) return std::nullopt;
  Target target = d->target.to();
  std::optional<Action> action;
  if (std::holds_alternative<Target::Float>(target.kind)) return std::nullopt;
  if (std::holds_alternative<Target::NewDock>(target.kind)) {
    const auto at = place(panel);
    const Group* g = at && std::holds_alternative<Place::Dock>(at->kind) ? layout->group(*at) : nullptr;
    // A panel alone in its dock group moves as that group; in the other cases the panel is taken
    // out by itself.
    if (g && g->panels.size() == 1) action = Action::MoveGroup{panel, target};
    else action = Action::MovePanel{panel, target};
  } else {
    auto& at = std::get<Target::At>(target.kind);
    // A panel cannot be placed relative to itself, so another member of the same unit stands in as
    // anchor: from its column for a column placement, else from its group. Dragging A out of a
    // group of A and B to split that same group makes B the anchor. If A is alone there, the drop
    // would put it back where it is, so it is shown without an action.
    if (at.anchor == panel) {
      const bool column = std::holds_alternative<Placement::Column>(at.placement.kind);
      const auto members = layout->members(panel, column ? Unit::column : Unit::group);
      if (!members) return std::nullopt;
      const auto other = std::find_if(members->begin(), members->end(), [&](const PanelId& m) { return m != panel; });
      if (other == members->end()) return DockProposal{std::nullopt, *d};
      at.anchor = *other;
    }
    action = Action::Move{panel, at.anchor, at.placement};
  }
  const Checked c = checked(*action);
  if (c.outcome == Checked::Outcome::refused) return std::nullopt;
  return DockProposal{c.action, *d};
}

std::optional<DockProposal> Renderer::dock_group_proposal(const GroupDrag& drag, Vec2 p) {
  const bool whole_window = moves_window(drag);
  std::optional<targets::DockDrop> d;
  // A window move passes its own panels along, so neither its own window nor its own tab strips
  // get in the way. For a group or column that stays put while dragged, they count like the
  // others.
  if (whole_window) {
    if (dock_covered(drag.panel, p)) return std::nullopt;
    d = dock_drop(drag.panels, p);
  } else {
    if (dock_covered(std::nullopt, p)) return std::nullopt;
    d = dock_drop({}, p);
  }
  if (!d) return std::nullopt;
  Target target = d->target.to();
  // The anchor is among the dragged panels, so it would move away with them. A member of the same
  // column or group that stays behind takes its place; if the drag takes the whole unit, the drop
  // changes nothing and is offered without an action.
  if (auto* at = std::get_if<Target::At>(&target.kind); at && in(drag.panels, at->anchor)) {
    const bool column = std::holds_alternative<Placement::Column>(at->placement.kind);
    const auto members = layout->members(at->anchor, column ? Unit::column : Unit::group);
    if (!members) return std::nullopt;
    const auto other = std::find_if(members->begin(), members->end(), [&](const PanelId& m) { return !in(drag.panels, m); });
    if (other == members->end()) return DockProposal{std::nullopt, *d};
    at->anchor = *other;
  }
  const Checked c = checked(dock::group_action(drag, std::move(target)));
  if (c.outcome == Checked::Outcome::refused) return std::nullopt;
  return DockProposal{c.action, *d};
}

// [SECTION] Tab and group proposals

namespace {

targets::ZoneMode zone_mode(const DockStyle& s) {
  // Simple drops are tested first here and in allowed_sides, so they win when free zones are
  // switched on as well.
  if (s.simple_drops) return {targets::ZoneMode::Band{k_simple_band}};
  return {targets::ZoneMode::Relative{s.zone_fraction, s.drop_line_width}};
}

targets::Sides allowed_sides(const DockStyle& s) {
  if (s.simple_drops) return targets::k_all_sides;
  // Free zones allow no side of a tab group at all; side drops then come from the docks and the
  // outer edges.
  if (s.free_zones) return {false, false, false, false};
  return s.split_zones;
}

}  // namespace

// Fills in whether the drop would change anything, by trying the same action that the release
// would carry out. A proposal already marked unchanged is passed on without a trial.
targets::DropProposal Renderer::settled(targets::DropProposal q, const PanelId& panel, const GroupDrag* group) {
  if (q.unchanged) return q;
  const Target to = Target::At{q.anchor, q.placement};
  q.unchanged = unchanged_by(trial_entry(group ? dock::group_action(*group, to) : preview::tab_action(panel, to)));
  return q;
}

// The answer is kept in the trial entry, next to the result it was worked out from.
bool Renderer::leaves_room(const Action& action) {
  Trial& t = trial_entry(action);
  if (!t.room) t.room = room_after(t.result);
  return *t.room;
}

// Lays out the tried layout and checks its leaves. A leaf that kept its former size passes even if
// it is below its minimum, so a layout that was already cramped does not block unrelated drops. A
// refused action counts as having room, since there is no layout to measure; rejecting it is up to
// the callers.
bool Renderer::room_after(const std::expected<Layout, DockError>& after) {
  if (!after) return true;
  // A leaf is recognised across the two layouts by its front panel. One with a new front panel, or
  // an empty one, has no former size and is measured against its minimum.
  const auto key = [](const Node& n) -> std::optional<std::string> {
    if (const auto* t = std::get_if<Tabs>(&n.kind); t && !t->panels.empty()) return t->panels.front();
    if (const auto* s = std::get_if<Stack>(&n.kind); s && !s->entries.empty()) return s->entries.front().panel;
    return std::nullopt;
  };
  if (!drawn_before) {
    drawn_before.emplace();
    for (const DrawnLeaf& l : drawn_frame())
      if (auto k = key(*l.node)) drawn_before->emplace(std::move(*k), Extent{l.rect.width(), l.rect.height()});
  }
  Sizer sizer(*style, *content);
  for (const DrawnLeaf& l : drawn_groups(*after, sizer)) {
    const float w = l.rect.width(), h = l.rect.height();
    if (const auto k = key(*l.node)) {
      const auto it = drawn_before->find(*k);
      // Half a unit of shrinkage is put down to rounding: a leaf that was 100 wide still passes at
      // 99.6, but not at 99.4.
      if (it != drawn_before->end() && w >= it->second.width - 0.5f && h >= it->second.height - 0.5f) continue;
    }
    const Limits& lim = sizer.limits(*l.node);
    const float ws = w - lim.min.width, hs = h - lim.min.height;
    // A shortfall below a hundredth is tolerated. With a minimum width of 120, a leaf 119.995 wide
    // goes on to the next test and one 119.5 wide fails.
    if (!(std::min(ws, hs) > -0.01f)) return false;
    // With less than one unit to spare the leaf practically sits at its minimum, so the sizer must
    // confirm for that axis. At a minimum of 120, a width of 120.4 is asked about and 122 is not.
    if (ws < 1 && !sizer.frees(*l.root, l.root_rect, l.rect, SplitAxis::horizontal)) return false;
    if (hs < 1 && !sizer.frees(*l.root, l.root_rect, l.rect, SplitAxis::vertical)) return false;
  }
  return true;
}

// Finds sizes for a side split that does not fit in the anchor's own space, by moving the divider
// of a split further up. The result holds two sizes, one for the new split and one for that
// enclosing split. It gives nullopt when there is no such split or its other child cannot yield
// enough.
std::optional<Placement> Renderer::sized_split(const PanelId& moved, const GroupDrag* group,
                                               const targets::DropProposal& q) {
  const std::optional<Zone> zone = side_zone(q.placement);
  if (!zone) return std::nullopt;
  const Zone z = *zone;
  const SplitAxis axis = axis_of(z);
  // 1. The anchor's leaf as drawn now.
  const std::vector<DrawnLeaf>& now = drawn_frame();
  const auto leaf = std::find_if(now.begin(), now.end(), [&](const DrawnLeaf& l) { return preview::holds(*l.node, q.anchor); });
  if (leaf == now.end()) return std::nullopt;
  // The anchor is meant to keep this extent after the drop; the new pane's space comes from
  // elsewhere.
  const float a = extent(leaf->rect, axis);
  // 2. The plain split on a copy, and where the anchor went.
  const Target plain = Target::At{q.anchor, Placement::Split{z}};
  // The move also takes the pane out of its old place, which can change the tree above the anchor.
  // Path and extents are therefore read from the copy, not from the current layout.
  const auto& copy = trial(group ? dock::group_action(*group, plain) : preview::tab_action(moved, plain));
  if (!copy) return std::nullopt;
  const std::optional<Place> anchor_at = copy->place(q.anchor);
  if (!anchor_at || std::holds_alternative<Place::Dock>(anchor_at->kind)) return std::nullopt;
  Sizer sizer(*style, *content);
  const Node* root = nullptr;
  Rect root_rect;
  SplitPath path;
  if (const auto* m = std::get_if<Place::Main>(&anchor_at->kind)) {
    if (!copy->root) return std::nullopt;
    root = &*copy->root;
    root_rect = area_rect;
    path = m->path;
  } else {
    const auto& f = std::get<Place::Floating>(anchor_at->kind);
    if (f.window >= copy->floating.size()) return std::nullopt;
    root = &copy->floating[f.window].root;
    root_rect = mirrored(body_with(copy->floating[f.window], sizer));
    path = f.path;
  }
  // 3. The split the move made.
  const auto chain = sizer.chain(*root, root_rect, path);
  // The chain runs from the root down to the anchor, so its last entry but one is the anchor's
  // parent. An empty path means the anchor is the root and has no parent.
  if (!chain || path.empty()) return std::nullopt;
  const auto& above = (*chain)[chain->size() - 2];
  if (!std::holds_alternative<Split>(above.first->kind)) return std::nullopt;
  const float n = extent(above.second, axis);
  // 4. The enclosing split that gives the room.
  std::vector<const Node*> nodes;
  for (const auto& c : *chain) nodes.push_back(c.first);
  const std::optional<std::size_t> depth = sized_split_depth(path, z, nodes, axis);
  // The new split itself is the last step of the path. The enclosing split has to lie above it, as
  // moving the new split's own divider gains no space.
  if (!depth || *depth + 1 >= path.size()) return std::nullopt;
  const auto& [enc, enc_rect] = (*chain)[*depth];
  const auto* es = std::get_if<Split>(&enc->kind);
  // A split with a dock as a child is left alone.
  if (!es || std::holds_alternative<Dock>(es->first->kind) || std::holds_alternative<Dock>(es->second->kind))
    return std::nullopt;
  const auto cc = sizer.children(*enc, enc_rect);
  if (!cc) return std::nullopt;
  const float f = extent(cc->first_rect, axis), s = extent(cc->second_rect, axis);
  // A true step in a path leads to the second child. The anchor's side grows, and the child on the
  // other side gives way.
  const bool in_second = path[*depth];
  // 5. How far the other child can give way, and the moved pane's minimum.
  const Node& other = in_second ? *cc->first : *cc->second;
  const Rect other_rect = in_second ? cc->first_rect : cc->second_rect;
  const float t = sizer.travel(other, other_rect, axis, in_second).first;
  const std::optional<Place> moved_at = copy->place(moved);
  const Node* moved_leaf = moved_at ? copy->node_of(*moved_at) : nullptr;
  if (!moved_leaf) return std::nullopt;
  const float m = along(sizer.limits(*moved_leaf).min, axis);
  const float g = style->gap;
  // 6. The moved pane's present extent.
  std::optional<float> c;
  // A pane from a dock brings its group's height or its column's width, and one from a floating
  // window its drawn extent. A pane from the main tree gets no value here and so takes the
  // smallest fitting size.
  if (const auto from = place(moved)) {
    if (std::holds_alternative<Place::Dock>(from->kind)) {
      if (axis == SplitAxis::vertical) {
        if (const Group* gr = layout->group(*from)) c = gr->height;
      } else if (const Column* col = layout->column(*from)) {
        c = col->width;
      }
    } else if (std::holds_alternative<Place::Floating>(from->kind)) {
      const auto l = std::find_if(now.begin(), now.end(), [&](const DrawnLeaf& x) { return preview::holds(*x.node, moved); });
      if (l != now.end()) c = extent(l->rect, axis);
    }
  }
  // 7. The size.
  const float avail = t - 1 + n - a - g, low = m + 1;
  if (low > avail) return std::nullopt;
  const float size = c && low <= *c && *c <= avail ? *c : low;
  // 8. The enclosing split moves its divider by what the new pane needs.
  const float d = a + g + size - n;
  const auto outer = resized(es->size.kind, in_second ? f - d : f + d, f + s);
  // The ratio describes the first child, which is the moved pane for left and top and the anchor
  // for right and bottom. In the example a left drop gives 130 of 330.
  const auto inner = resized(SplitSize::Kind::ratio, z == Zone::left || z == Zone::top ? size : a, a + size);
  if (!outer || !inner) return std::nullopt;
  return Placement::SplitSized{z, *inner, *outer};
}

namespace {

/// A side split that fits, else the sized split, else the hovered group as a whole.
struct Roomy {
  // Holds references to the caller's arguments, so it is built and called in one expression.
  Renderer& r;
  const PanelId& panel;
  const GroupDrag* group;

  [[nodiscard]] Action act(const targets::DropProposal& q, const Placement& pl) const {
    const Target to = Target::At{q.anchor, pl};
    return group ? dock::group_action(*group, to) : preview::tab_action(panel, to);
  }
  // The order matters: a plain split that fits is kept as it is, and dividers further up are moved
  // only when it does not.
  std::optional<targets::DropProposal> operator()(targets::DropProposal q, std::span<const targets::DropTarget> list,
                                                  Vec2 p) const {
    if (!side_zone(q.placement)) return r.settled(std::move(q), panel, group);
    if (r.leaves_room(act(q, q.placement))) return r.settled(std::move(q), panel, group);
    // The sized split is checked for room again, because sized_split weighs the moved pane, the
    // anchor and one neighbour, while leaves_room measures the whole result.
    if (const auto sized = r.sized_split(panel, group, q); sized && r.leaves_room(act(q, *sized))) {
      q.placement = *sized;
      return r.settled(std::move(q), panel, group);
    }
    // Neither split fits, so the target under the pointer is resolved once more from a copy with
    // splitting switched off. The copy leaves the renderer's own targets as they were.
    const targets::DropTarget* hovered = topmost(list, p);
    if (!hovered) return std::nullopt;
    targets::DropTarget whole = *hovered;
    whole.splittable = false;
    auto again = targets::resolve_drop_on(panel, {&whole, 1}, zone_mode(*r.style), allowed_sides(*r.style), p);
    if (!again) return std::nullopt;
    return r.settled(std::move(*again), panel, group);
  }
};

}  // namespace

std::optional<targets::DropProposal> Renderer::resolve_roomy(const PanelId& panel,
                                                             std::span<const targets::DropTarget> list, Vec2 p) {
  auto q = targets::resolve_drop_on(panel, list, zone_mode(*style), allowed_sides(*style), p);
  if (!q) return std::nullopt;
  return Roomy{*this, panel, nullptr}(std::move(*q), list, p);
}

std::optional<targets::DropProposal> Renderer::tab_proposal(const PanelId& panel, Vec2 p) {
  // Floating windows and the layout's outer edges are asked before the tab groups, so near an edge
  // they win over the group beneath.
  if (auto q = extra_proposal({&panel, 1}, false, p)) return settled(std::move(*q), panel, nullptr);
  return resolve_roomy(panel, targets, p);
}

// For a window move, targets holding dragged panels are skipped to reach what lies under the
// window. For other drags the group's own target is returned, and group_proposal_at turns it into
// an unchanged drop.
const targets::DropTarget* Renderer::group_target(const GroupDrag& drag, Vec2 p) const {
  const bool whole_window = moves_window(drag);
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    if (!usable_rect(it->rect) || !vt::ui::contains(it->rect, p)) continue;
    if (whole_window && std::any_of(it->tabs.begin(), it->tabs.end(), [&](const auto& t) { return in(drag.panels, t.first); }))
      continue;
    return &*it;
  }
  return nullptr;
}

// Drops a proposal that the model refuses. An unchanged one passes without a trial, as nothing
// would be carried out.
std::optional<targets::DropProposal> Renderer::valid_group(const GroupDrag& drag, std::optional<targets::DropProposal> q) {
  if (!q || q->unchanged) return q;
  if (!trial(dock::group_action(drag, Target::At{q->anchor, q->placement}))) return std::nullopt;
  return q;
}

std::optional<targets::DropProposal> Renderer::group_proposal(const GroupDrag& drag, Vec2 p) {
  const bool whole_window = moves_window(drag);
  if (auto q = extra_proposal(drag.panels, whole_window, p)) return valid_group(drag, settled(std::move(*q), drag.panel, &drag));
  const targets::DropTarget* t = group_target(drag, p);
  if (!t) return std::nullopt;
  return group_proposal_at(drag, *t, p);
}

std::optional<targets::DropProposal> Renderer::group_proposal_at(const GroupDrag& drag, const targets::DropTarget& t,
                                                                 Vec2 p) {
  // Over its own panels the group gets an unchanged proposal for the target's whole area instead
  // of none, so the caller can tell staying put from having no target.
  if (std::any_of(t.tabs.begin(), t.tabs.end(), [&](const auto& tab) { return in(drag.panels, tab.first); }))
    return targets::DropProposal{drag.panel, Placement::Tab{}, t.rect, std::nullopt, true};
  auto q = targets::resolve_drop_on(drag.panel, {&t, 1}, zone_mode(*style), allowed_sides(*style), p);
  if (!q) return std::nullopt;
  auto r = Roomy{*this, drag.panel, &drag}(std::move(*q), {&t, 1}, p);
  if (!r) return std::nullopt;
  // Dropping a window on something that is not floating needs the matching setting, one for side
  // splits and one for the centre. The test comes after Roomy because that may have turned a split
  // into a sized one or into a drop on the whole group. An anchor without a place is treated as
  // not floating.
  if (drag.kind == GroupDrag::Kind::window_move) {
    const auto at = place(r->anchor);
    if (!at || !std::holds_alternative<Place::Floating>(at->kind)) {
      const bool sized = std::holds_alternative<Placement::SplitSized>(r->placement.kind);
      const auto* split = std::get_if<Placement::Split>(&r->placement.kind);
      if ((sized || (split && split->zone != Zone::center)) && !cross.dock_window_split) return std::nullopt;
      if (split && split->zone == Zone::center && !cross.dock_window_tab) return std::nullopt;
    }
  }
  return valid_group(drag, std::move(r));
}

// [SECTION] The layout's outer edges

std::optional<targets::DropProposal> Renderer::extra_proposal(std::span<const PanelId> dragged, bool window_move, Vec2 p) {
  WindowBlock b = window_block(dragged, window_move, p);
  // Over a floating window its answer is final, even when it holds no proposal, so an edge hidden
  // behind the window is not offered.
  if (b.over_window) return std::move(b.proposal);
  return edge_proposal(dragged, p);
}

std::optional<targets::DropProposal> Renderer::edge_proposal(std::span<const PanelId> dragged, Vec2 p) {
  if (dragged.empty()) return std::nullopt;
  const bool simple = style->simple_drops;
  // Edge areas are laid out left to right; so is the pointer here, and the preview goes back.
  const Vec2 q = style->right_to_left ? Vec2{area_rect.min.x + area_rect.max.x - p.x, p.y} : p;
  constexpr std::array<Zone, 4> order{Zone::top, Zone::bottom, Zone::left, Zone::right};
  // Same sequence as order: top, bottom, left, right. The left and right edges are offered with
  // simple drops only, while top and bottom also follow the style's split zones.
  const std::array<bool, 4> allowed{simple || style->split_zones[2], simple || style->split_zones[3], simple, simple};
  const EdgeArea* best = nullptr;
  Zone side = Zone::top;
  float best_distance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const EdgeArea* e = allowed[i] ? edge_area(order[i]) : nullptr;
    if (!e || !e->rect || !vt::ui::contains(*e->rect, q)) continue;
    const Rect r = *e->rect;
    const float d = order[i] == Zone::top ? q.y - r.min.y : order[i] == Zone::bottom ? r.max.y - q.y
                    : order[i] == Zone::left ? q.x - r.min.x : r.max.x - q.x;
    // The comparison is strict, so on a tie the earlier side in order wins: a pointer 5 from both
    // the top and the left edge gets the top.
    if (d < best_distance) {
      best = e;
      side = order[i];
      best_distance = d;
    }
  }
  if (!best) return std::nullopt;
  const Rect r = *best->rect;
  const float band = simple ? k_simple_edge_band : style->edge_band;
  // The band is capped at a quarter of the area's width and height, so small areas keep a free
  // middle. With a band of 30, an area 400 wide and 80 high reacts within 20 of an edge.
  if (best_distance > std::min({band, r.width() / 4, r.height() / 4})) return std::nullopt;
  const std::optional<Rect> line = targets::edge_line(r, side, style->drop_line_width);
  // Over a tab strip the edge yields to the tabs unless the pointer is close to its line. The
  // strip test takes the pointer as on screen, while the line is compared with the mirrored one.
  if (!simple && in_tab_strip_past({}, p) && (!line || distance_to(*line, q) > k_strip_line_reach)) return std::nullopt;
  const std::optional<PanelId> anchor = edge_anchor(*best, side, dragged);
  if (!anchor) return std::nullopt;
  std::optional<Rect> shown = line;
  // Simple drops show a quarter of the area instead of a line: in an area from 0 to 400 high, the
  // top edge shows 0 to 100 and the bottom edge 300 to 400.
  if (simple) {
    shown = r;
    if (side == Zone::top) shown->max.y = r.min.y + r.height() / 4;
    if (side == Zone::bottom) shown->min.y = r.max.y - r.height() / 4;
    if (side == Zone::left) shown->max.x = r.min.x + r.width() / 4;
    if (side == Zone::right) shown->min.x = r.max.x - r.width() / 4;
  }
  if (!shown) return std::nullopt;
  const Placement edge = Placement::Edge{side};
  // Must be built the same way as in edge_anchor, so that the trial made there is found again
  // instead of being run twice.
  const Action move = dragged.size() == 1 ? Action{Action::Move{dragged.front(), *anchor, edge}}
                                          : Action{Action::MoveGroup{dragged.front(), Target::At{*anchor, edge}}};
  if (!leaves_room(move)) return std::nullopt;
  // The unchanged mark is left false here; the callers work it out through settled.
  return targets::DropProposal{*anchor, edge, mirrored(*shown), std::nullopt, false};
}

// Looks for a panel to anchor on such that the dragged panels end up beside exactly the panels of
// this area. The model's suggestion is tried first, then one fallback from the layout's panel
// order.
std::optional<PanelId> Renderer::edge_anchor(const EdgeArea& area, Zone side, std::span<const PanelId> dragged) {
  // A panel counts as fixed when it can be neither moved nor closed, or the layout is locked, and
  // it takes no tabs either. One that cannot move but accepts tabs may still serve as anchor.
  const auto fixed = [&](std::string_view p) {
    const Permissions h = content->permissions(p);
    return (locked || (!h.movable && !h.closable)) && !h.tab_target;
  };
  const auto excluded = [&](std::string_view p) { return in(dragged, p); };
  const auto passes = [&](const PanelId& anchor) {
    const Placement edge = Placement::Edge{side};
    const Action move = dragged.size() == 1 ? Action{Action::Move{dragged.front(), anchor, edge}}
                                            : Action{Action::MoveGroup{dragged.front(), Target::At{anchor, edge}}};
    const auto& after = trial(move);
    // A refused move has no result to compare, so it passes here, just as it does in room_after.
    if (!after) return true;
    const std::optional<Place> at = after->place(dragged.front());
    const auto* main = at ? std::get_if<Place::Main>(&at->kind) : nullptr;
    if (!main || main->path.empty() || !after->root) return false;
    SplitPath sibling = main->path;
    // Flipping the last step leads to the other child of the split that now holds the dragged
    // panels, which is what the edge drop was placed against. A path of first, second becomes
    // first, first.
    sibling.back() = !sibling.back();
    const Node* n = &*after->root;
    for (const bool step : sibling) {
      const auto* s = std::get_if<Split>(&n->kind);
      if (!s) return false;
      n = step ? s->second.get() : s->first.get();
    }
    // Dragged and hidden panels are left out on both sides, so they cannot make two otherwise
    // equal areas differ.
    const auto kept = [&](std::string_view p) { return !in(dragged, p) && !in(frame.hidden, p); };
    std::vector<std::string_view> have;
    for (const std::string_view p : tree_panels(*n))
      if (kept(p)) have.push_back(p);
    std::vector<std::string_view> want;
    for (const PanelId& p : area.panels)
      if (kept(p)) want.push_back(p);
    // Order does not matter: equal counts, with each wanted panel found, mean the same set as long
    // as no panel is listed twice.
    return have.size() == want.size() &&
           std::all_of(want.begin(), want.end(), [&](std::string_view p) { return std::find(have.begin(), have.end(), p) != have.end(); });
  };
  const std::optional<PanelId> first = docking::edge_anchor(*layout, area.narrows, fixed, excluded);
  if (first && passes(*first)) return first;
  for (const std::string_view p : layout->panels()) {
    const auto at = place(p);
    if (!at || std::holds_alternative<Place::Floating>(at->kind) || excluded(p) || fixed(p)) continue;
    // The first eligible panel ends the search either way. If it is the suggestion that has just
    // failed, trying it again would give the same answer.
    if (first && p == *first) return std::nullopt;
    return passes(PanelId(p)) ? std::optional<PanelId>(PanelId(p)) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vt::ui::docking::render
