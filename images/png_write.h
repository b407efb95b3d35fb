#pragma once
// PNG writing at a chosen effort, for rasters that are made to be read back once (an export's
// pictures of effects) rather than kept as files.

#include <cstdint>
#include <optional>
#include <vector>

#include "images/image.h"

namespace vt::images::codec {

enum class PngEffort : std::uint8_t {
  /// libpng's defaults: every row filtered the best way, zlib's default level.
  small,
  /// Rows unfiltered at a low zlib level: several times quicker, for a somewhat larger file.
  fast,
};

/// `encode_png` at the effort given.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> encode_png(const RgbaImage& image, PngEffort effort);

}  // namespace vt::images::codec
