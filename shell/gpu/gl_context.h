#pragma once
// The OpenGL 3.3 core context of the main window, through SDL; our own GL calls go through epoxy.
// The window's framebuffer has no alpha channel: with one, a compositor would show the window
// translucent wherever the clear colour is not opaque.

#include <SDL2/SDL.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace vt::shell::gpu {

/// Sets the context attributes; must come before the window is created (SDL_WINDOW_OPENGL).
void request_gl_attributes();

class GlContext {
 public:
  /// A current context on `window`, its swap interval set to `vsync`, debug messages to the log.
  [[nodiscard]] static std::expected<std::unique_ptr<GlContext>, std::string> create(SDL_Window* window, bool vsync);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void make_current() const;
  void swap() const;
  /// The same context on another window made with the same GL attributes (a desktop panel window),
  /// which then draws and presents into that window.
  void make_current_on(SDL_Window* window) const;
  [[nodiscard]] SDL_Window* window() const noexcept { return window_; }
  /// "major.minor" and the renderer's name, for the log.
  [[nodiscard]] std::string describe() const;
  /// GL_RENDERER, GL_VENDOR, GL_VERSION and GL_MAX_TEXTURE_SIZE, as the driver gives them, and
  /// the PCI ids of the renderer behind the context where GLX can tell (0 when it cannot; Mesa's
  /// software renderers answer 0xffffffff).
  struct Facts {
    std::string renderer;
    std::string vendor;
    std::string version;
    std::uint32_t max_texture_side = 0;
    std::uint32_t vendor_id = 0;
    std::uint32_t device_id = 0;
  };
  [[nodiscard]] Facts facts() const;
  /// Why the context can no longer draw (the driver reset or lost the device), or nothing while it
  /// can; asked after each frame, as a lost context fails every later call silently.
  [[nodiscard]] std::optional<std::string> lost();
  /// Frames between two reads of the error flags: each read waits for a threaded driver to catch up.
  static constexpr std::uint32_t k_error_poll_frames = 30;
  /// Whether the `frame`th call of `lost` reads the error flags (the first always does).
  [[nodiscard]] static constexpr bool polls_errors(std::uint32_t frame) noexcept {
    return frame % k_error_poll_frames == 0;
  }
  /// The framebuffer's alpha bits as the system granted them.
  [[nodiscard]] int alpha_bits() const;

 private:
  GlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  SDL_Window* window_;
  SDL_GLContext context_;
  /// Whether the driver reports resets; known once the context is current.
  bool robust_ = false;
  std::uint32_t frames_ = 0;
};

}  // namespace vt::shell::gpu
