#pragma once
// The canvas frame's layers and gestures of later subsystems: what the frame paints and asks in its
// fixed order, each drawing nothing, or consuming nothing, until its subsystem fills it. The canvas
// fills its own (`fill_layers`, frame.h); the application holds them among its seams
// (`AppSeams::canvas`) and hands them to the frame through `CanvasCore::canvas_layers`.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "ui/toolkit.h"

namespace vt::engine {
enum class Cursor : std::uint8_t;
}

namespace vt::app_ui::canvas {

struct Paint;
struct Gesture;

struct Layers {
  using Layer = std::function<void(const Paint&)>;
  using Claim = std::function<bool(const Gesture&)>;
  /// Separations preview; ruler guides with those in motion and the guide drag's preview; frame
  /// edges and page items' aids; hidden characters; the flattener preview; dynamic spelling.
  Layer separations, guides, frames, hidden_characters, flattener_preview, dynamic_spelling;
  /// The selection, answering its screen bounds.
  std::function<std::optional<ui::Rect>(const Paint&)> selection;
  /// Tool overlays; the input method's canvas pass; rulers and their unit menus.
  Layer tool_overlays, ime_canvas_pass, rulers;
  /// The contextual task bar near the selection's screen bounds.
  std::function<void(const Paint&, const ui::Rect& bounds)> taskbar;
  /// What of a slot shows outside the normal screen mode (pages, bleed or slug), on screen; none:
  /// the slot's pages.
  std::function<std::optional<ui::Rect>(const Paint&, std::size_t slot)> shown_area;
  /// Gestures that may consume the frame's pointer input: a column-guide drag in progress, the
  /// zero-point drag, the ruler-guide drag and the column-guide drag.
  Claim column_guide_drag_in_progress, zero_point_drag, guide_drag, column_guide_drag;
  /// One input-method event while the tool takes text, and the end of the frame's events.
  std::function<void(const Gesture&, const ui::event::Ime&)> ime_event;
  std::function<void(const Gesture&)> finish_pending_ime_delete;
  /// The cursor of the gestures above (column and ruler guides), given the one chosen so far.
  std::function<engine::Cursor(const Gesture&, engine::Cursor)> gesture_cursor;
  /// Sets the toolkit's cursor icon for a tool cursor; nothing leaves the system's arrow.
  std::function<void(ui::Context&, engine::Cursor)> set_cursor;
  /// The entries of the canvas context menu for a target (0 objects, 1 text, 2 the empty canvas);
  /// false: no menu opened.
  std::function<bool(const Gesture&, std::uint8_t target)> context_menu;
};

}  // namespace vt::app_ui::canvas
