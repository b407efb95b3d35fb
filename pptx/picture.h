#pragma once
// Placed graphics as pictures: PNG, GIF and JPEG kept as they are, SVG rendered to a PNG with the
// SVG kept beside it, every other raster decoded and written as PNG; and the test for what has no
// editable equivalent in a presentation at all.

#include <cstdint>
#include <optional>
#include <span>

#include "doc/document.h"
#include "doc/item.h"

namespace vt::pptx {

/// A PNG of 8-bit straight-alpha RGBA pixels; none when the buffer does not hold width × height
/// pixels or the encoder fails.
[[nodiscard]] std::optional<doc::Bytes> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                   std::uint32_t height);

/// Premultiplied pixels back to straight alpha, in place; alpha 0 and 255 are left alone.
void unpremultiply(std::span<std::uint8_t> rgba);

/// The item, or one of its children, draws what only a picture of it can show: inner glow, bevel
/// and emboss, satin, directional or gradient feather, type on a path, a placed PDF or PostScript.
[[nodiscard]] bool needs_raster(const doc::Document& document, const doc::Item& item);

}  // namespace vt::pptx
