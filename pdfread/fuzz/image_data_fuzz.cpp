// The header readers of passed-through JPEG and PNG files. Any bytes give an answer without
// reading past them; every slice of compressed data a PNG answer names lies inside the input, a
// JPEG answer has a size and a component count DCTDecode carries, and the answers repeat.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "pdfread/image_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace id = vt::pdf::image_data;
  // An exact-size copy, so that a read past the end is a sanitizer report.
  const std::vector<std::uint8_t> bytes(data, data + size);
  if (const auto jpeg = id::jpeg_info(bytes)) {
    if (jpeg->width == 0 || jpeg->height == 0 || jpeg->bits != 8) std::abort();
    if (jpeg->components != 1 && jpeg->components != 3 && jpeg->components != 4) std::abort();
    const auto again = id::jpeg_info(bytes);
    if (!again || again->width != jpeg->width || again->adobe != jpeg->adobe) std::abort();
  }
  if (const auto png = id::png_info(bytes)) {
    if (png->data.empty() || png->channels() == 0) std::abort();
    for (const auto& slice : png->data)
      if (slice.offset > bytes.size() || slice.length > bytes.size() - slice.offset) std::abort();
    if (png->colour_type == 3 && (png->palette.empty() || png->palette.size() % 3 != 0)) std::abort();
  }
  return 0;
}
