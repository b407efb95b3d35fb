#pragma once
// The input side of separate desktop panel windows: what the operating system says of the pointer
// while a window is moved, the record shared between the input plug-in and the renderer, the
// editing shortcuts that follow a panel window's text field, a blocked window's input, keys handed
// to the main window and the pointer shape at a window's edges.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/docking/model.h"
#include "ui/docking/render/body.h"
#include "ui/docking/render/native.h"
#include "ui/docking/surface.h"
#include "ui/memory.h"
#include "ui/ids.h"
#include "ui/toolkit.h"

namespace vt::ui::docking::render::native {

/// The pointer and keys as the operating system knows them, asked while a window is moved.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  /// Command or Control held; none when the system cannot tell.
  [[nodiscard]] virtual std::optional<bool> command_held() { return std::nullopt; }
  /// Unknown where the state cannot be read: the toolkit's own button state decides then, so an
  /// unreadable system never ends a move.
  [[nodiscard]] virtual Held primary_held() { return Held::unknown; }
  /// The pointer on the desktop in interface points.
  [[nodiscard]] virtual std::optional<Vec2> cursor(Context& /*ctx*/) { return std::nullopt; }
};

using body_drag::Stamped;

/// Shared by the input plug-in and the renderer; `mutex` guards every field.
struct NativeBodyInput {
  std::mutex mutex;
  /// The body drag route of each dock area, with the desktop it was opened over.
  std::map<WidgetId, body_drag::BodyRoute> routes;
  /// Queued for a viewport by an area's body route.
  body_drag::Queued queued;
  /// Held back for a viewport until a later main pass has begun.
  body_drag::Held held;
  /// Viewports with a focused text field in the last main pass, and those of this one.
  std::set<std::string, std::less<>> typing;
  std::set<std::string, std::less<>> typing_next;
  /// Moved from the main window to a typing viewport.
  std::map<std::string, Stamped<InputEvent>, std::less<>> typing_events;
  std::uint64_t main_passes = 0;
};

/// What the hook of one viewport's input asks of the toolkit.
struct HookRequests {
  /// Viewports to repaint.
  std::vector<std::string> repaint;
  /// Viewports whose backend should read the clipboard and deliver a paste.
  std::vector<std::string> paste;
};

/// The first typing viewport that has the keyboard focus.
[[nodiscard]] std::optional<std::string> typing_window_of(const std::set<std::string, std::less<>>& typing,
                                                          const std::function<bool(std::string_view)>& focused);
/// An event that a focused text field of a panel window takes from the main window.
[[nodiscard]] bool text_key(const InputEvent& event);
/// Copy and cut keys become the requests; a paste key is taken out and a paste asked for instead.
[[nodiscard]] std::vector<InputEvent> text_clipboard_keys(std::vector<InputEvent> events, std::string_view viewport,
                                                          HookRequests& requests);

/// The plug-in's step before one viewport's pass: the main window's typing shortcuts moved to the
/// typing window, every area's body route run over the input, and whatever waits for this
/// viewport put at the front of its events. A route that sent something asks the main window to
/// repaint.
void input_hook(NativeBodyInput& shared, std::string_view viewport, bool main_window,
                const std::function<bool(std::string_view)>& focused, RawInput& input, HookRequests& requests,
                const body_drag::ViewportPlace& place = {});

/// Strips a blocked window's input down to focus changes and input-method resets; gives the key
/// releases, which the main window must still see.
[[nodiscard]] std::vector<InputEvent> block_input(RawInput& input);
/// The keyboard events the main window gets when no widget of the window wants them.
[[nodiscard]] std::vector<InputEvent> forwardable(const std::vector<InputEvent>& events, bool widget_focused);

/// The keyboard events the desktop windows took since the last pass while none of their widgets
/// held the keyboard (temporary, set by the host that opens them).
[[nodiscard]] MemoryId desktop_keys_key() noexcept;
/// Hands what a desktop window typed with no widget of its own wanting it to the host's shortcuts,
/// with the modifier keys its last key event held: the output's `forwarded` and `modifiers`.
void forward_events(DockOutput& output, const std::vector<InputEvent>& events, bool widget_focused);
/// The same for the events the host left in `desktop_keys_key`, which are taken.
void forward_desktop_keys(Context& ctx, DockOutput& output);

/// The corner squares and edge bands where the system's own resize pointer shows.
inline constexpr float k_os_corner = 15.0f;
inline constexpr float k_os_band = 4.0f;
[[nodiscard]] bool at_os_edge(Rect window, Vec2 pointer);

}  // namespace vt::ui::docking::render::native
