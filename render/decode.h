#pragma once
// The decoding front end for placed files: their type, pixel size, natural size and one decoded
// page as a premultiplied pixmap in Cairo's byte order. Bitmaps go through the image decoders,
// SVG through its renderer, EPS through its preview proxy, PDF pages through the PDF rasteriser.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "render/raster.h"

namespace vt::doc {
struct Asset;
}

namespace vt::render {

using ByteView = std::span<const std::uint8_t>;

/// The longest side SVG and PDF pages are rendered at.
inline constexpr std::uint32_t kVectorPageLimit = 3000;
/// The largest side of a pixmap.
inline constexpr std::uint32_t kMaxPixmapSide = 65535;

[[nodiscard]] std::string_view image_mime(ByteView bytes);
/// Pixels: an EPS preview's, an SVG's natural size rounded (at least 1), else the bitmap's.
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> image_size(ByteView bytes);
/// Points.
[[nodiscard]] std::optional<std::pair<double, double>> natural_size(ByteView bytes, std::uint32_t page);
/// One page decoded, premultiplied, B, G, R, A.
[[nodiscard]] std::optional<PremulImage> decode_pixmap_page(ByteView bytes, std::uint32_t page);
/// Straight R, G, B, A made premultiplied B, G, R, A in place.
void premultiply_to_bgra(std::span<std::uint8_t> pixels);

/// The bytes a placed PDF page draws from when its item hides `hidden` layers: patched, or the
/// file itself when it has no layers or cannot be patched.
[[nodiscard]] base::Shared<std::vector<std::uint8_t>> placed_pdf_source(const doc::Asset& asset,
                                                                         const std::vector<std::string>& hidden);
/// The part of a placed PDF page it shows (x0, y0, x1, y1 as fractions of the page); none for
/// the whole page.
[[nodiscard]] std::optional<std::array<double, 4>> placed_pdf_shown(const doc::Asset& asset);

}  // namespace vt::render
