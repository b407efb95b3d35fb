// Raw CMYK and YCCK JPEG decoding and the Adobe segment scan on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "images/fuzz/limits.h"
#include "images/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::images;
  using vt::images::fuzz::check;
  const codec::Bytes bytes(data, size);
  (void)jpeg::adobe_marker(bytes);
  if (const auto header = jpeg::read_header(bytes, fuzz::k_limits))
    check(header->width > 0 && header->height > 0 && header->width <= jpeg::k_max_side);
  if (const auto got = jpeg::decode_cmyk(bytes, fuzz::k_limits)) {
    const auto& r = got->first;
    // decode_cmyk builds its raster without alpha, so one here would be wrong. Widening the width
    // first keeps the product out of 32-bit arithmetic: 100 × 50 pixels must give exactly 20,000
    // ink bytes.
    check(!r.alpha && r.cmyk.size() == std::size_t{r.width} * r.height * 4);
    check(std::uint64_t{r.width} * r.height <= jpeg::k_max_cmyk_pixels);
  }
  return 0;
}
