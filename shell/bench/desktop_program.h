/*
 * Gathers the connections in one AppSeams value, builds the app from it and runs the sample
 * command, so a benchmark makes a single call before drawing frames. The window, the frame loop
 * and the teardown come from AppWindow. A false result means that the window or the sample failed
 * to open.
 */
#pragma once
// The program in the benchmark's window assembled as the desktop host assembles it (every seam the
// window connects, the Properties panel's body), with the built-in sample open.

#include <memory>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/app/about_seams.h"
#include "app-ui/app/dialog_seams.h"
#include "app-ui/chrome/app_bar.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/app/menus_seams.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/app/frame_keys.h"
#include "app-ui/app/docking_seams.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/properties/host.h"
#include "shell/bench/app_window.h"

namespace vt::shell::bench {

struct DesktopProgram : AppWindow {
  bool open_sample(int w, int h) {
    // Opens the window alone, since AppWindow::open would also build an app with fewer seams.
    if (!open_window(w, h)) return false;
    app_ui::AppSeams seams = app_ui::default_app_seams();
    app_ui::menus::keys::connect(seams);
    app_ui::theme::connect(seams);
    app_ui::canvas::connect(seams);
    app_ui::about::connect(seams);
    app_ui::dialogs::connect(seams);
    app_ui::menus::connect(seams);
    app_ui::chrome::connect(seams);
    auto bodies = std::make_shared<app_ui::dock::BodyTable>();
    app_ui::panels::properties::add_body(*bodies);
    app_ui::panel_docking::connect(seams, std::move(bodies));
    // The seams are moved into the app here, so every connect has to come before this.
    app = std::make_unique<app_ui::VellumtroveApp>(engine::command_registry(), engine::program_seams(),
                                                   app_ui::Services{}, std::move(seams));
    app->session.recovery_dir = "/nonexistent-recovery";
    return bool(app->run("file.newSample", base::json::Value::object()));
  }
};

}  // namespace vt::shell::bench
