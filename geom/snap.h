#pragma once
// Snapping and small transform helpers shared by the tools and the commands.

#include <cstddef>

#include "geom/point.h"
#include "geom/rect.h"

namespace vt::geom {

namespace snap {
/// `v` moved to the nearest grid line origin + k·step (halves away from zero); a step of 0 or
/// less leaves it unchanged.
[[nodiscard]] double snap_to_grid(double v, double step, double origin) noexcept;
}  // namespace snap

/// `v` turned to the nearest multiple of `step_deg` degrees, its length kept (halves away from
/// zero). A vector shorter than 1e-9, or a step that is not above 0, comes back unchanged.
[[nodiscard]] Vec2 constrain_angle(Vec2 v, double step_deg) noexcept;

/// One of the nine reference points of `r` as given (not reordered): index i is column i mod 3
/// (x0, centre, x1) and row min(i / 3, 2) (y0, centre, y1); 0 is top-left, 4 the centre.
[[nodiscard]] Point reference_point(const Rect& r, std::size_t index) noexcept;

}  // namespace vt::geom
