#pragma once
// Display colour of decoded images: pixels with an embedded ICC profile, and every CMYK raster,
// converted to sRGB through the colour engine under the active settings. No image is ever lost to
// colour management: an unusable profile is logged ("vellumtrove_images::colour") and ignored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "cms/profile.h"
#include "cms/transform.h"
#include "images/image.h"

namespace vt::images::colour {

inline constexpr std::string_view k_log_target = "vellumtrove_images::colour";
inline constexpr std::size_t k_max_profile_bytes = std::size_t{16} << 20;
inline constexpr std::size_t k_chunk_bytes = 0x40000;

/// An RGBA image whose R, G, B are the image's own RGB values.
struct Rgb {
  RgbaImage image;
};
/// An RGBA image whose R, G and B all hold the grey level.
struct Grey {
  RgbaImage image;
};
using Pixels = std::variant<Rgb, Grey, CmykRaster>;

struct DisplayColour {
  std::shared_ptr<const cms::Profile> cmyk;  ///< the working CMYK space's profile, if any
  cms::TransformOptions options;
  /// The display side of the active colour settings, read once.
  [[nodiscard]] static DisplayColour active();
};

/// RGB and grey pixels always come back (converted or not); CMYK ones are lost only when the
/// raster's byte counts disagree with its size.
[[nodiscard]] std::optional<RgbaImage> to_display_rgba(Pixels pixels, std::optional<std::span<const std::uint8_t>> icc,
                                                       const DisplayColour& display);
/// An embedded profile's transform to sRGB when it is usable for pixels of `expected`; none (and
/// a warning) when it is too large, unreadable, of another colour space or unusable.
[[nodiscard]] std::shared_ptr<const cms::Transform> embedded(std::optional<std::span<const std::uint8_t>> icc,
                                                             cms::ColorSpaceKind expected,
                                                             const DisplayColour& display);
/// The engine's cached transform from `profile` to sRGB, checked for its channel counts.
[[nodiscard]] std::shared_ptr<const cms::Transform> to_srgb(const cms::Profile& profile,
                                                            const cms::TransformOptions& options);
/// Converts min(source pixels, destination pixels) pixels.
[[nodiscard]] bool convert(const cms::Transform& transform, std::span<const std::uint8_t> src, std::size_t src_bpp,
                           std::span<std::uint8_t> dst, std::size_t dst_bpp);
/// Converts an RGBA image's colour in place through one 256 KiB scratch buffer; alpha is kept.
void in_place(RgbaImage& image, const cms::Transform& transform);

}  // namespace vt::images::colour
