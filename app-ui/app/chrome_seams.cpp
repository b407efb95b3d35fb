/*
 * Connects the window's surrounding controls to the `AppSeams` slots the main-window object draws
 * them through. Most lambdas keep nothing and forward to a drawing function, but the status bar's
 * owns the preflight counter and the start screen's shares a holder for a screen built on first
 * draw. The control bar, task bar and toolbar have connectors of their own, so each group has to
 * be connected separately.
 */
#include "app-ui/app/chrome_seams.h"

#include <optional>
#include <string_view>
#include <utility>

#include "app-ui/app/app.h"
#include "app-ui/app/seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/chrome/app_bar.h"
#include "app-ui/chrome/control_bar.h"
#include "app-ui/chrome/start_screen.h"
#include "app-ui/chrome/status_bar.h"
#include "app-ui/chrome/taskbar/taskbar.h"
#include "app-ui/chrome/toolbar/proxy.h"
#include "app-ui/chrome/toolbar/tools_panel.h"
#include "app-ui/commands/menus/state.h"

namespace vt::app_ui {

std::optional<std::string> VellumtroveApp::tool_shortcut_label(std::string_view tool) const {
  return menus::entry_state::tool_shortcut_label(*this, tool);
}

}  // namespace vt::app_ui

namespace vt::app_ui::chrome {

void connect(AppSeams& seams, PreflightCount preflight, std::shared_ptr<RecentProbe> probe) {
  seams.app_bar = [](VellumtroveApp& app, ui::Area& area) { app_bar(app, area, arrangement_of(app)); };
  seams.resize_borders = [](VellumtroveApp& app, ui::Area& area) { resize_borders(app, area); };
  seams.status_bar = [preflight = std::move(preflight)](VellumtroveApp& app, ui::Area& area) {
    // Passing the count as a callback means preflight runs only if the status bar asks for it; an
    // empty function gives zero instead of throwing when called.
    status_bar(app, area, [&] { return preflight ? preflight(app) : std::size_t{0}; });
  };
  seams.doc_tabs = [](VellumtroveApp& app, ui::Area& area) { doc_tabs(app, area); };
  // A lambda that owned the `unique_ptr` itself could not be copied; behind a shared pointer,
  // copies of the lambda use one and the same screen.
  struct Lazy {
    std::shared_ptr<RecentProbe> probe;
    std::unique_ptr<StartScreen> screen;
  };
  auto lazy = std::make_shared<Lazy>(Lazy{std::move(probe), nullptr});
  seams.start_screen = [lazy](VellumtroveApp& app, ui::Area& area) {
    // Built once and kept, so later frames draw the same `StartScreen` with its recent-file
    // checks.
    if (!lazy->screen)
      lazy->screen = std::make_unique<StartScreen>(std::make_shared<RecentChecks>(lazy->probe ? lazy->probe : disk_probe()));
    start_screen(app, area, *lazy->screen);
  };
}
void connect_control_bar(AppSeams& seams) {
  seams.control_bar = [](VellumtroveApp& app, ui::Area& area) { control_bar(app, area); };
}
}  // namespace vt::app_ui::chrome

namespace vt::app_ui::taskbar {

void connect(AppSeams& seams) {
  seams.canvas.taskbar = [](const canvas::Paint& p, const ui::Rect& bounds) {
    taskbar::show(p.app, p.ctx, bounds, p.rects.content, p.pane);
  };
}
}  // namespace vt::app_ui::taskbar

namespace vt::app_ui::toolbar {

void connect(AppSeams& seams) {
  seams.tools_panel = [](VellumtroveApp& app, ui::Area& area) { toolbar::show(app, area); };
  // No value means the id is not a colour command, which is different from an `Outcome` that
  // reports failure. Ids are matched exactly, case included.
  seams.color_command = [](VellumtroveApp& app, std::string_view id) -> std::optional<Outcome> {
    if (id == "color.applyNone") return apply_none(app);
    if (id == "color.applyColor") return apply_color(app);
    if (id == "color.applyGradient") return apply_gradient(app);
    if (id == "color.swapFillStroke") return swap_fill_stroke(app);
    if (id == "color.toggleFillStroke") return toggle_fill_stroke(app);
    if (id == "color.defaultFillStroke") return default_fill_stroke(app);
    return std::nullopt;
  };
}
}  // namespace vt::app_ui::toolbar
