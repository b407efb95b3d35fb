// The content tests and size readers on arbitrary bytes, and the whole decoding roads behind them.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "images/fuzz/limits.h"
#include "images/images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::images;
  using vt::images::fuzz::check;
  const codec::Bytes bytes(data, size);
  check(!mime(bytes).empty());
  (void)is_svg(bytes);
  (void)pixel_size(bytes, fuzz::k_limits);
  if (const auto n = natural_size(bytes, fuzz::k_limits)) check(std::isfinite(n->width) && std::isfinite(n->height));
  if (const auto image = decode_rgba(bytes, fuzz::k_limits))
    check(image->pixels.size() == std::size_t{image->width} * image->height * 4);
  return 0;
}
