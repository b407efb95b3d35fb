#pragma once
// The rows, fields and link toggles the Document Setup dialog is built from. They work on the
// open dialog's fields alone and never reach the engine: a length lives in its field as the text
// typed or as an arrow formatted it, and is read only when used. Rows are laid out from the left,
// or from the right in a right-to-left language; a spin field's arrows stay on its left.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/dialogs/dialog.h"
#include "geom/units.h"
#include "ui/ids.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs {

/// The largest length a spin field steps to (216 inches).
inline constexpr double k_setup_max = 15552.0;
/// One millimetre in points: the arrow step in millimetres and centimetres (1 point otherwise).
inline constexpr double k_setup_mm_step = 2.834645669291339;
inline constexpr float k_setup_row_height = 24.0f;
inline constexpr float k_setup_field_height = 22.0f;
inline constexpr float k_setup_arrow_strip = 18.0f;
inline constexpr float k_setup_link_side = 26.0f;

/// The field "units" as a unit, picas when it names none.
[[nodiscard]] geom::Unit setup_units(const Dialog& d);
/// A length in points: a text in the dialog's own unit, a number as points; finite only.
[[nodiscard]] std::optional<double> setup_measure(const Dialog& d, std::string_view key);
/// The arrow step in points for `unit`.
[[nodiscard]] double setup_step(geom::Unit unit) noexcept;
/// One arrow click on `key` (+1 up, −1 down): from the field's length, or `minimum` when it does
/// not read, one step on, kept within `minimum` to 15552 points, written in the "units" unit.
void setup_arrow(Dialog& d, std::string_view key, int direction, double minimum);

/// One piece of a row: `width` × `height` points, centred in the row's height; without `draw` a
/// gap. An `at_end` piece stands at the far end of the row whatever came before.
struct RowCell {
  float width = 0.0f;
  float height = k_setup_field_height;
  std::function<void()> draw = {};
  bool at_end = false;
};
/// A row `width` points wide and 24 high: the cells from the left, or from the right when `rtl`.
void setup_row(ui::Context& ctx, bool rtl, float width, std::span<const RowCell> cells);
/// A caption in a box `width` × 22 hugging the field after it: its text against the box's right
/// edge, or its left edge in a right-to-left row.
void setup_caption(ui::Context& ctx, bool rtl, std::string_view text, float width);
/// A framed group over the available width: corner radius 3, a 1-point border, 12 points inside
/// left and right and 8 top and bottom, items 6 apart; `contents` gets the width inside.
void setup_group(ui::Context& ctx, const std::function<void(float width)>& contents);

/// The identities of a spin field's arrows and of a group's link toggle.
[[nodiscard]] ui::WidgetId setup_arrow_id(std::string_view key, int direction) noexcept;
[[nodiscard]] ui::WidgetId setup_link_id(std::string_view prefix) noexcept;

/// A length field `width` × 22 with the arrow strip on its left: the upper half steps up, the lower
/// down; typing stores the text unchanged. No key steps and no dragging. True when the field
/// changed in this frame.
bool setup_spin(ui::Context& ctx, Dialog& d, std::string_view key, float width, double minimum);

/// The four side keys of a group ("marginTop", "marginBottom", "marginInside", "marginOutside").
[[nodiscard]] std::array<std::string, 4> setup_sides(std::string_view prefix);
/// The link toggle of the four-side group `prefix`: clicking it flips prefix + "Linked"; while the
/// group was linked at the frame's start, `changed` (the side changed earlier in this frame) is
/// copied, as it stands, to all four sides; linking copies the Top side.
void setup_link(ui::Context& ctx, std::string_view language, Dialog& d, std::string_view prefix,
                const std::optional<std::string>& changed);
/// The same copy for sides drawn after the toggle: `changed` to all four while the group is linked.
void setup_link_follow(Dialog& d, std::string_view prefix, const std::optional<std::string>& changed);

}  // namespace vt::app_ui::dialogs
