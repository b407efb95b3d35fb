#pragma once
// The main-window object as the canvas sees it: the core, and the records the object keeps for the
// canvas — the pane's pictures, the page histories, the spring-loaded zoom, the separations
// preview's setting and the input method's bookkeeping. A canvas function that needs no more takes
// a `CanvasCore&`, so that its file includes no application header. The records stay fields of
// `VellumtroveApp`, released where they always were; these only reach them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app-ui/canvas/ime_tracker.h"
#include "app-ui/canvas/page_history.h"
#include "app-ui/kit/app_core.h"
#include "ui/toolkit.h"

namespace vt::app_ui::canvas::render {
struct CanvasCache;
}
namespace vt::app_ui::canvas {
struct Layers;
}
namespace vt::app_ui {
struct Images;
}

namespace vt::app_ui {

/// The spring-loaded zoom's state: the zoom it returns to and the canvas point it returns about.
struct PowerZoom {
  bool active = false;
  double zoom = 1.0;
  std::array<double, 2> anchor{};
};

// In this namespace, not the canvas's: the main-window object derives from it, and a base in the
// canvas's namespace would let an unqualified call over the object find the canvas's own functions
// of the same name (its `show`) ahead of the one meant.
class CanvasCore : public AppCore {
 public:
  /// The active pane's render cache.
  [[nodiscard]] virtual canvas::render::CanvasCache& pictures() = 0;
  [[nodiscard]] virtual const canvas::render::CanvasCache& pictures() const = 0;
  /// The page history kept under a view key, made empty when there is none.
  [[nodiscard]] virtual canvas::PageHistory& history_of(std::uint64_t key) = 0;
  /// The page history kept under a view key; null when there is none.
  [[nodiscard]] virtual const canvas::PageHistory* find_history(std::uint64_t key) const = 0;
  [[nodiscard]] virtual PowerZoom& spring_zoom() = 0;
  [[nodiscard]] virtual const PowerZoom& spring_zoom() const = 0;
  [[nodiscard]] virtual const SeparationsSetting& separations_setting() const = 0;
  /// Wakes the window from a worker; null before the first frame.
  [[nodiscard]] virtual const ui::Repainter* repaint_context() const = 0;
  [[nodiscard]] virtual ImeTracker& ime_records() = 0;
  /// The input method's text goes at the next observation.
  virtual void discard_ime() = 0;
  /// Whether each pane showed a canvas caret to the input method this frame.
  [[nodiscard]] virtual std::array<bool, 2>& canvas_ime_carets() = 0;
  /// Whether the second window shows pane 1.
  [[nodiscard]] virtual bool second_window_shown() const = 0;
  /// The pane the keyboard goes to, which the next frame makes active.
  [[nodiscard]] virtual std::uint8_t requested_canvas_pane() const = 0;

  // [SECTION] What the canvas frame and its input reach of the main window
  /// The frame's layers and gestures of later subsystems, as the object's seams hold them.
  [[nodiscard]] virtual const canvas::Layers& canvas_layers() const = 0;
  /// The tool cursors' images.
  [[nodiscard]] virtual Images& cursor_pictures() = 0;
  /// A paste whose chord is paste in place's goes through the menus, as its entry would be chosen
  /// (nothing while the entry is disabled): true; false for any other chord, which pastes plainly.
  virtual bool paste_by_menu_chord(const ui::Modifiers& chord) = 0;

 protected:
  using AppCore::AppCore;
  ~CanvasCore() = default;
};

}  // namespace vt::app_ui
