/*
 * Builds the preview in two passes over one RGB buffer that starts out white. The first four
 * planes are gathered into interleaved CMYK and converted chunk by chunk; each later plane then
 * darkens the result through a 256-entry table from appearance. The process pass must come first,
 * since it overwrites pixels while the spot pass multiplies into them. A failed process chunk
 * turns white and a spot without a table is left out, so the remaining plates still show.
 */
#include "prepress/composite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace vt::prepress {

void to_srgb(const CmsConversion& conversion, std::span<const std::uint8_t> cmyk, std::span<std::uint8_t> rgb) {
  // White is neutral for the later multiplication, so spots keep their own colour over a failed
  // chunk.
  if (!conversion.to_srgb8(cmyk, rgb)) std::fill(rgb.begin(), rgb.end(), std::uint8_t{255});
}

std::optional<std::array<std::array<std::uint8_t, 3>, 256>> appearance(const SpotColor& color,
                                                                      const CmsConversion& conversion) {
  std::array<std::array<std::uint8_t, 3>, 256> out{};
  std::vector<std::uint8_t> rgb(256 * 3);
  if (const auto* lab = std::get_if<LabSpot>(&color)) {
    std::vector<float> in(256 * 3);
    for (std::size_t k = 0; k < 256; ++k) {
      const float t = static_cast<float>(k) / 255.0f;
      // Goes in a straight line from paper white (100, 0, 0) to the full ink: for L 40 and a 60, k
      // = 51 gives t = 0.2, L 88 and a 12.
      in[3 * k] = 100.0f + (lab->l - 100.0f) * t;
      in[3 * k + 1] = lab->a * t;
      in[3 * k + 2] = lab->b * t;
    }
    if (!lab_to_srgb8(in, rgb)) return std::nullopt;
  } else {
    const auto& c = std::get<CmykSpot>(color).cmyk;
    std::vector<std::uint8_t> cmyk(256 * 4);
    for (std::size_t k = 0; k < 256; ++k)
      for (std::size_t j = 0; j < 4; ++j) {
        // A NaN has no defined conversion to an integer, so non-finite components count as no ink.
        const float v = std::isfinite(c[j]) ? std::clamp(c[j], 0.0f, 1.0f) : 0.0f;
        // A component of 0.5 at k = 255 is 127.5, stored as 128.
        cmyk[4 * k + j] = static_cast<std::uint8_t>(std::min(255.0f, std::round(v * static_cast<float>(k))));
      }
    to_srgb(conversion, cmyk, rgb);
  }
  for (std::size_t k = 0; k < 256; ++k) out[k] = {rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]};
  return out;
}

std::vector<std::uint8_t> composite(const InkSet& inks, const Planes& p, std::span<const bool> list,
                                    const CmsConversion& conversion) {
  const std::size_t n = p.pixels();
  // Keeps n * 3 from wrapping round to a small allocation.
  if (n > std::numeric_limits<std::size_t>::max() / 3) return {};
  auto made = filled<std::uint8_t>(n * 3, 255);
  if (!made) return {};
  std::vector<std::uint8_t> out = std::move(*made);
  // A null entry stands for a plate that is absent or not chosen, and reads as zero coverage
  // below.
  std::array<const std::vector<std::uint8_t>*, 4> process{};
  for (std::size_t i = 0; i < 4; ++i)
    if (i < p.planes.size() && chosen(list, i)) process[i] = &p.planes[i];
  std::vector<std::uint8_t> cmyk(k_composite_chunk * 4);
  // Chunks bound the scratch buffer whatever the page size: 40,000 pixels go as 16,384, 16,384 and
  // 7,232.
  for (std::size_t first = 0; first < n; first += k_composite_chunk) {
    const std::size_t count = std::min(k_composite_chunk, n - first);
    for (std::size_t k = 0; k < count; ++k)
      for (std::size_t j = 0; j < 4; ++j) {
        const auto* plane = process[j];
        cmyk[4 * k + j] = plane && first + k < plane->size() ? (*plane)[first + k] : 0;
      }
    to_srgb(conversion, std::span(cmyk).first(count * 4), std::span(out).subspan(first * 3, count * 3));
  }
  const auto all = inks.inks();
  for (std::size_t i = 4; i < all.size() && i < p.planes.size(); ++i) {
    if (!chosen(list, i)) continue;
    const auto& plane = p.planes[i];
    const std::size_t m = std::min(n, plane.size());
    // A blank plate changes nothing, so its table is not built.
    if (std::all_of(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(m), [](std::uint8_t v) { return v == 0; }))
      continue;
    const auto* spot = std::get_if<Spot>(&all[i]);
    if (!spot) continue;
    const auto table = appearance(spot->color, conversion);
    if (!table) continue;
    for (std::size_t k = 0; k < m; ++k) {
      const std::uint8_t v = plane[k];
      // Bare pixels are skipped because entry 0 of the table need not be exactly 255.
      if (v == 0) continue;
      // Rounded product of two bytes: 200 under an entry of 128 gives 25,727 / 255 = 100, and 255
      // leaves a value unchanged.
      for (std::size_t c = 0; c < 3; ++c)
        out[3 * k + c] = static_cast<std::uint8_t>((out[3 * k + c] * (*table)[v][c] + 127) / 255);
    }
  }
  return out;
}

}  // namespace vt::prepress
