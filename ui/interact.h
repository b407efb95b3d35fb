#pragma once
// Widgets that are only a rectangle and an id: the docking surface's dividers, crossings, strips
// and bars. Overlapping widgets are allowed everywhere, and the one added last in the pass wins the
// pointer: the toolkit settles that from the previous pass's hover, which is why the feeder holds a
// press back a pass when the pointer moved in its frame.
//
// Beside them: the rectangles of the widgets shown in a pass (found by id in the same pass and the
// one after), the widget the pointer drags and stopping it, and a clipped child area that reports
// the rectangle its body used.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::ui {

/// What a widget takes: hovering always, and clicks (every button), pointer drags and keyboard
/// focus as asked.
struct Sense {
  bool click = false;
  bool drag = false;
  bool focusable = false;
  [[nodiscard]] static constexpr Sense hover() noexcept { return {}; }
  [[nodiscard]] static constexpr Sense clicks() noexcept { return {true, false, false}; }
  [[nodiscard]] static constexpr Sense drags() noexcept { return {false, true, false}; }
  [[nodiscard]] static constexpr Sense clicks_and_drags() noexcept { return {true, true, false}; }
};

/// Shows a widget over `rect` in the toolkit's current window, taking no room in its layout, and
/// records its rectangle. Outside a pass, with id 0 or an unusable rectangle it takes nothing.
[[nodiscard]] Response interact(Context& ctx, WidgetId id, Rect rect, Sense sense);

/// Finite, with a width and height in (0, 1,000,000].
[[nodiscard]] bool usable_rect(const Rect& rect) noexcept;
[[nodiscard]] constexpr bool contains(const Rect& r, Vec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

/// Presses of `key` (repeats included) with exactly the modifiers `mods` in this frame's input,
/// taken out of it so nothing drawn or dispatched after sees them: how many there were. Releases
/// stay, so that whoever tracks the key's state still sees it let go.
std::size_t take_key(Context& ctx, std::string_view key, Modifiers mods = {});

namespace rects {

/// At most this many widgets a pass are recorded; later ones are not.
inline constexpr std::size_t k_max_widgets = 32768;

/// Records `id` at `rect` for this pass (the first record of an id in a pass wins).
void record(Context& ctx, WidgetId id, Rect rect);
/// The same for several widgets in turn, finding this pass's records once.
void record(Context& ctx, std::span<const std::pair<WidgetId, Rect>> widgets);
/// The rectangle `id` was shown at in this pass.
[[nodiscard]] std::optional<Rect> find(Context& ctx, WidgetId id);
/// Those of `ids` shown in this pass with their rectangles, in the order of `ids`.
[[nodiscard]] std::vector<std::pair<WidgetId, Rect>> find(Context& ctx, std::span<const WidgetId> ids);
/// The same for the pass before this one, for input that arrives before the widget is shown again.
[[nodiscard]] std::optional<Rect> previous(Context& ctx, WidgetId id);
/// This pass's widgets in the order they were shown.
[[nodiscard]] std::span<const std::pair<WidgetId, Rect>> shown(Context& ctx);

}  // namespace rects

/// The widget the pointer holds (pressed on it and not released yet).
[[nodiscard]] std::optional<WidgetId> dragged_widget(Context& ctx);
/// Lets the held widget go: it reports neither a drag nor a click when the button is released.
void stop_dragging(Context& ctx);

/// Draws `body` in a child window of the current one, clipped to `rect`, with the id `id`; gives
/// the rectangle the body's content used from `rect`'s top-left corner (it may reach past `rect`),
/// or nothing when the area could not be made (outside a pass, an unusable rectangle).
std::optional<Rect> child_area(Context& ctx, WidgetId id, Rect rect, const std::function<void(Area&)>& body);

}  // namespace vt::ui
