#pragma once
// The rulers along the top and left of the canvas: bands, ticks and numbers in the document's ruler
// units counted from the zero point, the markers that follow the pointer, the corner-box gesture that
// moves the zero point (or, with Cmd, drops a guide pair) and the ruler menus. The ruler geometry
// (`ruler_pieces_of`) is shared with the guide readout and tick snapping.
//
// The zero-point gesture keeps its pointer under "canvas_zero_point_drag" with the pane; each menu's
// open state sits under "ruler_units" with its axis. Nothing here is part of the saved state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/canvas/input.h"
#include "app-ui/canvas/transform.h"
#include "doc/hit_test.h"
#include "geom/point.h"
#include "geom/units.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::engine {
struct CanvasLayout;
}
namespace vt::tools {
struct SpreadSlot;
}
namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::theme {
struct Tokens;
}

namespace vt::app_ui::canvas::rulers {

/// Tick marks one ruler piece draws at most (majors and minors together); a piece whose range would
/// need more draws none, so a degenerate step can never stall a frame.
inline constexpr std::size_t k_max_ticks = 2048;
/// Tick lengths: major, the half-way minor of an even subdivision, the other minors.
inline constexpr float k_major_tick = 15.0f;
inline constexpr float k_half_tick = 7.0f;
inline constexpr float k_minor_tick = 4.0f;
/// Tick numbers: size, offsets from the tick, and the line pitch of the vertical ruler's stacked digits.
inline constexpr float k_label_size = 9.0f;
inline constexpr float k_vertical_pitch = 8.5f;
/// The corner box's cross: arm length and width.
inline constexpr float k_cross = 8.0f;
/// The ruler menu's text size, and the room between an entry's label and its shortcut.
inline constexpr float k_menu_text = 13.0f;
inline constexpr float k_menu_gap = 24.0f;
/// A value this close to a whole number is labelled as it.
inline constexpr double k_whole_epsilon = 0.000001;

/// One ruler piece in canvas coordinates: [start, end) across, and the point its numbers count from
/// (the ruler origin moved by the zero point).
using Piece = doc::RulerPiece;

/// The zero point a screen point would set: as stored (from the ruler origin) and on the canvas.
struct ZeroCandidate {
  geom::Point zero;
  geom::Point canvas;
  friend bool operator==(const ZeroCandidate&, const ZeroCandidate&) = default;
};

/// The nine units the menus offer, in their order.
inline constexpr geom::Unit k_menu_units[] = {
    geom::Unit::points,         geom::Unit::picas,       geom::Unit::inches,
    geom::Unit::inches_decimal, geom::Unit::millimeters, geom::Unit::centimeters,
    geom::Unit::ciceros,        geom::Unit::agates,      geom::Unit::pixels};

/// One entry of a ruler menu.
struct MenuEntry {
  enum class Kind : std::uint8_t { lock, unit, hide, delete_guides, separator };
  Kind kind = Kind::separator;
  /// Translated and prefixed as shown.
  std::string label{};
  /// Shown beside the label ("Hide Rulers" only).
  std::string shortcut{};
  geom::Unit unit = geom::Unit::points;
  /// The lock state the lock entry sets.
  bool lock = false;
  friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

/// The ruler pieces of one laid-out spread, in canvas coordinates; unbounded ends stay infinite.
[[nodiscard]] std::vector<Piece> ruler_pieces_of(const doc::Document& document, const tools::SpreadSlot& slot,
                                                 geom::Point zero);
/// The pieces of the spread at the centre of the view; empty without one.
[[nodiscard]] std::vector<Piece> ruler_pieces(const AppCore& app, const doc::Document& document,
                                              const engine::CanvasLayout& layout, geom::Point zero);

/// The zero point a screen point would set, on the spread at the centre of the view.
[[nodiscard]] std::optional<ZeroCandidate> zero_point_at(const AppCore& app, const Xf& xf, float x,
                                                         float y);

/// The corner-box gesture for one frame; true when it took the pointer input.
bool zero_point_drag(AppCore& app, ui::Context& ctx, const input::Response& response,
                     const ui::Rect& canvas, const Xf& xf);
/// The zero-point gesture's pointer while it runs.
[[nodiscard]] std::optional<ui::Vec2> zero_point_dragging(ui::Context& ctx, std::uint8_t pane);

/// A horizontal and a vertical spread guide through a screen point, as one step.
void corner_guides(AppCore& app, const Xf& xf, float x, float y);

/// Paints the rulers for one frame, clipped to the widget rectangle.
void draw_rulers(AppCore& app, ui::Context& ctx, ui::Painter& painter, const ui::Rect& widget,
                 const ui::Rect& canvas, const Xf& xf, const doc::Document& document,
                 const engine::CanvasLayout& layout, const theme::Tokens& tokens);

/// Opens, closes or keeps the three ruler menus (0 top ruler, 1 left ruler, 2 corner box) by this
/// frame's clicks, and shows the open one.
void ruler_units_menus(AppCore& app, ui::Context& ctx, const input::Response& response,
                       const ui::Rect& widget, const ui::Rect& canvas, const doc::Document& document);
/// Whether the menu of an axis is open.
[[nodiscard]] bool menu_open(ui::Context& ctx, std::uint8_t axis);
/// Where the menu of an axis opened, while it is open.
[[nodiscard]] std::optional<ui::Vec2> menu_anchor(ui::Context& ctx, std::uint8_t axis);
void close_menu(ui::Context& ctx, std::uint8_t axis);

/// The entries of a ruler menu.
[[nodiscard]] std::vector<MenuEntry> menu_entries(const AppCore& app, std::uint8_t axis,
                                                  std::optional<geom::Unit> current, bool zero_locked);
/// Runs an entry's command as a click on it does.
void choose(AppCore& app, std::uint8_t axis, const MenuEntry& entry);
/// The open menu's content: every entry a button; a click runs it and closes the menu.
void ruler_units_menu(AppCore& app, ui::Context& ctx, std::uint8_t axis,
                      std::optional<geom::Unit> current, bool zero_locked);

/// One physical pixel in points.
[[nodiscard]] float hair(const ui::Painter& painter) noexcept;
/// A tick number: the whole number within 0.000001 of the value, else one decimal.
[[nodiscard]] std::string fmt_tick(double value);

}  // namespace vt::app_ui::canvas::rulers
