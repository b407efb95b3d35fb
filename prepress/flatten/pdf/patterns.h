#pragma once
// Tiling patterns of the page reader: the cell, read once, repeated as vector copies while the
// copies stay few and small, else drawn once on a canvas and sampled into an image of the area.
//
// The vector budget counts path elements, not items: a cell of a few huge paths copied ten
// thousand times would otherwise feed the flattener's arrangement billions of segments.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/affine.h"
#include "geom/rect.h"
#include "prepress/flatten/display.h"
#include "prepress/ink.h"

namespace vt::prepress::flatten::pdf {

/// The most tiles repeated as vectors.
inline constexpr std::size_t k_max_vector_tiles = 10'000;
/// The most path elements (and items) the vector copies of one pattern hold.
inline constexpr std::size_t k_max_vector_tile_elements = 1'000'000;
/// The most cells that may cover one point of a rasterised pattern.
inline constexpr double k_max_tile_overlap = 10'000;

/// Columns and rows of the tiles whose cells meet an area, first to last.
struct TileRange {
  std::int64_t col0 = 0, col1 = -1, row0 = 0, row1 = -1;
  [[nodiscard]] std::size_t count() const {
    return std::size_t(col1 - col0 + 1) * std::size_t(row1 - row0 + 1);
  }
};

/// The tiles whose cell (`cell` moved by column × xstep, row × ystep) meets `area`, both in pattern
/// space; none when either range is empty, not finite or spans 1e9 or more.
[[nodiscard]] std::optional<TileRange> tile_range(const ::vt::geom::Rect& area, const ::vt::geom::Rect& cell,
                                                  double xstep, double ystep);

/// Path elements of the items, one more for every item (groups, clips and masks included).
[[nodiscard]] std::size_t path_elements(const std::vector<Item>& items);

struct Tiling {
  /// The cell's items in page space, in the place of the tile at the origin.
  std::vector<Item> cell;
  ::vt::geom::Rect cell_box;  ///< pattern space
  double xstep = 0, ystep = 0;
  ::vt::geom::Affine ctm;  ///< pattern space to the page
};

/// The copies of the cell for every tile of the range, rows outer and columns inner, each clipped to
/// its cell (unless the cell's items lie inside it and the pattern is not turned).
[[nodiscard]] std::vector<Item> repeat_cell(const Tiling& tiling, const TileRange& range);

struct RasterTiling {
  std::optional<ImageItem> image;
  /// Too many cells overlap, or a canvas could not be made.
  bool failed = false;
};

/// The pattern drawn over `bounds` (page space) as an image of the inks: the cell drawn once at four
/// times the area's scale and sampled for every pixel of the area. `scale` is in pixels a point; the
/// area holds at most min(2^26 / overlap, 2^24) × min(4 / inks, 1) pixels, the cell 2^22 × min(4 /
/// inks, 1), the scales lowered to fit.
[[nodiscard]] RasterTiling rasterise_tiling(const Tiling& tiling, const ::vt::geom::Rect& bounds, const InkSet& inks,
                                            double scale, const OverprintFlags& overprint);

}  // namespace vt::prepress::flatten::pdf
