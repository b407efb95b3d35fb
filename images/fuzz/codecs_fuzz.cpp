// The raster codecs on arbitrary bytes: the format guess, header sizes, both decode targets and the
// embedded profile, each result holding exactly the samples its size states.
#include <cstddef>
#include <cstdint>

#include "images/codec.h"
#include "images/fuzz/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::images;
  using vt::images::fuzz::check;
  const codec::Bytes bytes(data, size);
  (void)codec::guess_format(bytes);
  const auto dims = codec::read_dimensions(bytes, fuzz::k_limits);
  for (const auto target : {codec::Target::native, codec::Target::rgba8}) {
    if (const auto image = codec::decode(bytes, target, fuzz::k_limits)) {
      check(image->width > 0 && image->height > 0);
      check(image->data.size() ==
            std::size_t{image->width} * image->height * codec::channels(image->type) * codec::sample_bytes(image->type));
      check(target == codec::Target::native || image->type == codec::ColourType::rgba8);
      check(dims.has_value());
    }
  }
  (void)codec::icc_profile(bytes, fuzz::k_limits);
  return 0;
}
