#pragma once
// An sRGB preview of the printed result from a chosen subset of plates: the process plates through
// the printing condition's CMYK to sRGB, each spot laid over them by multiplication with its
// appearance at that coverage.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "prepress/conversion.h"
#include "prepress/coverage.h"
#include "prepress/ink.h"

namespace vt::prepress {

/// Pixels per chunk of the process conversion.
inline constexpr std::size_t k_composite_chunk = 16384;

/// 8-bit CMYK into sRGB through the conversion; all 255 when it fails.
void to_srgb(const CmsConversion& conversion, std::span<const std::uint8_t> cmyk, std::span<std::uint8_t> rgb);
/// The ink's sRGB at coverage 0 … 255 (paper to full ink); none when the conversion fails.
[[nodiscard]] std::optional<std::array<std::array<std::uint8_t, 3>, 256>> appearance(const SpotColor& color,
                                                                                      const CmsConversion& conversion);
/// width × height × 3 bytes; empty when they cannot be allocated.
[[nodiscard]] std::vector<std::uint8_t> composite(const InkSet& inks, const Planes& planes, std::span<const bool> chosen,
                                                  const CmsConversion& conversion);

}  // namespace vt::prepress
