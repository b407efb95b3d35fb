#pragma once
// Greyscale and one-bit placed images coloured with a swatch, as print layout does: the swatch
// replaces black, its tints the greys, and white stays paper (grey) or becomes clear (one-bit).
// Colour images are never coloured. The tone class of each file and each coloured pixmap are kept
// process-wide, keyed by the shared value's address with the value held in the entry.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "color/color.h"
#include "doc/paint.h"
#include "images/tone.h"
#include "render/raster.h"

namespace vt::doc {
struct Document;
}

namespace vt::render {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using SharedPixmap = std::shared_ptr<const PremulImage>;
/// A document colour as displayed, 8-bit straight RGBA at full alpha (red first). The renderer's
/// display colour conversion is handed in here until it is part of this library.
using ColorOf = std::function<std::array<std::uint8_t, 4>(const color::Color&)>;
/// Entry j: the fill colour at tint j/255 as displayed, four bytes each.
using Ramp = std::array<std::uint8_t, 1024>;

inline constexpr std::size_t k_tone_entries = 256;
inline constexpr std::uint64_t k_cache_image_pixels = 8'388'608;
inline constexpr std::uint64_t k_cache_bytes = 67'108'864;

/// The tone class of a placed file's bytes, remembered per shared buffer (the map forgets all
/// once it holds 256).
[[nodiscard]] std::optional<images::Tone> tone_of(const SharedBytes& bytes);
[[nodiscard]] std::size_t tone_entries();

[[nodiscard]] Ramp colour_ramp(const color::Color& colour, const ColorOf& color_of);
/// The pixel arithmetic alone: premultiplied in, premultiplied out, same size.
[[nodiscard]] PremulImage colorize_pixels(const PremulImage& source, images::Tone tone, const Ramp& ramp);

/// The coloured pixmap, or null when the fill is none or unresolved, or the file is not grey or
/// one-bit.
[[nodiscard]] SharedPixmap colorized(const doc::Document& document, const doc::Fill& fill, const SharedBytes& bytes,
                                     const SharedPixmap& source, const ColorOf& color_of);

struct ColorizedCacheStats {
  std::size_t entries = 0;
  std::uint64_t bytes = 0;
};
[[nodiscard]] ColorizedCacheStats colorized_cache_stats();

}  // namespace vt::render
