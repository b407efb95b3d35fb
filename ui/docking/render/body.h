#pragma once
// Application drags that start in a panel body (a swatch, a layer) and carry on in another window:
// while a route is open, the pointer motion and the primary release of the window where the press
// began go to whichever window lies under the pointer, in that window's coordinates.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/docking/model.h"
#include "ui/ids.h"
#include "ui/toolkit.h"

namespace vt::ui::docking::render::native {
struct NativeBodyInput;
}  // namespace vt::ui::docking::render::native

namespace vt::ui::docking::render::body_drag {

/// The desktop around the windows of one dock area, as the last main-window frame saw it.
struct Desktop {
  /// The desktop windows topmost first, with their rectangles on the desktop.
  std::vector<std::pair<WindowId, Bounds>> windows;
  /// Which input viewport each desktop window has. A window without one takes its input as the
  /// main window's.
  std::vector<std::pair<WindowId, std::string>> viewports;
  /// How many of `windows` lie above the main window.
  std::size_t covering = 0;
  std::optional<Bounds> main_rect;
  friend bool operator==(const Desktop&, const Desktop&) = default;
};

/// The window under a desktop point: a desktop panel window (none: the main window) and the point
/// relative to its top-left corner. None over bare desktop, or while the main window's place is
/// unknown.
struct Under {
  std::optional<WindowId> window;
  Vec2 at;
  friend bool operator==(const Under&, const Under&) = default;
};
[[nodiscard]] std::optional<Under> window_under(const Desktop& desktop, const std::optional<WindowId>& skip, Vec2 p);

/// What the raw input of one viewport says of its window: its inner and outer top-left corners on
/// the desktop, when known.
struct ViewportPlace {
  std::optional<Vec2> inner_min;
  std::optional<Vec2> outer_min;
};

template <typename Event>
struct Stamped {
  std::uint64_t stamp = 0;
  std::vector<Event> events;
};
using Queued = std::map<std::string, Stamped<std::pair<WidgetId, InputEvent>>, std::less<>>;
using Held = std::map<std::string, Stamped<InputEvent>, std::less<>>;

/// The main window's input viewport.
inline constexpr std::string_view k_main_viewport = "main";

struct BodyRoute {
  /// The desktop panel window of the press; none for the main window.
  std::optional<WindowId> window;
  Desktop desktop;
  WidgetId area = 0;
  std::string source;
  WidgetId dragged = 0;
  std::optional<std::string> target;
  bool ended = false;

  /// Rewrites the raw input of `viewport`; true when something was queued for another viewport.
  bool route(RawInput& input, std::string_view viewport, const ViewportPlace& place, Queued& queued, Held& held,
             std::uint64_t stamp);
};

/// Appends (area, event) to the viewport's queue and stamps it.
void queue(Queued& queued, std::uint64_t stamp, WidgetId area, std::string_view viewport, InputEvent event);

/// Ends the area's route: with `commit` it goes; without, it stays ended and the area's queued
/// events are dropped. Every viewport that was the target or lost events is told the pointer left;
/// true when any was (the main window then repaints).
bool end_route(native::NativeBodyInput& shared, WidgetId area, bool commit);
/// `end_route` without commit, for a cancelled docking drag.
bool cancel_body_route(native::NativeBodyInput& shared, WidgetId area);

/// The pass number at which the application marked a drag of its own.
[[nodiscard]] MemoryId app_drag_key(WidgetId area) noexcept;
/// The pointer at the last press in a panel body of `viewport`.
[[nodiscard]] MemoryId body_press_key(WidgetId area, std::string_view viewport) noexcept;

/// What a frame of one viewport tells the route of its area.
struct Frame {
  std::string viewport;
  /// The toolkit's dragged widget.
  std::optional<WidgetId> dragged{};
  /// Input blocked, the application lost the focus, or Escape was pressed this frame.
  bool blocked = false;
  /// The toolkit's drag-and-drop holds a payload, or the application marked a drag of its own
  /// during the last pass or this one.
  bool payload = false;
  bool primary_down = false;
  std::optional<Vec2> press_origin{};
  /// The "body-press" position stored for this viewport.
  std::optional<Vec2> body_press{};
  /// The dragged widget is the surface's own (of this frame or the last, the resize widget) or a
  /// docking drag is recorded.
  bool docking = false;
};
enum class Step : std::uint8_t { none, open, commit, abandon };
/// What a viewport's frame does to the area's route (`route`: the open one, if any).
[[nodiscard]] Step step(const BodyRoute* route, const Frame& frame);

}  // namespace vt::ui::docking::render::body_drag
