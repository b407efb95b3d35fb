#pragma once
// Floating panel windows shown as desktop windows of their own (VELLUMTROVE_EMBED_VIEWPORTS=0).
// The docking surface lays them out and feeds them in the main window's coordinates as it does
// embedded ones; here each one's drawing is moved out of the main window into a borderless window
// over the same place of the desktop, and that window's input comes back to the main window as if
// it had happened there. Moves and resizes stay the surface's; the windows are stacked as the
// surface orders them, and restacked only when that order changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "shell/platform/sdl_events.h"
#include "shell/platform/viewports.h"
#include "shell/platform/window_system_x11.h"
#include "ui/docking/render/native.h"

struct ImDrawList;
struct ImDrawData;

namespace vt::shell::platform {

class SdlWindow;

/// Whether the environment's VELLUMTROVE_EMBED_VIEWPORTS asks for desktop windows: only "0" does.
[[nodiscard]] bool desktop_panels_wanted(const char* value) noexcept;

/// Before the first GL window opens: with desktop panel windows, EGL on X11. GLX frees a window's
/// buffers whenever the context leaves it for another window and makes them anew on the way back,
/// so that drawing the main and the panel windows in turn reallocated every one of them each
/// frame; an EGL surface keeps its buffers until it goes. Without them, SDL's own choice.
void choose_gl_surfaces(bool desktop_panels);

/// What becomes of an event of a panel window: rewritten as the main window's (the pointer at
/// `pointer`, in the main window's coordinates), or dropped (true). Its keyboard focus changes are
/// the main window's: the program keeps the keyboard while one of its windows has it. Its own size
/// and close events are dropped: the main window's stand for the program's; so are its pointer
/// crossings while a button is `held`.
[[nodiscard]] bool redirect_to_main(SDL_Event& event, std::uint32_t main_id, SDL_Point pointer, bool held) noexcept;

/// Whether an event of the main window itself is dropped: its pointer crossings while a button is
/// `held`. A drag that leaves the main window for the desktop keeps its pointer there (SDL captures
/// it), and the server's crossing would end the drag as the pointer gone.
[[nodiscard]] bool drop_main_event(const SDL_Event& event, bool held) noexcept;

class DesktopPanels {
 public:
  /// Tells the docking surface of `ctx` that it may ask for desktop windows, and takes the panel
  /// windows' events before `main` reads them. `extra_flags`: the GPU layer's window flags.
  DesktopPanels(SdlWindow& main, ui::Context& ctx, std::uint32_t extra_flags);
  ~DesktopPanels();
  DesktopPanels(const DesktopPanels&) = delete;
  DesktopPanels& operator=(const DesktopPanels&) = delete;

  /// Before a pass lays the windows out: tells the docking surface of `ctx` where the desktop
  /// lies around the main window, so that a desktop window may go anywhere on it, where the last
  /// frame's windows really are, and what the windows typed while none of their text fields had
  /// the keyboard.
  void begin_pass(ui::Context& ctx);

  /// Takes the drawing of this frame's desktop windows out of `main` (the frame's draw data).
  void split(ui::Context& ctx, ImDrawData* main);
  /// Opens, places and draws the windows `split` took, closes the others; the context is current
  /// on the main window afterwards.
  void present(gpu::GlRenderer& renderer, gpu::GlContext& context, ui::Premul clear, float pixels_per_point);

  [[nodiscard]] const ViewportWindows& windows() const noexcept { return windows_; }
  /// Some desktop window was shown by the last frame.
  [[nodiscard]] bool showing() const noexcept { return !frame_.empty(); }

 private:
  bool redirect(SDL_Event& event);
  /// While a modal dialog is open, dims every desktop window as the toolkit dims the main one.
  void cover_under_modal(const ImGuiContext& g);

  struct Shown {
    ui::docking::render::native::DesktopShown at;
    std::vector<ImDrawList*> lists;
  };
  SdlWindow& main_;
  ViewportWindows windows_;
  /// Asked for the pointer: SDL's own answer lags while a panel window holds the keyboard.
  std::unique_ptr<X11WindowSystem> system_;
  /// Passes begun, and the count when the main window last saw a button come up.
  std::uint64_t gathers_ = 1;
  std::uint64_t released_ = 0;
  /// The main window's events held back to the next frame.
  std::vector<SDL_Event> later_;
  /// Files dropped onto the windows since the last pass: viewport and path.
  std::vector<std::pair<std::string, std::string>> dropped_;
  std::vector<Shown> frame_;
  /// Per shown window, the modal dialog's dimming over it: the toolkit dims only the main window.
  std::vector<std::unique_ptr<ImDrawList>> covers_;
  /// A text field of a desktop window held the keyboard at the end of the last frame: the
  /// windows' keys go to it as the main window's. Otherwise they are the host's shortcuts only,
  /// kept apart so that they never type into the canvas.
  bool keys_to_main_ = false;
  EventTranslator keys_;
  WindowRecord keys_record_;
  ui::RawInput typed_;
};

}  // namespace vt::shell::platform
