#pragma once
// Family "color_theme": a palette of at most five colours sampled from a placed raster image
// ("color.extractTheme", a query), and a palette stored as process RGB swatches in one new colour
// group ("swatch.addColorTheme", one undo step).
//
// The image is sampled on a grid of at most `k_grid_side` × `k_grid_side` cell centres, so the
// clustering costs the same whatever the image's size; the image itself is measured from its header
// first and decoded only when it holds at most `k_max_pixels` pixels.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "images/image.h"

namespace vt::engine::cmd::color_theme {

inline constexpr std::uint32_t k_grid_side = 128;
inline constexpr std::uint64_t k_max_pixels = 16'000'000;
inline constexpr std::size_t k_max_colors = 5;
inline constexpr std::size_t k_max_group_name = 256;

/// One visible pixel: its 8-bit red, green and blue, weighted by its alpha (1 to 255).
struct Sample {
  std::uint8_t r = 0, g = 0, b = 0;
  std::uint8_t weight = 255;
  friend bool operator==(const Sample&, const Sample&) = default;
};

/// The pixels at the grid's cell centres, row by row, those with alpha 0 left out. `width` and
/// `height` are the image's own size, from its header; a centre outside `image` is left out too.
[[nodiscard]] std::vector<Sample> grid_samples(const images::RgbaImage& image, std::uint32_t width,
                                               std::uint32_t height);

/// Weighted median cut into at most `k_max_colors` boxes: the weighted means of the boxes as
/// "#rrggbb", each once, in ascending order; empty for no samples. Deterministic.
[[nodiscard]] std::vector<std::string> palette(std::span<const Sample> samples);

/// "color.extractTheme" then "swatch.addColorTheme".
[[nodiscard]] std::vector<CommandSpec> specs();

/// The theme of the image frame "id" (else the one selected item) → {"from", "colors"}.
[[nodiscard]] CmdResult extract(Session& session, const base::json::Value& params);
/// Adds "colors" as swatches of a new group "name" → {"name", "swatches"}.
[[nodiscard]] CmdResult add(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::color_theme
