#pragma once
// The 3 × 3 reference-point proxy the Transform section and the control bar draw. The reference
// point lives in the interface state, so every proxy shows the same point.

#include <cstdint>
#include <optional>

#include "ui/toolkit.h"

namespace vt::app_ui::panels::properties::object {

/// The proxy's points as a 3 × 3 grid in the square `r`: the centre of point `n`.
[[nodiscard]] ui::Vec2 ref_point_centre(ui::Rect r, std::uint8_t n) noexcept;
/// Draws the 3 × 3 reference-point proxy into the square `r` with `current` marked; the point
/// clicked in this frame, else none. The caller keeps the point.
std::optional<std::uint8_t> ref_point_proxy(ui::Context& ctx, ui::Rect r, std::uint8_t current);

}  // namespace vt::app_ui::panels::properties::object
