#pragma once
// The records of the main-window object that belong to subsystems not built yet. Each is held,
// empty, in its place among the object's fields, so that the subsystem that fills it changes only
// its own record.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit.h"

namespace vt::app_ui {

/// A PDF waiting for its page-choice dialog (opening and placing files).
struct ImportedFile {};
/// A question now open in a native dialog (file dialogs).
struct AskKey {};
/// A dialog answer held back until no modal dialog stands in its way (file dialogs).
struct Held {};
/// The native file and message dialog queue (desktop integration); its wake-up callback asks for a
/// frame once `dialog_context` holds a context.
struct Dialogs {
  std::function<void()> wake;
};
/// The back and forward page history of a view (document canvas).
struct PageHistory {};
/// What the canvas texture shows (document canvas).
struct TextureState {};
/// The render cache of a canvas pane (document canvas). `shown` none makes the next frame render
/// the texture anew.
struct CanvasCache {
  std::optional<TextureState> shown;
};
/// A page in view: its id and the view's offset on it (document canvas).
struct PageSpot {
  std::uint64_t page = 0;
  std::array<double, 2> offset{};
  friend bool operator==(const PageSpot&, const PageSpot&) = default;
};
/// An admitted screenshot request and one still to be issued (window screenshots).
struct ShotRequest {};
struct ShotIssue {
  std::uint64_t request = 0;
  double issue_at_ms = 0.0;
  std::uint32_t passes_seen = 0;
};
/// The quit sequence in progress (quit sequence).
struct QuitState {};
/// The key-to-command map, the key dispatcher, the Keyboard Shortcuts dialog and the commands it
/// keeps (keymap; menus and keyboard shortcuts).
struct Keymap {};
struct Dispatcher {};
struct ShortcutsHost {};
struct CommandRef {};
/// The input-method bookkeeping per viewport (injected input).
struct ImeTracker {};
/// The tool cursor images (interface look).
struct Images {};

/// The window's geometry for screenshots: pixel width and height, the active document's id and
/// three further words (window screenshots).
struct WindowGeometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<std::uint64_t> document;
  std::uint64_t words[3] = {0, 0, 0};
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

/// A file dropped on the window, with the pointer position and the context at the time.
struct PendingDrop {
  std::string path;
  std::optional<ui::Vec2> pos;
  std::optional<std::uint64_t> document;
  std::optional<std::string> dialog;
  std::optional<std::string> focused_tab;
};

}  // namespace vt::app_ui
