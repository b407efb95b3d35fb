#pragma once
// The docked Color panel: fill and stroke chips, the name in use, a model chooser and the channel
// rows or Lab line of that model, the spectrum and Add to Swatches. On a gradient paint the same
// rows edit the stop the Gradient panel selected ("grad_sel"). Nothing previews: each committed
// change is one command. Also the stop-array JSON both gradient-aware panels send.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app-ui/panels/color_primitives.h"
#include "base/json.h"
#include "color/color.h"
#include "color/gradient.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}
namespace vt::doc {
struct Document;
}

namespace vt::app_ui::panels::swatches {

enum class ColorMode : std::uint8_t { cmyk = 0, rgb = 1, lab = 2 };
/// "color_panel_mode", else CMYK for a print document and RGB for any other (and none).
[[nodiscard]] ColorMode color_mode(ui::Context& ctx, const doc::Document* doc);
void set_color_mode(ui::Context& ctx, ColorMode mode);

/// The ramp mark in "grad_sel", shared with the Gradient panel; none when nothing is stored.
[[nodiscard]] std::optional<RampSel> grad_sel(ui::Context& ctx);
void set_grad_sel(ui::Context& ctx, RampSel sel);

// [SECTION] Stop JSON
/// RGB as "#rrggbb", CMYK and grey in the model form with fractions.
[[nodiscard]] base::json::Value color_json(const color::Color& colour);
/// One object per stop: "location", "color", "opacity", "midpoint" in percent, "swatch" when set.
[[nodiscard]] base::json::Value stops_json(const color::Gradient& gradient);
/// Sets `key` of stop `index` when it is an object inside the array.
void set_stop(base::json::Value& stops, std::size_t index, std::string_view key, base::json::Value value);
/// The stop follows no swatch any more and takes `colour`.
void set_stop_color(base::json::Value& stops, std::size_t index, base::json::Value colour);

/// The read-only line of a stop's colour as stored: "R={} G={} B={}", "C={} M={} Y={} K={}", "K={}".
[[nodiscard]] std::string stop_line(const color::Color& colour);
/// "L {}   a {}   b {}" without decimals.
[[nodiscard]] std::string lab_line(const color::Color& colour);

void color_panel(AppCore& app, ui::Area& area);
void add_color_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::swatches
