/*
 * Carries out a panel command given as an id and JSON parameters. `shared_command` has `prepared`
 * bring the parameters into one form, reads them as a `DockCommand`, refuses the kinds not offered
 * here, and passes workspace commands on to the application's own commands. The rest go through
 * `transaction_path`, which works on a `Transaction`: it shows a missing panel, tries a remembered
 * docked place, or else applies the command's actions one by one. Each failure returns its text
 * before `commit` is reached, so a half-done series of actions is not committed.
 */
#include "app-ui/panels/docking/shared_command.h"

#include "base/json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/docking/content.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/docking/transaction.h"
#include "ui/docking/command.h"
#include "ui/docking/json.h"
#include "ui/docking/surface.h"

namespace vt::app_ui::panel_docking {
namespace dk = ui::docking;
namespace cmd = ui::docking::command;
using Json = base::json::Value;
using Outcome = std::expected<Json, std::string>;

namespace {

// Joins several lambdas into one visitor. A lambda naming the exact type wins over one taking
// `const auto&`, so the generic one serves as the default case. `std::visit` needs the same result
// type from each, which is why many of the lambdas spell theirs out.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

// Makes the error from a view by copying the text, so the result does not depend on the view's
// lifetime.
Outcome fail(std::string_view text) { return std::unexpected(std::string(text)); }

/// "canvas" or a text `normalize` maps to exactly itself.
bool exact(std::string_view panel) {
  // The canvas is accepted here without asking `normalize`.
  if (panel == k_canvas) return true;
  const std::optional<std::string_view> id = normalize(panel);
  // A text that `normalize` accepts but maps to a different id fails: actions must already carry
  // the final id.
  return id && *id == panel;
}

// Of the placements only a tab with a `before` names a further panel; the others have nothing to
// check and pass.
bool placement_known(const dk::Placement& p) {
  const auto* tab = std::get_if<dk::Placement::Tab>(&p.kind);
  return !tab || !tab->before || exact(*tab->before);
}

// Only a target at an anchor names panels; a floating target, for one, passes.
bool target_known(const dk::Target& t) {
  const auto* at = std::get_if<dk::Target::At>(&t.kind);
  return !at || (exact(at->anchor) && placement_known(at->placement));
}

/// The panel a command shows first when the layout lacks it.
std::optional<dk::PanelId> shown_first(const cmd::DockCommand& c) {
  return std::visit(Overload{[](const cmd::DockCommand::Move& m) -> std::optional<dk::PanelId> { return m.panel; },
                             [](const cmd::DockCommand::Float& m) -> std::optional<dk::PanelId> { return m.panel; },
                             [](const cmd::DockCommand::Dock& m) -> std::optional<dk::PanelId> { return m.panel; },
                             [](const cmd::DockCommand::Activate& m) -> std::optional<dk::PanelId> { return m.panel; },
                             [](const cmd::UiDock& u) -> std::optional<dk::PanelId> {
                               // A `UiDock` holds either a plain action or an operation. A plain
                               // action shows nothing first, and of the operations just `Open` and
                               // `Activate` do.
                               const auto* op = std::get_if<cmd::DockOperation>(&u.kind);
                               if (!op) return std::nullopt;
                               if (const auto* o = std::get_if<cmd::DockOperation::Open>(&op->kind)) return o->panel;
                               if (const auto* a = std::get_if<cmd::DockOperation::Activate>(&op->kind)) return a->panel;
                               return std::nullopt;
                             },
                             [](const auto&) -> std::optional<dk::PanelId> { return std::nullopt; }},
                    c.kind);
}

// Only actions that activate or open a panel bring it forward; a plain `Move` or a resize, for
// example, raises nothing.
std::optional<dk::PanelId> raised_by_action(const dk::Action& a) {
  if (const auto* x = std::get_if<dk::Action::Activate>(&a.kind)) return x->panel;
  if (const auto* x = std::get_if<dk::Action::Open>(&a.kind)) return x->panel;
  if (const auto* x = std::get_if<dk::Action::OpenAt>(&a.kind)) return x->panel;
  return std::nullopt;
}

/// The panel brought forward after the change.
std::optional<dk::PanelId> raised_by(const cmd::DockCommand& c) {
  return std::visit(
      Overload{[](const cmd::DockCommand::Layout& l) { return raised_by_action(l.action); },
               [](const cmd::DockCommand::Move& m) -> std::optional<dk::PanelId> { return m.panel; },
               [](const cmd::DockCommand::Float& m) -> std::optional<dk::PanelId> { return m.panel; },
               [](const cmd::DockCommand::Dock& m) -> std::optional<dk::PanelId> { return m.panel; },
               [](const cmd::DockCommand::Activate& m) -> std::optional<dk::PanelId> { return m.panel; },
               [](const cmd::UiDock& u) -> std::optional<dk::PanelId> {
                 if (const auto* a = std::get_if<dk::Action>(&u.kind)) return raised_by_action(*a);
                 // Reached once the `UiDock` is known not to hold an action; `std::get` below
                 // relies on that and would throw for another alternative. More operations raise a
                 // panel here than show one in `shown_first`: `Float`, `MoveFloating` and `Move`
                 // are added.
                 return std::visit(
                     Overload{[](const cmd::DockOperation::Open& o) -> std::optional<dk::PanelId> { return o.panel; },
                              [](const cmd::DockOperation::Activate& o) -> std::optional<dk::PanelId> { return o.panel; },
                              [](const cmd::DockOperation::Float& o) -> std::optional<dk::PanelId> { return o.panel; },
                              [](const cmd::DockOperation::MoveFloating& o) -> std::optional<dk::PanelId> {
                                return o.panel;
                              },
                              [](const cmd::DockOperation::Move& o) -> std::optional<dk::PanelId> { return o.panel; },
                              [](const auto&) -> std::optional<dk::PanelId> { return std::nullopt; }},
                     std::get<cmd::DockOperation>(u.kind).kind);
               },
               [](const auto&) -> std::optional<dk::PanelId> { return std::nullopt; }},
      c.kind);
}

/// Remembers the docked place of every member of the dock group holding `panel`, as it would be
/// with the group reduced to the panel; nothing when any step does not succeed.
void remember_docked_group(Transaction& t, std::string_view panel) {
  const dk::Layout& layout = t.workspace.layout;
  const dk::Group* group = nullptr;
  // Searches the main tree's docks, so a panel in a floating window finds no group and nothing is
  // remembered.
  for (const dk::Column* c : dock_columns(layout)) {
    for (const dk::Group& g : c->groups)
      if (std::ranges::find(g.panels, panel) != g.panels.end()) {
        group = &g;
        break;
      }
    if (group) break;
  }
  if (!group) return;
  const std::vector<dk::PanelId> members = group->panels;
  // The other members are closed in a copy, which leaves the transaction's layout untouched. For a
  // group of A, B and C with `panel` B, A and C are closed, the place of B is read, and all three
  // are remembered at that place. It cannot refer to A or C as neighbours, which leave together
  // with B.
  dk::Layout copy = layout;
  for (const dk::PanelId& p : members)
    if (p != panel && !apply(copy, dk::Action::Close{p})) return;
  const auto location = copy.location(panel);
  // Checked before the first `remember`, so either every member gets the place or none does.
  if (!location || location->floating) return;
  for (const dk::PanelId& p : members) t.remember(p, *location);
}

/// The workspace commands, handed to the interface's own with only their name.
std::optional<Outcome> workspace_command(AppCore& app, const cmd::DockCommand& c) {
  // Builds new parameters holding just the name; whatever else the caller passed is not handed on.
  const auto named = [&](std::string_view id, const std::string& name) -> Outcome {
    return app.run(id, Json{{"name", name}});
  };
  if (const auto* w = std::get_if<cmd::DockCommand::Workspace>(&c.kind)) return named("window.workspace", w->name);
  if (const auto* w = std::get_if<cmd::DockCommand::NewWorkspace>(&c.kind)) return named("window.newWorkspace", w->name);
  if (const auto* w = std::get_if<cmd::DockCommand::DeleteWorkspace>(&c.kind))
    return named("window.deleteWorkspace", w->name);
  if (std::holds_alternative<cmd::DockCommand::ResetWorkspace>(c.kind))
    return app.run("window.resetWorkspace", Json::object());
  // No value means "not a workspace command" and lets the caller go on. A workspace command that
  // failed still gives a value, one holding the error, so it does not fall through to the
  // transaction.
  return std::nullopt;
}

Outcome transaction_path(AppCore& app, const cmd::DockCommand& c) {
  // 1, 2.
  const bool rtl = i18n::is_rtl(app.state.language);
  // Worked out ahead of the transaction; `to_actions` needs it, along with the text direction, to
  // turn the command into actions.
  const dk::FloatSpace space = float_space(app);
  // 3.
  auto begun = Transaction::begin(app);
  if (!begun) return std::unexpected(begun.error());
  Transaction& t = *begun;
  // Collects the panels reported by each applied action, for `commit`. On the early commits of
  // step 5 it is still empty.
  std::vector<dk::PanelId> closed;
  const std::optional<dk::PanelId> raised = raised_by(c);
  // 4.
  bool shown = false;
  // For example, a `Float` of a panel that is not in the layout first makes it visible, anchored
  // at another dock panel if there is one; the float action then finds it in place.
  if (const std::optional<dk::PanelId> panel = shown_first(c); panel && !t.workspace.layout.contains(*panel)) {
    const std::optional<dk::PanelId> anchor = first_dock_panel(t.workspace.layout, *panel);
    if (auto r = t.workspace.set_visible(*panel, true, anchor, model_permissions); !r)
      return fail(dk::message(r.error()));
    shown = true;
  }
  // 5.
  if (const auto* d = std::get_if<cmd::DockCommand::Dock>(&c.kind); d && !d->anchor && !d->side) {
    // A panel that was missing has just been placed by step 4, which settles the command.
    if (shown) return std::move(t).commit(app, closed, raised);
    // A wish for a column skips both remembered places. Otherwise the group's place is tried
    // first, and the panel's own place only when `group` is not set. If neither is `done`, control
    // falls through to the general actions of step 6.
    if (!d->column) {
      auto back = t.dock_group_back(d->panel);
      if (!back) return std::unexpected(back.error());
      if (*back == DockBack::done) return std::move(t).commit(app, closed, raised);
      if (!d->group) {
        back = t.dock_back(d->panel);
        if (!back) return std::unexpected(back.error());
        if (*back == DockBack::done) return std::move(t).commit(app, closed, raised);
      }
    }
  }
  // 6.
  auto actions = c.to_actions(t.workspace.layout, rtl, space);
  if (!actions) return fail(dk::message(actions.error()));
  // 7.
  for (dk::Action& a : *actions) {
    // Tested per action, after earlier ones may have been applied; the return leaves those
    // uncommitted.
    if (!names_known(a)) return fail(k_bad_action_names);
    if (const auto* f = std::get_if<dk::Action::Float>(&a.kind)) {
      // The docked place must be read before the action runs, as the panel floats afterwards. A
      // panel already floating is skipped, so its remembered docked place is not replaced by a
      // floating one.
      if (auto at = t.workspace.layout.location(f->panel); at && !at->floating) t.remember(f->panel, *at);
    } else if (const auto* g = std::get_if<dk::Action::MoveGroup>(&a.kind);
               g && std::holds_alternative<dk::Target::Float>(g->to.kind)) {
      remember_docked_group(t, g->panel);
    }
    // The action is moved away here, so `f` and `g`, which point into it, may not be used past
    // this line.
    auto r = t.workspace.apply(std::move(a), model_permissions);
    if (!r) return fail(dk::message(r.error()));
    closed.insert(closed.end(), r->begin(), r->end());
  }
  // 8.
  return std::move(t).commit(app, closed, raised);
}

}  // namespace

// [SECTION] Parameters

std::expected<Json, std::string> prepared(std::string_view id, const Json& params) {
  // 1.
  if (!params.is_null() && !params.is_object()) return fail(k_params_not_object);
  // Works on a copy, so the caller's parameters stay as they are. Null parameters count as an
  // empty object.
  Json p = params.is_null() ? Json::object() : params;
  // 2.
  if (const auto onto = p.find("onto"); onto != p.end()) {
    // The value is taken out before `erase` makes the iterator invalid.
    Json value = std::move(*onto);
    p.erase(onto);
    // "onto" is another name for "anchor", and "anchor" wins: with "onto" A and "anchor" B, B
    // stays and A is dropped.
    if (!p.contains("anchor")) p["anchor"] = std::move(value);
  }
  // 3.
  for (const char* key : {"panel", "anchor", "target", "before"}) {
    const auto at = p.find(key);
    // An absent key is fine, and a null "before" is kept as it is. A null or a number under one of
    // the other keys is an error, as is a text `normalize` does not know.
    if (at == p.end() || (at->is_null() && std::string_view(key) == "before")) continue;
    const std::optional<std::string_view> panel =
        at->is_string() ? normalize(at->get_ref<const std::string&>()) : std::nullopt;
    if (!panel) return std::unexpected(fmt::format(fmt::runtime(k_unregistered_panel), key));
    *at = std::string(*panel);
  }
  // 4.
  p["command"] = std::string(id);
  // "command" was written last, so it holds the id even if the caller sent a value under that key.
  return p;
}

bool names_known(const dk::Action& action) {
  // Split resizes are addressed by a path, whose length is bounded; the variant for windows names
  // a panel as well. The generic case at the end reads `panel`, so a new action type without that
  // member does not compile until it gets a case of its own.
  return std::visit(
      Overload{[](const dk::Action::Move& m) { return exact(m.panel) && exact(m.anchor) && placement_known(m.placement); },
               [](const dk::Action::OpenAt& m) {
                 return exact(m.panel) && exact(m.anchor) && placement_known(m.placement);
               },
               [](const dk::Action::Open& m) { return exact(m.panel) && (!m.anchor || exact(*m.anchor)); },
               [](const dk::Action::ResizeSplit& m) { return m.path.size() <= k_max_action_path; },
               [](const dk::Action::ResizeWindowSplit& m) {
                 return exact(m.panel) && m.path.size() <= k_max_action_path;
               },
               [](const dk::Action::MoveGroup& m) { return exact(m.panel) && target_known(m.to); },
               [](const dk::Action::MoveColumn& m) { return exact(m.panel) && target_known(m.to); },
               [](const dk::Action::MoveWindow& m) { return exact(m.panel) && target_known(m.to); },
               [](const dk::Action::MovePanel& m) { return exact(m.panel) && target_known(m.to); },
               [](const auto& m) { return exact(m.panel); }},
      action.kind);
}

// [SECTION] Placement

dk::FloatSpace float_space(const AppCore& app) {
  dk::FloatSpace space;
  // Three sources in order: the space the docking surface recorded, the window's inner size if it
  // is finite and positive, and fixed measures.
  bool placed = false;
  if (app.toolkit) {
    if (std::optional<dk::FloatSpace> recorded = dk::float_space(*app.toolkit, area_id())) {
      space = std::move(*recorded);
      placed = true;
    } else if (const ui::Vec2 size = app.toolkit->viewport().inner_size;
               std::isfinite(size.x) && std::isfinite(size.y) && size.x > 0.0f && size.y > 0.0f) {
      space.right = size.x;
      space.bottom = size.y;
      // Keeps floating windows below an app bar in the title bar. The minimum stops `top` from
      // passing `bottom` in a window lower than that bar.
      space.top = app.title_bar_holds_app_bar() ? std::min(k_title_bar_app_bar, size.y) : 0.0f;
      placed = true;
    }
  }
  // Without a toolkit, or one that knows no window size yet.
  if (!placed) {
    space.right = k_headless_width;
    space.bottom = k_headless_height;
  }
  // Runs after every source, so the space knows the floating size of each registered panel, with
  // or without a toolkit.
  for (const Panel& p : registry()) {
    const dk::Extent e = floating_size(p.id);
    space.with_panel_size(std::string(p.id), e.width, e.height);
  }
  return space;
}

std::optional<dk::PanelId> first_dock_panel(const dk::Layout& layout, std::string_view panel) {
  // The panel cannot be its own anchor, and the canvas does not count as a dock panel.
  const auto eligible = [&](std::string_view p) { return p != panel && p != k_canvas; };
  const std::vector<const dk::Column*> columns = dock_columns(layout);
  // Expanded columns go before collapsed ones, whatever their order: with a collapsed column
  // holding A followed by an expanded one holding B, the answer is B.
  for (const bool collapsed : {false, true})
    for (const dk::Column* c : columns)
      if (c->iconic == collapsed)
        for (const dk::Group& g : c->groups)
          for (const dk::PanelId& p : g.panels)
            if (eligible(p)) return p;
  // With no match in the dock columns, any other panel of the main tree will do. Floating windows
  // are not searched, so a layout with panels only there gives none.
  if (layout.root)
    for (std::string_view p : dk::tree_panels(*layout.root))
      if (eligible(p)) return dk::PanelId(p);
  return std::nullopt;
}

// [SECTION] The command

std::expected<Json, std::string> shared_command(AppCore& app, std::string_view id, const Json& params) {
  auto p = prepared(id, params);
  if (!p) return std::unexpected(p.error());
  auto read = cmd::read_command_value(*p);
  if (!read) return std::unexpected(read.error().message);
  // Refers into `read`, which must outlive every use of `c` below.
  const cmd::DockCommand& c = *read;
  // Refused before anything is run or a transaction begins.
  if (std::holds_alternative<cmd::DockCommand::Window>(c.kind)) return fail(k_no_new_window);
  if (std::holds_alternative<cmd::DockCommand::Lock>(c.kind)) return fail(k_no_lock);
  if (std::optional<Outcome> w = workspace_command(app, c)) return std::move(*w);
  // Without an anchor or a side, step 5 of `transaction_path` could commit the panel to a
  // remembered place without ever looking at the zone, so such a command is turned down here.
  if (const auto* d = std::get_if<cmd::DockCommand::Dock>(&c.kind); d && d->zone && !d->anchor && !d->side)
    return fail(k_zone_needs_anchor);
  return transaction_path(app, c);
}

}  // namespace vt::app_ui::panel_docking
