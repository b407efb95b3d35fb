#pragma once
// The main-window object in the program's window for the shell's frame benchmarks: the GL window
// layers, the object with the theme, canvas and dialog seams, and one frame as the desktop host
// runs it, waiting for the GPU at the end.

#include <epoxy/gl.h>
#include <imgui.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/app/dialog_seams.h"
#include "app-ui/app/seams.h"
#include "app-ui/app/theme_seams.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/kit/theme/fonts.h"
#include "engine/families.h"
#include "shell/bench/gl_window.h"
#include "ui/theme.h"

namespace vt::shell::bench {

struct AppWindow : GlWindow {
  std::unique_ptr<app_ui::VellumtroveApp> app;
  int width = 0, height = 0;
  // Every frame through the renderer's frame object and its blit, as if each were captured.
  bool keep_every_frame = false;

  /// The window with the toolkit's fonts and textures on its renderer, no object yet.
  bool open_window(int w, int h) {
    if (!GlWindow::open(w, h)) return false;
    width = w;
    height = h;
    tk->on_atlas_built([r = renderer.get()] { r->upload_fonts(); });
    tk->set_textures(&renderer->textures());
    return true;
  }
  bool open(int w, int h) {
    if (!open_window(w, h)) return false;
    app_ui::AppSeams seams = app_ui::default_app_seams();
    app_ui::theme::connect(seams);
    app_ui::canvas::connect(seams);
    app_ui::dialogs::connect(seams);
    app = std::make_unique<app_ui::VellumtroveApp>(engine::command_registry(), engine::program_seams(),
                                                   app_ui::Services{}, std::move(seams));
    app->session.recovery_dir = "/nonexistent-recovery";
    return true;
  }
  ~AppWindow() {
    app.reset();
    if (tk) {
      tk->on_atlas_built(nullptr);
      tk->set_textures(nullptr);
    }
  }

  /// `events`, when given, stand for what the window would gather.
  void frame(std::optional<std::vector<ui::InputEvent>> events = std::nullopt) {
    tk->begin_frame(events ? ui::RawInput::of(std::move(*events)) : window->gather(std::chrono::milliseconds(0)),
                    window->record().facts());
    app->raw_input_hook(*tk, tk->raw());
    app->logic(*tk);
    do {
      tk->begin_pass(1.0f / 60.0f);
      ui::Area root{*tk, ui::Rect{{0.0f, 0.0f}, tk->viewport().inner_size}};
      app->ui(root);
    } while (tk->end_pass());
    present();
  }
  /// A fixed untitled window `width` wide at `left`, `height` tall from the top, holding the panel a
  /// benchmark measures: the caller draws into the area and calls `ImGui::End()`.
  ui::Area begin_column(const char* name, float left, float width, float height) {
    ImGui::SetNextWindowPos({left, 0.0f});
    ImGui::SetNextWindowSize({width, height});
    ImGui::Begin(name, nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoSavedSettings);
    return ui::Area{*tk, {{left, 0.0f}, {left + width, height}}};
  }
  /// A frame whose passes draw only `column` (no program logic), presented; its milliseconds.
  template <class Column>
  double timed_column_frame(Column&& column) {
    const auto t = std::chrono::steady_clock::now();
    tk->begin_frame(window->gather(std::chrono::milliseconds(0)), window->record().facts());
    do {
      tk->begin_pass(1.0f / 60.0f);
      column();
    } while (tk->end_pass());
    present();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
  }
  /// The end of a frame whose passes are done: the GL draw, the swap and the wait for the GPU.
  void present() {
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, width, height, nullptr,
                   keep_every_frame || tk->capture_queued());
    gl->swap();
    glFinish();
    tk->end_frame();
    window->end_frame();
  }
};

}  // namespace vt::shell::bench
