#pragma once
// The style family's swatch module: the one reader of colours given in commands' parameters, the
// naming rules new swatches share, and the commands that add swatches ("swatch.create",
// "swatch.new", "swatch.addToSwatches").

#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "color/color.h"
#include "color/gradient.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Document;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::style {

/// How far a stored-form component may stray outside 0..1 and still be taken (then clamped).
inline constexpr float k_model_slack = 0.0001f;

/// A colour from a command's parameter: a hexadecimal or named text, an array [r, g, b] of
/// fractions (or of 0..255 values once one exceeds 1), a stored colour {"model", …}, {"gray"} (a
/// fraction, or a percentage above 1) or {"c", "m", "y", "k"} in percent. Every component ends up
/// clamped to 0..1; a stored component beyond `k_model_slack` of that range, a component that is not
/// finite and any other value give nothing.
[[nodiscard]] std::optional<color::Color> parse_color(const base::json::Value& value);

/// The midpoints a gradient stop may hold, as fractions of the stretch to the next stop.
inline constexpr float k_min_midpoint = 0.13f;
inline constexpr float k_max_midpoint = 0.87f;

/// Sets the stop's offset, opacity and midpoint from the percentages "location" (default 0),
/// "opacity" (100) and "midpoint" (50) of the stop object: each clamped to 0..100 and divided by
/// 100, the midpoint then held to `k_min_midpoint`..`k_max_midpoint`. A value that is not a finite
/// number counts as absent.
void place_stop(const base::json::Value& stop, color::GradientStop& out);

/// `wanted` when no swatch of the document carries it, else the first free "{wanted} {n}", n ≥ 2.
/// Hidden swatches count as taken.
[[nodiscard]] std::string unique_swatch_name(const doc::Document& document, std::string_view wanted);

[[nodiscard]] CmdResult create_swatch(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult new_swatch(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult add_to_swatches(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::style
