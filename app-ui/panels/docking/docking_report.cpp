/*
 * Reports the docking state as JSON and closes the current panel. `inspect` joins stored state,
 * the recorded hit regions and the layout from `layout_of`, while `close_visible` changes state
 * through `shared_command`.
 */
#include "app-ui/panels/docking/docking_report.h"

#include "base/json.h"

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/panels/docking/shared_command.h"
#include "app-ui/panels/docking/show.h"
#include "ui/docking/hits.h"
#include "ui/docking/json.h"

namespace vt::app_ui::panel_docking {
namespace {

// An absent panel is written as null, so its key is present in the report either way.
base::json::Value panel_or_null(const std::optional<std::string>& panel) {
  return panel ? base::json::Value(*panel) : base::json::Value(nullptr);
}

}  // namespace

base::json::Value inspect(const AppCore& app, ui::Context& ctx) {
  const state::UiState& st = app.state;
  base::json::Value out = base::json::Value::object();
  out["autoCollapse"] = st.auto_collapse_iconic_panels;
  // Tells a stored layout from the built default; "layout" below is filled in both cases.
  out["customized"] = st.docking.has_value();
  out["flyout"] = panel_or_null(st.flyout_panel);
  out["focused"] = panel_or_null(st.focused_panel);
  out["hidden"] = st.docking_hidden.keys();
  base::json::Value regions = base::json::Value::array();
  for (const auto& [hit, r] : ui::docking::hits::hit_rects(ctx, area_id())) {
    base::json::Value region = base::json::Value::object();
    region["hit"] = base::json::to_value(hit);
    // Corners become position and size: (10, 20) to (110, 50) is written as [10, 20, 100, 30].
    region["rect"] = base::json::Value::array({r.min.x, r.min.y, r.max.x - r.min.x, r.max.y - r.min.y});
    regions.push_back(std::move(region));
  }
  out["hitRects"] = std::move(regions);
  out["layout"] = base::json::to_value(*layout_of(st));
  out["rightToLeft"] = i18n::is_rtl(st.language);
  return out;
}

std::expected<void, std::string> close_visible(AppCore& app) {
  // The name is copied out, so it stays the same while the command changes the state.
  if (const std::optional<std::string> panel = app.state.current_panel) {
    base::json::Value params = base::json::Value::object();
    params["panel"] = *panel;
    if (auto closed = shared_command(app, "window.panel.close", params); !closed)
      return std::unexpected(std::move(closed.error()));
  }
  // Also reached when no panel was current.
  app.state.open_panel.reset();
  return {};
}

}  // namespace vt::app_ui::panel_docking
