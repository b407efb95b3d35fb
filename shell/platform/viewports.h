#pragma once
// Desktop panel windows on SDL: what is sent to a viewport's window when its attributes change,
// and the pointer capture that X gives a single window emulated across all of them (while a
// button is held, the pointer belongs to the window it was pressed in, wherever it goes).

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <SDL2/SDL.h>

#include <expected>
#include <map>
#include <memory>

#include "shell/gpu/gl_renderer.h"
#include "shell/platform/sdl_events.h"
#include "ui/toolkit.h"

namespace vt::shell::platform {

/// What the docking surface asks of one desktop window, in interface points.
struct ViewportAttributes {
  std::string title;
  ui::Vec2 position;
  ui::Vec2 size;
  ui::Vec2 min_size;
  /// None: unlimited.
  std::optional<ui::Vec2> max_size;
  bool resizable = true;
  bool on_top = true;
  friend bool operator==(const ViewportAttributes&, const ViewportAttributes&) = default;
};

namespace attribute {
struct Title {
  std::string title;
  friend bool operator==(const Title&, const Title&) = default;
};
struct Position {
  ui::Vec2 at;
  friend bool operator==(const Position&, const Position&) = default;
};
struct Size {
  ui::Vec2 size;
  friend bool operator==(const Size&, const Size&) = default;
};
struct MinSize {
  ui::Vec2 size;
  friend bool operator==(const MinSize&, const MinSize&) = default;
};
struct MaxSize {
  std::optional<ui::Vec2> size;
  friend bool operator==(const MaxSize&, const MaxSize&) = default;
};
struct Resizable {
  bool on = true;
  friend bool operator==(const Resizable&, const Resizable&) = default;
};
struct OnTop {
  bool on = true;
  friend bool operator==(const OnTop&, const OnTop&) = default;
};
}  // namespace attribute
using AttributeChange = std::variant<attribute::Title, attribute::Position, attribute::Size, attribute::MinSize,
                                     attribute::MaxSize, attribute::Resizable, attribute::OnTop>;

/// Only what changed, the limits before the size, in an order in which the minimum never stands
/// above the maximum (SDL refuses either limit then): a minimum that falls is sent before the
/// maximum (collapsing), a maximum that rises before the minimum (expanding), and a minimum that
/// falls on one side and rises on the other is sent lowered first and whole after the maximum. A
/// window seen for the first time gets everything.
[[nodiscard]] std::vector<AttributeChange> attribute_changes(const std::optional<ViewportAttributes>& last,
                                                             const ViewportAttributes& next);

/// One pointer event for one viewport.
struct Routed {
  std::string viewport;
  ui::InputEvent event;
  friend bool operator==(const Routed&, const Routed&) = default;
};

/// The inner top-left of a viewport's window on the desktop; none when unknown.
using Origin = std::function<std::optional<ui::Vec2>(std::string_view)>;

class PointerCapture {
 public:
  /// Where an event that came to viewport `from` goes. Other events than the pointer's pass as
  /// they are. While a button is held, pointer events go to the viewport of the press, their
  /// positions moved by the two windows' desktop positions, and the viewport they came from is told
  /// once that the pointer is gone.
  [[nodiscard]] std::vector<Routed> route(std::string_view from, const ui::InputEvent& event, const Origin& origin);
  [[nodiscard]] const std::optional<std::string>& owner() const noexcept { return owner_; }
  /// A viewport closed: a capture it held ends.
  void forget(std::string_view viewport);

 private:
  std::optional<std::string> owner_;
  std::uint8_t buttons_ = 0;
  std::set<std::string, std::less<>> told_gone_;
};

/// The SDL window flags of a desktop panel window: no frame of the system's (the surface draws its
/// own title bar), a utility window kept off the task bar, above the others when asked.
[[nodiscard]] std::uint32_t viewport_flags(bool on_top) noexcept;

/// Whether the server's stacking of the root's children (`server_bottom_to_top`) has `main` below
/// every window of `wanted_bottom_to_top` and those in that order; windows the server does not list
/// (framed by a window manager) count as in order.
[[nodiscard]] bool stacked_as(std::span<const unsigned long> server_bottom_to_top, unsigned long main,
                              std::span<const unsigned long> wanted_bottom_to_top);

/// One borderless SDL window per desktop panel window beside the main window. Windows are opened
/// by `show`, moved and resized by our own code, and closed by `end_frame` when a frame did not
/// show them. Their events reach them through the main window's gather (`SdlWindow::set_foreign`).
class ViewportWindows {
 public:
  /// `extra_flags`: the GPU layer's window flags, so that the windows draw with its context.
  explicit ViewportWindows(SDL_Window* main, std::uint32_t extra_flags = 0);
  ~ViewportWindows();
  ViewportWindows(const ViewportWindows&) = delete;
  ViewportWindows& operator=(const ViewportWindows&) = delete;

  /// Opens or updates the window of `id`. Opening one does not take the keyboard focus from the
  /// window that had it, unless `take_focus`.
  [[nodiscard]] std::expected<void, std::string> show(const std::string& id, const ViewportAttributes& attributes,
                                                      bool take_focus = false);
  void focus(std::string_view id);
  /// Sets the window's opacity when it differs from the one last set (1 at first). Only a
  /// compositing window manager shows it.
  void set_opacity(std::string_view id, float opacity);
  /// Moves the window's outer top-left, in points: how a window move follows the pointer.
  void move(std::string_view id, ui::Vec2 outer);
  /// Stacks the windows named in `bottom_to_top` above the main window in that order, without
  /// the keyboard focus, when the order differs from the one last stacked, a window opened or took
  /// the focus since, or the server no longer stacks them so (the main window was raised). Without
  /// a window manager nothing else keeps them above the main window.
  void stack(const std::vector<std::string>& bottom_to_top);
  /// How many times `stack` raised the windows.
  [[nodiscard]] std::size_t restacks() const noexcept { return restacks_; }
  /// Closes the windows no `show` named since the last call.
  void end_frame();

  /// Takes an event meant for one of the windows (false: not one of them).
  bool offer(const SDL_Event& event);
  /// Passes the main window's pointer events through the capture, which may send them on to the
  /// window of a press.
  void route_main(ui::RawInput& main);
  /// The events gathered for `id` since the last call.
  [[nodiscard]] ui::RawInput take_input(std::string_view id);

  /// Draws `data` into the window of `id` with the main window's GL context and renderer and
  /// presents it; the context is current on the main window again afterwards. The renderer must
  /// outlive this.
  void present(std::string_view id, gpu::GlRenderer& renderer, gpu::GlContext& context, const ImDrawData* data,
               ui::Premul clear);

  [[nodiscard]] SDL_Window* window(std::string_view id) const;
  /// Whether the SDL window of `sdl_id` is one of these.
  [[nodiscard]] bool owns(std::uint32_t sdl_id) const;
  /// The viewport id of the SDL window `sdl_id`, none when it is not one of these.
  [[nodiscard]] std::optional<std::string> viewport_of(std::uint32_t sdl_id) const;
  [[nodiscard]] std::optional<ui::Rect> inner_rect(std::string_view id) const;
  /// What was last applied to the window of `id`; null before its first `show`.
  [[nodiscard]] const ViewportAttributes* attributes(std::string_view id) const;
  [[nodiscard]] const WindowRecord* record(std::string_view id) const;
  [[nodiscard]] std::size_t size() const noexcept { return windows_.size(); }

 private:
  struct Window;
  Window* find(std::string_view id) const;
  [[nodiscard]] std::optional<ui::Vec2> origin(std::string_view id) const;
  void deliver(const std::vector<Routed>& routed, ui::RawInput* main);

  SDL_Window* main_;
  std::uint32_t extra_flags_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  PointerCapture capture_;
  /// The renderer that drew into the windows, which keeps a framebuffer object for each; it must
  /// outlive this.
  gpu::GlRenderer* renderer_ = nullptr;
  /// Events of other windows that the capture gave the main window, until `route_main`.
  std::vector<ui::InputEvent> to_main_;
  std::vector<std::string> stacked_;
  bool restack_ = false;
  std::size_t restacks_ = 0;
};

}  // namespace vt::shell::platform
