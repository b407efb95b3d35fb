#pragma once
// The canvas's input: the frame's pointer, buttons, modifiers and clock as the canvas reads them
// (`Pointer`, built once a frame from the toolkit's event list by `begin_frame`), the response of a
// canvas widget to them (`respond`), and the dispatch that turns them into view changes, tool
// events, keys, text and clipboard commands (`handle_input`). Nothing here reads the toolkit's own
// input state, so a frame script on the Null toolkit drives all of it.
//
// Gesture state lives in the toolkit's per-widget memory under literal keys combined with the
// canvas pane (0 the main pane, 1 the second); it is not part of the saved interface state.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app-ui/canvas/transform.h"
#include "engine/tool.h"
#include "engine/tooling.h"
#include "ui/memory.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui {
class CanvasCore;
}
namespace vt::app_ui::theme {
struct Tokens;
}

namespace vt::app_ui::canvas::input {

/// The longest time between two presses that still counts them as one multiple click (seconds).
inline constexpr double k_double_click_delay = 0.3;
/// The farthest a press may lie from the last one, or a release from its press, for a click (points).
inline constexpr float k_click_distance = 6.0f;
/// The hand tool's press-and-hold: how long the pointer stays still, within how far of the press,
/// and how often a frame is asked for meanwhile.
inline constexpr double k_hold_delay = 0.5;
inline constexpr float k_hold_radius = 3.0f;
inline constexpr std::chrono::milliseconds k_hold_poll{100};
/// Hit tolerance of the context menu's target, in screen points.
inline constexpr double k_context_hit_points = 4.0;
/// Wheel zoom with Cmd: 1 + dy × this factor, clamped to the range below.
inline constexpr double k_wheel_zoom_per_point = 0.003;
inline constexpr double k_wheel_zoom_min = 0.5;
inline constexpr double k_wheel_zoom_max = 2.0;
/// Points a wheel line scrolls, as the toolkit counts them.
inline constexpr float k_points_per_line = 50.0f;

enum Button : std::uint8_t { primary = 0, secondary = 1, middle = 2 };

/// The pointer and keyboard of one frame. Positions in screen points; times in seconds of the
/// interface clock.
struct Pointer {
  /// The latest known position; none before the first and after the pointer left the window.
  std::optional<ui::Vec2> pos;
  /// The movement during this frame.
  ui::Vec2 delta;
  /// Held after the frame's events.
  std::array<bool, 3> down{};
  /// Pressed or released at least once during this frame.
  std::array<bool, 3> pressed{};
  std::array<bool, 3> released{};
  /// Where each button last went down: kept while it is held and in the frame it is let go.
  std::array<std::optional<ui::Vec2>, 3> press_origin{};
  /// When the primary button last went down.
  double press_time = 0.0;
  /// A primary release of this frame carried Shift.
  bool release_shift = false;
  /// The widget each button went down on (a memory id's value), 0 for none.
  std::array<std::uint64_t, 3> owner{};
  /// As they stood when the frame began, and after its events.
  ui::Modifiers modifiers_at_start;
  ui::Modifiers modifiers;
  /// The space bar is held.
  bool space = false;
  /// The window has the keyboard focus.
  bool window_focused = true;
  double time = 0.0;
  /// Counts the frames `begin_frame` saw.
  std::uint64_t frame = 0;
};

/// Memory keys of the frame's pointer record and of the modifiers as the frame began.
[[nodiscard]] ui::MemoryId pointer_id() noexcept;
[[nodiscard]] ui::MemoryId modifiers_id() noexcept;

/// The frame's pointer record: built by `begin_frame`, an empty record before the first.
[[nodiscard]] Pointer& pointer(ui::Context& ctx);

/// Once a frame, right after the keyboard shortcuts and before the canvas: folds the frame's events
/// into the pointer record, notes whether a text field has the keyboard focus
/// ("canvas_field_focused") and the modifiers as the frame began ("canvas-frame-modifiers"). Later
/// passes of the same frame leave the record alone.
void begin_frame(AppCore& app, ui::Context& ctx);

/// How a canvas widget took this frame's input.
struct Response {
  ui::Rect rect;
  bool hovered = false;
  /// A press and release of the button on the widget within the click distance, or (primary) the
  /// keyboard's activation while it has the focus.
  std::array<bool, 3> clicked{};
  /// A button that went down on the widget is still held.
  std::array<bool, 3> dragged{};
  bool drag_started = false;
  bool long_touched = false;
  bool has_focus = false;
  /// `rect` contains the pointer.
  bool contains_pointer = false;
  [[nodiscard]] bool any_dragged() const noexcept { return dragged[0] || dragged[1] || dragged[2]; }
};

/// The response of a widget with memory id `id` over `rect`: a press inside it makes it the
/// button's owner; `blocked` (another window above it) keeps it from being hovered or pressed.
/// Focus is kept under `id` and lost to a press elsewhere or a focused text field.
[[nodiscard]] Response respond(ui::Context& ctx, ui::MemoryId id, ui::Rect rect, bool blocked = false);
/// Gives the widget the keyboard focus.
void take_focus(ui::Context& ctx, ui::MemoryId id);

/// A canvas press of the pane is in progress ("canvas_pointer_down"); the temporary hand of the
/// text tools is active ("canvas_alt_hand").
[[nodiscard]] bool pointer_down(ui::Context& ctx, std::uint8_t pane);
[[nodiscard]] bool alt_hand(ui::Context& ctx, std::uint8_t pane);

/// True once a frame for `key`, in the first layout pass that gets here and is not known to be
/// thrown away: what changes the view or the document happens once whatever the number of passes.
[[nodiscard]] bool once_a_frame(ui::Context& ctx, ui::MemoryId key);

/// The memory id of the canvas widget of a pane.
[[nodiscard]] ui::MemoryId canvas_widget_id(std::uint8_t pane) noexcept;

// [SECTION] The dispatch

/// The click counter of a pane.
struct Clicks {
  double time = 0.0;
  ui::Vec2 pos;
  std::uint8_t count = 0;
  friend bool operator==(const Clicks&, const Clicks&) = default;
};

/// The pending or open context menu of a pane: target 0 objects, 1 text, 2 the empty canvas.
struct MenuRequest {
  bool pending = false;
  std::uint8_t target = 2;
  friend bool operator==(const MenuRequest&, const MenuRequest&) = default;
};

/// The hand tool's press-and-hold.
struct Hold {
  double start = 0.0;
  bool fired = false;
};

/// The frame's dispatch for the pane being drawn, in the order wheel and pinch, spring zoom, column
/// guide drag, pans, the temporary hand, zero point, guide deselection, guide drags, tool pointer
/// events, context menu request, focus, then keys, text and clipboard. Once a frame per pane: a
/// layout pass run again does not send the frame's events a second time.
void handle_input(CanvasCore& app, ui::Context& ctx, const Response& response, const ui::Rect& canvas);

/// Key presses that reached a floating panel window, handed on while the pane owns the keyboard.
void forwarded_keys(CanvasCore& app, std::span<const ui::InputEvent> events, const ui::Modifiers& modifiers);

/// 0 objects, 1 text, 2 the empty canvas, for a canvas point; runs the caret placement or the
/// selection the target needs.
[[nodiscard]] std::uint8_t context_target(AppCore& app, double x, double y, double zoom);

/// The pane's context menu. Its entries come with the menus; until then a request is recorded
/// (target kept, pending cleared) and nothing opens.
void context_menu(CanvasCore& app, ui::Context& ctx, const Response& response);
/// True while a context menu of either pane is open, computed once per frame pass.
[[nodiscard]] bool context_menu_open(ui::Context& ctx);
[[nodiscard]] ui::MemoryId context_menu_id(std::uint8_t pane) noexcept;
/// A dialog of the dialog host is open.
[[nodiscard]] bool modal_open(const AppCore& app);
/// The pane being drawn owns the keyboard.
[[nodiscard]] bool keyboard_pane(const CanvasCore& app);

/// Enter 0, Escape 1, Backspace 2, Delete 3, Up 4, Down 5, Left 6, Right 7, Home 8, End 9, Tab 10;
/// none for any other key.
[[nodiscard]] std::optional<engine::ToolKey> tool_key_code(std::string_view key) noexcept;
/// One key press to the tool; an Escape it leaves alone (or a failure) deselects everything.
void tool_key(AppCore& app, std::string_view key, const ui::Modifiers& modifiers, const engine::ViewInfo& view);

/// The counter after a release: its time and position, and the old count when the release lies
/// within `distance` of the recorded position, else 0.
[[nodiscard]] Clicks release_clicks(const Clicks& clicks, ui::Vec2 pos, double time, float distance) noexcept;
/// The count of a press: the old count + 1 (saturating at 255) within the delay and distance, else 1.
[[nodiscard]] std::uint8_t press_count(const std::optional<Clicks>& clicks, ui::Vec2 pos, double time) noexcept;

/// The badge beside the cursors "LoadedText", "ThreadLink" and "Unthread"; nothing for others.
void draw_cursor_badge(ui::Painter& painter, engine::Cursor cursor, const theme::Tokens& tokens, float x, float y);

/// The pointer is over another native window of the program; always false while every viewport is
/// embedded in the main window.
[[nodiscard]] bool pointer_elsewhere(const AppCore& app, ui::Context& ctx);

/// The modifier keys as the tools take them.
[[nodiscard]] engine::Mods mods_of(const ui::Modifiers& m, bool space) noexcept;

}  // namespace vt::app_ui::canvas::input
