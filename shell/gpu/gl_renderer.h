#pragma once
// Draws the toolkit's draw data with Debian's imgui_impl_opengl3 straight to the window, or, in a
// frame to be captured, into a framebuffer object of the window's pixel size blitted to the window:
// a capture reads the object, so a covered or off-screen window still captures what it drew, and
// the other frames spare the blit of the whole window. Premultiplied images switch the blending around
// themselves (ui/painter.h). Only the interface thread, with the context current, may call it.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>

#include "shell/gpu/gl_context.h"
#include "shell/gpu/gl_textures.h"
#include "ui/painter.h"

struct ImDrawData;

namespace vt::shell::gpu {

class GlRenderer {
 public:
  /// Needs the toolkit's ImGui context current (its font atlas is uploaded here).
  [[nodiscard]] static std::expected<std::unique_ptr<GlRenderer>, std::string> create(GlContext& context);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Clears to `clear` and draws `data` to the window; the caller presents it. The frame holds
  /// premultiplied colours (ImGui's blending keeps them so), hence the clear's form. `target`:
  /// another window of the same context to draw into (none: the main window), through a framebuffer
  /// object of its own. `keep`: the main window's frame goes through its object, for `capture`.
  void draw(const ImDrawData* data, ui::Premul clear, std::uint32_t width, std::uint32_t height,
            SDL_Window* target = nullptr, bool keep = true);
  /// Whether the main window's object holds its last frame drawn.
  [[nodiscard]] bool kept() const noexcept { return kept_; }
  /// Uploads the toolkit's font atlas again, after it was rebuilt.
  void upload_fonts();
  /// Drops the framebuffer object of a window that closes.
  void forget(SDL_Window* target);
  /// The main window's last frame, rows top to bottom, every alpha 255; empty unless `kept`.
  [[nodiscard]] ui::Image capture() const;
  [[nodiscard]] GlTextures& textures() noexcept { return textures_; }

 private:
  explicit GlRenderer(GlContext& context) : context_(context) {}
  struct Target {
    unsigned framebuffer = 0;
    unsigned colour = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  static void resize(Target& t, std::uint32_t width, std::uint32_t height);
  static void release(Target& t);

  GlContext& context_;
  GlTextures textures_;
  Target main_;
  bool kept_ = false;
  // One a desktop panel window: sharing the main one would reallocate it at every change of size.
  std::map<SDL_Window*, Target> others_;
};

/// The premultiplied blending the painter's callback switches to.
void premultiplied_blending();

}  // namespace vt::shell::gpu
