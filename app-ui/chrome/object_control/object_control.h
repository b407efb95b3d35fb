#pragma once
// The control bar's object mode: one row of fixed-width groups showing and changing the selected
// objects' geometry. The selection summary and the engine's transform report are asked once a
// frame in `show` and handed to every group; each change is one command through the runner.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app-ui/chrome/control_page.h"
#include "app-ui/chrome/control_text.h"
#include "app-ui/chrome/controls/guide.h"
#include "app-ui/chrome/controls/selection.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/json.h"
#include "geom/corners.h"
#include "geom/units.h"
#include "ui/scopes.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::object_control {

using chrome::Command;

// [SECTION] Model

inline constexpr float k_group_height = 46.0f;
inline constexpr float k_row_step = 25.0f;
inline constexpr float k_separator_width = 4.0f;

/// One place of the row: a group of its width, after a separator or not.
struct Slot {
  std::string_view group;
  float width;
  bool separator_before;
};
/// The groups in their order; "columns" (of `columns_width`) only for a text frame's column count.
[[nodiscard]] std::vector<Slot> slots(bool columns, float columns_width);
/// The "columns" group's width for the laid-out width of its title.
[[nodiscard]] float columns_width(float title_width) noexcept;

/// What every group reads, gathered once a frame.
struct Inputs {
  geom::Unit unit = geom::Unit::picas;
  std::optional<panels::SelInfo> info;
  std::optional<panels::GuideField> guide;
  std::optional<base::json::Value> report;
  std::uint8_t ref = 0;
  /// The first selected object's placed graphic refits when its frame is resized.
  bool auto_fit = false;
  [[nodiscard]] bool selected() const noexcept { return info.has_value(); }
};

/// The dimension fields in grid order: "x", "width", "y", "height".
inline constexpr std::array<std::string_view, 4> k_dimension_keys{"x", "width", "y", "height"};
/// The value a dimension field shows: a guide's position in the field of its axis alone, else
/// the bounds at the reference point; none without either.
[[nodiscard]] std::optional<double> dimension_value(const Inputs& in, std::string_view key);
/// Whether `key`'s field shows the selected guide's position.
[[nodiscard]] bool shows_guide(const Inputs& in, std::string_view key) noexcept;
/// The command for a length entered in a dimension field.
[[nodiscard]] Command dimension_command(const Inputs& in, std::string_view key, double v, bool constrain);
/// The transform report's number under `key`.
[[nodiscard]] std::optional<double> report_number(const Inputs& in, std::string_view key);
/// The command for a value entered in the "scaleX", "scaleY", "rotation" or "shear" field.
[[nodiscard]] Command transform_command(const Inputs& in, std::string_view key, double v, bool constrain_scale);
/// The rotate and flip buttons in column order, two rows each.
struct Button {
  std::string_view icon, tooltip;
  bool flip;
  std::string_view value;
};
[[nodiscard]] std::span<const Button> rotate_flip_buttons() noexcept;
[[nodiscard]] Command button_command(const Button& b, std::uint8_t ref);
/// A button of the wrap or align grid: its icon, the value it sends and its tooltip.
struct GridButton {
  std::string_view icon, value, tooltip;
};
[[nodiscard]] std::span<const GridButton> wrap_buttons() noexcept;
[[nodiscard]] std::span<const GridButton> align_buttons() noexcept;
[[nodiscard]] std::span<const GridButton> fit_buttons() noexcept;
[[nodiscard]] Command fit_command(const GridButton& b);
[[nodiscard]] Command auto_fit_command(bool on);
[[nodiscard]] Command wrap_command(const GridButton& b);
[[nodiscard]] Command align_command(const GridButton& b);
/// "object.stroke" with the weight entered; "object.opacity" with the percentage entered as 0 to 1.
[[nodiscard]] Command weight_command(double points);
[[nodiscard]] Command opacity_command(double percent);
/// The opacity field's value: the summary's opacity as a percentage.
[[nodiscard]] std::optional<double> opacity_percent(const Inputs& in);
/// The shape a corner size goes out with: a rounded corner unless the first object has another
/// shape; then "object.cornerOptions" with that shape and the size.
[[nodiscard]] geom::CornerShape size_shape(const Inputs& in) noexcept;
[[nodiscard]] Command corner_size_command(const Inputs& in, double points);
/// How the stroke chip is painted over the chooser's chip.
struct StrokeChip {
  enum class Look : std::uint8_t { stroke, ring };
  Look look = Look::stroke;
  widgets::Paint paint;
  friend bool operator==(const StrokeChip&, const StrokeChip&) = default;
};
inline constexpr ui::Rgba8 k_unselected_stroke{160, 160, 160, 255};
/// The gradient ring's inset on every side of the 18-point square.
inline constexpr float k_ring_inset = 5.4f;
/// The first object's stroke swatch in `doc`: a gradient ring for a gradient, else the stroke chip of
/// its colour (none when the name does not resolve); grey without a selection.
[[nodiscard]] StrokeChip stroke_chip(const doc::Document& doc, const Inputs& in);

/// The column count entered, its fraction dropped, kept to 1 to 100; none for a value that is no number.
[[nodiscard]] std::optional<Command> columns_command(double entered);

// [SECTION] Drawing

/// Reserves the group's `width` × 46 rectangle at the row's next place and draws `body` in it.
void group(ui::Context& ui, std::string_view name, float width, const std::function<void(ui::Rect)>& body);
/// An on/off button under `key` between the two rows; the state after this frame.
bool toggle(ui::Context& ui, ui::Vec2 origin, std::string_view key, std::string_view tooltip, float x);
/// A 16 × 16 icon labelling the field beside it.
void icon(ui::Context& ui, ui::Vec2 origin, int row, std::string_view name, std::string_view tooltip, float x);
/// The inputs of this frame: the summary, the guide and, with a selection, "transform.info".
[[nodiscard]] Inputs gather(AppCore& app, ui::Context& ui);
/// The object mode for one frame.
void show(AppCore& app, ui::Context& ui);

/// Places one control in `r`, disabled (greyed, not interactive) unless `enabled`; what it gives.
template <class Body>
decltype(auto) cell(ui::Context& ui, ui::Rect r, bool enabled, Body&& body) {
  const ui::scope::Disabled off(!enabled);
  return panels::properties::place(ui, r, std::forward<Body>(body));
}

}  // namespace vt::app_ui::object_control
