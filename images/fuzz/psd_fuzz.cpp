// The Photoshop reader on arbitrary bytes: the composite, the layer count and PackBits, each result
// holding exactly the pixels its size states.
#include <cstddef>
#include <cstdint>

#include "images/fuzz/limits.h"
#include "images/psd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::images;
  using vt::images::fuzz::check;
  const psd::Bytes bytes(data, size);
  if (const auto image = psd::decode(bytes, fuzz::k_limits)) {
    check(image->width > 0 && image->height > 0);
    check(image->pixels.size() == std::size_t{image->width} * image->height * 4);
  }
  for (const bool psb : {false, true}) (void)psd::layer_count(bytes, psb);
  (void)psd::icc_profile(bytes);
  const std::size_t want = size > 0 ? data[0] * 3u : 0;
  if (const auto out = psd::unpack_bits(bytes.subspan(size > 0 ? 1 : 0), want)) check(out->size() == want);
  return 0;
}
