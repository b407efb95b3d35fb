#pragma once
// The contextual task bar: a small floating bar the canvas draws once a frame per pane next to the
// selection, with the few settings most wanted for text or for objects and a menu to hide, pin or
// re-anchor it. It follows the selection unless pinned; dragging its grip pins it. Every change is
// one command through the runner; nothing is kept but the toolkit memory of its width per pane.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app-ui/chrome/control_page.h"
#include "app-ui/chrome/controls/selection.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}  // namespace vt::app_ui

namespace vt::app_ui::taskbar {

using chrome::Command;
using Pin = std::optional<std::array<float, 2>>;

// [SECTION] Model

inline constexpr float k_height = 36.0f;
/// Kept from the canvas area's edges.
inline constexpr float k_margin = 8.0f;
/// Between the selection and the bar.
inline constexpr float k_gap = 14.0f;
/// The width assumed before the bar was first drawn.
inline constexpr float k_first_width = 420.0f;
inline constexpr double k_max_weight = 800.0;

/// Keeps a bar of `width` × 36 inside `area` with the margin; the top-left bound wins when the
/// area is too small.
[[nodiscard]] ui::Vec2 inside(ui::Rect area, ui::Vec2 at, float width) noexcept;
/// The bar's top-left corner: at the pin's offset from the canvas area's top-left, kept inside; or
/// centred under the anchor, above it when there is no room below.
[[nodiscard]] ui::Vec2 place(ui::Rect anchor, ui::Rect canvas, float width, const Pin& pin) noexcept;
/// Whether two rectangles touch (edges included): the canvas draws the bar only then.
[[nodiscard]] bool touches(ui::Rect a, ui::Rect b) noexcept;

/// What decides whether the bar is drawn in a frame.
struct Facts {
  bool task_bar = true;
  bool document = false;
  bool text_selection = false;
  std::size_t items = 0;
  /// A pointer button is down.
  bool pressed = false;
  /// The grip is the widget being dragged.
  bool grip_dragged = false;
  /// The pointer is over a floating area (a window, popup or the bar).
  bool over_floating = false;
  /// A widget has taken the press.
  bool widget_active = false;
};
[[nodiscard]] bool shown(const Facts& f) noexcept;

enum class Variant : std::uint8_t { text, object };
/// Text for a text selection or a single text frame; objects otherwise.
[[nodiscard]] Variant variant(bool text_selection, const std::optional<panels::SelInfo>& info) noexcept;

/// The paragraph alignment button's icon for the current alignment.
[[nodiscard]] std::string_view align_icon(std::string_view align) noexcept;
struct Choice {
  std::string_view label, value;
};
/// The alignment popup's five entries and the Fit Text menu's four, in order.
[[nodiscard]] std::span<const Choice> align_choices() noexcept;
[[nodiscard]] std::span<const Choice> auto_size_choices() noexcept;
[[nodiscard]] Command auto_size_command(std::string_view value);
[[nodiscard]] Command align_command(std::string_view value);
/// "Pin Bar Position": unpins while pinned, else pins at `offset`.
[[nodiscard]] Command pin_command(bool pinned, ui::Vec2 offset);
/// A drag of the grip to `offset` from the canvas area's top-left.
[[nodiscard]] Command drag_command(ui::Vec2 offset);
/// The stroke weight entered, or none for a value that is no finite number.
[[nodiscard]] std::optional<Command> weight_command(double points);

// [SECTION] Drawing

/// The bar for one pane: `anchor` the selection's screen rectangle, `canvas` the pane's canvas
/// area inside its rulers and scroll bars, both in screen points.
void show(AppCore& app, ui::Context& ctx, ui::Rect anchor, ui::Rect canvas, std::uint8_t pane);
/// The text variant; `editing` for a text selection, false for a text frame selected as an object.
void text_controls(AppCore& app, ui::Context& ctx, bool editing);
void object_controls(AppCore& app, ui::Context& ctx);
/// The "more" button and its menu; `offset` the bar's offset from the canvas area's top-left.
void more(AppCore& app, ui::Context& ctx, ui::Vec2 offset);


}  // namespace vt::app_ui::taskbar
