#pragma once
// The canvas frame: one pane's canvas for one frame. Layout first (scroll bars, rulers, the canvas
// rectangle kept in `AppCore::canvas_rect`), then the input dispatch, the scroll bars, and the
// painting layers in a fixed order (background, shadows, paper, the document's texture, ..., the
// cursor). Layers of subsystems built later are drawn through `CanvasCore::canvas_layers`
// (layers.h), each drawing nothing until its subsystem fills it.
//
// The frame holds its own shared reference to the document it paints, so commands run later in the
// frame replace the session's document without disturbing what is painted; nothing holds a
// `DocState&` across a call into the engine.

#include <cstdint>
#include <optional>

#include "app-ui/canvas/input.h"
#include "app-ui/canvas/layers.h"
#include "app-ui/canvas/transform.h"
#include "base/shared.h"
#include "engine/tool.h"
#include "ui/painter.h"
#include "ui/textures.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::engine {
struct CanvasLayout;
}
namespace vt::app_ui {
class CanvasCore;
}

namespace vt::app_ui::canvas {

/// The rulers' band along the top and left of the widget area.
inline constexpr float k_ruler_band = 15.0f;
/// How far the spread shadows fall right and down.
inline constexpr float k_shadow_offset = 1.5f;
/// The spread outline's colour.
inline constexpr ui::Premul k_outline{0x4A, 0x4A, 0x4A, 255};
/// Content grabbers: two circles of these radii and width.
inline constexpr float k_grabber_outer = 8.0f;
inline constexpr float k_grabber_inner = 4.0f;
inline constexpr float k_grabber_width = 1.5f;
inline constexpr ui::Premul k_grabber_color{170, 170, 170, 170};

/// The rectangles of one frame's layout, in screen points.
struct FrameRects {
  ui::Rect available;
  ui::Rect widget;
  ui::Rect content;
  ui::Rect canvas;
  bool scrollbars = false;
  bool rulers = false;
  std::uint8_t turns = 0;
};

/// The layout's rectangles for an available area.
[[nodiscard]] FrameRects frame_rects(const ui::Rect& available, bool scrollbars, bool rulers,
                                     std::uint8_t turns) noexcept;

/// What a painting layer is given.
struct Paint {
  CanvasCore& app;
  ui::Context& ctx;
  ui::Painter& painter;
  const Xf& xf;
  const engine::CanvasLayout& layout;
  const doc::Document& document;
  const FrameRects& rects;
  const input::Response& response;
  std::uint8_t pane = 0;
};

/// What an input gesture of a later subsystem is given.
struct Gesture {
  CanvasCore& app;
  ui::Context& ctx;
  const input::Response& response;
  const ui::Rect& canvas;
  const Xf& xf;
  std::uint8_t pane = 0;
};

/// The canvas of the active pane for one frame in `area`: the area is taken whole.
void show(CanvasCore& app, ui::Area& area);

/// `show` into a painter of the caller's and a texture store (none: the document image is not
/// drawn); `blocked` keeps the canvas from being hovered (another window lies above it). Without
/// `draw_layers` the layers that only paint (guides, frame edges, hidden characters, the flattener
/// preview, spelling) are left out: a host with no renderer would compose text for nothing.
void show_into(CanvasCore& app, ui::Context& ctx, const ui::Rect& available, ui::Painter& painter,
               ui::TextureStore* store, bool blocked = false, bool draw_layers = true);

/// The cursor for the pointer at a screen position, by the navigation modes and then the tool.
[[nodiscard]] engine::Cursor choose_cursor(CanvasCore& app, ui::Context& ctx, const Xf& xf, ui::Vec2 at);

/// The paper colour: the document's "[Paper]" swatch at tint 1, white when it does not resolve,
/// opaque.
[[nodiscard]] ui::Premul paper_color(const doc::Document& document);

/// Fills the canvas's own layers and gestures: guides, rulers, frame edges, text aids, the
/// flattener preview, the selection, tool overlays, the input method and the shown areas.
void fill_layers(Layers& layers);

}  // namespace vt::app_ui::canvas
