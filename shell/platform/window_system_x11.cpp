// The X server's pointer and modifiers (window_system_x11.h).
#include "shell/platform/window_system_x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <cmath>

namespace vt::shell::platform {

using ui::docking::render::native::Held;

// Without a query the defaults stand: no cursor, `primary` unknown, `command` none. Root pixels
// are divided by the zoom, so root (300, 150) at zoom 1.5 gives the point (200, 100).
PointerState pointer_state(const std::optional<PointerQuery>& query, float zoom) {
  PointerState s;
  if (!query) return s;
  s.primary = (query->mask & Button1Mask) != 0 ? Held::held : Held::released;
  s.command = (query->mask & ControlMask) != 0;
  // A zero, negative or NaN zoom costs only the cursor, as button and modifier are already set;
  // the quotient is checked too because a tiny zoom can overflow it.
  if (std::isfinite(zoom) && zoom > 0.0f) {
    const ui::Vec2 p{static_cast<float>(query->root_x) / zoom, static_cast<float>(query->root_y) / zoom};
    if (std::isfinite(p.x) && std::isfinite(p.y)) s.cursor = p;
  }
  return s;
}

std::unique_ptr<X11WindowSystem> X11WindowSystem::for_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return std::make_unique<X11WindowSystem>(info.info.x11.display);
}

std::optional<ui::Vec2> X11WindowSystem::cursor(ui::Context& ctx) { return query(ctx.zoom_factor()).cursor; }

PointerState X11WindowSystem::query(float zoom) const {
  // On another thread the answer is unknown, not released, so it cannot pass for the button going
  // up.
  if (!display_ || std::this_thread::get_id() != thread_) return {};
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned int mask = 0;
  const bool same_screen =
      XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask);
  // `root` was set to 0 above, so 0 here means no answer came; a false `same_screen` alone still
  // carries a valid mask.
  if (root == 0) return pointer_state(std::nullopt, zoom);
  PointerState s = pointer_state(PointerQuery{root_x, root_y, mask}, zoom);
  // On another screen the position is that screen's, not ours; the buttons still hold.
  if (!same_screen) s.cursor.reset();
  return s;
}

}  // namespace vt::shell::platform
