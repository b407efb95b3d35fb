#pragma once
// Frame-internal: a render with a plate request of the shim (separations.cpp).

#include "pdfread/raster.h"

struct vt_plate;

namespace vt::pdf::raster {

[[nodiscard]] std::expected<Warnings, Error> render_into_plate(const read::Document& doc, std::uint32_t page,
                                                               const Interpret& interpret, const RasterSettings& settings,
                                                               std::span<std::uint8_t> buffer, const vt_plate* plate);

}  // namespace vt::pdf::raster
