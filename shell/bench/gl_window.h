#pragma once
// The program's window layers for the shell's window benchmarks: an SDL window with an OpenGL 3.3
// context (swap interval off), the ImGui toolkit and the GL renderer, in the order the desktop host
// makes them and torn down in reverse.

#include <memory>

#include "shell/gpu/gl_renderer.h"
#include "shell/platform/sdl_window.h"
#include "ui/imgui_toolkit.h"

namespace vt::shell::bench {

struct GlWindow {
  std::unique_ptr<platform::SdlWindow> window;
  std::unique_ptr<gpu::GlContext> gl;
  std::shared_ptr<ui::Repaints> repaints = std::make_shared<ui::Repaints>();
  std::unique_ptr<ui::ImGuiToolkit> tk;
  std::unique_ptr<gpu::GlRenderer> renderer;

  /// False when a layer could not be made.
  bool open(int width, int height) {
    gpu::request_gl_attributes();
    platform::WindowOptions o;
    o.size = {float(width), float(height)};
    o.position = ui::Vec2{0, 0};
    o.flags = SDL_WINDOW_OPENGL;
    auto w = platform::SdlWindow::open(o);
    if (!w) return false;
    window = std::move(*w);
    auto c = gpu::GlContext::create(window->handle(), false);
    if (!c) return false;
    gl = std::move(*c);
    tk = std::make_unique<ui::ImGuiToolkit>(repaints, *window);
    tk->imgui().make_current();
    auto r = gpu::GlRenderer::create(*gl);
    if (!r) return false;
    renderer = std::move(*r);
    return true;
  }
  ~GlWindow() {
    renderer.reset();
    tk.reset();
  }
};

}  // namespace vt::shell::bench
