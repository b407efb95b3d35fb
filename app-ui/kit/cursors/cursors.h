#pragma once
// Tool cursors. Arrows, the pen family and the rotation cursor are painted by the program over the
// canvas as white-haloed black glyphs, legible on any page colour, while the system pointer is
// hidden; every other kind is the matching system cursor (system.h loads those). Glyphs are built
// afresh on every call, in interface points at zoom 1 with the hot spot at (0, 0), and scaled by
// the inverse of the interface zoom so they keep their size on screen.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/tool.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
struct Images;
}

namespace vt::app_ui::cursors {

inline constexpr ui::Premul k_halo{255, 255, 255, 255};
inline constexpr ui::Premul k_ink{0, 0, 0, 255};
inline constexpr float k_halo_width = 3.0f;
inline constexpr float k_line_width = 1.2f;
inline constexpr float k_outline_width = 1.0f;
/// The interface zoom below which (or undefined) glyphs stop growing.
inline constexpr float k_min_zoom = 0.01f;

/// One toolkit shape: a polygon or polyline, or a circle about its one point. A transparent fill or
/// stroke is not drawn.
struct Shape {
  std::vector<ui::Vec2> points;
  bool closed = false;
  /// A circle of this radius about `points[0]`; a radius of 0 with a stroke is a dot as wide as
  /// the stroke.
  std::optional<float> radius;
  ui::Premul fill{};
  float stroke_width = 0.0f;
  ui::Premul stroke{};
  friend bool operator==(const Shape&, const Shape&) = default;
};

/// A glyph under construction: every halo lies under all ink.
struct Ink {
  std::vector<Shape> halo;
  std::vector<Shape> ink;
  /// A white segment 3.0 wide under the same segment in black, 1.2 wide.
  void line(float x0, float y0, float x1, float y1);
  /// The white outline 3.0 wide under the polygon filled black and outlined black at 1.0.
  void poly(std::span<const ui::Vec2> points);
  /// The halo list, then the ink list.
  [[nodiscard]] std::vector<Shape> finish() &&;
};

/// The pointer: filled black, or white when hollow.
void arrow(Ink& ink, bool hollow);
/// The nib with the mark of its variant (`Cursor::pen` … `Cursor::pen_convert`; any other kind
/// draws the bare nib).
void pen(Ink& ink, engine::Cursor variant);
/// The glyph of a kind; none for the kinds shown as system cursors.
[[nodiscard]] std::optional<std::vector<Shape>> glyph(engine::Cursor kind);
/// The system cursor of a kind without glyph (hidden for the kinds with one).
[[nodiscard]] ui::CursorIcon system_cursor(engine::Cursor kind) noexcept;

/// The glyph of `kind` scaled by 1 / max(zoom, 0.01) and moved to `position`, added to the painter
/// in order; answers what the platform must show: hidden when a glyph was drawn, else the kind's
/// system cursor (nothing drawn).
ui::CursorIcon show_into(ui::Painter& painter, float zoom, engine::Cursor kind, ui::Vec2 position);
/// `show_into` on the toolkit's foreground layer at the toolkit's zoom; a toolkit that draws
/// nothing only answers.
ui::CursorIcon show(ui::Context& ctx, Images& images, engine::Cursor kind, ui::Vec2 position);

/// Edges included; true when either is missing.
[[nodiscard]] bool covers(const std::optional<ui::Rect>& rect, const std::optional<ui::Vec2>& point) noexcept;

/// What the platform knows of one of the program's windows this frame.
struct WindowInput {
  std::string_view id;
  /// The inner rectangle on the screen.
  std::optional<ui::Rect> inner;
  /// The last pointer position seen in the window, in its own coordinates.
  std::optional<ui::Vec2> pointer;
  /// The window received pointer movement or button events this frame.
  bool pointer_events = false;
};
struct WindowInputs {
  /// Every window of the program drawn inside the one native window.
  bool embedded = true;
  std::string_view current = ui::k_main_viewport;
  std::vector<WindowInput> windows;
  [[nodiscard]] const WindowInput* find(std::string_view id) const noexcept;
};

/// Whether the pointer is over another of the program's windows than the current one; `ids` lists
/// the open windows. Kept per window in the toolkit's memory, so it stays true until the pointer
/// comes back.
[[nodiscard]] bool pointer_elsewhere(ui::Context& ctx, const WindowInputs& input, std::span<const std::string_view> ids);

enum class Mode : std::uint8_t { painted };
/// Decided once per process, on first use.
[[nodiscard]] Mode mode_for() noexcept;

}  // namespace vt::app_ui::cursors
