/*
 * Answers one interface command with a JSON outcome, or with none so that the caller can try
 * elsewhere. `command` tests the ids that need extra work first and looks in the shared list last.
 * Float-only panels change `app.state.floating` directly, while a newly built style pair goes
 * through a Transaction, whose layout is validated as a copy before anything is committed. An
 * error travels back inside the outcome, so none means "not handled here" and not "failed".
 */
#include "app-ui/panels/docking/commands.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/panels/docking/shared_command.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/docking/transaction.h"
#include "ui/docking/json.h"
#include "ui/docking/places.h"

namespace vt::app_ui::panel_docking {
namespace dk = ui::docking;
using Json = base::json::Value;

namespace {

/// The docking command names `shared_command` reads, "window.workspace" left to the runner.
constexpr std::array<std::string_view, 17> k_shared{
    "window.panel.layout",     "window.panel.move",      "window.panel.float",     "window.panel.dock",
    "window.panel.activate",   "window.panel.close",     "window.panel.closeGroup", "window.panel.closeOthers",
    "window.panel.minimize",   "window.panel.iconic",    "window.panel.window",    "window.workspace.new",
    "window.workspace.delete", "window.workspace.reset", "window.workspace.lock",  "ui.dock",
    "ui.dock.reset"};

bool in_pair(std::string_view panel) { return std::ranges::find(k_style_pair, panel) != k_style_pair.end(); }

// The pointer leads into `params` and lives no longer than it does. A value that is no object, a
// missing key and a value that is no string all give null, so callers treat the three alike.
const std::string* text_param(const Json& params, const char* key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it != params.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

/// The coordinate `key` of a float-only window: `fallback` when absent, else a finite number of
/// bounded magnitude.
std::expected<float, std::string> coordinate(const Json& params, const char* key, float fallback) {
  const auto it = params.find(key);
  if (it == params.end()) return fallback;
  // Anything but a number becomes NAN, so one finite test refuses it too. The limit is checked as
  // a double, before the narrowing to float: 1000000 passes and 1000001 is refused.
  const double v = it->is_number() ? it->get<double>() : NAN;
  if (!std::isfinite(v) || std::abs(v) > k_float_only_limit)
    return std::unexpected(fmt::format(fmt::runtime(k_not_finite_coordinate), key));
  return static_cast<float>(v);
}

/// The saved icon groups or a docked remembered place claim one of the pair for the dock.
bool pair_kept_docked(const state::UiState& st) {
  // One member of the pair in one saved group is enough; the partner need not be there.
  if (st.icon_groups)
    for (const std::vector<std::string>& g : *st.icon_groups)
      if (std::ranges::any_of(g, in_pair)) return true;
  for (const std::string_view p : k_style_pair) {
    const state::Location* at = st.docking_hidden.get(p);
    if (!at) continue;
    dk::Location typed;
    // A remembered place that cannot be read claims nothing, so the loop goes on to the partner.
    if (read_json(at->json.value(), typed) && !typed.floating) return true;
  }
  return false;
}

/// A dock column collapsed to icons holds the pair, and only the pair, as one group.
bool pair_in_icon_column(const dk::Layout& layout) {
  // The size test keeps out larger groups: the pair together with "color" makes three panels and
  // does not count, since floating that group would take the third panel along.
  for (const dk::Column* c : dock_columns(layout))
    if (c->iconic)
      for (const dk::Group& g : c->groups)
        if (g.panels.size() == 2 && std::ranges::all_of(g.panels, in_pair)) return true;
  return false;
}

/// Show Panel: the pair rule, then the open flyout closed, else the panel activated.
std::optional<Outcome> show_panel(AppCore& app, const Json& params) {
  // A missing or unrecognised panel gives none rather than an error, so the runner's other
  // handlers still get the id.
  const std::string* given = text_param(params, "panel");
  const std::optional<std::string_view> id = given ? normalize(*given) : std::nullopt;
  if (!id) return std::nullopt;
  // The pair rule comes before the flyout test and may decline with none, in which case a style
  // panel is treated like the others below.
  if (in_pair(*id))
    if (std::optional<Outcome> pair = open_floating_group(app, *id)) return pair;
  if (flyout_open(app, *id)) return close_flyout(app);
  return shared_command(app, "window.panel.activate", params);
}

// A toggle with three cases: an open flyout closes, a panel showing otherwise is closed by
// command, and a panel not showing is activated. The caller's parameters are not used, as the
// panel is fixed.
Outcome table_panel(AppCore& app) {
  constexpr std::string_view k_table = "table";
  if (flyout_open(app, k_table)) return close_flyout(app);
  const Json params{{"panel", k_table}};
  return shared_command(app, showing(app, k_table) ? "window.panel.close" : "window.panel.activate", params);
}

}  // namespace

std::optional<Outcome> command(AppCore& app, std::string_view id, const Json& params) {
  if (id == "window.collapseToIcons") {
    auto r = set_iconic(app, true);
    if (!r) return Outcome(std::unexpected(std::move(r.error())));
    // Success has nothing to report, so the answer is a JSON null, which is still an outcome and
    // stops the runner's search.
    return Outcome(nullptr);
  }
  if (id == "window.panel") return show_panel(app, params);
  if (id == "app.tablePanel") return table_panel(app);
  // Each action has two spellings. Both are folded into a flag here, and `shared_command` is given
  // the "window.panel" spelling whichever one came in.
  const bool floats = id == "window.panel.float" || id == "window.floatPanel";
  const bool docks = id == "window.panel.dock" || id == "window.dockPanel";
  if (floats || docks) {
    // The exact id only: a title names no float-only panel.
    if (const std::string* panel = text_param(params, "panel"); panel && dock::float_only(*panel))
      return float_only_panel(app, *panel, docks, params);
    return shared_command(app, floats ? "window.panel.float" : "window.panel.dock", params);
  }
  if (std::ranges::find(k_shared, id) != k_shared.end()) return shared_command(app, id, params);
  return std::nullopt;
}

// Keeps at most one window record per panel, because both directions erase the panel's old record
// first. Docking a panel that has no window erases nothing and still answers.
Outcome float_only_panel(AppCore& app, std::string_view panel, bool dock, const Json& params) {
  std::vector<state::FloatingPanel>& open = app.state.floating;
  if (dock) {
    std::erase_if(open, [&](const state::FloatingPanel& f) { return f.panel == panel; });
  } else {
    // Both coordinates are read before the list is touched, so a bad "y" leaves an already open
    // window where it was.
    const auto x = coordinate(params, "x", k_float_only_x);
    if (!x) return std::unexpected(x.error());
    const auto y = coordinate(params, "y", k_float_only_y);
    if (!y) return std::unexpected(y.error());
    std::erase_if(open, [&](const state::FloatingPanel& f) { return f.panel == panel; });
    open.push_back({std::string(panel), {*x, *y}});
  }
  Json answer = Json::object();
  answer["panel"] = std::string(panel);
  answer["floating"] = floating_panels(*layout_of(app.state), app.state);
  return answer;
}

dk::Bounds pair_rect(std::optional<ui::Rect> canvas) noexcept {
  if (!canvas) return {k_pair_default_x, k_pair_default_y, k_pair_width, k_pair_height};
  // The window hangs from the right edge: a canvas from x 0 to 1000 gives 1000 - 290 - 24 = 686. A
  // canvas 200 wide would give -114, so the left edge is held at the canvas's own, 0.
  const float x = std::max(canvas->max.x - k_pair_width - k_pair_right_inset, canvas->min.x);
  return {x, canvas->min.y + k_pair_top_inset, k_pair_width, k_pair_height};
}

std::optional<Outcome> open_floating_group(AppCore& app, std::string_view requested) {
  // 1.
  if (pair_kept_docked(app.state)) return std::nullopt;
  // 2.
  const std::shared_ptr<const dk::Layout> layout = layout_of(app.state);
  const dk::Bounds at = pair_rect(app.canvas_rect);
  const std::string r(requested);
  // 3.
  if (pair_in_icon_column(*layout) && std::ranges::none_of(k_style_pair, [&](std::string_view p) { return showing(app, p); })) {
    // The pair already forms a group in the icon column, so that group is floated whole instead of
    // a new one being built. Activation follows only when the float succeeded; otherwise its error
    // is the answer.
    const Json params{{"panel", r}, {"group", true}, {"x", at.x}, {"y", at.y}, {"width", at.width}, {"height", at.height}};
    if (Outcome floated = shared_command(app, "window.panel.float", params); !floated) return floated;
    return shared_command(app, "window.panel.activate", Json{{"panel", r}});
  }
  // 4.
  if (std::ranges::any_of(k_style_pair, [&](std::string_view p) { return layout->contains(p); })) return std::nullopt;
  // 5.
  auto begun = Transaction::begin(app);
  if (!begun) return Outcome(std::unexpected(std::move(begun.error())));
  Transaction& t = *begun;
  // The window is added to a copy, so a layout that fails validation returns before the
  // transaction's own layout has changed.
  dk::Layout copy = t.workspace.layout;
  copy.floating.push_back(dk::Floating::single({std::string(k_style_pair[0]), std::string(k_style_pair[1])},
                                               requested == k_style_pair[0] ? 0 : 1, at));
  if (auto valid = copy.validate(); !valid) return Outcome(std::unexpected(std::string(dk::message(valid.error()))));
  t.workspace.layout = std::move(copy);
  // The panels now have a place, so their remembered closed places and hidden records go in the
  // same transaction as the new window.
  std::erase_if(t.workspace.closed, [](const dk::Memory& m) { return in_pair(m.first); });
  for (const std::string_view p : k_style_pair) t.hidden.remove(p);
  return std::move(t).commit(app, {}, r);
}

}  // namespace vt::app_ui::panel_docking
