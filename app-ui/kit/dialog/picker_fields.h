#pragma once
// The opening fields of the colour picker dialog for the paint being edited.

#include <optional>

#include "base/json.h"
#include "color/color.h"

namespace vt::app_ui::panels::swatches {

/// "target" ("fill" or "stroke") and "hex"; an RGB colour adds "model" "rgb" and "rgb" (each
/// component × 255), a CMYK colour "model" "cmyk" and "cmyk" (× 100), a grey colour "model" "rgb"
/// alone. No colour counts as RGB black. Nothing is rounded.
[[nodiscard]] base::json::Value picker_fields(const std::optional<color::Color>& colour, bool stroke);

}  // namespace vt::app_ui::panels::swatches
