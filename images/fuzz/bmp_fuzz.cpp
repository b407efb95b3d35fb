// Our own BMP reader on arbitrary bytes: the header size and the decoded pixels agree.
#include <cstddef>
#include <cstdint>

#include "images/codec.h"
#include "images/fuzz/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::images;
  using vt::images::fuzz::check;
  const codec::Bytes bytes(data, size);
  const auto dims = codec::bmp_size(bytes);
  if (const auto image = codec::decode_bmp(bytes, fuzz::k_limits)) {
    check(dims && dims->width == image->width && dims->height == image->height);
    check(image->data.size() == std::size_t{image->width} * image->height * 4);
  }
  return 0;
}
