#pragma once
// A render's pixels as PNG at a chosen effort.

#include <cstdint>
#include <vector>

#include "images/png_write.h"
#include "render/renderer.h"

namespace vt::render {

/// `Rendered::to_png` at the effort given.
[[nodiscard]] std::vector<std::uint8_t> to_png(const Rendered& raster, images::codec::PngEffort effort);

}  // namespace vt::render
