#pragma once
// A window of the platform layer with its GL context, the desktop toolkit and the renderer, for
// tests on the private Xvfb; a failure to make any of them is a test failure and leaves `ok()` false.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "shell/gpu/gl_renderer.h"
#include "shell/platform/sdl_window.h"
#include "ui/imgui_toolkit.h"

namespace vt::shell::testing {

struct GlWindow {
  std::unique_ptr<platform::SdlWindow> window;
  std::unique_ptr<gpu::GlContext> gl;
  std::shared_ptr<ui::Repaints> repaints = std::make_shared<ui::Repaints>();
  std::unique_ptr<ui::ImGuiToolkit> tk;
  std::unique_ptr<gpu::GlRenderer> renderer;

  GlWindow(std::string title, ui::Vec2 size, std::optional<ui::Vec2> position = std::nullopt) {
    gpu::request_gl_attributes();
    platform::WindowOptions options;
    options.title = std::move(title);
    options.size = size;
    options.min_size = {100, 100};
    options.position = position;
    options.flags = SDL_WINDOW_OPENGL;
    auto w = platform::SdlWindow::open(options);
    if (!w) {
      ADD_FAILURE() << w.error();
      return;
    }
    window = std::move(*w);
    auto c = gpu::GlContext::create(window->handle(), false);
    if (!c) {
      ADD_FAILURE() << c.error();
      return;
    }
    gl = std::move(*c);
    tk = std::make_unique<ui::ImGuiToolkit>(repaints, *window);
    tk->imgui().make_current();
    auto r = gpu::GlRenderer::create(*gl);
    if (!r) {
      ADD_FAILURE() << r.error();
      return;
    }
    renderer = std::move(*r);
    tk->on_atlas_built([this] { renderer->upload_fonts(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!window->record().exposed && std::chrono::steady_clock::now() < until)
      (void)window->gather(std::chrono::milliseconds(10));
  }
  ~GlWindow() {
    if (tk) tk->on_atlas_built(nullptr);
    renderer.reset();
    tk.reset();
  }
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  [[nodiscard]] bool ok() const { return renderer != nullptr; }
};

}  // namespace vt::shell::testing
