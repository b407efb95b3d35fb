#pragma once
// The program's canvas in the shell's window on Xvfb: the application object with the program's
// commands, engine seams, theme and canvas, and frames until what the canvas shows has settled.

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "app-ui/app/app.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/app/seams.h"
#include "app-ui/app/theme_seams.h"
#include "app-ui/canvas/render.h"
#include "app-ui/tests/display/app_gl_window.h"
#include "engine/families.h"

namespace vt::app_ui::testing {

struct CanvasGlWindow : AppGlWindow {
  CanvasGlWindow(const char* name, ui::Vec2 size) : AppGlWindow(name, size) {
    AppSeams seams = default_app_seams();
    theme::connect(seams);
    canvas::connect(seams);
    f.app = std::make_unique<VellumtroveApp>(engine::command_registry(), engine::program_seams(), Services{},
                                             std::move(seams));
    f.app->state.language = "";
  }
  // The canvas's textures, in the object and in the toolkit's memory, go back to the window's
  // store while the store stands.
  ~CanvasGlWindow() {
    tk->set_textures(nullptr);
    f.app.reset();
  }
  CanvasGlWindow(const CanvasGlWindow&) = delete;
  CanvasGlWindow& operator=(const CanvasGlWindow&) = delete;
  /// Frames until the canvas's texture shows the view and no render is in flight (a render worker
  /// slowed by other work takes longer, never fewer frames).
  bool settle() {
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + 120s;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
      (void)program_frame();
      const canvas::render::CanvasCache& c = f.app->canvas_cache;
      if (i > 5 && c.shown && !c.pending) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

}  // namespace vt::app_ui::testing
