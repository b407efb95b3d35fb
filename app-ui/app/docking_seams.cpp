/*
 * Fills the main window's docking seams with functions that pass each call on to the panel
 * docking. Two of them hold a share of `bodies`, which keeps the table alive as long as they
 * exist; the other four capture nothing.
 */
#include "app-ui/app/docking_seams.h"

#include "app-ui/app/app.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/docking/commands.h"
#include "app-ui/panels/docking/show.h"
#include "ui/docking/surface.h"

namespace vt::app_ui::panel_docking {

// `bodies` must not be null, since both drawing functions dereference it without a test.
void connect(AppSeams& seams, std::shared_ptr<const dock::BodyTable> bodies) {
  seams.docking = [bodies](VellumtroveApp& app, ui::Area& area) { show(app, *bodies, area); };
  seams.float_only_windows = [bodies](VellumtroveApp& app, ui::Area& area) {
    dock::float_only_windows(*bodies, app, area);
  };
  seams.panel_docking = [](VellumtroveApp& app, std::string_view id, base::json::Value& params) {
    return command(app, id, params);
  };
  seams.forget_panels = [](VellumtroveApp& app) { forget_panels(app); };
  seams.focused_tab = [](const VellumtroveApp&, ui::Context& ctx) {
    return ui::docking::focused_tab(ctx, area_id());
  };
  seams.cancel_docking_gesture = [](VellumtroveApp&, ui::Context& ctx) { cancel_gesture(ctx); };
}

}  // namespace vt::app_ui::panel_docking
