#pragma once
// The docked Separations Preview panel: the mode row (off, all plates, ink limit) with the limit's
// drag field, and for the spread in view the inks its finished sheet prints with the coverage under
// the pointer. It holds nothing: the setting is the main-window object's, changed only by
// "view.separations" (at most one per frame, run after drawing), and the sheets are the canvas
// worker's, only read here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::prepress {
struct Spot;
}
namespace vt::engine::separations {
struct Sheet;
}
namespace vt::app_ui {
class AppCore;
struct SeparationsSetting;
}  // namespace vt::app_ui
namespace vt::app_ui {
class CanvasCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::separations {

using engine::separations::Sheet;

inline constexpr float k_max_ink_limit = 400.0f;
/// The limit "Ink Limit" starts from.
inline constexpr float k_default_ink_limit = 300.0f;
/// Spread points per inch.
inline constexpr double k_points_per_inch = 72.0;

enum class Mode : std::uint8_t { off, separations, ink_limit };

[[nodiscard]] Mode mode_of(const SeparationsSetting& setting) noexcept;
/// The parameters a click on `clicked` sends; none when it is the mode already shown.
[[nodiscard]] std::optional<base::json::Value> mode_command(const SeparationsSetting& setting, Mode clicked);
/// A click on an ink row (`label`; none: "All Inks") that is or is not selected.
[[nodiscard]] base::json::Value row_command(const std::optional<std::string>& label, bool selected);

/// "38%" for 37.6; empty for none or a value that is not finite.
[[nodiscard]] std::string coverage_text(std::optional<double> percent);

/// The plate pixel (column, row) under a point in spread coordinates: the point less the sheet's
/// origin scaled by its resolution ÷ 72, truncated. None when either is negative, not finite, or
/// at or past the plates' size.
[[nodiscard]] std::optional<std::array<std::uint32_t, 2>> coverage_pixel(const Sheet& sheet,
                                                                         std::array<double, 2> point);

/// Red, green, blue, alpha of a spot ink's chip: its Lab through `lab_to_srgb`, its CMYK through
/// `Color::to_rgb`, each channel clamped to 0..1 (not finite as 0) and rounded to 0..255.
[[nodiscard]] std::array<std::uint8_t, 4> ink_color(const prepress::Spot& spot);
/// The same for the ink at `index` of a sheet: the fixed chips of the process inks.
[[nodiscard]] std::array<std::uint8_t, 4> ink_color(const Sheet& sheet, std::size_t index);

/// Runs "view.separations" with `params`; a failure goes to the status line.
void send(AppCore& app, base::json::Value params);
void show(CanvasCore& app, ui::Area& area);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::separations
