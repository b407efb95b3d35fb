#pragma once
// Placed graphics recognised by content (never by file name), their sizes from headers alone, and
// their decoding to straight-alpha RGBA for the screen and to CMYK for export. Pure functions of a
// byte slice: no state, no files, no errors beyond an absent result. `limits` bounds each codec's
// allocations (512 MiB unless a caller such as a fuzz target lowers it).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "images/codec.h"
#include "images/image.h"
#include "images/tiff.h"

namespace vt::images {

using Bytes = codec::Bytes;

/// The MIME type by content; "application/octet-stream" for anything unrecognised.
[[nodiscard]] std::string_view mime(Bytes data);
[[nodiscard]] bool is_pdf(Bytes data);
[[nodiscard]] bool is_psd(Bytes data);
/// Markup beginning with "<" holding "<svg" within its first 4096 bytes.
[[nodiscard]] bool is_svg(Bytes data);

/// A TIFF (classic or BigTIFF) decoder on the first image, with the codec's default limits.
[[nodiscard]] std::optional<TiffDecoder> tiff_decoder(Bytes data, const codec::Limits& limits = {});
[[nodiscard]] bool is_cmyk_tiff(Bytes data, const codec::Limits& limits = {});

struct PaletteTiff {
  std::vector<std::array<std::uint8_t, 3>> palette;  ///< exactly 2^bits entries
  PixelSize size;
  std::uint8_t bits = 0;  ///< 1, 2, 4 or 8
};
[[nodiscard]] std::optional<PaletteTiff> palette_tiff(Bytes data, const codec::Limits& limits = {});

/// Raster data (bitmaps, TIFF, Photoshop) from headers only.
[[nodiscard]] std::optional<PixelSize> pixel_size(Bytes data, const codec::Limits& limits = {});
/// Points: rasters at 72 pixels an inch. SVG and EPS sizes come with their readers.
[[nodiscard]] std::optional<NaturalSize> natural_size(Bytes data, const codec::Limits& limits = {});

/// The bytes of a placed raster graphic as RGBA for the screen, colour managed.
[[nodiscard]] std::optional<RgbaImage> decode_rgba(Bytes data, const codec::Limits& limits = {});
/// The grid a sampled decode delivers: at most `max_side` cells along the longer side (0: no
/// limit), a cell never under one pixel. Cell (c, r) stands for the pixel at
/// (min(⌊step·c⌋, w − 1), min(⌊step·r⌋, h − 1)), each product first cut down to 65535.
struct SampleGrid {
  double step = 1;
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
};
[[nodiscard]] SampleGrid sample_grid(PixelSize full, std::uint32_t max_side);

/// A placed raster decoded onto `sample_grid` of its own size: `image` is cols × rows.
struct SampledRgba {
  RgbaImage image;
  PixelSize full;
  double step = 1;
};
/// `decode_rgba` as sampled on the grid, without the whole image decoded where the codec allows:
/// JPEG at libjpeg's reduced scale (1/2, 1/4 or 1/8, as far as the step allows; a cell then takes
/// the scaled pixel over its sampled one, the average of its block), PNG row by row keeping the
/// sampled rows (exactly the sampled pixels). Other formats, CMYK JPEG and interlaced PNG are
/// decoded whole, then sampled.
[[nodiscard]] std::optional<SampledRgba> decode_rgba_sampled(Bytes data, std::uint32_t max_side,
                                                             const codec::Limits& limits = {});
/// The samples of a CMYK TIFF as stored (never inverted), 16-bit ones rounded to 8.
[[nodiscard]] std::optional<CmykRaster> decode_cmyk_tiff(Bytes data, const codec::Limits& limits = {});
/// An indexed TIFF at 1, 2, 4 or 8 bits through its own palette (not colour managed).
[[nodiscard]] std::optional<RgbaImage> decode_palette_tiff(Bytes data, const codec::Limits& limits = {});
[[nodiscard]] std::optional<std::vector<std::uint8_t>> embedded_icc(Bytes data, const codec::Limits& limits = {});
/// Any codec image as 8-bit RGBA: grey expanded, 16-bit samples scaled, absent alpha opaque.
[[nodiscard]] RgbaImage decode_to_rgba8(codec::Image image);

}  // namespace vt::images
