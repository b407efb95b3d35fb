#pragma once
// The app bar's empty strip as a title bar: a drag that starts there moves the window, and a
// double-click there does what the desktop's title-bar double-click setting says, read once per
// process in the background. On this platform the window manager keeps its own decorations, so
// the window's movable state needs no keeping in step.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::window::title_bar {

/// The title-bar double-click action the desktop is set to.
enum class DoubleClick : std::uint8_t { maximize, minimize, none };

/// The action named by `gsettings get org.gnome.desktop.wm.preferences
/// action-double-click-titlebar`: 'minimize', 'none', and anything else (among them
/// 'toggle-maximize') maximizes. White space around it and the quotes are dropped; case matters.
[[nodiscard]] DoubleClick parse(std::string_view printed);

/// Starts the "title-bar-setting" thread that reads the setting, the first time only.
void prefetch();
/// The setting as read; maximize until the reader has written it.
[[nodiscard]] DoubleClick setting();
/// Whether the reader has written the setting.
[[nodiscard]] bool setting_known();
/// How many times this process has read the setting.
[[nodiscard]] std::uint32_t setting_reads();

/// What the pointer did on the empty strip in this pass.
struct Pointer {
  /// The pointer (or, while held, its press) lies on the strip with no widget of the bar over it.
  bool free = false;
  /// The pointer lies on the strip under a widget of the bar or another window: the system must
  /// not move the window from there.
  bool covered = false;
  bool double_clicked = false;
  /// The primary button went down in this pass.
  bool clicked = false;
  bool down = false;
  /// Moved past the drag threshold while held.
  bool dragging = false;
};

/// What the window should do.
enum class Action : std::uint8_t { none, toggle_maximize, minimize, drag };

/// The memory key of the last pass's movable state.
[[nodiscard]] ui::MemoryId movable_id();

/// The app bar's strip, once per pass: starts the setting's reader, stores whether the window may
/// be moved by the system at the pointer, and turns a double-click into the setting's action and a
/// drag that began on the strip into one window drag. Nothing in full screen.
[[nodiscard]] Action empty_area(ui::Memory& memory, std::uint64_t pass, const Pointer& pointer, bool full_screen);
/// `empty_area` under a given setting, without the reader.
[[nodiscard]] Action decide(ui::Memory& memory, std::uint64_t pass, const Pointer& pointer, bool full_screen,
                            DoubleClick setting);

/// The movable state for this pass: movable unless the last pass, or the one before, stored that a
/// widget lies under the pointer.
[[nodiscard]] bool window_movable(ui::Memory& memory, std::uint64_t pass);
/// The window manager's decorations move the window here: nothing to keep in step, and
/// `remembered` is left as it is.
void sync_movable(ui::Context& context, std::optional<bool>& remembered);

}  // namespace vt::window::title_bar
