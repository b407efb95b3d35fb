#pragma once
// Complex regions turned into images in inks: the region's items are written as small PDF pages
// (tiles of at most 1536² pixels) with the page writer, separated into one 8-bit plane per ink by
// the separations, and the planes of the inks that appear interleaved into an ink-list image.
// Colour stays in inks: no RGB step, no conversion of process or spot tints. Luminosity soft
// masks are rendered first and replaced by alpha masks, since only here can their luminance be
// told in inks.
//
// Coordinates are the page writer's: points, y down from the page's top-left corner, so pixel row
// j lies below row j - 1 and plate rows read top to bottom.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "geom/affine.h"
#include "geom/rect.h"
#include "pdf/write/write.h"
#include "prepress/flatten/composition.h"
#include "prepress/flatten/display.h"
#include "prepress/flatten/write/paint.h"
#include "prepress/plates.h"

namespace vt::prepress::flatten::raster {

/// The most pixels of one region image; larger regions are rendered at a lower resolution.
inline constexpr std::uint64_t k_max_region_pixels = std::uint64_t{1} << 26;
/// The widest and highest tile rendered at once.
inline constexpr std::int64_t k_tile_side = 1536;
/// Pixel indices are held within this many pixels of the origin before they become integers.
inline constexpr double k_max_index = 1e12;

using write::WriteError;

/// The pixel lattice of one region: pixel (i, j) covers (x0 + i / scale, y0 + j / scale) to
/// (x0 + (i + 1) / scale, y0 + (j + 1) / scale); every region of a page shares the origin.
struct Grid {
  ::vt::geom::Rect page;
  double scale = 1;
  std::int64_t i0 = 0, j0 = 0, i1 = 0, j1 = 0;

  /// The region's box grown by a pixel on every side and clipped to the page.
  [[nodiscard]] static Grid create(double scale, const ::vt::geom::Rect& box, const ::vt::geom::Rect& page);
  /// Columns and rows, 0 when empty.
  [[nodiscard]] std::int64_t width() const { return i1 > i0 ? i1 - i0 : 0; }
  [[nodiscard]] std::int64_t height() const { return j1 > j0 ? j1 - j0 : 0; }
  /// The pixel box in page space.
  [[nodiscard]] ::vt::geom::Rect pixel_box() const;
  /// The image transform onto the pixel box, its first row at the box's top.
  [[nodiscard]] ::vt::geom::Affine image_transform() const;
};

/// The inks the items paint (as the set resolves them onto plates) that are neither process inks
/// nor among `separated`, in id order.
[[nodiscard]] std::vector<InkId> unseparated_inks(const std::vector<Item>& items, const InkSet& inks,
                                                  const CmykConversion& conversion, const std::vector<bool>& separated);

/// The rasteriser of one page's complex regions, with what it did for the page report.
class Rasterizer {
 public:
  /// `settings` lose their output intent: the tile pages are separated against `fallback`.
  Rasterizer(const DisplayList& list, ::vt::pdf::write::Settings settings, FallbackProfile fallback,
             const CmykConversion& conversion, float resolution);

  /// The region as an ink image; none when it paints nothing or has no pixels.
  [[nodiscard]] std::expected<std::optional<ImageItem>, WriteError> region(const compose::ComplexRegion& region);

  /// One plane (width × height bytes) per ink of the page's set, none for inks the tiles did not
  /// separate. `separated`, when given, is set for every ink that got a plate.
  [[nodiscard]] std::expected<std::vector<std::optional<std::vector<std::uint8_t>>>, WriteError> separate(
      const std::vector<Item>& items, const Grid& grid, bool overprint, std::vector<bool>* separated = nullptr);

  /// The item with its luminosity soft masks replaced by alpha masks.
  [[nodiscard]] std::expected<Item, WriteError> alpha_masks(const Item& item, const Grid& grid);
  /// A luminosity mask's luminance, one byte a pixel of the grid.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, WriteError> luminosity(const Mask& mask, const Grid& grid);

  /// The lowest resolution a region was lowered to, none while none was.
  std::optional<float> lowest;
  /// Regions rasterised into an image, and their pixels.
  std::size_t regions = 0;
  std::uint64_t pixels = 0;
  /// Tile pages separated.
  std::size_t renders = 0;

 private:
  std::expected<Item, WriteError> alpha_masks_at(const Item& item, const Grid& grid, std::size_t depth);

  const DisplayList* list_;
  ::vt::pdf::write::Settings settings_;
  FallbackProfile fallback_;
  const CmykConversion* conversion_;
  float resolution_;
};

}  // namespace vt::prepress::flatten::raster
