#pragma once
// The small conversions every drawing module shares: components to bytes, document colours to the
// writer's device colours (CMYK turned into RGB under PDF/A, which may hold no CMYK), the
// registration colour, transforms and paths for the writer. `Exporter::swatch_color` (common.cpp)
// resolves a swatch name into a writer colour.

#include <cstdint>
#include <optional>
#include <string_view>

#include "color/color.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "pdf/export/surface.h"

namespace vt::pdf::common {

/// The value held to 0..1; a value that is not a finite number gives 1.
[[nodiscard]] double norm(double v);
/// round(clamp(v, 0, 1) × 255), halves away from zero; a value that is not a number gives 0.
[[nodiscard]] std::uint8_t q(double v);
/// The transform with each coefficient rounded to single precision, as the writer keeps it.
[[nodiscard]] geom::Affine tf(const geom::Affine& m);
/// True when the rectangles overlap or touch.
[[nodiscard]] bool rects_overlap(const geom::Rect& a, const geom::Rect& b);
/// None for a path without elements.
[[nodiscard]] std::optional<geom::BezPath> to_path(const geom::BezPath& path);
/// A solid paint; the opacity the caller hands the writer with it is norm(opacity).
[[nodiscard]] surface::Paint solid_fill(const surface::Color& color);
/// RGB and CMYK components as bytes, grey as the level q(1 − k); CMYK as RGB under PDF/A.
[[nodiscard]] surface::DeviceColor regular(const color::Color& color, bool pdfa);
[[nodiscard]] surface::Color device(const color::Color& color, bool pdfa);
/// The colour on every ink: a Separation "All" with the alternate of CMYK 1, 1, 1, 1.
[[nodiscard]] surface::Color registration(bool pdfa, float tint);

}  // namespace vt::pdf::common
