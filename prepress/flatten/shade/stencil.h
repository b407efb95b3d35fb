#pragma once
// Stencil masks kept vector as the union of axis-aligned rectangles traced from their runs, and
// soft masks resampled bilinearly to their image's size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"

namespace vt::prepress::flatten::shade {

/// The most rectangles a stencil is traced into before it stays an image.
inline constexpr std::size_t k_max_stencil_rects = 4096;

/// Columns x0 … x1 and rows y0 … y1 of samples, ends exclusive.
struct StencilRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const StencilRect&, const StencilRect&) = default;
};

/// The painted samples (bytes of 128 or more) as rectangles merged from runs that repeat on
/// consecutive rows, rectangles closed on one row ordered by column: the same stencil always gives
/// the same list. None when the samples are shorter than `rows` rows or the rectangles pass `limit`.
[[nodiscard]] std::optional<std::vector<StencilRect>> trace_stencil(std::span<const std::uint8_t> samples,
                                                                    std::size_t row_len, std::size_t rows,
                                                                    std::size_t limit);

/// The rectangle's four corners mapped by `m`, closed.
[[nodiscard]] ::vt::geom::BezPath rect_path(const StencilRect& r, const ::vt::geom::Affine& m);

/// A single-channel raster scaled bilinearly to `tw` × `th`; samples missing from a short source
/// read as 0.
[[nodiscard]] std::vector<std::uint8_t> resample(std::span<const std::uint8_t> samples, std::size_t sw, std::size_t sh,
                                                 std::size_t tw, std::size_t th);

}  // namespace vt::prepress::flatten::shade
