#pragma once
// Separate desktop panel windows: the decisions that need no toolkit, kept apart so that they test
// as tables (the session, the application's activity, the stacking order, the placement a window
// was asked for against the one it reports, its size limits, the title bar's buttons and the end
// of a window move).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/docking/model.h"
#include "ui/docking/surface.h"
#include "ui/ids.h"
#include "ui/layers.h"
#include "ui/toolkit.h"

namespace vt::ui::docking::render::native {

// [SECTION] Session

/// Which desktop the program runs on, from the environment.
enum class Session : std::uint8_t { wayland, unknown, other };

/// An environment variable's value, none when it is unset.
using Env = std::function<std::optional<std::string>(std::string_view)>;
[[nodiscard]] Session env_session(const Env& env);
/// The process's own session, read once.
[[nodiscard]] Session session();

/// What the backend has told of the main window so far this frame.
struct MainReport {
  bool outer_rect = false;
  bool pixel_density = false;
};
/// Whether desktop window positions are unavailable. `positions_seen` is the process-wide flag
/// that the main window's outer rectangle was reported once; it is set here.
[[nodiscard]] bool wayland(Session session, MainReport main, bool& positions_seen);
/// Whether this frame uses desktop windows.
[[nodiscard]] bool native_mode(bool toolkit_embeds, NativeChoice choice, bool wayland);

/// The debugging outlines of desktop windows: only the exact value "1" turns them on.
[[nodiscard]] bool debug_close_value(const std::optional<std::string>& value);
/// From `PLAIT_DOCK_DEBUG_CLOSE`, read once.
[[nodiscard]] bool debug_close();

// [SECTION] Which windows become desktop windows

/// Inner size limits; the maximum unlimited when none.
struct SizeLimits {
  Vec2 min;
  std::optional<Vec2> max;
  friend bool operator==(const SizeLimits&, const SizeLimits&) = default;
};

/// A floating window drawn this frame for a desktop window of its own. It is laid out and fed in
/// the main window's coordinates like an embedded one; the host shows its layer's drawing in that
/// window, over the same place of the desktop, and hands that window's input to the main one.
struct DesktopShown {
  WidgetId area = 0;
  std::string viewport;
  std::string title;
  LayerId layer;
  /// The window's outer rectangle in the main window: where it is laid out and drawn.
  Rect rect;
  WindowId window = 0;
  /// Where its desktop window goes: the inner rectangle on the desktop, and the outer top-left
  /// that puts it there.
  Bounds place{};
  Vec2 outer{};
  /// The outer top-left must be sent again even when it was sent before (a decoration correction).
  bool resend = false;
  /// Inner size limits, none while they stand as last sent.
  std::optional<SizeLimits> limits{};
  /// Its place in the stacking order, 0 the topmost.
  std::size_t stack = 0;
  /// The window's opacity: less while this window is moved over a drop target.
  float opacity = 1.0f;
  /// Kept above other applications' windows: only while this application is (recently) active.
  bool on_top = true;
};

/// What the host saw of the desktop windows by the end of the last frame.
struct ViewportReport {
  std::string viewport;
  /// The window's inner rectangle on the desktop.
  Bounds inner;
  /// Its inner top-left minus its outer one.
  Vec2 offset;
  /// Files dropped onto it since the last report; the surface takes them.
  std::vector<std::string> dropped;
  /// Whether it holds the keyboard focus, when the host can tell.
  std::optional<bool> focused{};
};
struct DesktopReport {
  /// The main window's inner top-left on the desktop.
  std::optional<Vec2> main_inner;
  /// The desktop's monitors, when the dock area was given none.
  std::vector<Monitor> monitors;
  std::vector<ViewportReport> windows;
};
/// The host's `DesktopReport` (temporary), set before each pass.
[[nodiscard]] MemoryId desktop_report_key() noexcept;
/// Persisted true by a host that opens desktop windows; without it every window stays embedded.
[[nodiscard]] MemoryId desktop_support_key() noexcept;
/// The frame's `DesktopShown` list of every dock area (temporary).
[[nodiscard]] MemoryId desktop_shown_key() noexcept;
/// The desktop in the main window's points, set by a host that opens desktop windows (temporary):
/// desktop windows stay in it instead of in the main window.
[[nodiscard]] MemoryId desktop_bounds_key() noexcept;

/// Some panel of the window has a window kind other than 0.
[[nodiscard]] bool normal_window(const Floating& window, DockContent& content);

/// The viewport of a window; the index counts earlier windows of the frame with the same id.
[[nodiscard]] std::string viewport_id(WidgetId area, WindowId window, std::size_t duplicate);

struct DesktopChoice {
  const Floating* window = nullptr;
  /// The stored desktop rectangle, else the in-window one moved onto the desktop; none when the
  /// main window's place is unknown.
  std::optional<Bounds> rect;
  std::string viewport;
};
struct WindowChoice {
  std::vector<DesktopChoice> desktop;
  std::vector<const Floating*> embedded;
};
/// In native mode, a window holding panels that all allow a desktop window and may float becomes
/// one; every other stays embedded. `main_inner` is the main window's inner top-left on the desktop.
[[nodiscard]] WindowChoice choose_windows(std::span<const Floating* const> windows, bool native,
                                          DockContent& content, WidgetId area, std::optional<Vec2> main_inner);

// [SECTION] Application activity

/// After losing the focus the application still counts as active this long, so that its panel
/// windows do not drop behind others while the focus passes between its own windows.
inline constexpr double k_recent_activity = 0.25;

/// Focused when the toolkit says so, some viewport reports the focus, or none reports any.
[[nodiscard]] bool app_focused(bool toolkit_focused, std::span<const std::optional<bool>> viewport_focus);

struct Activity {
  bool recent = true;
  /// Stored back as the last focused time.
  double last_focused = 0.0;
  /// A repaint wanted after this many seconds, when active only for the moment.
  std::optional<double> repaint_after;
};
[[nodiscard]] Activity activity(bool focused, std::optional<double> last_focused, double now);

// [SECTION] Stacking order

/// One desktop window as the stacking order sees it.
struct DesktopWindow {
  WindowId id = 0;
  /// Its viewport reports the keyboard focus.
  bool focused = false;
  /// The real rectangle when the backend reports one, else the one it was opened at.
  std::optional<Bounds> rect;
  /// Some panel has a window kind other than 0.
  bool normal = false;
};

struct MainFocus {
  bool focused = false;
  bool was_focused = false;
  /// A pointer button was pressed in the main window this frame.
  bool pressed = false;
};

/// Topmost first; no id stands for the main window.
using Order = std::vector<std::optional<WindowId>>;

struct Stacking {
  Order order;
  /// The windows with a finite rectangle, in stacking order.
  std::vector<std::pair<WindowId, Bounds>> desktop;
  /// How many of them lie above the main window.
  std::size_t covering = 0;
};
[[nodiscard]] Stacking map_desktop(Order order, MainFocus main, std::span<const DesktopWindow> windows);

// [SECTION] Placement

/// A rectangle differs from another when some coordinate is farther than this.
inline constexpr float k_place_tolerance = 0.5f;
/// How long a window that was sent a rectangle may report another before that is adopted.
inline constexpr double k_place_wait = 0.5;
/// The thin title bar of a desktop window.
inline constexpr float k_native_bar = 18.0f;
/// The smallest inner size of a desktop window.
inline constexpr Vec2 k_native_min{160.0f, 100.0f};
/// The widest a collapsed window may be made.
inline constexpr float k_collapsed_max_width = 1'000'000.0f;

[[nodiscard]] bool differs(const Bounds& a, const Bounds& b) noexcept;

/// What was last asked of one desktop window.
struct Place {
  bool pending = true;
  double deadline = 0.0;
  Bounds rect;
  bool corrected = false;
  bool minimized = false;
  float minimized_height = 0.0f;
  friend bool operator==(const Place&, const Place&) = default;
};

/// A place just sent: pending until the window reports it or the wait runs out.
[[nodiscard]] Place sent(Bounds rect, double now);

/// Follows the window's real rectangle (its inner rectangle, `offset` the inner top-left minus the
/// outer one). Gives the outer position to send again when the window came back shifted by its
/// own decoration, once per place.
[[nodiscard]] std::optional<Vec2> track(Place& place, Bounds real, Vec2 offset, double now);

/// The height of a minimised window: its bar and, for a tab group, the strip. None when open.
[[nodiscard]] std::optional<float> collapsed_height(bool minimized, bool tabs_root, float strip_height);

/// The limits to send when the window was collapsed or opened since they were last sent (the
/// place then waits for the window again), none when they stand.
[[nodiscard]] std::optional<SizeLimits> limits_change(Place& place, std::optional<float> collapsed, double now);

/// What the layout held of a window in a frame: its rectangle in the main window and its stored
/// desktop rectangle.
struct LayoutSeen {
  Bounds in_window;
  std::optional<Bounds> native;
  friend bool operator==(const LayoutSeen&, const LayoutSeen&) = default;
};
/// Sends a change of the layout to the window (true when sent): a stored desktop rectangle set anew
/// (by a command) wins over an in-window rectangle moved anew (by the surface's own move or
/// resize), which goes onto the desktop by `main_inner`; a desktop rectangle is kept reachable on
/// `monitors`. What did not change since `last` is not sent: the window stays where it is when the
/// main window moves.
bool follow_layout(Place& place, const LayoutSeen& seen, const std::optional<LayoutSeen>& last, Vec2 main_inner,
                   double now, std::span<const Monitor> monitors = {});

/// The layout's edits that bring it in step with where the window is.
struct WriteBack {
  /// `SetNative`: the stored desktop rectangle was missing or differs.
  std::optional<Bounds> native;
  /// `MoveFloating`: the in-window rectangle differs from the place less `main_inner` (only for a
  /// window that may move).
  std::optional<Bounds> in_window;
  friend bool operator==(const WriteBack&, const WriteBack&) = default;
};
[[nodiscard]] WriteBack write_back(const Place& place, const LayoutSeen& seen, Vec2 main_inner, bool movable);

/// A `SetMonitor` to send: the monitor the place lies on, or without one the size the window
/// reported of its monitor.
struct MonitorChange {
  std::optional<Monitor> monitor;
  std::optional<Extent> size;
  friend bool operator==(const MonitorChange&, const MonitorChange&) = default;
};
/// None when the window's stored monitor (or stored size) already says so.
[[nodiscard]] std::optional<MonitorChange> monitor_change(std::span<const Monitor> monitors, const Bounds& place,
                                                          const std::optional<Monitor>& stored,
                                                          const std::optional<Extent>& stored_size,
                                                          const std::optional<Extent>& reported_size);

// [SECTION] The title bar and window moves

struct CloseRects {
  Rect hit;
  Rect cross;
};
/// The close button of a bar (`right_to_left` puts it at the start).
[[nodiscard]] CloseRects close_rects(Rect bar, bool right_to_left);

/// A move of one desktop window that the surface follows by the system pointer (memory
/// "window-drag").
struct WindowDrag {
  WindowId window = 0;
  Vec2 grab{};
  Vec2 origin{};
  bool from_tab = false;
  bool moved = false;
  friend bool operator==(const WindowDrag&, const WindowDrag&) = default;
};

/// The opacity of the moved window while it is over a drop target.
[[nodiscard]] float drag_opacity(bool moving, bool highlighted) noexcept;

/// Whether the primary button is held, as the window system knows it.
enum class Held : std::uint8_t { held, released, unknown };

/// A move ends when the toolkit saw the release or the button up, or the system says the button is
/// up; a system that cannot tell leaves it to the toolkit.
[[nodiscard]] bool move_released(Held system, bool toolkit_released, bool toolkit_down) noexcept;

/// Where the moved window goes: the desktop pointer (the system's, else the window's inner
/// top-left plus the pointer in it) less the grab. `moved` turns on past the click distance.
[[nodiscard]] Vec2 follow(WindowDrag& drag, std::optional<Vec2> system_pointer, Vec2 inner_min, Vec2 pointer,
                          float click_distance);

}  // namespace vt::ui::docking::render::native
