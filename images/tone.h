#pragma once
// Whether a placed raster is greyscale or one-bit (and so can be coloured with a swatch), from the
// file's own description of its pixels: headers only, except GIF, whose palette says nothing and
// whose first frame is looked at.

#include <cstdint>
#include <optional>
#include <span>

namespace vt::images {

enum class Tone : std::uint8_t { Grey, OneBit };

namespace tone {

/// None for colour, grey with alpha, unsupported or unreadable data.
[[nodiscard]] std::optional<Tone> tone(std::span<const std::uint8_t> data);

}  // namespace tone
}  // namespace vt::images
