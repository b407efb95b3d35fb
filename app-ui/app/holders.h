#pragma once
// Records of the main-window object that each belong to one subsystem (screenshots, quitting, the
// dialog queue, dropped files, the keys). Each is held in its place among the object's fields, so
// that the subsystem that fills it changes only its own record.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/kit/native_dialogs.h"
#include "app-ui/canvas/core.h"
#include "app-ui/canvas/ime_tracker.h"
#include "app-ui/canvas/page_history.h"
#include "app-ui/canvas/render.h"
#include "app-ui/kit/services.h"
#include "app-ui/kit/state/nested.h"
#include "base/json.h"
#include "engine/file_access.h"
#include "keymap/import/names.h"
#include "keymap/keymap.h"
#include "keymap/toolkit.h"
#include "ui/capture.h"
#include "ui/ime_context.h"
#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::app_ui {

namespace shortcuts_dialog {
class Host;
}

/// The window's geometry for screenshots: its inner size in pixels (points times scale, each
/// rounded up, at least 1) and in points, the pixels per point, whether it is full screen, the
/// toolkit's zoom factor, and the active document's view id at the time.
struct WindowGeometry {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  ui::Vec2 size;
  float scale = 1.0f;
  bool fullscreen = false;
  float zoom = 1.0f;
  std::optional<std::uint64_t> document;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

/// A file a host delivered, and the PDF waiting for its page-choice dialog (opening files).
using ImportedFile = DeliveredFile;
/// The native file and message dialog queue; its wake-up callback asks for a frame once
/// `dialog_context` holds a context.
using Dialogs = native::Dialogs;
/// The back and forward page history of a view.
using PageHistory = canvas::PageHistory;
/// Screenshot admission: requests outstanding at once, the bytes of one image and of all of them.
inline constexpr std::size_t k_max_screenshots = 4;
inline constexpr std::uint64_t k_screenshot_image_limit = 134'217'728;
inline constexpr std::uint64_t k_screenshot_budget = 268'435'456;
/// From admission or a failed capture to the next issue, and from admission to failing.
inline constexpr double k_screenshot_retry_ms = 120.0;
inline constexpr double k_screenshot_deadline_ms = 8000.0;

/// An admitted screenshot request (window screenshots, app/screenshot.cpp).
struct ShotRequest {
  std::promise<base::json::Value> reply;
  /// Where the image goes as PNG; none answers its size only.
  std::optional<std::string> output;
  std::uint64_t id = 0;
  /// Clock milliseconds after which the request fails.
  double deadline_ms = 0.0;
  std::uint64_t generation = 0;
  /// The admitted geometry: its size in pixels is the most the capture may have.
  WindowGeometry geometry;
  std::uint64_t bytes = 0;
  /// The file-access policy of the request that asked, for saving the image frames later.
  engine::file_access::Policy policy;
  std::optional<ui::CaptureSlot> capture;
};
/// One screenshot request still to be issued.
struct ShotIssue {
  std::uint64_t request = 0;
  double issue_at_ms = 0.0;
  std::uint32_t passes_seen = 0;
};
/// The quit sequence in progress: the document to return to when it is cancelled, the document
/// whose close-document dialog is open, the document being saved, and the documents whose unsaved
/// changes the user dealt with, each with its revision then (an edit since asks again).
struct QuitState {
  std::optional<std::uint64_t> return_to;
  std::optional<std::uint64_t> asking_about;
  std::optional<std::uint64_t> saving;
  std::map<std::uint64_t, std::uint64_t> approved;
};
/// The key-to-command map (built from the shortcut catalogue, keys/keys.h), the key dispatcher,
/// the Keyboard Shortcuts dialog and the import choices it keeps (menus and keyboard shortcuts).
using Keymap = keymap::Keymap;
using Dispatcher = keymap::Dispatcher;
using CommandRef = keymap::CommandRef;
/// The tool cursor images (interface look).
struct Images {};

/// A file dropped on the window, with the pointer position and the context at the time.
struct PendingDrop {
  std::string path;
  std::optional<ui::Vec2> pos;
  std::optional<std::uint64_t> document;
  std::optional<std::string> dialog;
  std::optional<std::string> focused_tab;
};

}  // namespace vt::app_ui
