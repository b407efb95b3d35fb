#pragma once
// The values placed-image decoding hands out: straight-alpha RGBA rasters and CMYK rasters, both
// rows from the top.

#include <cstdint>
#include <optional>
#include <vector>

namespace vt::images {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct NaturalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const NaturalSize&, const NaturalSize&) = default;
};

/// width × height pixels of R, G, B, A bytes, straight alpha.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

/// C, M, Y, K bytes per pixel (0 no ink, 255 full ink); alpha, when present, one byte a pixel and
/// never all 255.
struct CmykRaster {
  std::vector<std::uint8_t> cmyk;
  std::optional<std::vector<std::uint8_t>> alpha;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const CmykRaster&, const CmykRaster&) = default;
};

/// width × height × channels, or none when the product does not fit 64 bits.
[[nodiscard]] std::optional<std::uint64_t> checked_area(std::uint64_t width, std::uint64_t height,
                                                        std::uint64_t channels = 1);

}  // namespace vt::images
