// The TIFF readers on arbitrary bytes: the decoder's tags, palette and CMYK rasters, and the
// general road.
#include <cstddef>
#include <cstdint>

#include "images/fuzz/limits.h"
#include "images/images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::images;
  using vt::images::fuzz::check;
  const codec::Bytes bytes(data, size);
  // The four reads run for their own sake on whatever the decoder accepted; their results are
  // dropped, as nothing here can be compared with them.
  if (const auto t = tiff_decoder(bytes, fuzz::k_limits)) {
    (void)t->colour();
    (void)t->extra_samples();
    (void)t->icc_profile();
    (void)t->colour_map();
  }
  (void)is_cmyk_tiff(bytes, fuzz::k_limits);
  // An index of `bits` bits can name any of 2^bits entries, so a 4-bit file must bring 1 << 4 = 16
  // colours.
  if (const auto p = palette_tiff(bytes, fuzz::k_limits)) check(p->palette.size() == std::size_t{1} << p->bits);
  if (const auto image = decode_palette_tiff(bytes, fuzz::k_limits))
    check(image->pixels.size() == std::size_t{image->width} * image->height * 4);
  if (const auto r = decode_cmyk_tiff(bytes, fuzz::k_limits)) {
    // With 10 × 5 pixels n is 50: 200 ink bytes, and 50 alpha bytes if there is alpha at all.
    const std::size_t n = std::size_t{r->width} * r->height;
    check(r->cmyk.size() == n * 4 && (!r->alpha || r->alpha->size() == n));
  }
  if (const auto image = codec::decode_tiff(bytes, codec::Target::rgba8, fuzz::k_limits))
    check(image->data.size() == std::size_t{image->width} * image->height * 4);
  return 0;
}
