#pragma once
// The canvas's own scroll bars and the keyboard-modified navigation: the space bar held for the
// hand, Cmd + space for a temporary zoom tool that leaves the current tool alone, the modifier keys
// as the tools take them, panning by a screen distance, and whether a wheel gesture counts as an
// Alt-wheel gesture. Interface thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "app-ui/canvas/input.h"
#include "app-ui/canvas/transform.h"
#include "engine/tool.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::theme {
struct Tokens;
}

namespace vt::app_ui::canvas::scroll {

/// The band along the right and bottom edges of the canvas area that holds the bars.
inline constexpr float k_band = 10.0f;
/// The shortest thumb, unless the track itself is shorter.
inline constexpr float k_min_thumb = 18.0f;
/// The thumb is drawn inset by this much, with this corner radius.
inline constexpr float k_thumb_inset = 2.0f;
inline constexpr float k_thumb_radius = 3.0f;
/// The thumb's colour: the text token scaled by these factors, highlighted and at rest.
inline constexpr float k_thumb_highlight = 0.6f;
inline constexpr float k_thumb_rest = 0.35f;
/// A wheel gesture pauses for longer than this and ends: before a trackpad event inside a gesture,
/// and before anything else.
inline constexpr double k_trackpad_gap = 1.0;
inline constexpr double k_wheel_gap = 0.15;
/// The toolkit's zoom speed for an Alt-wheel gesture: e^(points × this).
inline constexpr double k_scroll_zoom_speed = 1.0 / 200.0;

/// One bar: its track, its thumb, and the document extent moved per point of thumb movement (0 when
/// the thumb cannot move).
struct ScrollbarGeometry {
  ui::Rect track;
  ui::Rect thumb;
  float ratio = 0.0f;
  friend bool operator==(const ScrollbarGeometry&, const ScrollbarGeometry&) = default;
};

/// Handles and draws both bars (vertical first) in `painter`; nothing without a document or view.
void scrollbars(AppCore& app, ui::Context& ctx, ui::Painter& painter, const ui::Rect& available,
                const ui::Rect& content, const ui::Rect& canvas, const theme::Tokens& tokens);

/// The bar of one axis over the content rectangle for a document extent on screen; `right` and
/// `bottom` are the available area's edges. A non-finite extent or length fills the track.
[[nodiscard]] ScrollbarGeometry scrollbar_rects(const ui::Rect& content, const ui::Rect& extent, bool vertical,
                                                float right, float bottom) noexcept;

/// The window has the keyboard, the space bar is held, the tool takes no text and no text field
/// has the focus.
[[nodiscard]] bool navigation_space(AppCore& app, ui::Context& ctx);
/// Navigation with Cmd held, no canvas press in progress and the tool not busy.
[[nodiscard]] bool spring_zoom_mode(AppCore& app, ui::Context& ctx, bool navigation);

/// The pane's temporary zoom tool and whether a press of it is in progress.
struct SpringZoom {
  std::shared_ptr<engine::Tool> tool;
  bool pressed = false;
};
/// The spring-loaded zoom's pointer events; true when it consumed the frame's pointer input.
bool spring_zoom_input(AppCore& app, ui::Context& ctx, const input::Response& response, const Xf& xf,
                       bool spring_mode);

/// Moves the view by a screen distance.
void pan(AppCore& app, const Xf& xf, float dx, float dy);

/// Shift, Alt, Cmd and Ctrl as held, and space as given.
[[nodiscard]] engine::Mods mods(const ui::Modifiers& held, bool space) noexcept;

/// The wheel-Alt record: whether the gesture zooms, whether one is in progress, the time of its
/// last event.
struct WheelAlt {
  bool alt = false;
  bool active = false;
  double last = -1e300;
};
/// Folds the frame's wheel events into the record ("canvas_wheel_alt") and tells whether the
/// current wheel gesture counts as an Alt-wheel gesture.
bool wheel_alt(ui::Context& ctx);
/// The same rule on a record and one event, for the frame's events in order.
void wheel_alt_step(WheelAlt& record, const ui::event::Scroll& event, double time) noexcept;

/// The memory id of a pane's bar.
[[nodiscard]] ui::MemoryId scrollbar_id(std::uint8_t pane, bool vertical) noexcept;

}  // namespace vt::app_ui::canvas::scroll
