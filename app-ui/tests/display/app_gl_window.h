#pragma once
// The application object in the shell's window, GL and texture layers on Xvfb: one frame of a
// layout captured, and a rectangle of the capture cut out, for golden pictures of one window.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/kit/theme/fonts.h"
#include "shell/bench/draw_counts.h"
#include "shell/gpu/gl_textures.h"
#include "shell/tests/display/gl_window.h"
#include "ui/theme.h"

namespace vt::app_ui::testing {

struct AppGlWindow : shell::testing::GlWindow {
  kit::AppFixture f;
  std::optional<shell::gpu::GlTextures> textures;
  ui::Vec2 size;
  AppGlWindow(const char* name, ui::Vec2 window) : GlWindow(name, window), size(window) {
    if (!ok()) return;
    textures.emplace();
    tk->set_textures(&*textures);
  }
  /// The pinned fonts for `language` ("en" is the interface's own texts), and the interface in it.
  [[nodiscard]] bool use_language(std::string_view language) {
    theme::FontInstaller installer(theme::pinned::db(), fonts::k_plait_fonts, theme::pinned::toolkit());
    if (!installer.install(*tk, language)) return false;
    f.app->state.language = language == "en" ? "" : std::string(language);
    return true;
  }
  /// One frame of `layout`, every pass of it, with `extra` after the window's own events; the
  /// window's pixels.
  ui::Image frame(const std::function<void()>& layout, std::vector<ui::InputEvent> extra = {}) {
    using namespace std::chrono_literals;
    ui::RawInput raw = window->gather(0ms);
    for (ui::InputEvent& e : extra) raw.events.push_back(std::move(e));
    tk->begin_frame(std::move(raw), window->record().facts());
    do {
      tk->begin_pass(1.0f / 60.0f);
      layout();
    } while (tk->end_pass());
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, std::uint32_t(size.x), std::uint32_t(size.y));
    gl->swap();
    tk->end_frame();
    return renderer->capture();
  }
  /// One frame of the program as the desktop host runs it; the window's pixels and the pixels its
  /// triangles covered.
  std::pair<ui::Image, double> program_frame() {
    using namespace std::chrono_literals;
    tk->begin_frame(window->gather(0ms), window->record().facts());
    f.app->raw_input_hook(*tk, tk->raw());
    f.app->logic(*tk);
    do {
      tk->begin_pass(1.0f / 60.0f);
      ui::Area root{*tk, ui::Rect{{0.0f, 0.0f}, tk->viewport().inner_size}};
      f.app->ui(root);
    } while (tk->end_pass());
    const double covered = shell::bench::counted(tk->draw_data()).covered;
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, std::uint32_t(size.x), std::uint32_t(size.y));
    gl->swap();
    tk->end_frame();
    return {renderer->capture(), covered};
  }
};

/// Pixels whose colour differs between two pictures of one size (any size apart: all of them).
inline std::size_t differing(const ui::Image& a, const ui::Image& b) {
  if (a.width != b.width || a.height != b.height) return SIZE_MAX;
  std::size_t n = 0;
  for (std::size_t px = 0; px < std::size_t(a.width) * a.height; ++px)
    for (int ch = 0; ch < 3; ++ch)
      if (a.rgba[px * 4 + ch] != b.rgba[px * 4 + ch]) {
        ++n;
        break;
      }
  return n;
}

inline ui::Image crop(const ui::Image& shot, ui::Rect r) {
  const auto x0 = std::uint32_t(std::max(0.0f, std::floor(r.min.x)));
  const auto y0 = std::uint32_t(std::max(0.0f, std::floor(r.min.y)));
  const auto x1 = std::min(shot.width, std::uint32_t(std::ceil(r.max.x)));
  const auto y1 = std::min(shot.height, std::uint32_t(std::ceil(r.max.y)));
  ui::Image out{x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0, {}};
  for (std::uint32_t y = y0; y < y0 + out.height; ++y) {
    const auto* row = &shot.rgba[(std::size_t(y) * shot.width + x0) * 4];
    out.rgba.insert(out.rgba.end(), row, row + std::size_t(out.width) * 4);
  }
  return out;
}

}  // namespace vt::app_ui::testing
