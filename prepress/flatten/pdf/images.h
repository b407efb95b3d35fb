#pragma once
// Raster images of the page reader: samples turned into the page's inks (spaces that are no ink
// space through the page's CMYK conversion), colour-key masks as alpha, and the stored JPEG data
// kept for the writer where the image needs no change.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pdfread/ink_device.h"
#include "prepress/conversion.h"
#include "prepress/flatten/display.h"
#include "prepress/flatten/pdf/inks.h"

namespace vt::prepress::flatten::pdf {

struct ImageRead {
  /// None when the image cannot be decoded or its space has no inks.
  std::optional<ImageItem> item;
  bool unreadable = false;
  bool converted = false;
};

/// The samples without row padding: `rows` rows of `row` bytes, `stride` bytes apart.
[[nodiscard]] std::vector<std::uint8_t> packed(std::span<const std::uint8_t> samples, std::size_t row,
                                               std::size_t stride, std::size_t rows);

/// The image as an item in `inks`: grey and CMYK samples as they are, Separation and DeviceN
/// samples in their listed inks, converted sRGB through `simulation` (the renderer's formulas
/// without one); the colour-key mask as alpha (dropped when every byte is 255); the stored JPEG bytes only for unconverted grey or CMYK samples without
/// alpha whose stream is DCT alone at 8 bits, of the decoded size, with the default Decode for grey
/// and the inverting one for CMYK.
[[nodiscard]] ImageRead read_image(const ::vt::pdf::read::InkImage& image, const Colour& space, PageInks& inks,
                                   const CmsConversion* simulation, OverprintFlags overprint);

}  // namespace vt::prepress::flatten::pdf
