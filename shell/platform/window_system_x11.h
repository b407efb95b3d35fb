#pragma once
// The pointer and the keys as the X server knows them, for desktop panel windows that our own code
// moves: the move follows the server's pointer and ends when the server says the button is up.

#include <SDL2/SDL.h>

#include <memory>
#include <optional>
#include <thread>

#include "ui/docking/render/input.h"

struct _XDisplay;

namespace vt::shell::platform {

/// What one pointer query gave: the root position and the button and modifier mask.
struct PointerQuery {
  int root_x = 0;
  int root_y = 0;
  unsigned int mask = 0;
};

/// The answers of a query (none: the server could not be asked), at the interface's zoom.
struct PointerState {
  std::optional<ui::Vec2> cursor;
  ui::docking::render::native::Held primary = ui::docking::render::native::Held::unknown;
  std::optional<bool> command;
  friend bool operator==(const PointerState&, const PointerState&) = default;
};
[[nodiscard]] PointerState pointer_state(const std::optional<PointerQuery>& query, float zoom);

class X11WindowSystem final : public ui::docking::render::native::WindowSystem {
 public:
  /// On the X display of `window`; none when SDL does not run on X11.
  [[nodiscard]] static std::unique_ptr<X11WindowSystem> for_window(SDL_Window* window);
  /// The display is borrowed; asked only from the thread that makes this.
  explicit X11WindowSystem(_XDisplay* display) : display_(display) {}

  [[nodiscard]] std::optional<bool> command_held() override { return query(1.0f).command; }
  [[nodiscard]] ui::docking::render::native::Held primary_held() override { return query(1.0f).primary; }
  [[nodiscard]] std::optional<ui::Vec2> cursor(ui::Context& ctx) override;
  /// The pointer in the server's pixels and its buttons, asked now.
  [[nodiscard]] PointerState pixels() const { return query(1.0f); }

 private:
  [[nodiscard]] PointerState query(float zoom) const;

  _XDisplay* display_;
  std::thread::id thread_ = std::this_thread::get_id();
};

}  // namespace vt::shell::platform
