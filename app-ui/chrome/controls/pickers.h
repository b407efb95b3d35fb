#pragma once
// Drop-downs whose face and rows are drawings rather than words: the stroke type picker, the corner
// shape picker, the bare corner-shape face, and the two painters they draw with. Free functions
// over a toolkit area, with nothing of the sections that draw them, so the Stroke panel, the
// flex panel, the control bar and the corner options dialog call them as the Appearance section
// does. The pickers keep no state; their menus are the toolkit's popups and a row's click runs one
// command and closes its menu.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "base/json.h"
#include "geom/corners.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::object {

/// Draws into a rectangle in a colour.
using Drawing = std::function<void(ui::Painter&, ui::Rect, ui::Premul)>;

struct StrokeTypeChoice {
  std::string_view label;
  std::string_view name;
};
/// The seven stroke types the picker offers, in menu order.
[[nodiscard]] std::span<const StrokeTypeChoice> stroke_type_choices() noexcept;
/// The dash and gap a picked Dashed type gets, in points.
inline constexpr std::array<double, 2> k_picked_dash{12.0, 4.0};
/// The "type" argument of "object.stroke" for a stroke type name: {"kind": name}, and the dash
/// pattern for "dashed".
[[nodiscard]] base::json::Value stroke_type_param(std::string_view name);

/// The six corner shapes the picker offers, in menu order.
[[nodiscard]] std::span<const geom::CornerShape> corner_shape_choices() noexcept;
/// The size a picked shape gets when the corners have none.
inline constexpr double k_picked_corner_size = 12.0;
/// The argument of "object.cornerOptions" for a picked shape: {"shape", "size"}, the size the current
/// one when above 0, else `k_picked_corner_size`.
[[nodiscard]] base::json::Value corner_param(geom::CornerShape shape, double current_size);

inline constexpr float k_preview_height = 21.0f;
inline constexpr float k_preview_button = 18.0f;
inline constexpr float k_preview_row_height = 22.0f;
inline constexpr float k_stroke_row_drawing = 40.0f;
inline constexpr float k_corner_row_drawing = 22.0f;
inline constexpr float k_stroke_menu_width = 170.0f;
inline constexpr float k_corner_menu_width = 150.0f;
inline constexpr ui::Premul k_preview_face{223, 223, 223, 255};
inline constexpr ui::Premul k_preview_ink{0, 0, 0, 255};

/// A button `width` × 21 whose face (all but the right 18 points) shows `drawing` in black over light
/// grey, with a chevron at its right; `name` is its accessible name and identity (callers drawing
/// several unnamed ones keep them apart with an id scope). The caller opens its own popup.
ui::Response preview_dropdown(ui::Context& ctx, std::string_view name, const Drawing& drawing, float width);
/// The popup menu of `anchor`, opened by its click and `width` wide, of `n` rows each drawn by `row`:
/// the row clicked in this frame (which closes the menu), else none.
std::optional<std::size_t> popup_rows(ui::Context& ctx, const ui::Response& anchor, float width, std::size_t n,
                                      const std::function<ui::Response(std::size_t)>& row);
/// One menu row 22 high: `drawing` in a `drawing_width` column, then `label` (given translated);
/// filled when selected or hovered. Its response carries the label as accessible name.
ui::Response preview_row(ui::Context& ctx, bool selected, std::string_view label, float drawing_width,
                         const Drawing& drawing);

/// The stroke type of the selection by name; a row's click runs "object.stroke" with its type. A
/// name outside the seven (stripes, a style) marks no row. The face's response.
ui::Response stroke_type_dropdown(AppCore& app, ui::Context& ctx, std::string_view current, float width);
/// The corner shape of the selection; a row's click runs "object.cornerOptions" (`corner_param`).
ui::Response corner_type_dropdown(AppCore& app, ui::Context& ctx, geom::CornerShape current,
                                  double current_size, float width);
/// A corner-shape face without a menu and without an accessible name; the caller decides what a
/// click does.
ui::Response corner_shape_button(ui::Context& ctx, geom::CornerShape shape, float width);

/// A stroke type's sample across `r`; any name outside the drawn six is a solid line.
void paint_stroke_type(ui::Painter& painter, ui::Rect r, std::string_view name, ui::Premul colour);
/// The top-right corner of a frame cut to `shape`, in a square centred in `r`.
void paint_corner_shape(ui::Painter& painter, ui::Rect r, geom::CornerShape shape, ui::Premul colour);
/// The side of that square: the smaller of the width and height less 3, at least 4.
[[nodiscard]] float corner_square_side(ui::Rect r) noexcept;

}  // namespace vt::app_ui::panels::properties::object
