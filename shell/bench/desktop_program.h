#pragma once
// The program in the benchmark's window assembled with the desktop program's own seams, with the
// built-in sample open.

#include <memory>

#include "app-ui/app/app.h"
#include "engine/families.h"
#include "shell/bench/app_window.h"
#include "shell/desktop_seams.h"

namespace vt::shell::bench {

struct DesktopProgram : AppWindow {
  bool open_sample(int w, int h) {
    if (!open_window(w, h)) return false;
    app = std::make_unique<app_ui::VellumtroveApp>(engine::command_registry(), engine::program_seams(),
                                                   app_ui::Services{}, desktop_seams());
    app->session.recovery_dir = "/nonexistent-recovery";
    return bool(app->run("file.newSample", base::json::Value::object()));
  }
};

}  // namespace vt::shell::bench
